#include "Diag/Log/IsfPacketImpl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Diag/Log/EventRecord.h"
#include "Diag/Log/ExtendedMessage.h"
#include "Diag/Log/GpsRecord.h"
#include "Diag/Log/StringCommand.h"
#include "Lang/BufferCast.h"
#include "Lang/Throw.h"
#include "Shared/ByteOrder.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/IsfPacketImpl";
// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kTooLongLine = 40;

// The DIAG commands that get a record of their own.
constexpr unsigned char kLogResponse = 0x10;
constexpr unsigned char kTimeStampCommand = 0x1D;
constexpr unsigned char kMessage = 0x1F;
constexpr unsigned char kExtendedMessage = 0x79;
constexpr unsigned char kEventReport = 0x60;

// A log response's payload: a zero byte and a u16 length, then the record.
constexpr unsigned long long kLogResponseHeader = 3;
// An event report shorter than this stays a command record.
constexpr unsigned long long kShortestEventReport = 4;
// The largest record length field.
constexpr unsigned long long kMaxRecordLength = 0xFFFF;

constexpr char kBadPacketText[] = "Error: Bad packet";

[[noreturn]] void throwTooLong(char const* function)
{
    LANG_THROW_IN(kSource, kTooLongLine, function, Lang::Exception("Item too long for a log record"));
}

typedef IsfPacketImpl::Buffer Buffer;

// A buffer for a record of `length` bytes: at least PADDED_SIZE when
// padded, exactly `length` otherwise. The caller writes the record's bytes;
// the padding past them is zero.
Rc::Pointer<Buffer> makeBuffer(unsigned long long length, bool padded)
{
    unsigned long long const size = padded ? std::max(length, IsfPacketImpl::PADDED_SIZE) : length;
    Rc::Pointer<Buffer> buffer;
    buffer.create();
    buffer->resize(size);
    if (size != length)
        std::memset(buffer->data() + length, 0, size - length);
    return buffer;
}

// Writes the 12-byte record header; length includes it.
void putHeader(unsigned char* out, unsigned long long length, unsigned short logId, TimeStamp const& stamp)
{
    Record* const record = Lang::buffer_cast<Record*>(out, Record::HEADER_SIZE);
    record->setLength(static_cast<unsigned short>(length));
    record->setLogId(logId);
    record->setTimeStamp(stamp);
}

// Header, command code, then the payload: length L + 13.
Rc::Pointer<Buffer> commandRecord(unsigned char command, unsigned char const* payload, unsigned long long length,
                                  unsigned short logId, TimeStamp const& stamp)
{
    unsigned long long const total = Record::HEADER_SIZE + 1 + length;
    if (total > kMaxRecordLength)
        throwTooLong(__func__);
    Rc::Pointer<Buffer> buffer = makeBuffer(total, true);
    putHeader(buffer->data(), total, logId, stamp);
    buffer->data()[Record::HEADER_SIZE] = command;
    if (length != 0)
        std::memcpy(buffer->data() + Record::HEADER_SIZE + 1, payload, length);
    return buffer;
}

unsigned short directionLogId(CommandDirection const& direction)
{
    return direction == CommandDirection::Request ? LogId::RequestLogId : LogId::ResponseLogId;
}

// The record a builder put at the start of `built`, cut to its own length.
Rc::Pointer<Buffer> builtRecord(std::vector<unsigned char> const& built)
{
    Record const* const record = Lang::buffer_cast<Record const*>(built.data(), built.size());
    unsigned long long const length = std::min<unsigned long long>(record->getLength(), built.size());
    Rc::Pointer<Buffer> buffer = makeBuffer(length, false);
    std::memcpy(buffer->data(), built.data(), length);
    return buffer;
}

// The log record a log response carries, from payload offset 3 to the end.
// Readers take the record's length from its own field, so a field that
// claims more bytes than the item holds is cut to those bytes, as the
// response writer cuts an item to what its frame holds.
Rc::Pointer<Buffer> logResponseRecord(unsigned char const* payload, unsigned char const* end)
{
    if (static_cast<unsigned long long>(end - payload) < kLogResponseHeader)
        Lang::Private::throwInvalidBufferPointers();
    unsigned char const* const start = payload + kLogResponseHeader;
    Lang::buffer_cast<Record const*>(start, end);
    unsigned long long const length = static_cast<unsigned long long>(end - start);
    Rc::Pointer<Buffer> buffer = makeBuffer(length, true);
    std::memcpy(buffer->data(), start, length);
    Record* const record = Lang::buffer_cast<Record*>(buffer->data(), buffer->size());
    if (record->getLength() > length)
        record->setLength(static_cast<unsigned short>(length));
    return buffer;
}

