/*
 * Gives a window of bits, an offset and a length, over a storage object that several windows can
 * share, and packs and unpacks integers, floats, texts and other buffers in it. A pack first makes
 * room through prepareField, which has the storage open a gap or remove bits where the width
 * changes, and then writes with the Bit functions at the pointer from getBits. That pointer is
 * fetched after the resizing, because the storage may have been reallocated. Unpacks change no
 * storage: they cut the request to the view's end and return the number of bits taken.
 */
#include "Bit/Buffer.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "Bit/BitFields.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace Bit {
namespace {

constexpr char const* kSource = "Bit/Buffer";
// The lines of fillBits' throws: the fixed line numbers that their location
// texts carry, frozen values never to be updated to this source's own lines.
constexpr int kReadOnlyFillLine = 402;
constexpr int kFillRangeLine = 404;

// Lengths, offsets and positions in this code count bits; this converts them to bytes.
constexpr unsigned int kByteBits = 8;
// setLength refuses lengths from 2^28 bits on, which is 32 MiB of data.
constexpr unsigned long long kLengthLimit = 1ull << 28;

// The numbering in which a field of the order grows and is cleared.
inline unsigned int numberingOf(unsigned int flags)
{
    // Bit 0 alone separates the two directions: the LSB stream (0) and swapped chunks (2) number
    // the bits of a byte upward and give 0, while MSB unit (1) and MSB stream (3) give 1. The sign
    // extension flag (4) does not affect the result.
    return flags & 1;
}

} // namespace

Buffer::Buffer() : mOffset(0), mLength(kOpenLength)
{
    // Even an empty buffer gets a storage object, since the other methods dereference mStorage
    // without a null check. The open length makes the view follow whatever the storage holds.
    mStorage.create();
}

// Lays the view over the caller's memory without copying it, so that memory must outlive the
// storage's use of it. Whole bytes of bitPosition go into the pointer and the remainder becomes
// the start bit: position 19 gives byte 2, bit 3.
Buffer::Buffer(Lang::VoidPtr const& memory, unsigned int bits, unsigned int bitPosition) : Buffer()
{
    // An excessive length is cut to the maximum here, whereas copy answers it with an empty
    // buffer.
    if (bits > SharedBuffer::kMaxLength)
        bits = SharedBuffer::kMaxLength;
    mStorage->assign(memory.bytes() == nullptr ? nullptr : memory.bytes() + bitPosition / kByteBits,
                     bitPosition % kByteBits, bits, false);
}

// Makes a buffer with its own bytes. An empty result stands for zero bits, null memory, too great
// a length or a failed allocation alike, so a caller that needs to know compares the length with
// what it asked for.
Buffer Buffer::copy(Lang::const_VoidPtr const& memory, unsigned int bits, unsigned int bitPosition)
{
    if (bits == 0 || memory.isNull() || bits > SharedBuffer::kMaxLength)
        return Buffer();
    unsigned int const start = bitPosition % kByteBits;
    // The bits before the start in the first byte are copied too, so that no shifting is needed.
    // With start 5 and 12 bits this gives (5 + 12 + 7) / 8 = 3 bytes.
    std::size_t const bytes = (static_cast<std::size_t>(start) + bits + kByteBits - 1) / kByteBits;
    unsigned char* data = static_cast<unsigned char*>(std::malloc(bytes));
    if (data == nullptr)
        return Buffer();
    std::memcpy(data, memory.bytes() + bitPosition / kByteBits, bytes);
    Buffer buffer;
    // The block is not freed here: it passes to the storage with the last argument true, where the
    // constructor over caller memory passes false.
    buffer.mStorage->assign(data, start, bits, true);
    return buffer;
}

void Buffer::swap(Buffer& other)
{
    std::swap(mStorage, other.mStorage);
    std::swap(mOffset, other.mOffset);
    std::swap(mLength, other.mLength);
}

