// A VLF file of arbitrary bytes, read through Diag::Log::VlfFileImpl over a
// memory stream. The scan indexes records back to back from offset 0 up to
// the first bad one, so packet n must start where packet n - 1 ends and
// hand out exactly the file's bytes: its head (ids and PC time) and its
// log record. Each item's payload lies inside the packet's response form
// (the zero byte, the u16 length and the record). A record appended
// afterwards is counted and read back.
//
// Input: the bytes of the file.
#include <cstring>
#include <vector>

#include "Diag/Log/VlfFileImpl.h"
#include "Diag/Log/VlfPacketImpl.h"
#include "FuzzSupport.h"
#include "Lang/OutOfRangeException.h"
#include "System/Io/BasicMemoryStream.h"

namespace {

using Diag::Log::Record;
using Diag::Log::VlfFileImpl;
using Diag::Log::VlfHeader;

constexpr unsigned long long kResponseHead = VlfFileImpl::PACKET_RECORD_OFFSET - VlfFileImpl::PACKET_RESPONSE_OFFSET;

// The item reads its packet again, so its pointers lie in a buffer of its
// own: its payload must be the tail of the packet's response form.
void CheckItem(Diag::Log::ItemImpl const& item, Diag::Log::VlfPacketImpl const& packet, unsigned long long n)
{
    Record const* const record = packet.getRecord();
    unsigned char const* const begin = packet.getResponsePayload();
    unsigned char const* const end = reinterpret_cast<unsigned char const*>(record) + record->getLength();
    FUZZ_CHECK(item.getLogIndex() == n);
    FUZZ_CHECK(item.getSubscriptionId() == packet.getSubscriptionId());
    FUZZ_CHECK(item.getProcessorId() == packet.getProcessorId());
    unsigned char const* const payload = item.getPayload();
    if (payload == nullptr) {
        FUZZ_CHECK(item.getPayloadLength() == 0);
        return;
    }
    unsigned long long const length = item.getPayloadLength();
    FUZZ_CHECK(item.getEndPayload() == payload + length);
    FUZZ_CHECK(length <= static_cast<unsigned long long>(end - begin));
    FUZZ_CHECK(std::memcmp(payload, end - length, length) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Rc::Pointer<Lang::Containers::BasicSharedBuffer<unsigned char>> bytes;
    bytes.create();
    bytes->assign(data, size);
    Rc::Pointer<System::Io::BasicMemoryStream<unsigned char>> stream;
    stream.create(bytes);
    Rc::Pointer<Diag::Log::FileImpl> file =
        VlfFileImpl::attach(Rc::Pointer<System::Io::BasicStream<unsigned char>>(stream), nullptr);

    unsigned long long const count = file->getPacketCount();
    FUZZ_CHECK(file->getItemCount() == count);
    FUZZ_CHECK(count <= size / VlfHeader::HEADER_SIZE);
    unsigned long long offset = 0;
    for (unsigned long long n = 0; n < count; ++n) {
        Rc::Pointer<Diag::Log::PacketImpl> packet = file->getPacket(n);
        auto const* vlf = dynamic_cast<Diag::Log::VlfPacketImpl const*>(packet.get());
        FUZZ_CHECK(vlf != nullptr);
        FUZZ_CHECK(packet->getLogIndex() == n);
        Record const* const record = packet->getRecord();
        unsigned long long const length = record->getLength();
        FUZZ_CHECK(length >= Record::HEADER_SIZE);
        FUZZ_CHECK(offset + VlfHeader::RECORD_OFFSET + length <= size);
        FUZZ_CHECK(std::memcmp(vlf->getResponsePayload() - VlfFileImpl::PACKET_HEAD_SIZE, data + offset,
                               VlfFileImpl::PACKET_HEAD_SIZE) == 0);
        FUZZ_CHECK(std::memcmp(record, data + offset + VlfHeader::RECORD_OFFSET, length) == 0);
        FUZZ_CHECK(vlf->getResponsePayload()[0] == 0);
        FUZZ_CHECK(vlf->getResponsePayload() + kResponseHead == reinterpret_cast<unsigned char const*>(record));
        try {
            (void)packet->getPcTime();
        } catch (Lang::OutOfRangeException const&) {
            // A negative tick count is no date.
        }
        Rc::Pointer<Diag::Log::ItemImpl> item = file->getItem(n);
        FUZZ_CHECK(static_cast<bool>(item));
        CheckItem(*item, *vlf, n);
        offset += VlfHeader::RECORD_OFFSET + length;
    }

    // One record appended at the end is the last packet.
    unsigned char appended[Record::HEADER_SIZE + 2] = {};
    Record* const record = reinterpret_cast<Record*>(appended);
    record->setLength(sizeof(appended));
    record->setLogId(0x412F);
    appended[Record::HEADER_SIZE] = 0xAB;
    file->appendPacket(record, System::Time::DateTime(), 1, 2);
    FUZZ_CHECK(file->getPacketCount() == count + 1);
    Rc::Pointer<Diag::Log::PacketImpl> last = file->getPacket(count);
    FUZZ_CHECK(std::memcmp(last->getRecord(), appended, sizeof(appended)) == 0);
    FUZZ_CHECK(last->getSubscriptionId() == 1 && last->getProcessorId() == 2);
    file->close();
    return 0;
}
