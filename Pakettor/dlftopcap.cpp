#include "Pakettor/dlftopcap.h"

#include <cstring>
#include <iterator>
#include <string>

#include "Diag/Log/File.h"
#include "Pakettor/FileNameList.h"
#include "Pakettor/Messages.h"
#include "Pakettor/OutputFile.h"
#include "Pakettor/RunFailure.h"
#include "Pakettor/dpllogpoint.h"
#include "Pakettor/filemanager.h"
#include "Pakettor/interface.h"
#include "Shared/ByteOrder.h"
#include "Xtl/Format.h"

namespace {

const char kSource[] = "dlftopcap";

// The fixed line numbers that the location texts of this file's messages
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kLineShortFrame = 348;
constexpr int kLineRequestShort = 459;
constexpr int kLineRequestEntries = 468;
constexpr int kLineRequestLeftOver = 482;
constexpr int kLineRequestUnmatched = 489;
constexpr int kLineResponseDescriptionShort = 549;
constexpr int kLineResponseLinkTypesShort = 579;
constexpr int kLineResponseEntries = 588;
constexpr int kLineResponseUnrecognized = 608;
constexpr int kLineQosRequested = 635;
constexpr int kLineQosRequestedShort = 637;
constexpr int kLineIfaceDescShort = 724;
constexpr int kLineQosState = 789;
constexpr int kLineQosStateShort = 791;
constexpr int kLineProcessingPacket = 946;
constexpr int kLineUnmatchedCode = 984;
constexpr int kLineWalkFailed = 995;
constexpr int kLineLostPacketsNotWritten = 1004;

// The log codes of the records this file reads itself.
enum eLogCode : unsigned short {
    kLogDiagRequest = 0x0FEA,
    kLogDplFrame = 0x11EB,
    kLogQosRequested = 0x132B,
    kLogQosState = 0x132D,
    kLogIfaceDescAndStatus = 0x189E,
    kLogDiagResponse = 0x1FF0,
};

// The legacy PPP loggers: the option that suppresses each, what follows
// the title in its file name, and the codes of its two directions (sent,
// received).
struct sPPPLoggerKind
{
    PKTG_log_settings_enum suppressedBy;
    const char* fileNameSuffix;
    CommonLogCodes sent;
    CommonLogCodes received;
};

// In the order the loggers are made, L, UM, RM, AN.
constexpr sPPPLoggerKind kPPPLoggerKinds[] = {
    // suppressed by     after the title  sent              received
    {PKTG_NO_LEGACY_PPP, "-L.ppp", LOG_PPP_L_SENT, LOG_PPP_L_RECEIVED},
    {PKTG_NO_UM_PPP, "-UM.ppp", LOG_PPP_UM_SENT, LOG_PPP_UM_RECEIVED},
    {PKTG_NO_RM_PPP, "-RM.ppp", LOG_PPP_RM_SENT, LOG_PPP_RM_RECEIVED},
    {PKTG_NO_AN_PPP, "-AN.ppp", LOG_PPP_AN_SENT, LOG_PPP_AN_RECEIVED},
};

// IID bits of the DPL log frame.
constexpr std::uint32_t kIidVersion2Bits = 0x1E000000; // all four set: version 2
constexpr unsigned int kIidInterfaceShift = 16;        // bits 16-23: the interface number
constexpr unsigned int kIidTwinShift = 21;              // bit 28 lands on bit 7
constexpr std::uint32_t kInterfaceTwinBit = 0x80;       // bit 7 of an interface id
constexpr std::uint32_t kInterfaceIdMask = 0xFF;

// Sequence numbers are 16-bit.
constexpr std::uint32_t kSequenceMask = 0xFFFF;
// Bits 1-15 of a difference: set for a difference of 2 or more.
constexpr std::uint32_t kGapBits = 0xFFFE;

constexpr const char kDroppedPacketsSuffix[] = "_Dropped_packets";

// Subsystem command header of the DIAG requests and responses.
constexpr unsigned int kSubsystemHeaderSize = 4;
constexpr unsigned int kSubsystemCommandOffset = 2;
constexpr std::uint16_t kDplSubsystem = 0x2A4B; // command 0x4B, subsystem 0x2A, read as one u16
// The fields after the header.
constexpr unsigned int kInterfaceIdOffset = kSubsystemHeaderSize;     // u8
constexpr unsigned int kEntryCountOffset = kInterfaceIdOffset + 1;    // u8
constexpr unsigned int kEntriesOffset = kEntryCountOffset + 1;        // n x 8 bytes
constexpr unsigned int kDescriptionOffset = kInterfaceIdOffset + 1;   // text
constexpr unsigned int kEntrySize = 8;                                // u32 IID, u32 value
constexpr unsigned int kEntryValueOffset = 4;
constexpr unsigned int kMaxResponseDescription = 32;

// The subsystem command codes. The records of the unused commands carry
// nothing the capture needs and pass without a message; codes 0 and from 6
// on are reported as unmatched.
enum eDplCommand : std::uint16_t {
    kCommandReserved = 0,
    kCommandUnusedFirst = 1,
    kCommandUnusedSecond = 2,
    kCommandInterfaceDescription = 3, // response: the interface's description
    kCommandLogging = 4,              // request: enable logging; response: link types
    kCommandUnusedLast = 5,
};

// QoS flow records: the flow's IID first.
constexpr unsigned int kQosIidSize = 4;
// A QoS flow state starts the flow anew this many times in a row.
constexpr int kQosStateNewFlows = 10;

// Interface description and status.
constexpr unsigned int kIfaceDescMinimum = kDplHeaderSize;
constexpr unsigned int kIfaceDescTextOffset = 4;
constexpr unsigned int kIfaceDescMaxText = 64;
constexpr unsigned int kIfaceDescMaximum = kIfaceDescTextOffset + kIfaceDescMaxText; // 68

// The first-frame flag of the process: set until the first DPL log frame
// with a full header has been handled.
bool gFirstDplFrame = true;

const unsigned char* bytes(const char* data)
{
    return reinterpret_cast<const unsigned char*>(data);
}

// The interface id of an IID: bits 16-22 in bits 0-6, bit 23 or bit 28 in bit 7.
unsigned char interfaceIdOf(std::uint32_t iid)
{
    return static_cast<unsigned char>(((iid >> kIidInterfaceShift) | ((iid >> kIidTwinShift) & kInterfaceTwinBit)) &
                                      kInterfaceIdMask);
}

} // namespace

