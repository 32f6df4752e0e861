// Bit orders and result codes shared by cBitPacker and cBitParser.
//
// A bit stream is numbered from bit 0 of byte 0. Stream bit n lies in byte
// n / 8, at a place within the byte chosen by the bit order:
//
//   least-significant-bit first      most-significant-bit first
//   byte:  7 6 5 4 3 2 1 0           byte:  7 6 5 4 3 2 1 0
//   n%8:   7 6 5 4 3 2 1 0           n%8:   0 1 2 3 4 5 6 7
//
// Least-significant-bit first, the first stream bit of a field is the
// field's lowest bit, so byte-aligned 16/32/64-bit fields read as
// little-endian integers. Most-significant-bit first, the first stream bit
// is the field's highest bit: the order of unaligned PER signalling messages.
//
// Example: 5 in 3 bits at position 0 of a zeroed byte is 0x05 least-
// significant-bit first and 0xA0 most-significant-bit first.
#pragma once

#include "Shared/Types.h"

// Result codes of every Set and Get.
constexpr u32 kBitOk = 0;
// Fewer bits remain than the width asks, or the position is past the capacity.
constexpr u32 kBitNotEnough = 8;
// A width the call cannot serve, or a packer positioned exactly at its capacity.
constexpr u32 kBitInvalid = 87;

// The widest field either class moves.
constexpr u32 kMaxBitWidth = 64;

// The byte holding stream bit n, and the value of that bit within it.
inline u32 BitByteIndex(u32 n)
{
    return n / 8;
}

inline u8 BitMask(u32 n, bool lsbFirst)
{
    return static_cast<u8>(1u << (lsbFirst ? n % 8 : 7 - n % 8));
}
