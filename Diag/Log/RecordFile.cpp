/*
 * Shared groundwork for log formats that store records back to back behind a format-specific
 * header. doAttach walks the stream once, through a file mapping where it can, and hands the good
 * records to the format's scanRecord. The packet index holds start offsets followed by one end
 * entry, which yields both the packet count and the place of the next append. m_position follows
 * the stream's offset so that consecutive reads or appends need no seek. An append runs
 * beginAppend, then writeRecord. The free functions at the end translate between log records and
 * DIAG commands.
 */
#include "Diag/Log/RecordFile.h"

#include "Diag/Log/FileCreator.h"

#include <algorithm>
#include <cstring>

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "System/Io/BasicStreamBuffer.h"
#include "System/Io/ReadFully.h"

namespace Diag::Log::Private {

namespace {

// The scan's buffer starts this large and grows with the largest record.
constexpr unsigned long long kScratchSize = 1024;
constexpr char kProgressText[] = "Reading...%p%";

// Command ids for log codes that carry no command byte.
constexpr unsigned char kLogResponseCommand = 0x10;
constexpr unsigned char kMessageCommand = 0x1F;
constexpr unsigned char kExtendedMessageCommand = 0x79;
constexpr unsigned char kEventReportCommand = 0x60;
constexpr unsigned short kLegacyMessageLogId = 0x1018;

} // namespace

// The buffered stream is built around the file object before that object is opened; both share it,
// so opening it afterwards is enough. A bufferSize of 0 picks the default for the mode.
// createFlags take effect only when writing, and opened is filled in before the open, so the
// caller has the file object even if opening throws.
Rc::Pointer<System::Io::BasicStream<unsigned char>> openRecordStream(System::Path const& path,
                                                                     System::Io::FileAccessMode const& access,
                                                                     System::Io::File::Flags::Enum createFlags,
                                                                     unsigned long long bufferSize,
                                                                     Rc::Pointer<System::Io::File>* opened)
{
    Rc::Pointer<System::Io::File> file;
    file.create();
    bool const reading = access == System::Io::FileAccessMode::Read;
    if (bufferSize == 0)
        bufferSize = reading ? RECORD_READ_BUFFER_SIZE : RECORD_STREAM_BUFFER_SIZE;
    Rc::Pointer<System::Io::BasicStreamBuffer<unsigned char>> buffered;
    buffered.create(Rc::Pointer<System::Io::BasicStream<unsigned char>>(file), bufferSize);
    if (opened != nullptr)
        *opened = file;
    if (reading)
        file->open(path, System::Io::FileOpenMode::OpenExisting, System::Io::FileAccessMode::Read,
                   System::Io::FileAccessMode::Read, System::Io::File::Flags::Enum(0));
    else
        file->open(path, System::Io::FileOpenMode::CreateAlways, System::Io::FileAccessMode::ReadWrite,
                   static_cast<System::Io::FileAccessMode::Enum>(0), createFlags);
    return buffered;
}

PacketSpanReader::PacketSpanReader() : m_entry(0), m_valid(false)
{
}

void PacketSpanReader::read(Stream& stream, unsigned long long& position, unsigned long long entry,
                            std::initializer_list<Piece> pieces)
{
    unsigned long long span = 0;
    for (Piece const& piece : pieces)
        span += piece.size();
    // A hit needs the same entry and the same total, not the same split: a span kept from pieces
    // of 12 and 100 bytes also serves pieces of 50 and 62. The stream is not touched, so position
    // stays as it is.
    if (m_valid && m_entry == entry && m_bytes.size() == span) {
        unsigned char const* kept = m_bytes.data();
        for (Piece const& piece : pieces) {
            if (!piece.empty())
                std::memcpy(piece.data(), kept, piece.size());
            kept += piece.size();
        }
        return;
    }
    // Invalid until the whole span is in, so a throw from the seek or a read cannot leave a
    // half-filled span that later passes for a good one.
    m_valid = false;
    m_bytes.clear();
    if (position != entry)
        position = stream.seek(static_cast<long long>(entry), System::Io::SeekFrom::Begin);
    for (Piece const& piece : pieces) {
        unsigned long long const got = System::Io::readFully(stream, piece.data(), piece.size());
        position += got;
        m_bytes.insert(m_bytes.end(), piece.data(), piece.data() + got);
        if (got < piece.size())
            std::memset(piece.data() + got, 0, piece.size() - got);
    }
    m_entry = entry;
    // After a short read the caller's pieces end in zeros, but the span is not kept as valid, so
    // the next request for this entry goes to the stream again.
    m_valid = m_bytes.size() == span;
}

void PacketSpanReader::forget()
{
    m_valid = false;
    m_bytes.clear();
}

RecordFileImpl::RecordFileImpl(RecordLayout const& layout, RecordThrowSites const& sites)
    : m_packetIndex(std::make_unique<PacketIndex>()), m_position(0), m_readOnly(false), m_layout(layout),
      m_sites(sites)
{
}

RecordFileImpl::~RecordFileImpl() = default;

void RecordFileImpl::appendEntry(unsigned long long entry)
{
    appendIndexEntry(*m_packetIndex, entry);
}

Rc::Pointer<RecordFileImpl::Stream> const& RecordFileImpl::stream(char const* function) const
{
    if (!m_stream)
        LANG_THROW_IN(m_sites.source, m_sites.closedLine, function, Lang::Exception("File is closed"));
    return m_stream;
}

void RecordFileImpl::doAttach(Rc::Pointer<Stream> const& stream, Progress progress, System::Io::File const* file)
{
    // The file's length, then back to its start.
    unsigned long long const size = stream->seek(0, System::Io::SeekFrom::End);
    unsigned long long position = stream->seek(0, System::Io::SeekFrom::Begin);
    // The header is read into this buffer before any resize, so a layout's headerSize must not
    // exceed kScratchSize.
    std::vector<unsigned char> scratch(kScratchSize);
    if (progress) {
        progress->setText(Lang::String(kProgressText));
        progress->setRange(0, size);
        progress->start();
    }
    m_stream = stream;
    bool ended = false;
    // The mapping is tried only without a progress display, which scanMapped does not update. If
    // it gives up midway, position and the stream stand at the first unscanned record and the loop
    // below carries on from there.
    if (file != nullptr && !progress) {
        System::Io::FileMapping const mapping(*file);
        if (mapping.valid() && mapping.size() == size)
            ended = scanMapped(mapping, *stream, scratch, size, position);
    }
    // Each good record goes to the format; the first bad one ends the scan.
    unsigned long long const headerSize = m_layout.headerSize;
    while (!ended && size - position >= headerSize) {
        if (System::Io::readFully(*stream, scratch.data(), headerSize) < headerSize)
            break;
        unsigned long long const length = GetLE16(scratch.data() + m_layout.lengthOffset);
        if (length == 0) {
            scanZeroLength(*stream, scratch, size);
            break;
        }
        unsigned long long const recordSize = length + m_layout.sizeBeyondLength;
        // Both tests guard unsigned subtractions: the first the payload length below, the second
        // the size - position of the next round. With a 16-byte header and 4 bytes beyond the
        // length, a length of 20 makes a 24-byte record with 8 bytes of payload, while a length of
        // 10 makes 14 and ends the scan.
        if (recordSize < headerSize || recordSize > size - position)
            break;
        if (scratch.size() < recordSize)
            scratch.resize(recordSize);
        unsigned long long const payloadLength = recordSize - headerSize;
        if (System::Io::readFully(*stream, scratch.data() + headerSize, payloadLength) < payloadLength)
            break;
        scanRecord(scratch.data(), recordSize, position);
        position += recordSize;
        m_position = position;
        if (progress)
            progress->setPosition(position);
    }
    if (progress)
        progress->finish();
    // The end entry.
    appendEntry(size);
}

// Returns true when the scan is over, whether at the end of the data or at a bad or zero-length
// record, and false when the file no longer holds the bytes it had when mapped.
bool RecordFileImpl::scanMapped(System::Io::FileMapping const& mapping, Stream& stream,
                                std::vector<unsigned char>& scratch, unsigned long long size,
                                unsigned long long& position)
{
    // The file was last found to hold its first `held` bytes; the pages
    // before `released` are given back. Each check covers a window of at
    // least kMappedWindow bytes.
    constexpr unsigned long long kMappedWindow = 1ull << 20;
    constexpr unsigned long long kPrefetchDistance = 8 * 1024;
    constexpr unsigned long long kCacheLine = 64;
    unsigned long long held = 0;
    unsigned long long released = 0;
    unsigned long long prefetched = position;
    // Must succeed before bytes up to end are touched, since reading mapped pages past a file's
    // end faults. Most calls are one comparison: at position 0 of a 5 MiB file, asking for 16
    // bytes checks the first 1 MiB, and the file is not asked again until a record reaches beyond
    // that.
    auto holds = [&](unsigned long long end) {
        if (end <= held)
            return true;
        mapping.release(released, position);
        released = position;
        unsigned long long const wanted = std::min(size, std::max(end, position + kMappedWindow));
        if (!mapping.holds(wanted))
            return false;
        mapping.populate(held, wanted);
        held = wanted;
        return true;
    };
    // The scan's steps as the buffered scan takes them, reading in place.
    unsigned long long const headerSize = m_layout.headerSize;
    bool ended = true;
    while (size - position >= headerSize) {
        if (!holds(position + headerSize)) {
            // Cut short since it was mapped: read on as read(2) meets it.
            ended = false;
            break;
        }
        unsigned char const* const bytes = mapping.data() + position;
        // The cache lines ahead asked for now, so a record's header is not
        // a wait on memory when the scan reaches it.
        for (unsigned long long const ahead = std::min(held, position + kPrefetchDistance); prefetched < ahead;
             prefetched += kCacheLine)
            __builtin_prefetch(mapping.data() + prefetched);
        unsigned long long const length = GetLE16(bytes + m_layout.lengthOffset);
        if (length == 0) {
            // What follows is read through the stream, past the header.
            std::memcpy(scratch.data(), bytes, headerSize);
            stream.seek(static_cast<long long>(position + headerSize), System::Io::SeekFrom::Begin);
            scanZeroLength(stream, scratch, size);
            return true;
        }
        unsigned long long const recordSize = length + m_layout.sizeBeyondLength;
        if (recordSize < headerSize || recordSize > size - position)
            break;
        if (!holds(position + recordSize)) {
            ended = false;
            break;
        }
        // The record is passed in place, and its pages may be given back by a later window check,
        // so scanRecord has to copy whatever it wants to keep. The buffered scan sets the same
        // rule by reusing scratch.
        scanRecord(bytes, recordSize, position);
        position += recordSize;
        m_position = position;
    }
    mapping.release(released, size);
    // The stream stands where the scan stopped.
    stream.seek(static_cast<long long>(position), System::Io::SeekFrom::Begin);
    if (ended)
        m_position = position;
    return ended;
}

// Does nothing here, so a zero length field just ends the scan. Both callers arrive with the
// header at the front of scratch and the stream right behind it.
void RecordFileImpl::scanZeroLength(Stream&, std::vector<unsigned char>&, unsigned long long)
{
}

unsigned long long RecordFileImpl::getPacketCount()
{
    stream("getPacketCount");
    unsigned long long const entries = m_packetIndex->size();
    // The last entry is an end, not a packet: entries 0, 40 and 100 mean two packets. An index
    // still empty gives 0 instead of wrapping below zero.
    return entries == 0 ? 0 : entries - 1;
}

unsigned long long RecordFileImpl::getItemCount()
{
    return getPacketCount();
}

RecordFileImpl::Stream& RecordFileImpl::packetStream(unsigned long long index)
{
    Rc::Pointer<Stream> const& file = stream("getPacket");
    // An index equal to the count is refused although the packet index has an entry there, because
    // that is the end entry.
    if (index >= getPacketCount())
        LANG_THROW_IN(m_sites.source, m_sites.packetRangeLine, "getPacket",
                      Lang::OutOfRangeException(Lang::String("nPacket"), index));
    return *file;
}

bool RecordFileImpl::beginAppend(Record const* record, unsigned long long& start)
{
    // Refused before anything changes: a file opened for reading would take
    // the records into its index but never onto the disk.
    Rc::Pointer<Stream> const& file = stream("appendPacket");
    if (m_readOnly)
        LANG_THROW_IN(m_sites.source, m_sites.readOnlyLine, "appendPacket",
                      Lang::Exception("File is open for reading only"));
    // Returning false leaves file and index unchanged. It also protects writeRecord, whose payload
    // length is the record length minus 12; a length of exactly 12 is accepted and writes a header
    // only.
    if (record->getLength() < Record::HEADER_SIZE)
        return false;
    if (m_packetIndex->size() == 0)
        appendEntry(0);
    // The end of the data.
    start = m_packetIndex->back();
    m_spanReader.forget();
    if (m_position != start)
        file->seek(static_cast<long long>(start), System::Io::SeekFrom::Begin);
    return true;
}

// Expects the stream at start, as beginAppend leaves it. With start 100, a 16-byte format header
// and a record length of 20, it writes 16 + 8 bytes and returns 124. The index is not touched
// here: the caller must enter the returned end, or the next append would begin at the old one.
unsigned long long RecordFileImpl::writeRecord(unsigned long long start, unsigned char const* header,
                                               Record const* record, unsigned char const* payload)
{
    // The counts the writes return are ignored; a write that fails throws.
    unsigned long long const payloadLength = record->getLength() - Record::HEADER_SIZE;
    m_stream->write(header, m_layout.headerSize);
    if (payloadLength != 0)
        m_stream->write(payload, payloadLength);
    m_position = start + m_layout.headerSize + payloadLength;
    return m_position;
}

void RecordFileImpl::appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                                System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                unsigned short processorId)
{
    appendCommand(*this, direction, command, pcTime, subscriptionId, processorId);
}