CDPL_DLFtoPCAP::CDPL_DLFtoPCAP(const System::Path& input, const System::Path& outputDirectory,
                               const Lang::StringUtf16& title, PKTG_log_settings_enum optionBits)
    : m_inputPath(input), m_outputPath(outputDirectory), m_title(title), m_fileManager(nullptr), m_LLogger(nullptr),
      m_UMLogger(nullptr), m_RMLogger(nullptr), m_ANLogger(nullptr),
      m_ifaceDescStatus(DPL_IFACE_DESC_NOT_SEEN), m_headerVersion(DPL_LOGGING_HEADER_NONE), m_lastSeqNumber(0),
      m_repeatCount(0)
{
    try {
        // The file manager first: the loggers' files are among the run's open
        // files. No output may replace the input.
        m_fileManager = new FileManager(m_outputPath, m_title);
        LogPoint::setFileManager(m_fileManager);
        DPLLogpoint::setRunBounds(&m_bounds);
        cOutputFile::setRunInput(m_inputPath);
        // One logger per kind not suppressed. Each file is named by the title and
        // the kind's suffix, one component of the output directory as it stands.
        cPPPLogger** loggers[] = {&m_LLogger, &m_UMLogger, &m_RMLogger, &m_ANLogger};
        for (unsigned int i = 0; i < std::size(kPPPLoggerKinds); ++i) {
            const sPPPLoggerKind& kind = kPPPLoggerKinds[i];
            if ((optionBits & kind.suppressedBy) != 0)
                continue;
            System::Path name(System::Private::NormalisedText(), m_title + Lang::StringUtf16(kind.fileNameSuffix));
            *loggers[i] = new cPPPLogger(m_outputPath + name, kind.sent, kind.received, &m_fileManager->openFiles());
        }
    } catch (...) {
        release();
        throw;
    }
}

