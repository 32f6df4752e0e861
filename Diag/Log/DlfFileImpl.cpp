#include "Diag/Log/DlfFileImpl.h"

#include <algorithm>
#include <cstring>

#include "Diag/Log/DlfPacketImpl.h"
#include "Diag/Log/EventRecord.h"
#include "Diag/Log/GpsRecord.h"
#include "Diag/Log/StringCommand.h"
#include "Lang/BufferCast.h"
#include "Lang/Throw.h"
#include "System/Io/ReadFully.h"
#include "Variant/Atom.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/DlfFileImpl";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kClosedLine = 45;
constexpr int kReadOnlyLine = 50;
constexpr int kZeroLengthLine = 129;
constexpr int kPacketRangeLine = 171;

// The scan reads a record's 12-byte header first; a record occupies what
// its length field says.
constexpr Private::RecordLayout kLayout = {Record::HEADER_SIZE, Record::LENGTH_OFFSET, 0};
constexpr Private::RecordThrowSites kSites = {kSource, kClosedLine, kReadOnlyLine, kPacketRangeLine};

// The record appendItem writes for the command code 0xFF: an annotation of
// the text and its terminating zero, time stamp 0.
constexpr unsigned char kBadPacketCommand = 0xFF;
constexpr char kBadPacketText[] = "Error: Bad packet";
constexpr unsigned long long kBadPacketLength = Record::HEADER_SIZE + sizeof(kBadPacketText);
static_assert(kBadPacketLength == 30, "the bad-packet annotation is 30 bytes");

// A split event's record: header, event-payload byte count, id word, full
// stamp, a length byte when the data exceeds 2 bytes, the data.
constexpr unsigned long long kByteCountSize = EventPayload::LENGTH_SIZE;
constexpr unsigned long long kSplitEventFixed = EventRecord::ID_WORD_SIZE + EventRecord::FULL_STAMP_SIZE;
constexpr unsigned long long kShortDataLimit = 2;

// One event of a report, decoded before anything is cached.
struct SplitEvent
{
    unsigned long long key;
    TimeStamp stamp;
    EventId id;
    unsigned char const* data;
    unsigned long long dataLength;
};

unsigned long long splitRecordLength(unsigned long long dataLength)
{
    unsigned long long const extra = dataLength > kShortDataLimit ? EventRecord::LENGTH_BYTE_SIZE : 0;
    return Record::HEADER_SIZE + kByteCountSize + kSplitEventFixed + extra + dataLength;
}

bool allZero(unsigned char const* bytes, unsigned long long n)
{
    return std::all_of(bytes, bytes + n, [](unsigned char byte) { return byte == 0; });
}

// Whether the header just read and every byte after it up to the end of
// the stream are zero; reads the stream to its end or to the first other
// byte, in pieces of the scratch buffer.
bool restIsZero(Private::RecordFileImpl::Stream& stream, std::vector<unsigned char>& scratch)
{
    if (!allZero(scratch.data(), Record::HEADER_SIZE))
        return false;
    for (;;) {
        unsigned long long const got = System::Io::readFully(stream, scratch.data(), scratch.size());
        if (!allZero(scratch.data(), got))
            return false;
        if (got < scratch.size())
            return true;
    }
}

} // namespace

DlfFileImpl::DlfFileImpl() : RecordFileImpl(kLayout, kSites)
{
}

DlfFileImpl::~DlfFileImpl() = default;

Rc::Pointer<FileImpl> DlfFileImpl::open(System::Path const& path, System::Io::FileAccessMode const& access,
                                        Progress progress)
{
    return openAs<DlfFileImpl>(path, access, progress);
}

Rc::Pointer<FileImpl> DlfFileImpl::attach(Rc::Pointer<Stream> const& stream, Progress progress)
{
    return attachAs<DlfFileImpl>(stream, progress);
}

void DlfFileImpl::scanRecord(unsigned char const* bytes, unsigned long long size, unsigned long long position)
{
    Record const* const record = Lang::buffer_cast<Record const*>(bytes, size);
    if (record->getLogId() == LogId::EventLogId)
        splitEvent(record, position, Listing::Append);
    else
        appendEntry(position);
}

// A length of 0 fails the open, unless it begins a tail of nothing but
// zeros (space a writer reserved, or a power loss), which ends the records.
void DlfFileImpl::scanZeroLength(Stream& stream, std::vector<unsigned char>& scratch, unsigned long long size)
{
    if (restIsZero(stream, scratch)) {
        // The stream now stands at the end.
        m_position = size;
        return;
    }
    LANG_THROW_IN(kSource, kZeroLengthLine, "doAttach",
                  Lang::Exception("Packet with length of zero at index " +
                                  Lang::atom_cast<Lang::String>(m_packetIndex->size()) +
                                  "; cannot continue parsing"));
}

