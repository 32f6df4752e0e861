// What the two formats of back-to-back log records, DLF and VLF, share.
//
// RecordFileImpl is the base of both. It owns the open stream, the
// file-backed index (the offset of each packet, then one end entry: the end
// of the data), the reader of packet bytes that keeps the last packet read,
// the position the stream is known to stand at and whether the file was
// opened for reading only. It opens and scans the file, counts, closes, and
// does the checks and the writes every append and every getPacket begins
// with; each format lays out its own packets.
//
// The scan reads the file once, in order and without seeking: a record's
// header, then the rest of the record, each good record handed to the
// format. The first bad record ends it (a record too small for its header,
// one running past the end of the file, or a short read); it and
// everything after it are left out, silently. Each format describes its
// records and where its throws say they are:
//
//   format  header  length field at  record size  a length field of 0  each good record
//   DLF     12      0                L            fails the open *     is indexed; an event report
//                                                                      is split into its events
//   VLF     24      12               L + 12       ends the records     is indexed
//
//   * unless nothing but zero bytes follow it to the end of the file.
//
// The location texts of the throws (source, line, operation) are each
// format's own, frozen values: the base throws at the lines a format gives.
//
// openRecordStream: read access opens an existing file for reading; any
// other access deletes a file of that name and starts an empty one for
// reading and writing (the flags are those of that open). The file is read
// and written through a stream buffer of the size asked for, the stream
// returned (and the file itself, when asked for); by default 1 MiB for a
// file opened for writing and 32 KiB for one opened for reading, whose
// scan reads the records in place from a mapping of the file when it can
// (System::Io::FileMapping), so the buffer serves only the packets read
// afterwards, one at a time.
//
// The command of a record, by its log code (L its length):
//
//   log code              command id                  command payload
//   0x1FEA (request)      first payload byte,         the record's payload from
//   0x1FF0, 0x1FFA        0x10 when L < 13            its second byte (absent
//   0x1FEB                0x79                        when L < 13)
//   0x1FEC, 0x1018        0x1F                        the response form
//   0x1FFB                0x60                        the response form
//   any other code        0x10                        the response form
//
// Only 0x1FEA is a request. A format may present further codes its own way
// (DLF: GPS fixes and annotations) before asking here.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "Diag/Command.h"
#include "Diag/Log/FileImpl.h"
#include "Diag/Log/ItemImpl.h"
#include "Diag/Log/PacketImpl.h"
#include "Diag/Log/Record.h"
#include "Lang/Containers/LargeVector.h"
#include "Mem/CheckedPointer.h"
#include "System/Io/BasicStream.h"
#include "System/Io/File.h"
#include "System/Io/FileMapping.h"
#include "System/Path.h"
#include "System/SharedBuffer.h"
#include "System/Time/DateTime.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log::Private {

constexpr unsigned long long RECORD_STREAM_BUFFER_SIZE = 1048576;
// Reads one packet at a time: a buffer that stays in the processor's cache
// hands its bytes on faster than a larger one.
constexpr unsigned long long RECORD_READ_BUFFER_SIZE = 32768;

// bufferSize 0: the default for the access.
Rc::Pointer<System::Io::BasicStream<unsigned char>> openRecordStream(System::Path const& path,
                                                                     System::Io::FileAccessMode const& access,
                                                                     System::Io::File::Flags::Enum createFlags,
                                                                     unsigned long long bufferSize,
                                                                     Rc::Pointer<System::Io::File>* opened);

// The file offsets of the records, in file order.
typedef Lang::Containers::large_vector<unsigned long long, 4096> RecordIndex;

inline void appendIndexEntry(RecordIndex& index, unsigned long long entry)
{
    unsigned long long const count = index.size();
    index.resize(count + 1);
    index.set(count, entry);
}