CDPL_DLFtoPCAP::~CDPL_DLFtoPCAP()
{
    release();
}

void CDPL_DLFtoPCAP::release()
{
    // The interfaces first (their log points write what they hold through
    // the file manager), then the loggers, then the file manager.
    for (auto& entry : m_interfaces)
        delete entry.second;
    m_interfaces.clear();
    for (cPPPLogger** logger : {&m_LLogger, &m_UMLogger, &m_RMLogger, &m_ANLogger}) {
        delete *logger;
        *logger = nullptr;
    }
    if (m_fileManager != nullptr) {
        LogPoint::setFileManager(nullptr);
        DPLLogpoint::setRunBounds(nullptr);
        cOutputFile::setRunInput(System::Path());
        delete m_fileManager;
        m_fileManager = nullptr;
    }
}

bool CDPL_DLFtoPCAP::ParseRawDLF()
{
    bool converted = walk();
    // After the last packet, while the run log still takes their lines: the
    // packets in hand written, the lost packets past the bound counted,
    // every output closed.
    for (auto& entry : m_interfaces)
        converted = entry.second->finishPackets() && converted;
    if (const unsigned long long unwritten = m_bounds.getUnwrittenLostPackets())
        PKTG_Warning(kSource, kLineLostPacketsNotWritten,
                     std::to_string(unwritten) + " lost packets past the bound of lost-packet records, "
                                                 "not written as records");
    return m_fileManager->closeFiles() && converted;
}

bool CDPL_DLFtoPCAP::walk()
{
    try {
        // The log, through the reader that its extension picks.
        Rc::Pointer<Diag::Log::File> file = Diag::Log::File::open(
            m_inputPath, System::Io::FileAccessMode::Read, Lang::String("Pakettor"), 0, 0, Lang::String(),
            Rc::Pointer<Diag::VShrink3Hash>(), Rc::Pointer<Diag::VShrink4Hash>(), nullptr,
            Diag::Log::File::Progress(nullptr));
        std::uint32_t dplFrames = 0;
        bool converted = true;
        // The count is asked again before every packet.
        for (unsigned long long index = 0; index < file->getPacketCount(); ++index) {
            try {
                Rc::Pointer<Diag::Log::Packet> packet = file->getPacket(index);
                const unsigned short code = packet->getLogId();
                const unsigned long long timeStamp = packet->getTimeStamp().getValue();
                const unsigned short recordLength = packet->getLength();
                // The handlers only read the payload; its length is what the packet holds.
                char* payload = const_cast<char*>(reinterpret_cast<const char*>(packet->getPayload()));
                const unsigned int payloadLength = static_cast<unsigned int>(packet->getPayloadLength());
                if (code == kLogDplFrame) {
                    ++dplFrames;
                    m_bounds.countDplFrame();
                    if (PKTG_DebugEnabled())
                        PKTG_Debug(kSource, kLineProcessingPacket,
                                   "\n\n----------  Processing log packet #" + std::to_string(dplFrames) + " (" +
                                       std::to_string(payloadLength) + " Bytes) " + " ---------------");
                }
                dispatch(code, timeStamp, recordLength, payload, payloadLength);
            } catch (const PKTG_RunFailure&) {
                throw;
            } catch (...) {
                // A packet that cannot be fetched or handled is skipped with
                // its error line: the rest is converted, the run fails.
                PKTG_Error(kSource, kLineWalkFailed, PKTG_CaughtMessage().str());
                converted = false;
            }
        }
        // Releasing the file closes it.
        return converted;
    } catch (const PKTG_RunFailure&) {
        // Its site has logged why and ended the run.
        throw;
    } catch (...) {
        // The log cannot be opened or its packets counted.
        PKTG_Error(kSource, kLineWalkFailed, PKTG_CaughtMessage().str());
        return false;
    }
}