Rc::Pointer<PacketImpl> DlfFileImpl::getPacket(unsigned long long index)
{
    Stream& file = packetStream(index);
    unsigned long long const entry = m_packetIndex->get(index);
    Rc::Pointer<DlfPacketImpl> packet;
    unsigned char* data = nullptr;
    unsigned long long filled = 0;
    if ((entry & CACHED_PACKET) == 0) {
        // The span reaches to the next entry, at most one largest record.
        unsigned long long const next = m_packetIndex->get(index + 1) & ~CACHED_PACKET;
        unsigned long long const span = std::min(next - entry, MAX_RECORD_LENGTH);
        packet = packetFor<DlfPacketImpl>(index, span + PACKET_RECORD_OFFSET);
        data = packet->data();
        m_spanReader.read(file, m_position, entry, {{data + PACKET_RECORD_OFFSET, span}});
        filled = PACKET_RECORD_OFFSET + span;
    } else {
        unsigned char const* const cached = m_cacheBuffer.data() + m_cacheMap.at(entry);
        unsigned long long const length = GetLE16(cached + Record::LENGTH_OFFSET);
        packet = packetFor<DlfPacketImpl>(index, length + PACKET_RECORD_OFFSET);
        data = packet->data();
        std::memcpy(data + PACKET_RECORD_OFFSET, cached, length);
        filled = PACKET_RECORD_OFFSET + length;
    }
    data[0] = 0;
    std::memcpy(data + 1, data + PACKET_RECORD_OFFSET + Record::LENGTH_OFFSET, sizeof(Record::length));
    // The rest of the buffer is zero.
    packet->zeroFrom(filled);
    Record* const record = reinterpret_cast<Record*>(data + PACKET_RECORD_OFFSET);
    // A loopback command presents its own time as its time stamp.
    DiagSvcLoopbackSubsystemCommandRecord::reTimeStampLogItem(record);
    return packet;
}

Rc::Pointer<ItemImpl> DlfFileImpl::getItem(unsigned long long index)
{
    return itemOver<DlfPacketImpl, DlfItemImpl>(index);
}

void DlfFileImpl::appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const&,
                               unsigned char, unsigned short)
{
    unsigned long long start = 0;
    if (!beginAppend(record, start))
        return;
    unsigned long long const end = writeRecord(start, reinterpret_cast<unsigned char const*>(record), record, payload);
    if (record->getLogId() == LogId::EventLogId) {
        // The report whole, header and payload, for the split.
        unsigned long long const length = record->getLength();
        std::vector<unsigned char> copy(length);
        std::memcpy(copy.data(), record, Record::HEADER_SIZE);
        if (length != Record::HEADER_SIZE)
            std::memcpy(copy.data() + Record::HEADER_SIZE, payload, length - Record::HEADER_SIZE);
        splitEvent(reinterpret_cast<Record const*>(copy.data()), start, Listing::ReplaceLast);
    }
    appendEntry(end);
}

void DlfFileImpl::appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId)
{
    CommandRecord const* const code = Lang::buffer_cast<CommandRecord const*>(command->getData(), command->getSize());
    if (code->commandCode == kBadPacketCommand) {
        unsigned char bytes[kBadPacketLength] = {};
        Record* const record = reinterpret_cast<Record*>(bytes);
        record->setLength(static_cast<unsigned short>(kBadPacketLength));
        record->setLogId(LogId::AnnotationLogId);
        record->setTimeStamp(TimeStamp());
        std::memcpy(bytes + Record::HEADER_SIZE, kBadPacketText, sizeof(kBadPacketText));
        appendPacket(record, pcTime, subscriptionId, processorId);
        return;
    }
    if (code->commandCode == CommandId::AnnotationText) {
        unsigned char const* const end = command->getData() + command->getSize();
        StringCommand const* const text =
            Lang::buffer_cast<StringCommand const*>(command->getData() + sizeof(CommandRecord), end);
        std::vector<unsigned char> bytes;
        text->toLogPacket(bytes, end);
        appendPacket(reinterpret_cast<Record const*>(bytes.data()), pcTime, subscriptionId, processorId);
        return;
    }
    if (code->commandCode == CommandId::GpsFix) {
        GpsCommand const* const fix = Lang::buffer_cast<GpsCommand const*>(
            command->getData() + sizeof(CommandRecord), command->getData() + command->getSize());
        std::vector<unsigned char> bytes;
        fix->toLogPacket(bytes);
        appendPacket(reinterpret_cast<Record const*>(bytes.data()), pcTime, subscriptionId, processorId);
        return;
    }
    // Every other command, through a response writer of its own: empty
    // names, empty hash tables, the process-wide publisher.
    Private::appendCommand(*this, direction, command, pcTime, subscriptionId, processorId);
}

