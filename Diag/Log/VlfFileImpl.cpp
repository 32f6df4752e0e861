#include "Diag/Log/VlfFileImpl.h"

#include <algorithm>

#include "Diag/Log/VlfPacketImpl.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/VlfFileImpl";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kClosedLine = 29;
constexpr int kReadOnlyLine = 174;
constexpr int kPacketRangeLine = 133;

// The scan reads a record's 24-byte header first, whose bytes 12 to 23 are
// the log record's header; a record occupies its length field and the 12
// bytes in front of the log record.
constexpr Private::RecordLayout kLayout = {VlfHeader::HEADER_SIZE, VlfHeader::RECORD_OFFSET + Record::LENGTH_OFFSET,
                                           VlfHeader::RECORD_OFFSET};
constexpr Private::RecordThrowSites kSites = {kSource, kClosedLine, kReadOnlyLine, kPacketRangeLine};

} // namespace

VlfFileImpl::VlfFileImpl() : RecordFileImpl(kLayout, kSites)
{
}

VlfFileImpl::~VlfFileImpl() = default;

Rc::Pointer<FileImpl> VlfFileImpl::open(System::Path const& path, System::Io::FileAccessMode const& access,
                                        Progress progress)
{
    return openAs<VlfFileImpl>(path, access, progress);
}

Rc::Pointer<FileImpl> VlfFileImpl::attach(Rc::Pointer<Stream> const& stream, Progress progress)
{
    return attachAs<VlfFileImpl>(stream, progress);
}

void VlfFileImpl::scanRecord(unsigned char const*, unsigned long long, unsigned long long position)
{
    appendEntry(position);
}

Rc::Pointer<PacketImpl> VlfFileImpl::getPacket(unsigned long long index)
{
    Stream& file = packetStream(index);
    // A span past the largest record holds bytes the scan left out.
    unsigned long long const start = m_packetIndex->get(index);
    unsigned long long const span = std::min(m_packetIndex->get(index + 1) - start, MAX_PACKET_SPAN);
    Rc::Pointer<VlfPacketImpl> packet =
        packetFor<VlfPacketImpl>(index, span + PACKET_RECORD_OFFSET - PACKET_HEAD_SIZE);
    unsigned char* const data = packet->data();
    // The head, then the record: a seek only when the stream does not stand
    // at the packet, none when the packet is the last one read. Bytes not
    // delivered are zero.
    m_spanReader.read(file, m_position, start,
                      {{data, PACKET_HEAD_SIZE}, {data + PACKET_RECORD_OFFSET, span - PACKET_HEAD_SIZE}});
    data[PACKET_RESPONSE_OFFSET] = 0;
    PutLE16(data + PACKET_LENGTH_OFFSET, static_cast<unsigned short>(span - PACKET_HEAD_SIZE));
    // The rest of the buffer is zero.
    packet->zeroFrom(PACKET_RECORD_OFFSET + span - PACKET_HEAD_SIZE);
    return packet;
}

Rc::Pointer<ItemImpl> VlfFileImpl::getItem(unsigned long long index)
{
    return itemOver<VlfPacketImpl, VlfItemImpl>(index);
}

void VlfFileImpl::appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                               unsigned char subscriptionId, unsigned short processorId)
{
    unsigned long long start = 0;
    if (!beginAppend(record, start))
        return;
    // The header: the ids, the PC time and the record's own header.
    VlfHeader header = {};
    header.subscriptionId = subscriptionId;
    header.setProcessorId(processorId);
    header.setPcTicks(pcTime.toTimeSpan().toTicks());
    header.record = *record;
    appendEntry(writeRecord(start, reinterpret_cast<unsigned char const*>(&header), record, payload));
}

} // namespace Diag::Log
