#include "Shared/HDLC.h"

#include "Shared/CRC.h"
#include "Shared/Log.h"

const u8 AHDLC_FLAG = 0x7E;
const u8 AHDLC_ESCAPE = 0x7D;
const u8 AHDLC_ESC_M = 0x20;

namespace {

constexpr const char* kSource = "Shared/HDLC";

// Line numbers the log lines of this file name, as the app's log has them.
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
    for (u32 i = 0; i < length; ++i)
        out = PutStuffed(out, data[i]);
    out = PutStuffed(out, static_cast<u8>(fcs));
    out = PutStuffed(out, static_cast<u8>(fcs >> 8));
    *out++ = AHDLC_FLAG;

    return new sSharedBuffer(static_cast<u32>(out - frame), frame, payload->protocolType);
}

sSharedBuffer* HDLCDecode(sSharedBuffer* frame, u32* consumed)
{
    // 1. Arguments.
    if (!IsUsable(frame) || consumed == nullptr)
        return nullptr;

    // 2. Skip an opening flag.
    *consumed = 0;
    const u8* s = frame->data;
    u32 m = frame->length;
    if (s[0] == AHDLC_FLAG) {
        ++s;
        --m;
    }

    // 3. A lone flag.
    if (m == 0) {
        LogPrint(kLogInfo, kTagUtils, "%s:%d: bad sz\n", kSource, kLineBadSize);
        return nullptr;
    }

    // 4. The frame ends at the first flag not preceded by an escape.
    if (m >= 4) {
        for (u32 i = kFirstClosingFlagIndex; i < m; ++i) {
            if (s[i] == AHDLC_FLAG && s[i - 1] != AHDLC_ESCAPE) {
                m = i + 1;
                break;
            }
        }
    }

    // 5. No closing flag.
    if (s[m - 1] != AHDLC_FLAG)
        return nullptr;

    // 6.
    *consumed = m;

    // 7. Un-stuff the bytes before the closing flag.
    u32 stuffed = m - 1;
    u8* out = new u8[stuffed > 0 ? stuffed : 1];
    u32 k = 0;
    for (u32 i = 0; i < stuffed; ++i) {
        if (s[i] == AHDLC_ESCAPE && i + 1 < stuffed)
            out[k++] = static_cast<u8>(s[++i] ^ AHDLC_ESC_M);
        else
            out[k++] = s[i];
    }

    // 8. Check the FCS.
    if (!CheckCRC(out, k)) {
        LogPrint(kLogInfo, kTagUtils, "%s:%d: CheckCRC failure\n", kSource, kLineCRCFailure);
        delete[] out;
        return nullptr;
    }

    // 9. Drop the FCS; a payload outside 1..16640 bytes gives an empty buffer.
    return new sSharedBuffer(k >= 2 ? k - 2 : 0, out, frame->protocolType);
}