// An event report of L >= 4: the payload alone under 0x1FFB, stamped with
// its first event's time (0 when it has none).
Rc::Pointer<Buffer> eventRecord(unsigned char const* payload, unsigned char const* end)
{
    unsigned long long const length = static_cast<unsigned long long>(end - payload);
    unsigned long long const total = Record::HEADER_SIZE + length;
    if (total > kMaxRecordLength)
        throwTooLong(__func__);
    EventPayload const* const events = Lang::buffer_cast<EventPayload const*>(payload, end);
    TimeStamp stamp;
    if (EventRecord const* const first = events->getFirstRecord(end))
        stamp = first->getEventTimeStamp(end, TimeStamp());
    Rc::Pointer<Buffer> buffer = makeBuffer(total, true);
    putHeader(buffer->data(), total, LogId::EventLogId, stamp);
    std::memcpy(buffer->data() + Record::HEADER_SIZE, payload, length);
    return buffer;
}

Rc::Pointer<Buffer> badPacketRecord()
{
    unsigned long long const total = Record::HEADER_SIZE + sizeof(kBadPacketText);
    Rc::Pointer<Buffer> buffer = makeBuffer(total, false);
    putHeader(buffer->data(), total, LogId::AnnotationLogId, TimeStamp());
    std::memcpy(buffer->data() + Record::HEADER_SIZE, kBadPacketText, sizeof(kBadPacketText));
    return buffer;
}

} // namespace

IsfPacketImpl::IsfPacketImpl(Rc::Pointer<ItemImpl> const& item)
    : m_nIndex(item->getLogIndex()),
      m_pcTime(item->getPcTime()),
      m_nSubscriptionId(item->getSubscriptionId()),
      m_nProcessorId(item->getProcessorId())
{
    unsigned char const command = static_cast<unsigned char>(item->getCommandId());
    CommandDirection const direction = item->getDirection();
    unsigned char const* const payload = item->getPayload();
    unsigned char const* const end = item->getEndPayload();
    unsigned long long const length = static_cast<unsigned long long>(end - payload);

    switch (command) {
    case kLogResponse:
        m_buffer = logResponseRecord(payload, end);
        break;
    case kTimeStampCommand: {
        TimeStamp stamp;
        if (direction != CommandDirection::Request) {
            Lang::buffer_cast<TimeStamp const*>(payload, end);
            stamp = TimeStamp(GetLE64(payload));
        }
        m_buffer = commandRecord(command, payload, length, directionLogId(direction), stamp);
        break;
    }
    case kMessage:
    case kExtendedMessage: {
        TimeStamp const stamp = Lang::buffer_cast<ExtendedMessageResponseRecord const*>(payload, end)->getTimeStamp();
        m_buffer = commandRecord(command, payload, length,
                                 command == kMessage ? LogId::MessageLogId : LogId::ExtendedMessageLogId, stamp);
        break;
    }
    case kEventReport:
        if (length < kShortestEventReport)
            m_buffer = commandRecord(command, payload, length, directionLogId(direction), TimeStamp());
        else
            m_buffer = eventRecord(payload, end);
        break;
    case CommandId::AnnotationText: {
        std::vector<unsigned char> built;
        Lang::buffer_cast<StringCommand const*>(payload, end)->toLogPacket(built, end);
        m_buffer = builtRecord(built);
        break;
    }
    case CommandId::GpsFix: {
        std::vector<unsigned char> built;
        Lang::buffer_cast<GpsCommand const*>(payload, end)->toLogPacket(built);
        m_buffer = builtRecord(built);
        break;
    }
    case CommandId::BadPacket:
        m_buffer = badPacketRecord();
        break;
    default:
        m_buffer = commandRecord(command, payload, length, directionLogId(direction), TimeStamp());
        break;
    }
}

unsigned long long IsfPacketImpl::getLogIndex() const
{
    return m_nIndex;
}

Record const* IsfPacketImpl::getRecord() const
{
    return Lang::buffer_cast<Record const*>(m_buffer->data(), m_buffer->size());
}

unsigned char IsfPacketImpl::getSubscriptionId() const
{
    return m_nSubscriptionId;
}

unsigned short IsfPacketImpl::getProcessorId() const
{
    return m_nProcessorId;
}

System::Time::DateTime IsfPacketImpl::getPcTime() const
{
    return m_pcTime;
}

} // namespace Diag::Log
