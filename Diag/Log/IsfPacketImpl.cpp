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

// A packet's record buffer, made ready for each record in turn: the buffer
// and where its storage is known to be zero from.
struct Storage
{
    Rc::Pointer<Buffer>& buffer;
    unsigned long long& zeroFrom;

    // The buffer for a record of `length` bytes: at least PADDED_SIZE when
    // padded, exactly `length` otherwise, its first byte returned. The
    // caller writes the record's bytes; the padding past them is zero. The
    // storage is kept when it is large enough: of it, only what an earlier
    // record wrote past `length` is zeroed.
    unsigned char* take(unsigned long long length, bool padded) const
    {
        unsigned long long const size = padded ? std::max(length, IsfPacketImpl::PADDED_SIZE) : length;
        if (!buffer || buffer->capacity() < size) {
            Rc::Pointer<Buffer> fresh;
            fresh.create();
            fresh->resize(size);
            buffer = fresh;
            zeroFrom = size;
        } else {
            buffer->resize(size);
        }
        unsigned long long const dirty = std::min(size, zeroFrom);
        if (dirty > length)
            std::memset(buffer->data() + length, 0, dirty - length);
        // Zero from the record's end on only when no stale byte lies past
        // the padding.
        if (size >= zeroFrom)
            zeroFrom = length;
        return buffer->data();
    }
};

// Writes the 12-byte record header; length includes it.
void putHeader(unsigned char* out, unsigned long long length, unsigned short logId, TimeStamp const& stamp)
{
    Record* const record = Lang::buffer_cast<Record*>(out, Record::HEADER_SIZE);
    record->setLength(static_cast<unsigned short>(length));
    record->setLogId(logId);
    record->setTimeStamp(stamp);
}

// Header, command code, then the payload: length L + 13.
void commandRecord(Storage const& storage, unsigned char command, unsigned char const* payload,
                   unsigned long long length, unsigned short logId, TimeStamp const& stamp)
{
    unsigned long long const total = Record::HEADER_SIZE + 1 + length;
    if (total > kMaxRecordLength)
        throwTooLong(__func__);
    unsigned char* const out = storage.take(total, true);
    putHeader(out, total, logId, stamp);
    out[Record::HEADER_SIZE] = command;
    if (length != 0)
        std::memcpy(out + Record::HEADER_SIZE + 1, payload, length);
}

unsigned short directionLogId(CommandDirection const& direction)
{
    return direction == CommandDirection::Request ? LogId::RequestLogId : LogId::ResponseLogId;
}

// The record a builder put at the start of `built`, cut to its own length.
void builtRecord(Storage const& storage, std::vector<unsigned char> const& built)
{
    Record const* const record = Lang::buffer_cast<Record const*>(built.data(), built.size());
    unsigned long long const length = std::min<unsigned long long>(record->getLength(), built.size());
    std::memcpy(storage.take(length, false), built.data(), length);
}

// The log record a log response carries, from payload offset 3 to the end.
// Readers take the record's length from its own field, so a field that
// claims more bytes than the item holds is cut to those bytes, as the
// response writer cuts an item to what its frame holds.
void logResponseRecord(Storage const& storage, unsigned char const* payload, unsigned char const* end)
{
    if (static_cast<unsigned long long>(end - payload) < kLogResponseHeader)
        Lang::Private::throwInvalidBufferPointers();
    unsigned char const* const start = payload + kLogResponseHeader;
    Lang::buffer_cast<Record const*>(start, end);
    unsigned long long const length = static_cast<unsigned long long>(end - start);
    unsigned char* const out = storage.take(length, true);
    std::memcpy(out, start, length);
    Record* const record = Lang::buffer_cast<Record*>(out, storage.buffer->size());
    if (record->getLength() > length)
        record->setLength(static_cast<unsigned short>(length));
}

// An event report of L >= 4: the payload alone under 0x1FFB, stamped with
// its first event's time (0 when it has none).
void eventRecord(Storage const& storage, unsigned char const* payload, unsigned char const* end)
{
    unsigned long long const length = static_cast<unsigned long long>(end - payload);
    unsigned long long const total = Record::HEADER_SIZE + length;
    if (total > kMaxRecordLength)
        throwTooLong(__func__);
    EventPayload const* const events = Lang::buffer_cast<EventPayload const*>(payload, end);
    TimeStamp stamp;
    if (EventRecord const* const first = events->getFirstRecord(end))
        stamp = first->getEventTimeStamp(end, TimeStamp());
    unsigned char* const out = storage.take(total, true);
    putHeader(out, total, LogId::EventLogId, stamp);
    std::memcpy(out + Record::HEADER_SIZE, payload, length);
}

void badPacketRecord(Storage const& storage)
{
    unsigned long long const total = Record::HEADER_SIZE + sizeof(kBadPacketText);
    unsigned char* const out = storage.take(total, false);
    putHeader(out, total, LogId::AnnotationLogId, TimeStamp());
    std::memcpy(out + Record::HEADER_SIZE, kBadPacketText, sizeof(kBadPacketText));
}

} // namespace

// An empty pointer throws as its member access does.
IsfPacketImpl::IsfPacketImpl(Rc::Pointer<ItemImpl> const& item) : IsfPacketImpl(*item.operator->())
{
}

IsfPacketImpl::IsfPacketImpl(ItemImpl const& item)
{
    assign(item);
}

void IsfPacketImpl::assign(ItemImpl const& item)
{
    m_nIndex = item.getLogIndex();
    m_pcTime = item.getPcTime();
    m_nSubscriptionId = item.getSubscriptionId();
    m_nProcessorId = item.getProcessorId();

    unsigned char const command = static_cast<unsigned char>(item.getCommandId());
    CommandDirection const direction = item.getDirection();
    unsigned char const* const payload = item.getPayload();
    unsigned char const* const end = item.getEndPayload();
    unsigned long long const length = static_cast<unsigned long long>(end - payload);
    Storage const storage{m_buffer, m_zeroFrom};

    switch (command) {
    case kLogResponse:
        logResponseRecord(storage, payload, end);
        break;
    case kTimeStampCommand: {
        TimeStamp stamp;
        if (direction != CommandDirection::Request) {
            Lang::buffer_cast<TimeStamp const*>(payload, end);
            stamp = TimeStamp(GetLE64(payload));
        }
        commandRecord(storage, command, payload, length, directionLogId(direction), stamp);
        break;
    }
    case kMessage:
    case kExtendedMessage: {
        TimeStamp const stamp = Lang::buffer_cast<ExtendedMessageResponseRecord const*>(payload, end)->getTimeStamp();
        commandRecord(storage, command, payload, length,
                      command == kMessage ? LogId::MessageLogId : LogId::ExtendedMessageLogId, stamp);
        break;
    }
    case kEventReport:
        if (length < kShortestEventReport)
            commandRecord(storage, command, payload, length, directionLogId(direction), TimeStamp());
        else
            eventRecord(storage, payload, end);
        break;
    case CommandId::AnnotationText: {
        std::vector<unsigned char> built;
        Lang::buffer_cast<StringCommand const*>(payload, end)->toLogPacket(built, end);
        builtRecord(storage, built);
        break;
    }
    case CommandId::GpsFix: {
        std::vector<unsigned char> built;
        Lang::buffer_cast<GpsCommand const*>(payload, end)->toLogPacket(built);
        builtRecord(storage, built);
        break;
    }
    case CommandId::BadPacket:
        badPacketRecord(storage);
        break;
    default:
        commandRecord(storage, command, payload, length, directionLogId(direction), TimeStamp());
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
