// HDLC decoding and the FCS over arbitrary bytes, and the round trip of
// arbitrary payloads through the encoder.
//
// Input: one control byte (bit 0: protocol type 4 instead of 3, bit 1: an
// opening flag on the encoded frame), then the bytes, taken both as a frame
// to decode and as a payload to encode.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "QuietLog.h"
#include "Shared/CRC.h"
#include "Shared/HDLC.h"

namespace {

void DecodeFrame(const std::vector<std::uint8_t>& bytes, u32 protocol)
{
    sSharedBuffer frame(bytes.data(), static_cast<u32>(bytes.size()), protocol);
    u32 consumed = 0xFFFFFFFF;
    std::unique_ptr<sSharedBuffer> payload(HDLCDecode(&frame, &consumed));
    if (payload == nullptr)
        return;
    FUZZ_CHECK(consumed >= 1 && consumed <= frame.length);
    FUZZ_CHECK(payload->protocolType == protocol);
    // The payload is the unstuffed frame less its FCS and closing flag.
    FUZZ_CHECK(payload->length + 3 <= consumed || payload->length == 0);
}

void RoundTrip(const std::vector<std::uint8_t>& bytes, u32 protocol, bool leadingFlag)
{
    sSharedBuffer payload(bytes.data(), static_cast<u32>(bytes.size()), protocol);
    std::unique_ptr<sSharedBuffer> frame(HDLCEncode(&payload, leadingFlag));
    if (!payload.HasData()) {
        FUZZ_CHECK(frame == nullptr);
        return;
    }
    FUZZ_CHECK(frame != nullptr);
    if (!frame->HasData())
        return; // too long for one buffer
    FUZZ_CHECK(frame->data[frame->length - 1] == AHDLC_FLAG);
    u32 consumed = 0;
    std::unique_ptr<sSharedBuffer> decoded(HDLCDecode(frame.get(), &consumed));
    FUZZ_CHECK(decoded != nullptr && decoded->HasData());
    FUZZ_CHECK(consumed == frame->length - (leadingFlag ? 1 : 0));
    FUZZ_CHECK(decoded->length == payload.length);
    FUZZ_CHECK(std::memcmp(decoded->data, payload.data, payload.length) == 0);
    FUZZ_CHECK(decoded->protocolType == protocol);
}

void Crc(const std::vector<std::uint8_t>& bytes)
{
    u32 length = static_cast<u32>(bytes.size());
    (void)CalculateCRC(bytes.data(), 8 * length);
    (void)CheckCRC(bytes.data(), length);
    // A block followed by its own FCS always checks.
    std::vector<std::uint8_t> withFcs(bytes);
    withFcs.resize(bytes.size() + 2);
    SetCRC(withFcs.data(), length);
    FUZZ_CHECK(CheckCRC(withFcs.data(), length + 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    fuzz::Input in(data, size);
    std::uint8_t control = in.byte();
    u32 protocol = (control & 1) != 0 ? kProtocolToTarget : kProtocolFromTarget;
    std::vector<std::uint8_t> bytes = in.rest();
    DecodeFrame(bytes, protocol);
    RoundTrip(bytes, protocol, (control & 2) != 0);
    Crc(bytes);
    return 0;
}