// Reads the bytes of a file packet into its packet buffer and keeps those of
// the last packet read, with its index entry. A facade over a caller's own
// implementation fetches a packet a second time for its time stamp, right
// after its caller did: that fetch is served from the kept bytes and the
// stream is not sought back (each seek drops the stream buffer's
// read-ahead), so reading in order stays in sequence. The span of an entry
// stays the same while the index stands; the reader forgets the bytes on
// appends and close. A short read is not kept:
// it is repeated against the stream.
class PacketSpanReader
{
public:
    typedef System::Io::BasicStream<unsigned char> Stream;
    // A part of the packet buffer; a packet's span fills its pieces in turn.
    typedef std::span<unsigned char> Piece;

    PacketSpanReader();

    // Fills the pieces with the span at entry, from the kept bytes when they
    // are that span, else from stream: sought to entry only when position is
    // not entry, each piece read in full or up to the end, position moved on
    // by the bytes read. Bytes not delivered are zeroed.
    void read(Stream& stream, unsigned long long& position, unsigned long long entry,
              std::initializer_list<Piece> pieces);
    void forget();

private:
    unsigned long long m_entry;
    std::vector<unsigned char> m_bytes;
    bool m_valid;
};

class RecordPacketImpl;

// A format's records, as the scan reads them (the table above).
struct RecordLayout
{
    // The bytes read first of each record.
    unsigned long long headerSize;
    // Where the header holds the record's u16 length field.
    unsigned long long lengthOffset;
    // The bytes a record occupies beyond what its length field counts.
    unsigned long long sizeBeyondLength;
};

// Where a format's throws say they are: its source and the line of each site.
struct RecordThrowSites
{
    char const* source;
    int closedLine;      // "File is closed"
    int readOnlyLine;    // "File is open for reading only"
    int packetRangeLine; // a packet index at or past the count
};

class RecordFileImpl : public FileImpl
{
public:
    typedef System::Io::BasicStream<unsigned char> Stream;
    typedef RecordIndex PacketIndex;
    typedef Mem::CheckedPointer<App::ProgressReporter> Progress;

    // The smallest data size of a packet buffer.
    static constexpr unsigned long long MIN_PACKET_DATA = 4096;
    // The largest record: its length field is 16 bits.
    static constexpr unsigned long long MAX_RECORD_LENGTH = 0xFFFF;

    void close() override;
    unsigned long long getItemCount() override;
    unsigned long long getPacketCount() override;

