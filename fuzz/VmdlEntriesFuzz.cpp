// The recording entry points Java calls with arrays from the modem side:
// HDLCEncode (a u32 protocol type, then the payload) and GetVerInfo (a u64
// DIAG time stamp, then anything). HDLCEncode gives back exactly the frame
// the HDLC encoder makes of that payload, null when there is no payload,
// the payload or the frame does not fit one buffer; the frame decodes to the payload.
// GetVerInfo gives null for fewer than 8 bytes, otherwise protocol type 3
// and the 165-byte tool-version item holding the time stamp. Every array
// obtained is released.
//
// Input: one byte (bit 0: GetVerInfo instead of HDLCEncode), then the
// Java array.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "QuietLog.h"
#include "Shared/ByteOrder.h"
#include "Shared/HDLC.h"
#include "Support/FakeJni.h"
#include "jni/Entry.h"

namespace {

constexpr std::size_t kTypeSize = 4;
constexpr std::size_t kStampSize = 8;
constexpr std::size_t kToolVersionLength = 165;
// The time stamp's place in the result: after the protocol type and the
// item's first 8 bytes (its lengths and log code).
constexpr std::size_t kStampOffset = kTypeSize + 8;

void Encode(FakeJni& jni, const Bytes& array)
{
    jbyteArray frame = Java_com_vellicor_vlx_tallomar_cVMDLFile_HDLCEncode(jni.Env(), nullptr, jni.NewArray(array));
    if (array.size() <= kTypeSize) {
        FUZZ_CHECK(frame == nullptr);
        return;
    }
    u32 const type = GetLE32(array.data());
    // A payload longer than the largest buffer is refused whole.
    sSharedBuffer payload(array.data() + kTypeSize, static_cast<u32>(array.size() - kTypeSize), type);
    std::unique_ptr<sSharedBuffer> expected(HDLCEncode(&payload, false));
    FUZZ_CHECK(payload.HasData() == (array.size() - kTypeSize <= kMaxItemLength));
    if (expected == nullptr || !expected->HasData()) {
        FUZZ_CHECK(frame == nullptr);
        return;
    }
    Bytes const bytes = FakeJni::BytesOf(frame);
    FUZZ_CHECK(frame != nullptr && bytes.size() == expected->length);
    FUZZ_CHECK(std::memcmp(bytes.data(), expected->data, bytes.size()) == 0);

    sSharedBuffer encoded(bytes.data(), static_cast<u32>(bytes.size()), type);
    u32 consumed = 0;
    std::unique_ptr<sSharedBuffer> decoded(HDLCDecode(&encoded, &consumed));
    FUZZ_CHECK(decoded != nullptr && consumed == bytes.size());
    FUZZ_CHECK(decoded->length == payload.length);
    FUZZ_CHECK(std::memcmp(decoded->data, payload.data, payload.length) == 0);
}

void VerInfo(FakeJni& jni, const Bytes& array)
{
    jbyteArray result = Java_com_vellicor_vlx_tallomar_cVMDLFile_GetVerInfo(jni.Env(), nullptr, jni.NewArray(array));
    if (array.size() < kStampSize) {
        FUZZ_CHECK(result == nullptr);
        return;
    }
    Bytes const bytes = FakeJni::BytesOf(result);
    FUZZ_CHECK(result != nullptr && bytes.size() == kTypeSize + kToolVersionLength);
    FUZZ_CHECK(GetLE32(bytes.data()) == 3);
    FUZZ_CHECK(std::memcmp(bytes.data() + kStampOffset, array.data(), kStampSize) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    fuzz::Input in(data, size);
    bool const verInfo = (in.byte() & 1) != 0;
    Bytes const array = in.bytes(size);
    FakeJni jni;
    if (verInfo)
        VerInfo(jni, array);
    else
        Encode(jni, array);
    FUZZ_CHECK(jni.obtained == jni.released);
    return 0;
}