void CDPL_DLFtoPCAP::dispatch(unsigned short code, unsigned long long timeStamp, unsigned short recordLength,
                              char* payload, unsigned int payloadLength)
{
    _log_hdr header{recordLength, code, timeStamp};
    switch (code) {
    case LOG_PPP_L_SENT:
    case LOG_PPP_L_RECEIVED:
    case LOG_PPP_UM_SENT:
    case LOG_PPP_UM_RECEIVED:
    case LOG_PPP_RM_SENT:
    case LOG_PPP_RM_RECEIVED:
    case LOG_PPP_AN_SENT:
    case LOG_PPP_AN_RECEIVED:
        parse_legacy_ppp_log_frame(static_cast<CommonLogCodes>(code), timeStamp, payload, payloadLength);
        break;
    case kLogDiagRequest:
        parse_diag_request(header, payload, payloadLength);
        break;
    case kLogDplFrame:
        parse_dpl_logframe(timeStamp, payload, payloadLength);
        break;
    case kLogQosRequested:
        parse_qos_requested(header, payload, payloadLength);
        break;
    case kLogQosState:
        parse_qos_state(header, payload, payloadLength);
        break;
    case kLogIfaceDescAndStatus:
        parse_iface_desc_and_status(payload, payloadLength);
        break;
    case kLogDiagResponse:
        parse_diag_response(header, payload, payloadLength);
        break;
    default:
        PKTG_Debug(kSource, kLineUnmatchedCode, " Unmatched log code " + std::to_string(code));
        break;
    }
}

void CDPL_DLFtoPCAP::parse_dpl_logframe(unsigned long long timeStamp, char* data, unsigned int length)
{
    // The first-frame flag, gFirstDplFrame, is cleared once the frame is handled.
    if (length < kDplHeaderSize) {
        PKTG_Ensure(kSource, kLineShortFrame, "data_len >= sizeof ( DPL_HDR )");
        return;
    }
    // The header, and its version from the IID's version bits.
    _dpl_hdr header = read_dpl_hdr(bytes(data));
    data += kDplHeaderSize;
    length -= kDplHeaderSize;
    const bool version2 = (header.iid & kIidVersion2Bits) == kIidVersion2Bits;
    m_headerVersion = version2 ? DPL_LOGGING_HEADER_UNIDIR : DPL_LOGGING_HEADER_BIDIR;
    // A version-2 frame: the first frame's sequence number, and one that
    // differs from the last, is checked for lost packets; a repeated one is
    // counted. The IID gets its direction bit.
    if (version2) {
        const std::uint32_t s = header.seq_num;
        if (gFirstDplFrame) {
            process_seq_number(s);
            m_repeatCount = 0;
        } else if (s == m_lastSeqNumber) {
            ++m_repeatCount;
        } else {
            process_seq_number(s);
            m_repeatCount = 0;
        }
        header.iid |= kIidDirectionBit;
        m_lastSeqNumber = s;
    }
    // Creating a twin clears the sequence state just stored.
    Interface* interface = getInterface(interfaceIdOf(header.iid));
    interface->logData(header, data, length, timeStamp, m_ifaceDescStatus, m_headerVersion);
    gFirstDplFrame = false;
}