void RecordFileImpl::appendItem(CommandDirection const& direction, CommandId const& commandId,
                                unsigned char const* payload, unsigned long long length,
                                System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                unsigned short processorId)
{
    appendItemAsCommand(direction, commandId, payload, length, pcTime, subscriptionId, processorId);
}

void RecordFileImpl::close()
{
    if (!m_stream)
        return;
    m_packetIndex = std::make_unique<PacketIndex>();
    m_spanReader.forget();
    m_lastPacket.reset();
    // The member is cleared before the flush, so the object already counts as closed if flush or
    // close throws, and a second call returns at once. The local reference keeps the stream alive
    // until then.
    Rc::Pointer<Stream> const stream = m_stream;
    m_stream.reset();
    // The buffered records and the file's own buffer go out first, so that
    // bytes that never reach the file (a full device, a file-size limit)
    // fail the close; the stream then closes, or, after a failed flush,
    // closes as its last reference goes.
    stream->flush();
    stream->close();
}

RecordPacketImpl::RecordPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer)
    : m_index(index), m_buffer(buffer), m_zeroFrom(buffer->capacity())
{
}

// Keeps the bytes from m_zeroFrom to the capacity zero while clearing as little as possible. In a
// 4096-byte buffer, filling 100 bytes first clears 100 to 4096; filling 300 next clears nothing;
// filling 50 then clears only 50 to 300. It must follow each fill, or bytes of an earlier record
// remain behind the new one.
void RecordPacketImpl::zeroFrom(unsigned long long filled)
{
    if (filled < m_zeroFrom)
        std::memset(data() + filled, 0, m_zeroFrom - filled);
    m_zeroFrom = filled;
}

