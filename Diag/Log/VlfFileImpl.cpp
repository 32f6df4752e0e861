#include "Diag/Log/VlfFileImpl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Diag/Log/RecordFile.h"
#include "Diag/Log/VlfPacketImpl.h"
#include "Lang/BufferCast.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "System/Io/ReadFully.h"
#include "System/SharedBuffer.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/VlfFileImpl";
constexpr int kClosedLine = 29;
constexpr int kReadOnlyLine = 174;
constexpr int kPacketRangeLine = 133;

constexpr unsigned long long kScratchSize = 1024;
constexpr char kProgressText[] = "Reading...%p%";

[[noreturn]] void throwClosed(char const* function)
{
    LANG_THROW_IN(kSource, kClosedLine, function, Lang::Exception("File is closed"));
}

} // namespace

VlfFileImpl::VlfFileImpl() : m_packetIndex(std::make_unique<PacketIndex>()), m_position(0), m_readOnly(false)
{
}

VlfFileImpl::~VlfFileImpl() = default;

Rc::Pointer<FileImpl> VlfFileImpl::open(System::Path const& path, System::Io::FileAccessMode const& access,
                                        Progress progress)
{
    Rc::Pointer<Stream> const stream = Private::openRecordStream(path, access);
    Rc::Pointer<VlfFileImpl> impl;
    impl.create();
    impl->m_readOnly = access == System::Io::FileAccessMode::Read;
    impl->doAttach(stream, std::make_unique<PacketIndex>(), progress);
    return impl;
}

Rc::Pointer<FileImpl> VlfFileImpl::attach(Rc::Pointer<Stream> const& stream, Progress progress)
{
    Rc::Pointer<VlfFileImpl> impl;
    impl.create();
    impl->doAttach(stream, std::make_unique<PacketIndex>(), progress);
    return impl;
}

void VlfFileImpl::appendEntry(unsigned long long entry)
{
    // One entry more at the end of the index (kept in a temporary file
    // through its block cache).
    Private::appendIndexEntry(*m_packetIndex, entry);
}

Rc::Pointer<VlfFileImpl::Stream> const& VlfFileImpl::stream(char const* function) const
{
    if (!m_stream)
        throwClosed(function);
    return m_stream;
}

void VlfFileImpl::doAttach(Rc::Pointer<Stream> const& stream, std::unique_ptr<PacketIndex> index, Progress progress)
{
    // 1. Start from an empty index.
    std::swap(m_packetIndex, index);
    // 2. The file's length, then back to its start.
    unsigned long long const size = stream->seek(0, System::Io::SeekFrom::End);
    unsigned long long position = stream->seek(0, System::Io::SeekFrom::Begin);
    // 3. The scratch buffer grows with the largest record.
    std::vector<unsigned char> scratch(kScratchSize);
    // 4.
    if (progress) {
        progress->setText(Lang::String(kProgressText));
        progress->setRange(0, size);
        progress->start();
    }
    // 5.
    m_stream = stream;
    // 6. Index each good record; the first bad one ends the scan.
    while (size - position >= VlfHeader::HEADER_SIZE) {
        if (System::Io::readFully(*stream, scratch.data(), VlfHeader::HEADER_SIZE) < VlfHeader::HEADER_SIZE)
            break;
        VlfHeader const* const header = Lang::buffer_cast<VlfHeader const*>(scratch.data(), VlfHeader::HEADER_SIZE);
        unsigned long long const recordSize = header->record.getLength() + VlfHeader::RECORD_OFFSET;
        if (recordSize < VlfHeader::HEADER_SIZE || recordSize > size - position)
            break;
        if (scratch.size() < recordSize)
            scratch.resize(recordSize);
        unsigned long long const payloadLength = recordSize - VlfHeader::HEADER_SIZE;
        if (System::Io::readFully(*stream, scratch.data() + VlfHeader::HEADER_SIZE, payloadLength) < payloadLength)
            break;
        appendEntry(position);
        position += recordSize;
        m_position = position;
        if (progress)
            progress->setPosition(position);
    }
    // 7.
    if (progress)
        progress->finish();
    // 8. The end entry.
    appendEntry(size);
}

unsigned long long VlfFileImpl::getPacketCount()
{
    stream("getPacketCount");
    unsigned long long const entries = m_packetIndex->size();
    return entries == 0 ? 0 : entries - 1;
}

unsigned long long VlfFileImpl::getItemCount()
{
    return getPacketCount();
}