void CDPL_DLFtoPCAP::process_seq_number(unsigned int sequenceNumber)
{
    const std::uint32_t s = sequenceNumber;
    // The number expected after the last one and its repeats.
    const std::uint32_t expected = (m_lastSeqNumber + m_repeatCount) & kSequenceMask;
    // The window's upper end, wrapped past the largest sequence number.
    const long long adjust = MAX_SEQ_NUMBER - PACKET_LOG_WINDOW_SIZE < static_cast<long long>(expected) ? MAX_SEQ_NUMBER
                                                                                                        : 0;
    const std::uint32_t upper =
        static_cast<std::uint32_t>(static_cast<long long>(expected) - adjust + PACKET_LOG_WINDOW_SIZE) & kSequenceMask;
    // A number inside the window two or more past the expected one means lost
    // packets.
    const std::uint32_t difference = (s - expected) & kSequenceMask;
    bool gap = false;
    if (expected <= s && s <= upper) {
        gap = (difference & kGapBits) != 0;
    } else if (upper < expected) {
        if (s >= expected)
            gap = (difference & kGapBits) != 0;
        else if (s <= upper)
            gap = ((static_cast<std::uint32_t>(static_cast<long long>(s) - expected + MAX_SEQ_NUMBER) & kSequenceMask) &
                   kGapBits) != 0;
    }
    if (gap)
        for (auto& entry : m_interfaces)
            entry.second->IncrementPktCountBy(difference);
}

Interface* CDPL_DLFtoPCAP::getInterface(unsigned char id)
{
    auto found = m_interfaces.find(id);
    if (found != m_interfaces.end())
        return found->second;
    Interface* interface = createInterface(id);
    // Only a dropped-packets twin is described when it is made.
    if ((id & kInterfaceTwinBit) == 0)
        return interface;
    // The twin's description: its base interface's name, or the base's number,
    // followed by "_Dropped_packets".
    const unsigned char base = static_cast<unsigned char>(id & ~kInterfaceTwinBit);
    auto baseInterface = m_interfaces.find(base);
    std::string description =
        baseInterface != m_interfaces.end()
            ? std::string(baseInterface->second->getName().c_str()) + kDroppedPacketsSuffix
            : std::string(Xtl::format("%d_Dropped_packets", static_cast<int>(base)).c_str());
    set_iface_description(id, description.data());
    return interface;
}

void CDPL_DLFtoPCAP::set_iface_description(unsigned char id, char* description)
{
    auto found = m_interfaces.find(id);
    if (found != m_interfaces.end()) {
        m_lastSeqNumber = 0;
        m_repeatCount = 0;
        found->second->reset();
        found->second->setDescription(description);
        return;
    }
    createInterface(id)->setDescription(description);
}

Interface* CDPL_DLFtoPCAP::createInterface(unsigned char id)
{
    // The map's node first, so a failed allocation leaves no null entry.
    Interface*& slot = m_interfaces[id];
    try {
        slot = new Interface(id);
    } catch (...) {
        m_interfaces.erase(id);
        throw;
    }
    return slot;
}

void CDPL_DLFtoPCAP::reset()
{
    m_lastSeqNumber = 0;
    m_repeatCount = 0;
}

cPPPLogger* CDPL_DLFtoPCAP::loggerOf(CommonLogCodes code) const
{
    switch (code) {
    case LOG_PPP_UM_RECEIVED:
    case LOG_PPP_UM_SENT:
        return m_UMLogger;
    case LOG_PPP_RM_RECEIVED:
    case LOG_PPP_RM_SENT:
        return m_RMLogger;
    case LOG_PPP_AN_RECEIVED:
    case LOG_PPP_AN_SENT:
        return m_ANLogger;
    case LOG_PPP_L_SENT:
    case LOG_PPP_L_RECEIVED:
        return m_LLogger;
    default:
        return nullptr;
    }
}

void CDPL_DLFtoPCAP::parse_legacy_ppp_log_frame(CommonLogCodes code, unsigned long long timeStamp, char* data,
                                                unsigned int length)
{
    // The logger of the code's kind; a suppressed kind has none.
    cPPPLogger* logger = loggerOf(code);
    if (logger == nullptr)
        return;
    // Listed for every frame, opened or not.
    FileNameList::getInstance().insertFileName(logger->GetPath());
    logger->ProcessPacket(data, length, timeStamp, code);
}

