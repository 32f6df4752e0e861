#include "Diag/Log/DlfFileImpl.h"

#include <algorithm>
#include <cstring>

#include "Diag/Log/DlfPacketImpl.h"
#include "Diag/Log/EventRecord.h"
#include "Diag/Log/GpsRecord.h"
#include "Diag/Log/RecordFile.h"
#include "Diag/Log/StringCommand.h"
#include "Lang/BufferCast.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "System/Io/ReadFully.h"
#include "Variant/Atom.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/DlfFileImpl";
constexpr int kClosedLine = 45;
constexpr int kReadOnlyLine = 50;
constexpr int kZeroLengthLine = 129;
constexpr int kPacketRangeLine = 171;

constexpr unsigned long long kScratchSize = 1024;
constexpr char kProgressText[] = "Reading...%p%";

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

[[noreturn]] void throwClosed(char const* function)
{
    LANG_THROW_IN(kSource, kClosedLine, function, Lang::Exception("File is closed"));
}

[[noreturn]] void throwReadOnly()
{
    LANG_THROW_IN(kSource, kReadOnlyLine, "appendPacket", Lang::Exception("File is open for reading only"));
}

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
bool restIsZero(DlfFileImpl::Stream& stream, std::vector<unsigned char>& scratch)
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

DlfFileImpl::DlfFileImpl() : m_packetIndex(std::make_unique<PacketIndex>()), m_position(0), m_readOnly(false)
{
}

DlfFileImpl::~DlfFileImpl() = default;

Rc::Pointer<FileImpl> DlfFileImpl::open(System::Path const& path, System::Io::FileAccessMode const& access,
                                        Progress progress)
{
    Rc::Pointer<Stream> const stream = Private::openRecordStream(path, access);
    Rc::Pointer<DlfFileImpl> impl;
    impl.create();
    impl->m_readOnly = access == System::Io::FileAccessMode::Read;
    impl->doAttach(stream, std::make_unique<PacketIndex>(), progress);
    return impl;
}

Rc::Pointer<FileImpl> DlfFileImpl::attach(Rc::Pointer<Stream> const& stream, Progress progress)
{
    Rc::Pointer<DlfFileImpl> impl;
    impl.create();
    impl->doAttach(stream, std::make_unique<PacketIndex>(), progress);
    return impl;
}

void DlfFileImpl::appendEntry(unsigned long long entry)
{
    // One entry more at the end of the index (kept in a temporary file
    // through its block cache).
    Private::appendIndexEntry(*m_packetIndex, entry);
}

Rc::Pointer<DlfFileImpl::Stream> const& DlfFileImpl::stream(char const* function) const
{
    if (!m_stream)
        throwClosed(function);
    return m_stream;
}

void DlfFileImpl::doAttach(Rc::Pointer<Stream> const& stream, std::unique_ptr<PacketIndex> index, Progress progress)
{
    std::swap(m_packetIndex, index);
    unsigned long long const size = stream->seek(0, System::Io::SeekFrom::End);
    unsigned long long position = stream->seek(0, System::Io::SeekFrom::Begin);
    std::vector<unsigned char> scratch(kScratchSize);
    if (progress) {
        progress->setText(Lang::String(kProgressText));
        progress->setRange(0, size);
        progress->start();
    }
    m_stream = stream;
    // The first bad record ends the scan: a length below 12, a record
    // running past the end, or a payload read that falls short. A length
    // of 0 fails the open, unless it begins a tail of nothing but zeros
    // (space a writer reserved, or a power loss), which ends the records.
    while (position + Record::HEADER_SIZE <= size) {
        if (System::Io::readFully(*stream, scratch.data(), Record::HEADER_SIZE) < Record::HEADER_SIZE)
            break;
        unsigned long long const length = GetLE16(scratch.data() + Record::LENGTH_OFFSET);
        if (length == 0 && restIsZero(*stream, scratch)) {
            // The stream now stands at the end.
            m_position = size;
            break;
        }
        if (length == 0)
            LANG_THROW_IN(kSource, kZeroLengthLine, "doAttach",
                          Lang::Exception("Packet with length of zero at index " +
                                          Lang::atom_cast<Lang::String>(m_packetIndex->size()) +
                                          "; cannot continue parsing"));
        if (length < Record::HEADER_SIZE || position + length > size)
            break;
        if (scratch.size() < length)
            scratch.resize(length);
        unsigned long long const payloadLength = length - Record::HEADER_SIZE;
        if (System::Io::readFully(*stream, scratch.data() + Record::HEADER_SIZE, payloadLength) < payloadLength)
            break;
        Record const* const record = Lang::buffer_cast<Record const*>(scratch.data(), length);
        if (record->getLogId() == LogId::EventLogId)
            splitEvent(record, position, Listing::Append);
        else
            appendEntry(position);
        position += length;
        m_position = position;
        if (progress)
            progress->setPosition(position);
    }
    if (progress)
        progress->finish();
    appendEntry(size);
}