Rc::Pointer<PacketImpl> VlfFileImpl::getPacket(unsigned long long index)
{
    // 1, 2.
    Rc::Pointer<Stream> const& file = stream("getPacket");
    if (index >= getPacketCount())
        LANG_THROW_IN(kSource, kPacketRangeLine, "getPacket", Lang::OutOfRangeException(Lang::String("nPacket"), index));
    // 3. A span past the largest record holds bytes the scan left out.
    unsigned long long const start = m_packetIndex->get(index);
    unsigned long long const span = std::min(m_packetIndex->get(index + 1) - start, MAX_PACKET_SPAN);
    // 4. Head and data in one zeroed allocation (std::bad_alloc on failure).
    unsigned long long const dataSize = std::max(span + PACKET_RECORD_OFFSET - PACKET_HEAD_SIZE, MIN_PACKET_DATA);
    Rc::Pointer<System::Memory::SharedBuffer> buffer = System::Memory::MallocSharedBuffer::create(dataSize);
    unsigned char* const data = buffer->data();
    std::memset(data, 0, dataSize);
    // 5, 6, 8. The head, then the record: a seek only when the stream does
    // not stand at the packet, none when the packet is the last one read.
    // Bytes not delivered stay zero.
    m_spanReader.read(*file, m_position, start,
                      {{data, PACKET_HEAD_SIZE}, {data + PACKET_RECORD_OFFSET, span - PACKET_HEAD_SIZE}});
    // 7.
    PutLE16(data + PACKET_LENGTH_OFFSET, static_cast<unsigned short>(span - PACKET_HEAD_SIZE));
    // 9.
    Rc::Pointer<VlfPacketImpl> packet;
    packet.create(index, buffer);
    return packet;
}

Rc::Pointer<ItemImpl> VlfFileImpl::getItem(unsigned long long index)
{
    Rc::Pointer<PacketImpl> const packet = getPacket(index);
    VlfPacketImpl* const vlf = dynamic_cast<VlfPacketImpl*>(packet.get());
    Rc::Pointer<VlfItemImpl> item;
    if (vlf != nullptr)
        item.create(index, Rc::Pointer<VlfPacketImpl>(vlf));
    return item;
}

void VlfFileImpl::appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                               unsigned char subscriptionId, unsigned short processorId)
{
    // 1. Refused before anything changes: a file opened for reading would
    // take the records into its index but never onto the disk.
    Rc::Pointer<Stream> const& file = stream("appendPacket");
    if (m_readOnly)
        LANG_THROW_IN(kSource, kReadOnlyLine, "appendPacket", Lang::Exception("File is open for reading only"));
    // 2.
    unsigned long long const length = record->getLength();
    if (length < Record::HEADER_SIZE)
        return;
    // 3.
    if (m_packetIndex->size() == 0)
        appendEntry(0);
    // 4. The end of the file.
    unsigned long long const start = m_packetIndex->back();
    m_spanReader.forget();
    if (m_position != start)
        file->seek(static_cast<long long>(start), System::Io::SeekFrom::Begin);
    // 5.
    VlfHeader header = {};
    header.subscriptionId = subscriptionId;
    header.setProcessorId(processorId);
    header.setPcTicks(pcTime.toTimeSpan().toTicks());
    header.record = *record;
    file->write(reinterpret_cast<unsigned char const*>(&header), VlfHeader::HEADER_SIZE);
    unsigned long long const payloadLength = length - Record::HEADER_SIZE;
    if (payloadLength != 0)
        file->write(payload, payloadLength);
    // 6.
    m_position = start + length + VlfHeader::RECORD_OFFSET;
    appendEntry(m_position);
}

// Requests and responses become records through a response writer of their
// own: empty names, empty hash tables, the process-wide publisher. A request
// is stored without the caller's ids.
void VlfFileImpl::appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId)
{
    Private::appendCommand(*this, direction, command, pcTime, subscriptionId, processorId);
}

void VlfFileImpl::appendItem(CommandDirection const& direction, CommandId const& commandId,
                             unsigned char const* payload, unsigned long long length,
                             System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                             unsigned short processorId)
{
    appendItemAsCommand(direction, commandId, payload, length, pcTime, subscriptionId, processorId);
}

void VlfFileImpl::close()
{
    if (!m_stream)
        return;
    m_packetIndex = std::make_unique<PacketIndex>();
    m_spanReader.forget();
    Rc::Pointer<Stream> const stream = m_stream;
    m_stream.reset();
    // The buffered records and the file's own buffer go out first, so that
    // bytes that never reach the file (a full device, a file-size limit)
    // fail the close; the stream then closes, or, after a failed flush,
    // closes as its last reference goes.
    stream->flush();
    stream->close();
}

} // namespace Diag::Log
