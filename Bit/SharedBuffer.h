// The reference-counted storage behind Bit::Buffer views: bytes holding a
// row of bits (LSB stream order, from the start bit of the first byte),
// with the length and the capacity counted in bits. The storage owns its
// bytes (malloc/realloc, grown on demand, freed with it) or borrows the
// caller's memory (never reallocated, never freed). Created only as
// Rc::Heap<Bit::SharedBuffer>.
//
// State word, from the least significant bit up:
//
//   bits    | field     | meaning
//   --------+-----------+------------------------------------------------
//    0..27  | length    | bits stored, from the start bit (< 2^28)
//   28..30  | start     | the first stored bit within the first byte
//   31      | owned     | the storage may reallocate and frees data
//   32..60  | capacity  | bits data holds from the start bit on
//   61      | read-only | growth beyond the capacity is refused, and the
//           |           | views' pack and fill operations refuse to write
//
// Invariants: length <= capacity; the bytes from data on cover start +
// capacity bits.
#pragma once

#include <cstdint>

#include "Mem/RefCount.h"

namespace Bit {

class Buffer;

class SharedBuffer : public Rc::IRefCount
{
public:
    // The largest length: the width of the length field.
    static constexpr unsigned int kMaxLength = 0xFFFFFFF;

    SharedBuffer();
    SharedBuffer(SharedBuffer const&) = delete;
    SharedBuffer& operator=(SharedBuffer const&) = delete;
    virtual ~SharedBuffer();

    // Makes the length the given bits, growing the allocation when needed;
    // bits between the old and the new length are not cleared.
    bool doResize(unsigned int bits);
    // Inserts delta bits at the position (delta > 0) or removes -delta bits
    // from it on (delta < 0), moving the bits behind.
    bool resize(unsigned int position, int delta);

    unsigned char* getData() const { return mData; }
    unsigned int getLength() const { return field(kLengthShift, kLengthBits); }
    unsigned int getStart() const { return field(kStartShift, kStartBits); }
    unsigned int getCapacity() const { return field(kCapacityShift, kCapacityBits); }
    bool isOwned() const { return field(kOwnedShift, 1) != 0; }
    bool isReadOnly() const { return field(kReadOnlyShift, 1) != 0; }
    void setReadOnly(bool readOnly) { setField(kReadOnlyShift, 1, readOnly ? 1 : 0); }

private:
    friend class Buffer;

    static constexpr unsigned int kLengthShift = 0;
    static constexpr unsigned int kLengthBits = 28;
    static constexpr unsigned int kStartShift = kLengthShift + kLengthBits;
    static constexpr unsigned int kStartBits = 3;
    static constexpr unsigned int kOwnedShift = kStartShift + kStartBits;
    static constexpr unsigned int kCapacityShift = kOwnedShift + 1;
    static constexpr unsigned int kCapacityBits = 29;
    static constexpr unsigned int kReadOnlyShift = kCapacityShift + kCapacityBits;

    unsigned int field(unsigned int shift, unsigned int bits) const
    {
        return static_cast<unsigned int>((mState >> shift) & ((std::uint64_t(1) << bits) - 1));
    }
    void setField(unsigned int shift, unsigned int bits, unsigned int value)
    {
        std::uint64_t const mask = ((std::uint64_t(1) << bits) - 1) << shift;
        mState = (mState & ~mask) | ((std::uint64_t(value) << shift) & mask);
    }
    void setLength(unsigned int bits) { setField(kLengthShift, kLengthBits, bits); }

    // Sets up the storage over memory (Bit::Buffer's wrapping constructor
    // and copy): data at the byte with the first bit, length = capacity.
    void assign(unsigned char* data, unsigned int start, unsigned int bits, bool owned);

    // Makes room for n bits; false when refused (nothing changed).
    bool reserve(unsigned long long n);
    // resize with the bits numbered in the LSB stream (numbering 0) or the
    // MSB stream (numbering 1) order, as a field of that order sees them.
    bool resizeIn(unsigned int position, long long delta, unsigned int numbering);
    // Clears count bits from the position on in a numbering.
    static void clear(unsigned char* data, unsigned int position, unsigned int count, unsigned int numbering);

    unsigned char* mData;
    std::uint64_t mState;
};

} // namespace Bit