    using FileImpl::appendItem;
    // A request or response, as the records a response writer of its own
    // makes of it (appendCommand).
    void appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    // Through the command form.
    void appendItem(CommandDirection const& direction, CommandId const& commandId, unsigned char const* payload,
                    unsigned long long length, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;

    ~RecordFileImpl() override;

protected:
    RecordFileImpl(RecordLayout const& layout, RecordThrowSites const& sites);

    // Opens the path (openRecordStream), makes the format's implementation
    // and scans the file. A file opened for reading refuses appends.
    template <class Format>
    static Rc::Pointer<FileImpl> openAs(System::Path const& path, System::Io::FileAccessMode const& access,
                                        Progress progress);
    // Makes the format's implementation over a stream the caller opened and
    // scans it.
    template <class Format>
    static Rc::Pointer<FileImpl> attachAs(Rc::Pointer<Stream> const& stream, Progress progress);

    // The scan's step for a good record of size bytes, held whole at bytes
    // (the format's header first), that begins at file offset position.
    virtual void scanRecord(unsigned char const* bytes, unsigned long long size, unsigned long long position) = 0;
    // The scan met a length field of 0 in the header at the front of
    // scratch; the records end there unless this throws. Nothing more by
    // default.
    virtual void scanZeroLength(Stream& stream, std::vector<unsigned char>& scratch, unsigned long long size);

    // The stream; a closed file throws "File is closed", naming function.
    Rc::Pointer<Stream> const& stream(char const* function) const;
    // The stream for getPacket: the file must be open and index below the
    // packet count.
    Stream& packetStream(unsigned long long index);
    // The packet of the format for index, with a buffer of the given data
    // size or MIN_PACKET_DATA, whichever is larger: the last packet made,
    // made again, when nothing else holds it any more and its buffer has
    // that size; else a new one (std::bad_alloc on failure). The caller
    // writes the data from offset 0 to some offset f without a gap, then
    // calls the packet's zeroFrom(f), so every byte past f is zero.
    template <class Packet>
    Rc::Pointer<Packet> packetFor(unsigned long long index, unsigned long long dataSize);
    // Packet index seen as an Item over its packet; empty when the packet
    // is of another kind.
    template <class Packet, class Item>
    Rc::Pointer<ItemImpl> itemOver(unsigned long long index);

    // The front of appendPacket: a closed file and one opened for reading
    // refuse the record before anything changes; a record shorter than its
    // header is left out, silently (false). Otherwise an empty index gets
    // the entry 0, the kept packet bytes are forgotten and the stream is
    // moved to start, the end of the data.
    bool beginAppend(Record const* record, unsigned long long& start);
    // Writes the record at start: the format's header (the layout's header
    // size), then the record's payload. Returns the end of the record, where
    // the stream now stands.
    unsigned long long writeRecord(unsigned long long start, unsigned char const* header, Record const* record,
                                   unsigned char const* payload);
    // One entry more at the end of the index (kept in a temporary file
    // through its block cache).
    void appendEntry(unsigned long long entry);

    Rc::Pointer<Stream> m_stream;
    std::unique_ptr<PacketIndex> m_packetIndex;
    PacketSpanReader m_spanReader;
    // The packet handed out last, kept to be made again (packetFor).
    Rc::Pointer<RecordPacketImpl> m_lastPacket;
    unsigned long long m_position;
    bool m_readOnly;

private:
    // Keeps the stream and scans it into the index of the new
    // implementation (still empty); the records are read in place from a
    // mapping of file when one is given and can be made, and no progress is
    // reported (a reporter is other code, which may change the file between
    // two records).
    void doAttach(Rc::Pointer<Stream> const& stream, Progress progress, System::Io::File const* file = nullptr);
    // The scan's records read in place from the mapping, from position on,
    // while the file still holds them; returns where that scan stopped
    // (the stream then stands there) and whether it reached an end of the
    // records (false: the buffered scan goes on from there).
    bool scanMapped(System::Io::FileMapping const& mapping, Stream& stream, std::vector<unsigned char>& scratch,
                    unsigned long long size, unsigned long long& position);

    RecordLayout const m_layout;
    RecordThrowSites const m_sites;
};

template <class Format>
Rc::Pointer<FileImpl> RecordFileImpl::openAs(System::Path const& path, System::Io::FileAccessMode const& access,
                                             Progress progress)
{
    Rc::Pointer<System::Io::File> opened;
    Rc::Pointer<Stream> const stream = openRecordStream(path, access, System::Io::File::Flags::Enum(0), 0, &opened);
    Rc::Pointer<Format> impl;
    impl.create();
    RecordFileImpl& file = *impl;
    file.m_readOnly = access == System::Io::FileAccessMode::Read;
    file.doAttach(stream, progress, file.m_readOnly ? opened.get() : nullptr);
    return impl;
}

template <class Format>
Rc::Pointer<FileImpl> RecordFileImpl::attachAs(Rc::Pointer<Stream> const& stream, Progress progress)
{
    Rc::Pointer<Format> impl;
    impl.create();
    RecordFileImpl& file = *impl;
    file.doAttach(stream, progress);
    return impl;
}

template <class Packet, class Item>
Rc::Pointer<ItemImpl> RecordFileImpl::itemOver(unsigned long long index)
{
    Rc::Pointer<PacketImpl> const packet = getPacket(index);
    Packet* const view = dynamic_cast<Packet*>(packet.get());
    Rc::Pointer<Item> item;
    if (view != nullptr)
        item.create(index, Rc::Pointer<Packet>(view));
    return item;
}

// A packet of a record file: its index and a buffer of its own, in which
// the format lays out the record and, in front of it, the response form.
class RecordPacketImpl : public PacketImpl
{
public:
    unsigned long long getLogIndex() const override;

