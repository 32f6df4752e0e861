#include "Diag/Log/FileCreator.h"

#include <cstring>

#include "Diag/Log/EventRecord.h"
#include "Lang/BufferCast.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "Variant/Atom.h"
#include "messaging/MessagePublisher.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/FileCreator";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kRecordLengthLine = 93;
constexpr int kEventBytesLine = 260;

// The DIAG command codes that the dispatch converts.
struct DispatchCode
{
    enum : unsigned char {
        LogResponse = 0x10,
        EventResponse = 0x60,
        ExtendedMessage = 0x79,
        VShrink3Message = 0x92,
        MultiSimFrame = 0x98,
        VShrink4Message = 0x99,
        CompressedFrame = 0x9B,
    };
};

// Every packet's time stamp is read and written in this mode.
constexpr ModeEnumerationTraits::Enum kStampMode = Mode::Mode2;

// The 16-bit length field of a record counts the header too.
constexpr unsigned long long kMaxRecordLength = 0xFFFF;

// Ids of a packet without a multi-SIM source.
constexpr unsigned char kNoSubscriptionId = 255;
constexpr unsigned short kNoProcessorId = 255;

// A log response: command code, the 3-byte log-response header, then the
// log item (a whole record) from this offset.
constexpr unsigned long long kLogItemOffset = sizeof(CommandRecord) + sizeof(LogResponseRecord);
static_assert(kLogItemOffset == 4, "the log item starts at byte 4");

// An event response: command code, then the event payload.
constexpr unsigned long long kEventPayloadOffset = sizeof(CommandRecord);

// One event packet: record header, event payload length, id word, full
// time stamp, the length byte when the payload is longer than the id
// word's length code says, then the payload.
//
//   offset  0        12          14        16          24            24/25
//           header   length      id word   stamp (T)   [length byte] payload
//           (L'+24)  (L'+10)
constexpr unsigned long long kEventFixedSize = EventPayload::LENGTH_SIZE + EventRecord::ID_WORD_SIZE +
                                               EventRecord::FULL_STAMP_SIZE;
constexpr unsigned long long kEventPacketFixed = Record::HEADER_SIZE + kEventFixedSize;
static_assert(kEventPacketFixed == 24, "an event packet has 24 bytes before its length byte");
// Payloads up to this length are told by the id word alone.
constexpr unsigned long long kShortPayloadLimit = 2;
constexpr unsigned long long kMaxEventPacket = kEventPacketFixed + EventRecord::LENGTH_BYTE_SIZE +
                                               EventRecord::MAX_LONG_PAYLOAD;

constexpr char kConversionSource[] = "VMDL Conversion";
constexpr char kInvalidItemSummary[] = "Invalid log item";
constexpr char kInvalidItemDetails[] = "Invalid length for item at index ";
constexpr char kNoEventsText[] = "Event response with no records";

unsigned long long bytesBetween(unsigned char const* from, unsigned char const* end)
{
    return end > from ? static_cast<unsigned long long>(end - from) : 0;
}

// The command's bytes, after the test that the first of them, the command
// code, is there (Lang::InsufficientBufferException when not).
unsigned char const* commandBytes(Command const& command)
{
    Lang::buffer_cast<CommandRecord const*>(command.getData(), command.getSize());
    return command.getData();
}

} // namespace

Record FileCreator::makeHeader(unsigned long long payloadLength, LogId const& logId, TimeStamp const& stamp,
                               char const* function)
{
    unsigned long long const length = Record::HEADER_SIZE + payloadLength;
    if (payloadLength > kMaxRecordLength - Record::HEADER_SIZE)
        LANG_THROW_IN(kSource, kRecordLengthLine, function,
                      Lang::OutOfRangeException(Lang::String("length"), length, 0ull, kMaxRecordLength));
    Record header;
    header.setLength(static_cast<unsigned short>(length));
    header.setLogId(static_cast<unsigned short>(static_cast<LogId::Enum>(logId)));
    header.setTimeStamp(stamp);
    return header;
}

TimeStamp FileCreator::toTimeStamp(System::Time::DateTime const& pcTime)
{
    return TimeStamp::fromDateTime(pcTime, kStampMode);
}