// Points at the byte that holds the view's first bit; getOffset gives the bit inside that byte,
// and the two must be used together. With storage start 3 and view offset 10 the sum is 13: byte
// 1, bit 5. The sum is taken in 64 bits so that a large offset cannot wrap.
unsigned char* Buffer::getBits() const
{
    unsigned char* data = mStorage->getData();
    if (data == nullptr)
        return nullptr;
    return data + (mStorage->getStart() + static_cast<unsigned long long>(mOffset)) / kByteBits;
}

unsigned char const* Buffer::getReadBits() const
{
    return getBits();
}

unsigned int Buffer::getOffset() const
{
    return (mOffset + mStorage->getStart()) % kByteBits;
}

// The length is worked out anew on each call, because the storage can change through another view.
// With 40 stored bits, offset 16 and a limit of 30, only 24 bits are visible.
unsigned int Buffer::getLength() const
{
    unsigned int const stored = mStorage->getLength();
    if (mOffset >= stored)
        return 0;
    unsigned int const available = stored - mOffset;
    return mLength == kOpenLength || mLength > available ? available : mLength;
}

bool Buffer::empty() const
{
    return getLength() == 0;
}

bool Buffer::isReadOnly() const
{
    return mStorage->isReadOnly();
}

bool Buffer::isResizeable() const
{
    return mStorage->isOwned() && !mStorage->isReadOnly();
}

unsigned int Buffer::getMaxLength() const
{
    return kOpenLength - mOffset;
}

// An offset past the stored bits is accepted and gives an empty view. The length limit stays as it
// is, so a limited view slides rather than keeping its old end.
bool Buffer::setOffset(unsigned int offset)
{
    // Keeps mOffset below kOpenLength, so that the subtraction in getMaxLength cannot reach zero
    // or wrap.
    if (offset > kOpenLength - 1)
        return false;
    mOffset = offset;
    return true;
}

// The storage changes at the view position by delta; a limited length
// follows. A view whose offset lies past the stored bits is empty and does
// not grow.
bool Buffer::resizeStorage(unsigned int position, long long delta, unsigned int numbering)
{
    // An offset exactly at the end of the stored bits passes, which lets an empty view there grow
    // by appending.
    if (mOffset > mStorage->getLength())
        return false;
    // The storage counts from its own first bit, hence the added offset. On failure the view's
    // length is still unchanged. Only this view's length is adjusted afterwards; other views on
    // the same storage are not touched here.
    if (!mStorage->resizeIn(mOffset + position, delta, numbering))
        return false;
    if (mLength != kOpenLength)
        mLength = static_cast<unsigned int>(static_cast<long long>(mLength) + delta);
    return true;
}

bool Buffer::setLength(unsigned int bits)
{
    if (bits >= kLengthLimit)
        return false;
    unsigned int const length = getLength();
    long long const delta = static_cast<long long>(bits) - length;
    // Growth opens the gap at the view's end; shrinking removes the bits at
    // the view's new end, so that bits behind the view stay.
    unsigned int const at = delta < 0 ? bits : length;
    if (!resizeStorage(at, delta, 0))
        return false;
    // Adding delta in resizeStorage is not enough when the limit exceeded the stored bits. With a
    // limit of 20 but 12 bits available, setLength(16) has delta 4 and would leave a limit of 24,
    // so the limit is set outright.
    if (mLength != kOpenLength)
        mLength = bits;
    return true;
}

bool Buffer::resizeField(unsigned int position, unsigned int newWidth, unsigned int oldWidth)
{
    return prepareField(position, newWidth, oldWidth, 0);
}

