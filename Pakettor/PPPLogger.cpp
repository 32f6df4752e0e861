#include "Pakettor/PPPLogger.h"

#include <cstring>
#include <new>

#include "Diag/Log/TimeStamp.h"
#include "Pakettor/RunState.h"
#include "Shared/ByteOrder.h"
#include "System/Time/DateTime.h"
#include "System/Time/Span.h"

namespace {

constexpr unsigned char kFlag = 0x7E;
constexpr unsigned char kEscape = 0x7D;
constexpr unsigned char kControl = 0x03;
constexpr unsigned char kEscapedControl = kControl ^ 0x20;

constexpr unsigned long long kTicksPerSecond = System::Time::Span::TICKS_PER_SECOND;
constexpr unsigned long long kTicksPerTenth = kTicksPerSecond / 10;
// 1970-01-01 to 1980-01-06: 315,964,800 seconds.
constexpr unsigned long long kTicks1970To1980 =
    Diag::Log::TimeStamp::EPOCH_TICKS - static_cast<unsigned long long>(System::Time::DateTime::UNIX_EPOCH_TICKS);

const char kOpenFailed[] = "\nError: Failed to open file descriptor for ";

// t's 100 ns ticks since 1980-01-06 00:00 UTC, the time stamp read in mode 0.
unsigned long long ticksSince1980(unsigned long long t)
{
    long long const filetime =
        Diag::Log::TimeStamp(t).toDateTime(Diag::Log::Mode::Mode0).toTimeSpan().toTicks();
    return static_cast<unsigned long long>(filetime) - Diag::Log::TimeStamp::EPOCH_TICKS;
}

} // namespace

cPPPDataBin::cPPPDataBin(char direction)
    : m_length(0), m_state(kOutsideFrame), m_buffer(new (std::nothrow) unsigned char[kPPPBinSize]),
      m_direction(direction)
{
}

cPPPDataBin::~cPPPDataBin()
{
    m_length = 0;
}

void cPPPDataBin::SetTime(unsigned long long t)
{
    if (!m_buffer)
        return;
    unsigned char* head = m_buffer.get();
    // 100 ns ticks since 1980-01-06 00:00 UTC.
    unsigned long long const ticks = ticksSince1980(t);
    // Seconds since 1970-01-01.
    unsigned long long const seconds = (ticks + kTicks1970To1980) / kTicksPerSecond;
    // The head; the data length is filled when the record is written.
    head[kPPPRecordResetTimeOffset] = kPPPRecordResetTime;
    PutBE32(head + kPPPRecordSecondsOffset, static_cast<u32>(seconds));
    head[kPPPRecordTimeStepOffset] = kPPPRecordTimeStep;
    head[kPPPRecordTenthsOffset] = static_cast<unsigned char>((ticks % kTicksPerSecond) / kTicksPerTenth);
    head[kPPPRecordDirectionOffset] = static_cast<unsigned char>(m_direction);
    PutBE16(head + kPPPRecordLengthOffset, 0);
    m_length = kPPPRecordHeadSize;
}

void cPPPDataBin::Append(unsigned char c)
{
    if (m_length < kPPPBinSize && m_buffer)
        m_buffer[m_length++] = c;
}

void cPPPDataBin::closeRecord()
{
    PutBE16(m_buffer.get() + kPPPRecordLengthOffset, static_cast<u16>(m_length - kPPPRecordHeadSize));
}

bool cPPPDataBin::WriteBuffer(FILE* file)
{
    if (m_length == 0)
        return false;
    closeRecord();
    return fwrite(m_buffer.get(), 1, m_length, file) == m_length;
}

bool cPPPDataBin::WriteBuffer(cOutputFile& file)
{
    if (m_length == 0)
        return false;
    closeRecord();
    return file.write(m_buffer.get(), m_length);
}

void cPPPDataBin::CDMATimeToFILETIME(const unsigned long long& t, unsigned long long& out)
{
    out = ticksSince1980(t) + Diag::Log::TimeStamp::EPOCH_TICKS;
}

cPPPLogger::cPPPLogger(const System::Path& path, CommonLogCodes first, CommonLogCodes second,
                       cOpenFiles* openFiles)
    : m_firstCode(first), m_secondCode(second), m_file(path), m_receivedBin(kPPPDirectionReceived),
      m_sentBin(kPPPDirectionSent), m_openFiles(openFiles)
{
}

cPPPLogger::cPPPLogger(FILE* file, CommonLogCodes first, CommonLogCodes second)
    : m_firstCode(first), m_secondCode(second), m_file(file), m_receivedBin(kPPPDirectionReceived),
      m_sentBin(kPPPDirectionSent), m_openFiles(nullptr)
{
}

cPPPLogger::~cPPPLogger()
{
    if (m_openFiles != nullptr)
        m_openFiles->forget(m_file);
    m_file.close();
}

bool cPPPLogger::openFile()
{
    // A failed file takes no more records; its failure was reported.
    if (m_file.failed())
        return true;
    try {
        if (m_openFiles != nullptr)
            m_openFiles->use(m_file);
        else
            m_file.open();
        return true;
    } catch (const std::exception& e) {
        m_file.reportRefusal(e.what());
        return false;
    }
}

unsigned int cPPPLogger::ProcessPacket(const char* data, unsigned int length, unsigned long long time,
                                       CommonLogCodes code)
{
    // The bin of the code's direction.
    cPPPDataBin* bin = nullptr;
    if (code == m_firstCode)
        bin = &m_sentBin;
    else if (code == m_secondCode)
        bin = &m_receivedBin;
    else
        return 0;
    if (length == 0)
        return 0;

    // The walk, in the bin's frame state.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    unsigned int i = 0;
    while (i < length) {
        if (bytes[i] != kFlag) {
            if (bin->m_state == cPPPDataBin::kInsideFrame)
                bin->Append(bytes[i]);
            ++i;
            continue;
        }
        if (bin->m_state == cPPPDataBin::kOutsideFrame) {
            // The opening flag and every flag right behind it.
            while (i < length && bytes[i] == kFlag)
                ++i;
            bin->SetTime(time);
            bin->Append(kFlag);
            bin->m_state = cPPPDataBin::kInsideFrame;
            continue;
        }
        // The closing flag.
        // The file, created on the first complete frame (or reopened).
        if (!openFile()) {
            PKTG_Ostream& out = PKTG_StandardOutput();
            out << kOpenFailed << m_file.getPath().toString().c_str();
            out.flush();
            return kPPPOpenFailed;
        }
        // The closing flag ends the record, which is written and the bin emptied;
        // a failed write is reported by the file.
        bin->Append(kFlag);
        bin->WriteBuffer(m_file);
        if (bin->m_length != 0)
            std::memset(bin->m_buffer.get(), 0, bin->m_length);
        bin->m_length = 0;
        bin->m_state = cPPPDataBin::kOutsideFrame;
        // The same flag, now outside a frame, opens the next one.
    }
    return length;
}

bool cPPPLogger::IsControl(const unsigned char* p) const
{
    return p[0] == kControl || (p[0] == kEscape && p[1] == kEscapedControl);
}