namespace {

// The subsystem command of a DPL DIAG request or response; false for a
// payload too short for the header or of another subsystem.
bool dplSubsystemCommand(const char* data, unsigned int length, std::uint16_t& command)
{
    if (length < kSubsystemHeaderSize || GetLE16(bytes(data)) != kDplSubsystem)
        return false;
    command = GetLE16(bytes(data) + kSubsystemCommandOffset);
    return true;
}

// Entry i of a record with entries: IID and value.
struct sEntry
{
    std::uint32_t iid;
    std::uint32_t value;
};

sEntry entryAt(const char* data, unsigned int i)
{
    const unsigned char* entry = bytes(data) + kEntriesOffset + i * kEntrySize;
    return {GetLE32(entry), GetLE32(entry + kEntryValueOffset)};
}

} // namespace

Interface* CDPL_DLFtoPCAP::entriesRecord(const char* data, unsigned int length, int shortLine, int entriesLine,
                                         const char* entriesExpression, unsigned int& entries)
{
    if (length < kEntriesOffset) {
        PKTG_Ensure(kSource, shortLine, "data_len >= 2 * sizeof ( Uint8 )");
        return nullptr;
    }
    // Made before the next test: the interface exists even when it fails.
    Interface* interface = getInterface(static_cast<unsigned char>(data[kInterfaceIdOffset]));
    entries = static_cast<unsigned char>(data[kEntryCountOffset]);
    if (entries * kEntrySize > length - kEntriesOffset) {
        PKTG_Ensure(kSource, entriesLine, entriesExpression);
        return nullptr;
    }
    return interface;
}

void CDPL_DLFtoPCAP::parse_diag_request(_log_hdr&, char* data, unsigned int length)
{
    // Only the DPL subsystem's commands.
    std::uint16_t command = 0;
    if (!dplSubsystemCommand(data, length, command))
        return;
    switch (command) {
    case kCommandUnusedFirst:
    case kCommandUnusedSecond:
    case kCommandInterfaceDescription:
    case kCommandUnusedLast:
        // Known commands whose records carry nothing for the capture.
        return;
    case kCommandLogging: {
        // Enable logging: the interface and its entries, each an IID and a snap
        // length.
        unsigned int entries = 0;
        Interface* interface = entriesRecord(data, length, kLineRequestShort, kLineRequestEntries,
                                             "data_len >= num_iids * sizeof( Uint32 ) * 2", entries);
        if (interface == nullptr)
            return;
        // Each IID logged in both directions with its snap length.
        for (unsigned int i = 0; i < entries; ++i) {
            const sEntry entry = entryAt(data, i);
            interface->enableBiDirLogging(entry.iid, entry.value);
        }
        // Bytes after the entries are reported; the entries have taken effect.
        if (length - kEntriesOffset != entries * kEntrySize)
            PKTG_Ensure(kSource, kLineRequestLeftOver, "data_len == 0");
        return;
    }
    default:
        PKTG_Debug(kSource, kLineRequestUnmatched, " Unmatched Command code " + std::to_string(command));
        return;
    }
}