    unsigned char* data() const { return m_buffer->data(); }
    unsigned long long dataSize() const { return m_buffer->capacity(); }
    // Zeroes the data from offset `filled` to its end; of a packet made
    // again, only what its last use wrote there.
    void zeroFrom(unsigned long long filled);

protected:
    RecordPacketImpl(unsigned long long index, Rc::Pointer<System::Memory::SharedBuffer> const& buffer);

private:
    friend class RecordFileImpl;

    // Whether its file may make it again, for a buffer of `size` bytes:
    // nothing but the file holds it, nothing but it holds its buffer.
    bool reusableFor(unsigned long long size) const;

    unsigned long long m_index;
    Rc::Pointer<System::Memory::SharedBuffer> m_buffer;
    // The data from here on are known to be zero.
    unsigned long long m_zeroFrom;
};

template <class Packet>
Rc::Pointer<Packet> RecordFileImpl::packetFor(unsigned long long index, unsigned long long dataSize)
{
    unsigned long long const size = std::max(dataSize, MIN_PACKET_DATA);
    if (m_lastPacket && m_lastPacket->reusableFor(size)) {
        m_lastPacket->m_index = index;
        return Rc::Pointer<Packet>(static_cast<Packet*>(m_lastPacket.get()));
    }
    // Head and data in one allocation.
    Rc::Pointer<Packet> packet;
    packet.create(index, System::Memory::MallocSharedBuffer::create(size));
    m_lastPacket = packet;
    return packet;
}

// The item over a packet of a record file: the packet seen as the DIAG
// command its record stands for. The format gives the command id and the
// payload; the direction, the payload's length, the ids and the PC time
// are the same for both formats.
template <class Packet>
class RecordItemImpl : public ItemImpl
{
public:
    unsigned long long getLogIndex() const override { return m_index; }
    CommandDirection getDirection() const override;
    unsigned long long getPayloadLength() const override;
    unsigned char getSubscriptionId() const override { return m_packet->getSubscriptionId(); }
    unsigned short getProcessorId() const override { return m_packet->getProcessorId(); }
    System::Time::DateTime getPcTime() const override { return m_packet->getPcTime(); }

protected:
    RecordItemImpl(unsigned long long index, Rc::Pointer<Packet> const& packet) : m_index(index), m_packet(packet) {}

    Packet const& packet() const { return *m_packet; }

private:
    unsigned long long m_index;
    Rc::Pointer<Packet> m_packet;
};

// The log codes whose record holds a command, command code first.
bool isCommandFirst(unsigned short logId);

CommandDirection recordDirection(Record const* record);
CommandId recordCommandId(Record const* record);
// The command payload of a command-first record, null when it is absent.
unsigned char const* commandFirstPayload(Record const* record);

template <class Packet>
CommandDirection RecordItemImpl<Packet>::getDirection() const
{
    return recordDirection(m_packet->getRecord());
}

template <class Packet>
unsigned long long RecordItemImpl<Packet>::getPayloadLength() const
{
    unsigned char const* const payload = getPayload();
    return payload == nullptr ? 0 : static_cast<unsigned long long>(getEndPayload() - payload);
}

// A request or response appended to a DLF or VLF file: turned into records
// by a response writer built for the call (empty names, new empty hash
// tables, the process-wide publisher), which appends them to file. A
// request is stored under 0x1FEA without the caller's ids, a response by
// its command code (0x1FF0 when it is stored whole).
void appendCommand(FileImpl& file, CommandDirection const& direction, Rc::Pointer<Command> const& command,
                   System::Time::DateTime const& pcTime, unsigned char subscriptionId, unsigned short processorId);

} // namespace Diag::Log::Private
