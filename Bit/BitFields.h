// Bit fields of 0 to 64 bits at any bit position of raw memory. The caller
// guarantees that the memory covers every byte an operation touches; these
// functions know no lengths and allocate nothing.
//
// Field flags: bits 0 and 1 choose the bit order, for a field of w bits at
// position pos holding v (N is the width of the function: 8, 16, 32, 64):
//
//   flags & 3 | order          | position p lies at            | position pos + j holds
//   ----------+----------------+-------------------------------+------------------------------
//   0         | LSB stream     | bit p % 8 of byte p / 8       | bit j of v
//   1         | MSB unit       | bit N-1 - p % N of unit p / N | bit w-1 - j of v
//             |                | (N-bit units, low byte first) |
//   2         | swapped chunks | as LSB stream                 | chunks of 8 positions from pos:
//             |                |                               | chunk 0 bits w-1..w-8 of v, ...,
//             |                |                               | the last (w % 8) the low bits
//   3         | MSB stream     | bit 7 - p % 8 of byte p / 8   | bit w-1 - j of v
//
// The value 4 (sign extension) is acted on by Bit::Buffer, not here. A pack
// wider than N holds the value in its first N positions and zeros in the
// rest (in the LSB stream order: the value zero-extended).
//
// fill and signExtend work in the LSB stream order; copy and move number
// each side by bit 0 of its flags (0 LSB stream, 1 MSB stream) and carry
// every group of 8 bits (and the last, shorter one) as a number, so that
// whole aligned bytes keep their values whatever the two numberings.
#pragma once

#include "Lang/VoidPtr.h"

namespace Bit {

// Field flags.
constexpr unsigned int kOrderMask = 3;
constexpr unsigned int kLsbStream = 0;
constexpr unsigned int kMsbUnit = 1;
constexpr unsigned int kSwappedChunks = 2;
constexpr unsigned int kMsbStream = 3;
constexpr unsigned int kSignExtend = 4;

void pack8(unsigned char* data, unsigned int position, unsigned int width, unsigned char value, unsigned int flags);
void pack16(unsigned char* data, unsigned int position, unsigned int width, unsigned short value, unsigned int flags);
void pack32(unsigned char* data, unsigned int position, unsigned int width, unsigned int value, unsigned int flags);
void pack64(unsigned char* data, unsigned int position, unsigned int width, unsigned long long value,
            unsigned int flags);

void unpack8(unsigned char& out, unsigned char const* data, unsigned int position, unsigned int width,
             unsigned int flags);
void unpack16(unsigned short& out, unsigned char const* data, unsigned int position, unsigned int width,
              unsigned int flags);
void unpack32(unsigned int& out, unsigned char const* data, unsigned int position, unsigned int width,
              unsigned int flags);
void unpack64(unsigned long long& out, unsigned char const* data, unsigned int position, unsigned int width,
              unsigned int flags);

// Sets (value true) or clears count bits from the position on.
void fill(Lang::VoidPtr const& data, unsigned int position, unsigned int count, bool value);

// Widens the field of width bits at the position to totalWidth bits by
// copying its top bit; nothing unless 1 <= width <= totalWidth.
void signExtend(Lang::VoidPtr const& data, unsigned int position, unsigned int width, unsigned int totalWidth);

// Copies count bits; the areas must not overlap.
void copy(Lang::const_VoidPtr const& source, unsigned int sourcePosition, Lang::VoidPtr const& destination,
          unsigned int destinationPosition, unsigned int count, unsigned int sourceFlags,
          unsigned int destinationFlags);

// The same transfer as copy for areas that may overlap: as if the whole
// source were read before any destination bit is written.
void move(Lang::const_VoidPtr const& source, unsigned int sourcePosition, Lang::VoidPtr const& destination,
          unsigned int destinationPosition, unsigned int count, unsigned int sourceFlags,
          unsigned int destinationFlags);

} // namespace Bit