void DlfFileImpl::close()
{
    m_cacheMap.clear();
    std::vector<unsigned char>().swap(m_cacheBuffer);
    RecordFileImpl::close();
}

unsigned char* DlfFileImpl::cachePacket(unsigned long long key, unsigned long long length, LogId const& logCode,
                                        TimeStamp const& stamp, bool add)
{
    unsigned long long const offset = m_cacheBuffer.size();
    m_cacheBuffer.resize(offset + length);
    Record* const record = reinterpret_cast<Record*>(m_cacheBuffer.data() + offset);
    record->setLength(static_cast<unsigned short>(length));
    record->setLogId(static_cast<unsigned short>(static_cast<LogId::Enum>(logCode)));
    record->setTimeStamp(stamp);
    if (add)
        appendEntry(key | CACHED_PACKET);
    m_cacheMap.emplace(key | CACHED_PACKET, offset);
    return m_cacheBuffer.data() + offset;
}

bool DlfFileImpl::splitEvent(Record const* record, unsigned long long offset, Listing listing)
{
    unsigned long long const recordLength = record->getLength();
    unsigned long long const payloadLength = record->getPayloadLength();
    if (payloadLength < EventPayload::LENGTH_SIZE)
        return false;
    unsigned char const* const start = record->getPayload();
    unsigned char const* const end = start + payloadLength;
    EventPayload const* const events = Lang::buffer_cast<EventPayload const*>(start, end);
    if (events->getLength() > payloadLength - EventPayload::LENGTH_SIZE)
        return false;

    // Decode every event first; a fault keeps the events before it.
    std::vector<SplitEvent> decoded;
    try {
        unsigned char const* const payloadEnd = events->getEndPayload(end);
        TimeStamp reference = record->getTimeStamp();
        unsigned long long key = offset;
        for (EventRecord const* event = events->getFirstRecord(end); event != nullptr;
             event = events->getNextRecord(event, end)) {
            unsigned long long const eventLength = event->getEventLength(end);
            // The event must lie inside the payload before its data is copied.
            if (eventLength > static_cast<unsigned long long>(payloadEnd - event->idWord))
                break;
            unsigned long long const dataLength = event->getPayloadLength(end);
            TimeStamp const stamp = event->getEventTimeStamp(end, reference);
            reference = stamp;
            unsigned long long const newLength = splitRecordLength(dataLength);
            if (decoded.empty()) {
                if (newLength == recordLength && newLength - Record::HEADER_SIZE - kByteCountSize == events->getLength() &&
                    stamp == record->getTimeStamp()) {
                    // Already a single event with a full stamp: a file packet.
                    if (listing == Listing::Append)
                        appendEntry(offset);
                    return false;
                }
                key = offset + EventPayload::LENGTH_SIZE;
            }
            decoded.push_back(SplitEvent{key, stamp, event->getEventId(), event->getPayload(end), dataLength});
            key += eventLength;
        }
    } catch (...) {
        // Events are outside input: a damaged one ends the split.
    }
    if (decoded.empty())
        return false;

    // Commit: cache each event as a record of its own, then list it.
    bool first = true;
    try {
        for (SplitEvent const& event : decoded) {
            unsigned long long const newLength = splitRecordLength(event.dataLength);
            unsigned char* const bytes = cachePacket(event.key, newLength, LogId::EventLogId, event.stamp, false);
            unsigned char const* const newEnd = bytes + newLength;
            EventPayload* const payload = reinterpret_cast<EventPayload*>(bytes + Record::HEADER_SIZE);
            payload->setLength(newLength - Record::HEADER_SIZE - kByteCountSize);
            EventRecord* const target = payload->getFirstRecord(newEnd);
            target->setEventId(event.id);
            target->setTimeLength(0);
            target->setEventTimeStamp(newEnd, event.stamp);
            target->setPayloadLength(newEnd, event.dataLength);
            target->setPayload(newEnd, event.data, event.dataLength);
            if (first && listing == Listing::ReplaceLast)
                m_packetIndex->set(m_packetIndex->size() - 1, event.key | CACHED_PACKET);
            else
                appendEntry(event.key | CACHED_PACKET);
            first = false;
        }
    } catch (...) {
        // The events listed so far stay.
    }
    return !first;
}

} // namespace Diag::Log