bool RecordPacketImpl::reusableFor(unsigned long long size) const
{
    // One reference each on packet and buffer means that nobody but the caller can still be
    // reading the old record. The capacity has to match exactly; a larger buffer is not reused.
    return getRef() == 1 && m_buffer->getRef() == 1 && m_buffer->capacity() == size;
}

unsigned long long RecordPacketImpl::getLogIndex() const
{
    return m_index;
}

bool isCommandFirst(unsigned short logId)
{
    return logId == LogId::RequestLogId || logId == LogId::ExtendedMessageLogId || logId == LogId::ResponseLogId ||
           logId == LogId::ResponseAltLogId;
}

CommandDirection recordDirection(Record const* record)
{
    return record->getLogId() == LogId::RequestLogId ? CommandDirection::Request : CommandDirection::Response;
}

// The extended message is tested before the command-first group it belongs to, so it yields 0x79
// whatever its first byte is. A response record starting with 0x1D yields 0x1D, and one with an
// empty payload falls back to 0x10, as do log codes not named here.
CommandId recordCommandId(Record const* record)
{
    unsigned short const logId = record->getLogId();
    unsigned char code = kLogResponseCommand;
    if (logId == LogId::ExtendedMessageLogId)
        code = kExtendedMessageCommand;
    else if (isCommandFirst(logId))
        code = record->getPayloadLength() != 0 ? record->getPayload()[0] : kLogResponseCommand;
    else if (logId == LogId::MessageLogId || logId == kLegacyMessageLogId)
        code = kMessageCommand;
    else if (logId == LogId::EventLogId)
        code = kEventReportCommand;
    return static_cast<CommandId::Enum>(code);
}

// Null when there is no payload, hence no command to step over; otherwise the pointer is bounded
// by the record's getEndPayload.
unsigned char const* commandFirstPayload(Record const* record)
{
    return record->getPayloadLength() != 0 ? record->getPayload() + sizeof(CommandRecord) : nullptr;
}

void appendCommand(FileImpl& file, CommandDirection const& direction, Rc::Pointer<Command> const& command,
                   System::Time::DateTime const& pcTime, unsigned char subscriptionId, unsigned short processorId)
{
    FileCreator const creator;
    // Takes a counted reference for the length of the call, so file must already be held by
    // someone else; otherwise the release on return would be the last and delete it.
    Rc::Pointer<FileImpl> const target(&file);
    if (direction == CommandDirection::Request)
        creator.writeRequest(target, command, pcTime, LogId::RequestLogId);
    else
        creator.writeResponse(target, command, pcTime, LogId::ResponseLogId, subscriptionId, processorId);
}

} // namespace Diag::Log::Private
