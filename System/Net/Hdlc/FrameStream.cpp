#include "System/Net/Hdlc/FrameStream.h"

#include <cstring>

#include "System/Net/Hdlc/Crc16Ccit.h"
#include "System/Net/Hdlc/Frame.h"

namespace System::Net::Hdlc {

namespace {

constexpr unsigned long long kCrcSize = Frame::kCrcSize;
constexpr unsigned char kFlag = EscapeStreamFilter::kFlag;
constexpr unsigned char kEscape = EscapeStreamFilter::kEscape;
constexpr unsigned char kEscapeMask = EscapeStreamFilter::kEscapeMask;

} // namespace

FrameStream::FrameStream(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream, bool completeAtEnd)
    : ReadAheadFrameStream(stream), m_completeAtEnd(completeAtEnd), m_escapePending(false), m_discarding(false)
{
    m_filter.create(stream);
}

FrameStream::~FrameStream()
{
    m_pending.reset();
    m_filter.reset();
}

unsigned long long FrameStream::read(System::Net::Frame* frames, unsigned long long count)
{
    if (count == 0)
        return 0;
    System::Net::Frame& frame = frames[0];
    // The frame starts empty, or with what an earlier call left pending.
    frame.clear(false);
    if (m_pending) {
        frame.attach(m_pending);
        m_pending.reset();
    }
    for (;;) {
        if (!fill()) {
            // The byte stream has nothing more now.
            if (m_discarding) {
                if (!m_completeAtEnd)
                    return 0;
                m_discarding = false;
                return 1;
            }
            if (frame.empty())
                return 0;
            if (!m_completeAtEnd) {
                m_pending = frame.detach(false);
                return 0;
            }
            // Completed as if its closing flag had come.
            finish(frame, false);
            return 1;
        }
        // The frame's bytes up to its flag, or all the read-ahead has.
        unsigned char* const flag =
            static_cast<unsigned char*>(std::memchr(readPosition(), kFlag, readEnd() - readPosition()));
        unescape(frame, flag != nullptr ? flag : readEnd());
        if (flag == nullptr)
            continue;
        advance(flag + 1);
        // Every flag ends the frame; one right after an escape aborts it.
        bool const aborted = m_escapePending;
        m_escapePending = false;
        if (m_discarding) {
            m_discarding = false;
            return 1;
        }
        // A flag that ends no bytes only separates.
        if (frame.empty())
            continue;
        finish(frame, aborted);
        return 1;
    }
}

void FrameStream::unescape(System::Net::Frame& frame, unsigned char* end)
{
    // Each run is handed out only once it is in the frame, so that the
    // read-ahead and the escape state always say what is still to come.
    for (unsigned char* run = readPosition(); run != end; run = readPosition()) {
        unsigned char* search = run;
        if (m_escapePending) {
            // A further escape byte leaves the escape pending.
            if (*run == kEscape) {
                advance(run + 1);
                continue;
            }
            // The escaped byte, unescaped where it lies, leads the run.
            *run ^= kEscapeMask;
            m_escapePending = false;
            search = run + 1;
        }
        unsigned char* const escape = static_cast<unsigned char*>(std::memchr(search, kEscape, end - search));
        append(frame, run, (escape != nullptr ? escape : end) - run);
        if (escape == nullptr) {
            advance(end);
            return;
        }
        m_escapePending = true;
        advance(escape + 1);
    }
}

void FrameStream::append(System::Net::Frame& frame, unsigned char const* run, unsigned long long n)
{
    if (m_discarding || n == 0)
        return;
    if (frame.size() + n > kMaxFrameSize) {
        frame.clear(true);
        m_discarding = true;
        return;
    }
    frame.append(run, n);
}

void FrameStream::finish(System::Net::Frame& frame, bool aborted)
{
    if (frame.size() < kCrcSize)
        return;
    frame.snipCrc();
    if (!aborted)
        return;
    // A crc other than the bytes' own FCS never passes.
    System::Net::Frame::Buffer const& bytes = *frame.get();
    Crc16Ccit fcs;
    fcs.update(bytes.data(), bytes.size());
    if (Frame* const hdlc = dynamic_cast<Frame*>(&frame))
        hdlc->setCrc(Crc16Ccit(static_cast<std::uint16_t>(~fcs.get())));
}

unsigned long long FrameStream::write(System::Net::Frame const* frames, unsigned long long count)
{
    if (count == 0)
        return 0;
    System::Net::Frame const& frame = frames[0];
    // The check sum of the bytes as they are.
    unsigned char const* const bytes = frame.getBytes();
    unsigned long long const size = frame.size();
    Crc16Ccit fcs;
    fcs.update(bytes, size);
    // The bytes, escaped by the filter.
    m_filter->write(bytes, size);
    // The check sum, low byte first, escaped too.
    unsigned char const sum[kCrcSize] = {static_cast<unsigned char>(fcs.get()),
                                         static_cast<unsigned char>(fcs.get() >> 8)};
    m_filter->write(sum, kCrcSize);
    // The closing flag goes to the byte stream itself, unescaped.
    getStream()->write(&kFlag, 1);
    return 1;
}

} // namespace System::Net::Hdlc