void CDPL_DLFtoPCAP::parse_diag_response(_log_hdr&, char* data, unsigned int length)
{
    // Only the DPL subsystem's commands.
    std::uint16_t command = 0;
    if (!dplSubsystemCommand(data, length, command))
        return;
    switch (command) {
    case kCommandUnusedFirst:
    case kCommandUnusedSecond:
    case kCommandUnusedLast:
        // Known commands whose records carry nothing for the capture.
        return;
    case kCommandInterfaceDescription: {
        // The interface's description: the interface id, then the text.
        if (length < kDescriptionOffset) {
            PKTG_Ensure(kSource, kLineResponseDescriptionShort, "data_len >= sizeof ( Uint8 )");
            return;
        }
        // The text, up to a zero, the payload's end or 32 characters.
        char description[kMaxResponseDescription + 1] = {};
        const unsigned int available = length - kDescriptionOffset;
        for (unsigned int i = 0; i < available && i < kMaxResponseDescription && data[kDescriptionOffset + i] != '\0';
             ++i)
            description[i] = data[kDescriptionOffset + i];
        getInterface(static_cast<unsigned char>(data[kInterfaceIdOffset]))->setDescription(description);
        return;
    }
    case kCommandLogging: {
        // Link types: the interface and its entries, each an IID and a link type.
        unsigned int entries = 0;
        Interface* interface = entriesRecord(data, length, kLineResponseLinkTypesShort, kLineResponseEntries,
                                             "data_len >= 2 * sizeof (Uint32) * num_iids", entries);
        if (interface == nullptr)
            return;
        // Bytes after the entries are not read.
        for (unsigned int i = 0; i < entries; ++i) {
            const sEntry entry = entryAt(data, i);
            interface->setLinkType(entry.iid, entry.value);
        }
        return;
    }
    default:
        PKTG_Debug(kSource, kLineResponseUnrecognized, "Unrecognized Command " + std::to_string(command) + " response");
        return;
    }
}

void CDPL_DLFtoPCAP::parse_qos_requested(_log_hdr&, char* data, unsigned int length)
{
    // The debug line comes first, whatever the payload.
    PKTG_Debug(kSource, kLineQosRequested, "Found QOS new Flow Request, logging new flow");
    if (length < kQosIidSize) {
        PKTG_Ensure(kSource, kLineQosRequestedShort, "data_len >= sizeof ( Uint32 )");
        return;
    }
    const std::uint32_t iid = GetLE32(bytes(data));
    getInterface(interfaceIdOf(iid))->setFlowLogging(iid);
}

void CDPL_DLFtoPCAP::parse_qos_state(_log_hdr&, char* data, unsigned int length)
{
    // The debug line comes first, whatever the payload.
    PKTG_Debug(kSource, kLineQosState, "Found QOS State, Closing Flow");
    if (length < kQosIidSize) {
        PKTG_Ensure(kSource, kLineQosStateShort, "data_len >= sizeof ( Uint32 )");
        return;
    }
    // A new flow on the IID's log point ten times, not once.
    const std::uint32_t iid = GetLE32(bytes(data));
    for (int i = 0; i < kQosStateNewFlows; ++i)
        getInterface(interfaceIdOf(iid))->setFlowLogging(iid);
}

void CDPL_DLFtoPCAP::parse_iface_desc_and_status(char* data, unsigned int length)
{
    if (length < kIfaceDescMinimum) {
        PKTG_Ensure(kSource, kLineIfaceDescShort, "data_len >= sizeof ( DPL_HDR )");
        return;
    }
    // A record too long for the text buffer is ignored.
    if (length > kIfaceDescMaximum)
        return;
    // The buffer's last byte stays zero.
    char description[kIfaceDescMaxText + 1] = {};
    std::memcpy(description, data + kIfaceDescTextOffset, length - kIfaceDescTextOffset);
    // The log has now shown an interface description and status record.
    m_ifaceDescStatus = DPL_IFACE_DESC_SEEN;
    // The interface id: bits 16-23 of the first word.
    const unsigned char id = static_cast<unsigned char>((GetLE32(bytes(data)) >> kIidInterfaceShift) & kInterfaceIdMask);
    set_iface_description(id, description);
    // A twin is described, never created, here.
    const unsigned char twin = static_cast<unsigned char>(id | kInterfaceTwinBit);
    if (m_interfaces.find(twin) != m_interfaces.end()) {
        std::string twinDescription(Xtl::format("%s_Dropped_packets", description).c_str());
        set_iface_description(twin, twinDescription.data());
    }
}
