#include "Bit/SharedBuffer.h"

#include <cstdlib>

#include "Bit/BitFields.h"

namespace Bit {
namespace {

constexpr unsigned long long kByteBits = 8;
// Lengths of 2^28 bits and more do not fit the length field.
constexpr unsigned long long kLengthLimit = 1ull << 28;

constexpr unsigned long long roundUpToByte(unsigned long long bits)
{
    return (bits + kByteBits - 1) / kByteBits * kByteBits;
}

} // namespace

SharedBuffer::SharedBuffer() : mData(nullptr), mState(0)
{
    setField(kOwnedShift, 1, 1);
}

SharedBuffer::~SharedBuffer()
{
    if (isOwned())
        std::free(mData);
    mData = nullptr;
}

void SharedBuffer::assign(unsigned char* data, unsigned int start, unsigned int bits, bool owned)
{
    mData = data;
    setField(kStartShift, kStartBits, start);
    setLength(bits);
    setField(kCapacityShift, kCapacityBits, bits);
    setField(kOwnedShift, 1, owned ? 1 : 0);
}

// The capacity check. The allocation covers the start bit and the capacity
// rounded up to whole bytes, so that every bit below the recorded capacity
// lies inside it whatever the start bit.
bool SharedBuffer::reserve(unsigned long long n)
{
    if (getCapacity() >= n)
        return true;
    if (n >= kLengthLimit || isReadOnly() || !isOwned())
        return false;
    unsigned long long const capacity = roundUpToByte(n);
    unsigned long long const bytes = (getStart() + capacity + kByteBits - 1) / kByteBits;
    void* grown = std::realloc(mData, bytes);
    if (grown == nullptr)
        return false;
    mData = static_cast<unsigned char*>(grown);
    setField(kCapacityShift, kCapacityBits, static_cast<unsigned int>(capacity));
    return true;
}

bool SharedBuffer::doResize(unsigned int bits)
{
    if (!reserve(bits))
        return false;
    setLength(bits);
    return true;
}

bool SharedBuffer::resize(unsigned int position, int delta)
{
    return resizeIn(position, delta, kLsbStream);
}

void SharedBuffer::clear(unsigned char* data, unsigned int position, unsigned int count, unsigned int numbering)
{
    if ((numbering & 1) == 0) {
        Bit::fill(Lang::VoidPtr(data), position, count, false);
        return;
    }
    // The partial bytes in MSB stream numbering; whole bytes are alike.
    unsigned int const head = (kByteBits - position % kByteBits) % kByteBits;
    unsigned int const first = head < count ? head : count;
    Bit::pack8(data, position, first, 0, kMsbStream);
    Bit::fill(Lang::VoidPtr(data), position + first, (count - first) / kByteBits * kByteBits, false);
    unsigned int const tail = (count - first) % kByteBits;
    Bit::pack8(data, position + count - tail, tail, 0, kMsbStream);
}

bool SharedBuffer::resizeIn(unsigned int position, long long delta, unsigned int numbering)
{
    unsigned int const order = (numbering & 1) != 0 ? kMsbStream : kLsbStream;
    long long const length = getLength();
    long long const n = (position > length ? position : length) + delta;
    // Beyond the length field (or below nothing).
    if (n > kMaxLength || n < 0)
        return false;
    unsigned int const start = getStart();
    if (delta < 0) {
        // Removal; a removal behind the stored bits would lengthen the
        // storage without room for it, and is refused.
        if (n > length)
            return false;
        long long const from = static_cast<long long>(position) - delta;
        if (from < length)
            Bit::move(Lang::const_VoidPtr(mData), static_cast<unsigned int>(start + from), Lang::VoidPtr(mData),
                      start + position, static_cast<unsigned int>(length - from), order, order);
        setLength(static_cast<unsigned int>(n));
        return true;
    }
    // Insertion.
    if (!reserve(static_cast<unsigned long long>(n)))
        return false;
    setLength(static_cast<unsigned int>(n));
    if (position >= length) {
        // Every new bit behind the old end is cleared.
        clear(mData, static_cast<unsigned int>(start + length), static_cast<unsigned int>(n - length), order);
    } else {
        Bit::move(Lang::const_VoidPtr(mData), start + position, Lang::VoidPtr(mData),
                  start + position + static_cast<unsigned int>(delta), static_cast<unsigned int>(length - position),
                  order, order);
    }
    return true;
}

} // namespace Bit
