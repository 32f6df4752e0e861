// FCS-16 of asynchronous HDLC framing (RFC 1662; the CRC-16/X.25 parameters).
//
//   polynomial 0x8408 (reflected), preset 0xFFFF, result = ~register
//
// Run over a block followed by its own FCS (low byte first), the register
// ends at kCRCResidue.
#pragma once

#include "Shared/Types.h"

constexpr u16 kCRCResidue = 0xF0B8;

// FCS over floor(bitCount / 8) bytes; 0 when bitCount is below 8 or data is null.
u16 CalculateCRC(const u8* data, u32 bitCount);

// Stores the FCS of length bytes in the two bytes behind them, low byte
// first; the caller provides the room. Null data writes nothing.
void SetCRC(u8* data, u32 length);

// True when the register over length bytes (payload and FCS) is the residue.
bool CheckCRC(const u8* data, u32 length);