// Makes the field at position exactly newWidth bits wide and fits the view around it; it does not
// write the field's value. An old width of 0 inside the view inserts a new field there, and a new
// width of 0 removes the old one. A field that fits and keeps its width returns early without
// reaching the storage.
bool Buffer::prepareField(unsigned int position, unsigned int newWidth, unsigned int oldWidth,
                          unsigned int numbering)
{
    // The field must end inside the largest length.
    unsigned long long const first = static_cast<unsigned long long>(position) + mOffset;
    // Both sums are 64-bit, so large positions, offsets and widths are compared without wrapping.
    if (first > kOpenLength || first + newWidth > kOpenLength)
        return false;
    // The old width.
    unsigned long long const old = oldWidth == kSameWidth ? newWidth : oldWidth;
    long long const length = getLength();
    long long at = 0;
    long long delta = 0;
    // Example for a view of 20 bits: replacing 4 bits at position 8 by 6 opens a gap of 2 at bit
    // 8. Writing 8 bits over 8 at position 16 would end at 24, past the view, so the other branch
    // grows it by 4 at bit 20.
    if (position < length && position + old <= static_cast<unsigned long long>(length)) {
        // The old field lies inside the view: it changes in place, the
        // gap opening (or the removal starting) at its first bit.
        if (old == newWidth)
            return true;
        at = position;
        delta = static_cast<long long>(newWidth) - static_cast<long long>(old);
    } else {
        // The view ends at position + new width: growth at its end,
        // shrinking at its new end.
        delta = static_cast<long long>(position) + newWidth - length;
        at = delta < 0 ? static_cast<long long>(position) + newWidth : length;
    }
    // Limits.
    if (-delta > length)
        return false;
    if (at + delta + length >= static_cast<long long>(kOpenLength - mOffset))
        return false;
    // The storage opens the gap (or removes the bits) there; a view of fixed
    // length follows it.
    return resizeStorage(static_cast<unsigned int>(at), delta, numbering);
}

// The method is const because the view itself does not change, only the bits it shows. The
// position must lie inside the view, so an empty view throws even for a count of 0, while an
// excessive count is merely cut at the view's end.
bool Buffer::fillBits(unsigned int position, unsigned int count, bool value) const
{
    if (isReadOnly())
        LANG_THROW_IN(kSource, kReadOnlyFillLine, "fillBits", Lang::Exception("Attempted fill on read-only buffer"));
    unsigned int const length = getLength();
    if (position >= length)
        LANG_THROW_IN(kSource, kFillRangeLine, "fillBits", Lang::OutOfRangeException("offset", position));
    if (count > length - position)
        count = length - position;
    Bit::fill(Lang::VoidPtr(getBits()), bitPosition(position), count, value);
    return true;
}

// Neither form reaches beyond this view: 8 bits asked at position 20 of 24 give 4. The copied form
// has storage of its own, so later writes on either side do not show on the other.
Buffer Buffer::getSegment(unsigned int position, unsigned int bits, bool shared) const
{
    unsigned int const length = getLength();
    unsigned int const available = position < length ? length - position : 0;
    if (bits > available)
        bits = available;
    if (!shared)
        return copy(Lang::const_VoidPtr(getReadBits()), bits, getOffset() + position);
    Buffer segment(*this);
    // A position past the end is pulled back to it, giving an empty segment there. The length is
    // fixed even when this view is open, so a shared segment does not follow growth made through
    // other views.
    segment.mOffset = mOffset + (position < length ? position : length);
    segment.mLength = bits;
    return segment;
}

// --- integers -------------------------------------------------------------

namespace {

template <unsigned int N, class T>
void packBits(unsigned char* data, unsigned int position, unsigned int width, T value, unsigned int flags)
{
    if constexpr (N == 8)
        Bit::pack8(data, position, width, value, flags);
    else if constexpr (N == 16)
        Bit::pack16(data, position, width, value, flags);
    else if constexpr (N == 32)
        Bit::pack32(data, position, width, value, flags);
    else
        Bit::pack64(data, position, width, value, flags);
}

// The output is bound by reference, so just the function whose type is exactly T can compile; if
// constexpr discards the other calls for the given N.
template <unsigned int N, class T>
void unpackBits(T& out, unsigned char const* data, unsigned int position, unsigned int width, unsigned int flags)
{
    if constexpr (N == 8)
        Bit::unpack8(out, data, position, width, flags);
    else if constexpr (N == 16)
        Bit::unpack16(out, data, position, width, flags);
    else if constexpr (N == 32)
        Bit::unpack32(out, data, position, width, flags);
    else
        Bit::unpack64(out, data, position, width, flags);
}

} // namespace