void FileCreator::appendStamped(FileImpl& file, Record const& header, unsigned char const* payload,
                                unsigned char subscriptionId, unsigned short processorId)
{
    file.appendPacket(&header, payload, header.getTimeStamp().toDateTime(kStampMode), subscriptionId, processorId);
}

void FileCreator::appendStamped(FileImpl& file, Record const* record, unsigned char subscriptionId,
                                unsigned short processorId)
{
    file.appendPacket(record, record->getTimeStamp().toDateTime(kStampMode), subscriptionId, processorId);
}

void FileCreator::writeRawPacket(FileImpl& file, Command const& command, System::Time::DateTime const& pcTime,
                                 LogId const& logId, unsigned char subscriptionId, unsigned short processorId,
                                 char const* function)
{
    unsigned char const* const bytes = commandBytes(command);
    Record const header = makeHeader(command.getSize(), logId, toTimeStamp(pcTime), function);
    appendStamped(file, header, bytes, subscriptionId, processorId);
}

FileCreator::FileCreator()
    : FileCreator(Lang::String(), 0, 0, Lang::String(), Rc::Pointer<VShrink3Hash>(), Rc::Pointer<VShrink4Hash>(),
                  nullptr)
{
}

FileCreator::FileCreator(Lang::String const& toolName, unsigned short majorVersion, unsigned short minorVersion,
                         Lang::String const& version, Rc::Pointer<VShrink3Hash> const& vshrink3,
                         Rc::Pointer<VShrink4Hash> const& vshrink4, App::IMessagePublisher* publisher)
    : m_toolName(toolName), m_majorVersion(majorVersion), m_minorVersion(minorVersion), m_version(version),
      m_vshrink3(vshrink3), m_vshrink4(vshrink4), m_publisher(publisher)
{
    if (!m_vshrink3)
        m_vshrink3.create();
    if (!m_vshrink4)
        m_vshrink4.create();
    if (m_publisher == nullptr)
        m_publisher = &App::MessagePublisher::getInstance();
}

FileCreator::~FileCreator() = default;

void FileCreator::writeResponse(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                System::Time::DateTime const& pcTime, LogId const& logId,
                                unsigned char subscriptionId, unsigned short processorId) const
{
    writeResponseAt(file, command, pcTime, logId, subscriptionId, processorId, 0);
}

void FileCreator::writeResponseAt(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                  System::Time::DateTime const& pcTime, LogId const& logId,
                                  unsigned char subscriptionId, unsigned short processorId, unsigned depth) const
{
    // The command code; a command without bytes throws here.
    unsigned char const code = *commandBytes(*command);
    // Select by it; only the raw packet takes the caller's log code.
    switch (code) {
    case DispatchCode::LogResponse:
        writeLogResponse(file, command, pcTime, subscriptionId, processorId);
        return;
    case DispatchCode::EventResponse:
        writeEventResponse(file, command, pcTime, subscriptionId, processorId);
        return;
    case DispatchCode::ExtendedMessage:
        writeExtendedMessage(file, command, pcTime, subscriptionId, processorId);
        return;
    case DispatchCode::VShrink3Message:
        writeVShrink3ExtendedMessage(file, command, pcTime, subscriptionId, processorId);
        return;
    case DispatchCode::MultiSimFrame:
        // The inner frame's ids come from the multi-SIM header.
        writeMultiSimFrameAt(file, command, pcTime, depth);
        return;
    case DispatchCode::VShrink4Message:
        writeVShrink4ExtendedMessage(file, command, pcTime, subscriptionId, processorId);
        return;
    case DispatchCode::CompressedFrame:
        writeCompressedFrameAt(file, command, pcTime, subscriptionId, processorId, depth);
        return;
    default:
        // Any other response is stored whole.
        writeRawPacket(*file, *command, pcTime, logId, subscriptionId, processorId, "writeResponse");
        return;
    }
}

void FileCreator::writeRequest(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                               System::Time::DateTime const& pcTime, LogId const& logId) const
{
    // Never dispatched, and never with the ids of a multi-SIM source.
    writeRawPacket(*file, *command, pcTime, logId, kNoSubscriptionId, kNoProcessorId, "writeRequest");
}

