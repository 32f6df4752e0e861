// Asynchronous HDLC framing of single DIAG packets (RFC 1662).
//
//   [7E]  payload...  FCS-lo  FCS-hi  7E
//   opt.  \______ stuffed _________/  closing flag
//
// Stuffing replaces each 7D or 7E byte b by 7D, b ^ 20; no other byte is
// escaped. The FCS is the CRC-16 of Shared/CRC.h over the unstuffed payload.
#pragma once

#include "Shared/SharedBuffer.h"

extern const u8 AHDLC_FLAG;
extern const u8 AHDLC_ESCAPE;
extern const u8 AHDLC_ESC_M;

// A new buffer with the frame and the payload's protocol type, or null for a
// payload without usable data. A frame too long for a buffer comes back
// empty (no data), which callers treat as failure.
sSharedBuffer* HDLCEncode(sSharedBuffer* payload, bool leadingFlag);

// A new buffer with the payload of the first frame (FCS removed) and the
// frame's protocol type, or null. *consumed receives the length of the frame
// found, not counting an opening flag.
sSharedBuffer* HDLCDecode(sSharedBuffer* frame, u32* consumed);