// Returns the full field width, which can exceed N, or 0 when nothing was written. The room is
// made first, then any unit padding, then the value, and last the sign bits, which overwrite zeros
// that the pack has put above the value.
template <unsigned int N, class T>
unsigned int Buffer::packInteger(T value, unsigned int position, unsigned int bits, unsigned int flags,
                                 unsigned int oldWidth)
{
    // A read-only buffer takes nothing; kAppend means the view's end.
    if (isReadOnly())
        return 0;
    if (position == kAppend)
        position = getLength();
    // The field, in the numbering of its order.
    if (!prepareField(position, bits, oldWidth, numberingOf(flags)))
        return 0;
    // By now a zero width has already removed the old field, so a result of 0 does not mean that
    // the view is unchanged.
    if (bits == 0)
        return 0;
    unsigned int const fieldBits = bits < N ? bits : N;
    if (N > kByteBits && (flags & kOrderMask) == kMsbUnit) {
        // The order reads and writes the units that hold the field whole:
        // the view is padded with cleared bits to the last unit's end.
        unsigned long long const unitEnd =
            (static_cast<unsigned long long>(bitPosition(position)) + fieldBits + N - 1) / N * N;
        // Units count from the byte getBits points at, so the view's start bit is taken off again.
        // For N = 16, a 12-bit field at bit 5 ends at 17 and needs units up to bit 32, which is 27
        // bits of a view that starts at bit 5.
        unsigned long long const need = unitEnd - getOffset();
        unsigned int const length = getLength();
        if (need > length) {
            if (!prepareField(length, static_cast<unsigned int>(need - length), 0, numberingOf(flags)))
                return 0;
            // The unit write keeps the neighbouring bits by reading them first, so the padding
            // must hold defined zeros before the value is packed.
            SharedBuffer::clear(getBits(), bitPosition(length), static_cast<unsigned int>(need - length),
                                numberingOf(flags));
        }
    }
    // The value.
    unsigned char* const data = getBits();
    packBits<N>(data, bitPosition(position), bits, value, flags);
    // The bits above the value: zeros, or its top bit.
    if ((flags & kSignExtend) != 0 && bits > N) {
        // Bit::signExtend looks for the sign at the last of the N positions, which is where only
        // the LSB stream puts the value's top bit. In the other orders that position holds another
        // bit, so the sign comes from the value itself.
        bool const sign = ((static_cast<unsigned long long>(value) >> (N - 1)) & 1) != 0;
        if ((flags & kOrderMask) == kLsbStream)
            Bit::signExtend(Lang::VoidPtr(data), bitPosition(position), N, bits);
        else
            Bit::fill(Lang::VoidPtr(data), bitPosition(position) + N, bits - N, sign);
    }
    return bits;
}

// Reads up to N bits into out and returns the bits taken from the view. A field cut by the view's
// end is decoded, and sign extended if asked, at its shortened width: 4 bits 1001 become 0xF9 in
// an 8-bit value.
template <unsigned int N, class T>
unsigned int Buffer::unpackInteger(T& out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    // Clearing first means that the early returns leave a defined zero.
    out = 0;
    unsigned int const length = getLength();
    if (position >= length)
        return 0;
    unsigned int const n = bits < length - position ? bits : length - position;
    if (n == 0)
        return 0;
    unsigned char const* const data = getReadBits();
    if (N > kByteBits && (flags & kOrderMask) == kMsbUnit) {
        // The units that hold the field are read whole: from a copy of the
        // bytes that the storage holds, the rest zero.
        unsigned int const at = bitPosition(position);
        // The first byte of the unit where the field starts. For N = 32 and bit 40 this is byte 4,
        // and the field then starts at bit 8 of the copied units. A field of at most N bits
        // reaches no further than the next unit, so two units are enough.
        unsigned int const firstByte = at / N * (N / kByteBits);
        unsigned char units[2 * sizeof(T)] = {};
        unsigned char const* const base = mStorage->getData();
        unsigned long long const allocated =
            (mStorage->getStart() + static_cast<unsigned long long>(mStorage->getCapacity()) + kByteBits - 1) /
            kByteBits;
        // Measured from the storage's first byte, since the limit for the copy is the end of the
        // allocation and not that of the view.
        unsigned long long const from = static_cast<unsigned long long>(data - base) + firstByte;
        unsigned long long const available = allocated > from ? allocated - from : 0;
        std::memcpy(units, data + firstByte, available < sizeof(units) ? available : sizeof(units));
        unpackBits<N>(out, units, at - firstByte * kByteBits, n, flags);
    } else {
        // In the other orders, and with 8-bit units, just the bytes that the field covers are
        // read, so no copy is needed.
        unpackBits<N>(out, data, bitPosition(position), n, flags);
    }
    // Sign extension of a field narrower than the value.
    if ((flags & kSignExtend) != 0 && n < N && ((static_cast<unsigned long long>(out) >> (n - 1)) & 1) != 0)
        out = static_cast<T>(out | static_cast<T>(~((static_cast<unsigned long long>(1) << n) - 1)));
    // This can be more than N: unpacking 12 bits into an 8-bit value returns 12, though out holds
    // only the first 8 positions.
    return n;
}

