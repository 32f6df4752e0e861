#include "Shared/HDLC.h"

#include <cstring>

#include "Shared/ByteOrder.h"
#include "Shared/CRC.h"
#include "Shared/Log.h"

const u8 AHDLC_FLAG = 0x7E;
const u8 AHDLC_ESCAPE = 0x7D;
const u8 AHDLC_ESC_M = 0x20;

namespace {

constexpr const char* kSource = "Shared/HDLC";

// Line numbers the log lines of this file name, as the app's log has them.
// Fixed values of the output: frozen, never to be updated to this source's
// own lines.
constexpr int kLineBadSize = 113;    // HDLCDecode: a lone flag, no frame to decode
constexpr int kLineCRCFailure = 143; // HDLCDecode: the frame's check sequence is wrong

// The closing flag is never looked for before this index of the frame body,
// so a short payload that happens to hold a flag byte is not cut there.
constexpr u32 kFirstClosingFlagIndex = 3;

u8* PutStuffed(u8* out, u8 byte)
{
    if (byte == AHDLC_FLAG || byte == AHDLC_ESCAPE) {
        *out++ = AHDLC_ESCAPE;
        *out++ = static_cast<u8>(byte ^ AHDLC_ESC_M);
    } else {
        *out++ = byte;
    }
    return out;
}

// The encoder looks at the payload a word of this many bytes at a time.
constexpr u32 kWordBytes = 8;
constexpr u64 kLowBits = 0x0101010101010101ull;
constexpr u64 kHighBits = 0x8080808080808080ull;

// A word whose bytes hold no zero has no high bit set here; otherwise the
// lowest set high bit marks the first zero byte (higher ones may be false).
constexpr u64 ZeroBytes(u64 word)
{
    return (word - kLowBits) & ~word & kHighBits;
}

// Marks the flag and escape bytes of a word read little-endian: 0 when it
// holds neither, else the lowest set bit lies in the first of them.
constexpr u64 SpecialBytes(u64 word)
{
    return ZeroBytes(word ^ (kLowBits * AHDLC_FLAG)) | ZeroBytes(word ^ (kLowBits * AHDLC_ESCAPE));
}

// Stuffs length bytes of data into out and returns the end of what it
// wrote: runs of plain bytes are copied a word at a time. out must have room
// for 2 * length + 6 bytes, as every whole word copied ahead of its escape
// then still fits.
u8* PutStuffedRun(u8* out, const u8* data, u32 length)
{
    const u8* p = data;
    const u8* const end = data + length;
    while (static_cast<u32>(end - p) >= kWordBytes) {
        u64 special = SpecialBytes(GetLE64(p));
        std::memcpy(out, p, kWordBytes);
        if (special == 0) {
            out += kWordBytes;
            p += kWordBytes;
            continue;
        }
        u32 plain = static_cast<u32>(__builtin_ctzll(special)) / 8;
        out += plain;
        p += plain;
        out = PutStuffed(out, *p++);
    }
    while (p != end)
        out = PutStuffed(out, *p++);
    return out;
}

} // namespace

sSharedBuffer* HDLCEncode(sSharedBuffer* payload, bool leadingFlag)
{
    if (!IsUsable(payload))
        return nullptr;

    const u8* data = payload->data;
    u32 length = payload->length;
    u16 fcs = CalculateCRC(data, 8 * length);

    // Worst case: every byte escaped, two escaped FCS bytes and two flags.
    u8* frame = new u8[2 * length + 6];
    u8* out = frame;
    if (leadingFlag)
        *out++ = AHDLC_FLAG;
    out = PutStuffedRun(out, data, length);
    out = PutStuffed(out, static_cast<u8>(fcs));
    out = PutStuffed(out, static_cast<u8>(fcs >> 8));
    *out++ = AHDLC_FLAG;

    return new sSharedBuffer(static_cast<u32>(out - frame), frame, payload->protocolType);
}

sSharedBuffer* HDLCDecode(sSharedBuffer* frame, u32* consumed)
{
    // Arguments.
    if (!IsUsable(frame) || consumed == nullptr)
        return nullptr;

    // Skip an opening flag.
    *consumed = 0;
    const u8* s = frame->data;
    u32 m = frame->length;
    if (s[0] == AHDLC_FLAG) {
        ++s;
        --m;
    }

    // A lone flag.
    if (m == 0) {
        LogPrint(kLogInfo, kTagUtils, "%s:%d: bad sz\n", kSource, kLineBadSize);
        return nullptr;
    }

    // The frame ends at the first flag not preceded by an escape.
    if (m >= 4) {
        const u8* const end = s + m;
        const u8* flag = s + kFirstClosingFlagIndex;
        while ((flag = static_cast<const u8*>(std::memchr(flag, AHDLC_FLAG, static_cast<size_t>(end - flag))))) {
            if (flag[-1] != AHDLC_ESCAPE) {
                m = static_cast<u32>(flag - s) + 1;
                break;
            }
            ++flag;
        }
    }

    // No closing flag.
    if (s[m - 1] != AHDLC_FLAG)
        return nullptr;

    // The input taken, up to and including the closing flag.
    *consumed = m;

    // Un-stuff the bytes before the closing flag.
    u32 stuffed = m - 1;
    u8* out = new u8[stuffed > 0 ? stuffed : 1];
    u32 k = 0;
    u32 i = 0;
    while (i < stuffed) {
        // The run of plain bytes up to the next escape is copied whole.
        const void* escape = std::memchr(s + i, AHDLC_ESCAPE, stuffed - i);
        u32 next = escape == nullptr ? stuffed : static_cast<u32>(static_cast<const u8*>(escape) - s);
        std::memcpy(out + k, s + i, next - i);
        k += next - i;
        i = next;
        if (i == stuffed)
            break;
        // An escape that is the last byte is taken unchanged.
        if (i + 1 < stuffed) {
            out[k++] = static_cast<u8>(s[i + 1] ^ AHDLC_ESC_M);
            i += 2;
        } else {
            out[k++] = s[i++];
        }
    }

    // Check the FCS.
    if (!CheckCRC(out, k)) {
        LogPrint(kLogInfo, kTagUtils, "%s:%d: CheckCRC failure\n", kSource, kLineCRCFailure);
        delete[] out;
        return nullptr;
    }

    // Drop the FCS; a payload outside 1..16640 bytes gives an empty buffer.
    return new sSharedBuffer(k >= 2 ? k - 2 : 0, out, frame->protocolType);
}