unsigned long long DlfFileImpl::getPacketCount()
{
    stream("getPacketCount");
    unsigned long long const entries = m_packetIndex->size();
    return entries == 0 ? 0 : entries - 1;
}

unsigned long long DlfFileImpl::getItemCount()
{
    return getPacketCount();
}

Rc::Pointer<PacketImpl> DlfFileImpl::getPacket(unsigned long long index)
{
    Rc::Pointer<Stream> const& file = stream("getPacket");
    if (index >= getPacketCount())
        LANG_THROW_IN(kSource, kPacketRangeLine, "getPacket",
                      Lang::OutOfRangeException(Lang::String("nPacket"), index));
    unsigned long long const entry = m_packetIndex->get(index);
    Rc::Pointer<System::Memory::SharedBuffer> buffer;
    unsigned char* data = nullptr;
    auto allocate = [&](unsigned long long recordBytes) {
        unsigned long long const dataSize = std::max(recordBytes + PACKET_RECORD_OFFSET, MIN_PACKET_DATA);
        buffer = System::Memory::MallocSharedBuffer::create(dataSize);
        data = buffer->data();
        std::memset(data, 0, dataSize);
    };
    if ((entry & CACHED_PACKET) == 0) {
        // The span reaches to the next entry, at most one largest record.
        unsigned long long const next = m_packetIndex->get(index + 1) & ~CACHED_PACKET;
        unsigned long long const span = std::min(next - entry, MAX_RECORD_LENGTH);
        allocate(span);
        m_spanReader.read(*file, m_position, entry, {{data + PACKET_RECORD_OFFSET, span}});
    } else {
        unsigned char const* const cached = m_cacheBuffer.data() + m_cacheMap.at(entry);
        unsigned long long const length = GetLE16(cached + Record::LENGTH_OFFSET);
        allocate(length);
        std::memcpy(data + PACKET_RECORD_OFFSET, cached, length);
    }
    data[0] = 0;
    std::memcpy(data + 1, data + PACKET_RECORD_OFFSET + Record::LENGTH_OFFSET, sizeof(Record::length));
    Record* const record = reinterpret_cast<Record*>(data + PACKET_RECORD_OFFSET);
    // A loopback command presents its own time as its time stamp.
    DiagSvcLoopbackSubsystemCommandRecord::reTimeStampLogItem(record);
    Rc::Pointer<DlfPacketImpl> packet;
    packet.create(index, buffer);
    return packet;
}

Rc::Pointer<ItemImpl> DlfFileImpl::getItem(unsigned long long index)
{
    Rc::Pointer<PacketImpl> const packet = getPacket(index);
    DlfPacketImpl* const dlf = dynamic_cast<DlfPacketImpl*>(packet.get());
    Rc::Pointer<DlfItemImpl> item;
    if (dlf != nullptr)
        item.create(index, Rc::Pointer<DlfPacketImpl>(dlf));
    return item;
}

void DlfFileImpl::appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const&,
                               unsigned char, unsigned short)
{
    Rc::Pointer<Stream> const& file = stream("appendPacket");
    // Refused before anything changes: the packets would never reach the file.
    if (m_readOnly)
        throwReadOnly();
    unsigned long long const length = record->getLength();
    if (length < Record::HEADER_SIZE)
        return;
    if (m_packetIndex->size() == 0)
        appendEntry(0);
    unsigned long long const start = m_packetIndex->back();
    m_spanReader.forget();
    if (m_position != start)
        file->seek(static_cast<long long>(start), System::Io::SeekFrom::Begin);
    unsigned long long const payloadLength = length - Record::HEADER_SIZE;
    file->write(reinterpret_cast<unsigned char const*>(record), Record::HEADER_SIZE);
    if (payloadLength != 0)
        file->write(payload, payloadLength);
    m_position = start + length;
    if (record->getLogId() == LogId::EventLogId) {
        // The report whole, header and payload, for the split.
        std::vector<unsigned char> copy(length);
        std::memcpy(copy.data(), record, Record::HEADER_SIZE);
        if (payloadLength != 0)
            std::memcpy(copy.data() + Record::HEADER_SIZE, payload, payloadLength);
        splitEvent(reinterpret_cast<Record const*>(copy.data()), start, Listing::ReplaceLast);
    }
    appendEntry(start + length);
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

void DlfFileImpl::appendItem(CommandDirection const& direction, CommandId const& commandId,
                             unsigned char const* payload, unsigned long long length,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId)
{
    appendItemAsCommand(direction, commandId, payload, length, pcTime, subscriptionId, processorId);
}

void DlfFileImpl::close()
{
    if (!m_stream)
        return;
    m_packetIndex = std::make_unique<PacketIndex>();
    m_spanReader.forget();
    m_cacheMap.clear();
    std::vector<unsigned char>().swap(m_cacheBuffer);
    Rc::Pointer<Stream> const stream = m_stream;
    m_stream.reset();
    // The buffered records and the file's own buffer go out first, so that
    // bytes that never reach the file (a full device, a file-size limit)
    // fail the close; the stream then closes, or, after a failed flush,
    // closes as its last reference goes.
    stream->flush();
    stream->close();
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