unsigned int Buffer::pack(unsigned char value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    return packInteger<8>(value, position, bits, flags, oldWidth);
}

unsigned int Buffer::pack(unsigned short value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    return packInteger<16>(value, position, bits, flags, oldWidth);
}

unsigned int Buffer::pack(unsigned int value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    return packInteger<32>(value, position, bits, flags, oldWidth);
}

unsigned int Buffer::pack(unsigned long long value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    return packInteger<64>(value, position, bits, flags, oldWidth);
}

unsigned int Buffer::pack(float value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    // The bit pattern is stored unconverted, so no width other than that of the type makes sense.
    if (bits != 32)
        return 0;
    return packInteger<32>(std::bit_cast<unsigned int>(value), position, bits, flags & ~kSignExtend, oldWidth);
}

unsigned int Buffer::pack(double value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    if (bits != 64)
        return 0;
    return packInteger<64>(std::bit_cast<unsigned long long>(value), position, bits, flags & ~kSignExtend,
                           oldWidth);
}

unsigned int Buffer::unpack(unsigned char& out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    return unpackInteger<8>(out, position, bits, flags);
}

unsigned int Buffer::unpack(unsigned short& out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    return unpackInteger<16>(out, position, bits, flags);
}

unsigned int Buffer::unpack(unsigned int& out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    return unpackInteger<32>(out, position, bits, flags);
}

unsigned int Buffer::unpack(unsigned long long& out, unsigned int position, unsigned int bits,
                            unsigned int flags) const
{
    return unpackInteger<64>(out, position, bits, flags);
}

unsigned int Buffer::unpack(float& out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    out = 0;
    if (bits != 32 || position >= getLength())
        return 0;
    // If the view ends inside the field, the pattern is built from the bits that are left, and the
    // result is below 32.
    unsigned int raw = 0;
    unsigned int const n = unpackInteger<32>(raw, position, bits, flags & ~kSignExtend);
    out = std::bit_cast<float>(raw);
    return n;
}

unsigned int Buffer::unpack(double& out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    out = 0;
    if (bits != 64 || position >= getLength())
        return 0;
    unsigned long long raw = 0;
    unsigned int const n = unpackInteger<64>(raw, position, bits, flags & ~kSignExtend);
    out = std::bit_cast<double>(raw);
    return n;
}

// --- texts and buffers ----------------------------------------------------

template <class C>
unsigned int Buffer::packText(C const* value, unsigned int position, unsigned int bits, unsigned int flags,
                              unsigned int oldWidth)
{
    // The text is scanned to its terminator even when a width is given, so it must always be zero
    // terminated.
    if (value == nullptr || isReadOnly())
        return 0;
    unsigned long long units = 0;
    while (value[units] != 0)
        ++units;
    // The terminator is part of the text: "ab" in 8-bit characters takes 24 bits. A width of 16
    // drops the terminator, and a width of 40 adds 16 cleared bits after it.
    unsigned long long const size = (units + 1) * sizeof(C) * kByteBits;
    if (bits == kAppend) {
        if (size > SharedBuffer::kMaxLength)
            return 0;
        bits = static_cast<unsigned int>(size);
    }
    if (position == kAppend)
        position = getLength();
    // prepareField stands first in the condition so that a zero width still removes the old field
    // before 0 is returned.
    if (!prepareField(position, bits, oldWidth, numberingOf(flags)) || bits == 0)
        return 0;
    unsigned int const copied = size < bits ? static_cast<unsigned int>(size) : bits;
    Bit::copy(Lang::const_VoidPtr(value), 0, Lang::VoidPtr(getBits()), bitPosition(position), copied, 0,
              numberingOf(flags));
    if (bits > copied)
        SharedBuffer::clear(getBits(), bitPosition(position) + copied, bits - copied, numberingOf(flags));
    return bits;
}

