// Recordings of DIAG responses for the conversion tests, built by hand:
// HDLC frames from the tests' own encoder (Support/HdlcEncoder.h) or from
// the item store's HDLCEncode, and unframed frames, around the log
// responses and records of Support/LogRecords.h.
#pragma once

#include <memory>
#include <string>

#include "Shared/HDLC.h"
#include "Support/Bytes.h"
#include "Support/HdlcEncoder.h"
#include "Support/LogRecords.h"

// The frame as the item store's framer makes it (no leading flag).
inline Bytes StoreHdlcEncode(Bytes const& body)
{
    sSharedBuffer payload(body.data(), static_cast<u32>(body.size()), 0);
    std::unique_ptr<sSharedBuffer> const frame(HDLCEncode(&payload, false));
    if (!frame || frame->data == nullptr)
        return {};
    return Bytes(frame->data, frame->data + frame->length);
}

// A frame whose FCS no longer matches: the body's first byte, which must be
// an ordinary byte (not 7D or 7E, nor 7C or 7F), is changed after framing.
inline Bytes BadFcsFrame(Bytes const& body)
{
    Bytes frame = HdlcEncode(body);
    frame[0] ^= 1;
    return frame;
}

// An HDLC frame of n unescaped bytes, FCS included.
inline Bytes HdlcFrameOfSize(unsigned long long n, std::uint8_t fill)
{
    return HdlcEncode(Bytes(n - 2, fill));
}

// An unframed frame: 7E, version, length (u16), payload, 7E.
inline Bytes UnframedFrame(Bytes const& payload, std::uint8_t version = 1)
{
    Bytes out = {0x7E, version};
    AppendLE(out, payload.size(), 2);
    out = out + payload;
    out.push_back(0x7E);
    return out;
}

// A VMDL2 header of length h (at least 6): h, version, data type, zeros.
inline Bytes Vmdl2Header(unsigned int h, std::uint8_t version, std::uint8_t dataType)
{
    Bytes out;
    AppendLE(out, h, 4);
    out.push_back(version);
    out.push_back(dataType);
    out.resize(h < 6 ? 6 : h, 0);
    return out;
}