void FileCreator::writeLogResponse(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                   System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                   unsigned short processorId) const
{
    // The log-response header, then the log item's record header.
    unsigned char const* const bytes = commandBytes(*command);
    unsigned char const* const end = bytes + command->getSize();
    Lang::buffer_cast<LogResponseRecord const*>(bytes + sizeof(CommandRecord), end);
    unsigned char const* const itemBytes = bytes + kLogItemOffset;
    Record header = *Lang::buffer_cast<Record const*>(itemBytes, end);
    // An item is cut to what the frame holds; bytes after its declared
    // end are ignored.
    unsigned long long const present = bytesBetween(itemBytes, end);
    unsigned long long const length = header.getLength() < present ? header.getLength() : present;
    // An item shorter than a record header is skipped with a warning.
    if (length < Record::HEADER_SIZE) {
        m_publisher->send(App::MessageLevel::Warning, Lang::String(kConversionSource),
                          Lang::String(kInvalidItemSummary),
                          Lang::String(kInvalidItemDetails) + Lang::atom_cast<Lang::String>(file->getPacketCount()));
        return;
    }
    header.setLength(static_cast<unsigned short>(length));
    // The item keeps its own time stamp unless the PC time is known.
    if (!pcTime.isZero())
        header.setTimeStamp(toTimeStamp(pcTime));
    appendStamped(*file, header, itemBytes + Record::HEADER_SIZE, subscriptionId, processorId);
}

void FileCreator::writeEventResponse(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                     System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                     unsigned short processorId) const
{
    // The event payload and its first event; end is the command's end.
    unsigned char const* const bytes = commandBytes(*command);
    unsigned char const* const end = bytes + command->getSize();
    EventPayload const* const events = Lang::buffer_cast<EventPayload const*>(bytes + kEventPayloadOffset, end);
    EventRecord const* event = events->getFirstRecord(end);
    // A report without events.
    if (event == nullptr) {
        writeAnnotationPacket(file, Lang::String(kNoEventsText), pcTime, subscriptionId, processorId);
        return;
    }
    // One packet per event, each with its full time stamp; a short stamp
    // is completed from the one before it, the first from the PC time's.
    TimeStamp const pcStamp = toTimeStamp(pcTime);
    TimeStamp reference = pcStamp;
    for (; event != nullptr; event = events->getNextRecord(event, end)) {
        // The payload's length, and what it takes stored: a length byte more
        // above the short limit.
        unsigned long long const payloadLength = event->getPayloadLength(end);
        unsigned long long const storedLength =
            payloadLength > kShortPayloadLimit ? payloadLength + EventRecord::LENGTH_BYTE_SIZE : payloadLength;
        // The full stamp, completed from the one before.
        TimeStamp const stamp = event->getEventTimeStamp(end, reference);
        reference = stamp;
        // The payload is copied only when it lies inside the command: the
        // first event is not tested against the end by the iteration.
        unsigned char const* const source = event->getPayload(end);
        unsigned long long const available = source == nullptr ? 0 : bytesBetween(source, end);
        if (payloadLength > available)
            LANG_THROW_IN(kSource, kEventBytesLine, "writeEventResponse",
                          Lang::OutOfRangeException(Lang::String("nBytes"), payloadLength, 0ull, available));
        // A log packet of this event alone, its stamp in full; the record takes
        // the PC time's stamp when there is one.
        unsigned char packet[kMaxEventPacket] = {};
        unsigned long long const packetLength = kEventPacketFixed + storedLength;
        unsigned char const* const packetEnd = packet + packetLength;
        Record* const record = reinterpret_cast<Record*>(packet);
        record->setLength(static_cast<unsigned short>(packetLength));
        record->setLogId(LogId::EventLogId);
        record->setTimeStamp(pcTime.isZero() ? stamp : pcStamp);
        EventPayload* const single = reinterpret_cast<EventPayload*>(packet + Record::HEADER_SIZE);
        single->setLength(EventRecord::ID_WORD_SIZE + EventRecord::FULL_STAMP_SIZE + storedLength);
        EventRecord* const target = reinterpret_cast<EventRecord*>(single->getPayload());
        target->setEventId(event->getEventId());
        target->setTimeLength(0);
        target->setPayloadLength(packetEnd, payloadLength);
        target->setEventTimeStamp(packetEnd, stamp);
        target->setPayload(packetEnd, source, payloadLength);
        appendStamped(*file, record, subscriptionId, processorId);
    }
}

} // namespace Diag::Log