// With an output pointer it copies the bits as they are, adds no terminator and relies on the
// caller for room. With a null pointer it only measures, and bits is then ignored.
template <class C>
unsigned int Buffer::unpackText(C* out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    unsigned int const length = getLength();
    if (position >= length) {
        if (out != nullptr)
            *out = 0;
        return 0;
    }
    unsigned int const n = bits < length - position ? bits : length - position;
    if (out != nullptr) {
        Bit::copy(Lang::const_VoidPtr(getReadBits()), bitPosition(position), Lang::VoidPtr(out), 0, n,
                  numberingOf(flags), 0);
        return n;
    }
    // The size: characters up to a zero one or the view's end.
    constexpr unsigned int unitBits = sizeof(C) * kByteBits;
    unsigned int read = 0;
    while (position + read < length) {
        unsigned long long unit = 0;
        // Each pass starts inside the view and so takes at least one bit, which guarantees that
        // the loop ends. The zero character is counted, so "ab" measures 24 bits, matching the
        // width packText gives it.
        unsigned int const got = unpackInteger<64>(unit, position + read, unitBits, flags & kOrderMask);
        read += got;
        if (got < unitBits || unit == 0)
            break;
    }
    return read;
}

unsigned int Buffer::pack(char const* value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    return packText(value, position, bits, flags, oldWidth);
}

unsigned int Buffer::pack(unsigned short const* value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    return packText(value, position, bits, flags, oldWidth);
}

unsigned int Buffer::pack(wchar_t const* value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    return packText(value, position, bits, flags, oldWidth);
}

unsigned int Buffer::pack(Buffer const& value, unsigned int position, unsigned int bits, unsigned int flags,
                          unsigned int oldWidth)
{
    if (isReadOnly())
        return 0;
    unsigned int const available = value.getLength();
    if (bits == kAppend)
        bits = available;
    // A source that is too short is refused outright, not padded as a short text is.
    if (bits > available)
        return 0;
    if (position == kAppend)
        position = getLength();
    // Preparing the field moves the bits of this storage (and may
    // reallocate it): a source on the same storage is copied out first,
    // any other one is held by its own pointer.
    Buffer const source = value.mStorage.get() == mStorage.get() ? value.getSegment(0, bits, false) : value;
    if (source.getLength() < bits)
        return 0; // the copy could not be made
    if (!prepareField(position, bits, oldWidth, numberingOf(flags)) || bits == 0)
        return 0;
    // Two separate storages can still lie over the same caller memory, so the transfer has to
    // tolerate overlap, which Bit::copy does not.
    Bit::move(Lang::const_VoidPtr(source.getReadBits()), source.getOffset(), Lang::VoidPtr(getBits()),
              bitPosition(position), bits, 0, numberingOf(flags));
    return bits;
}

unsigned int Buffer::unpack(char* out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    return unpackText(out, position, bits, flags);
}

unsigned int Buffer::unpack(unsigned short* out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    return unpackText(out, position, bits, flags);
}

unsigned int Buffer::unpack(wchar_t* out, unsigned int position, unsigned int bits, unsigned int flags) const
{
    return unpackText(out, position, bits, flags);
}

// The flags are ignored and the bits are taken over in their stored order. The result has its own
// storage, and a length of 0 also covers a copy that could not be allocated.
unsigned int Buffer::unpack(Buffer& out, unsigned int position, unsigned int bits, unsigned int) const
{
    out = getSegment(position, bits, false);
    return out.getLength();
}

} // namespace Bit
