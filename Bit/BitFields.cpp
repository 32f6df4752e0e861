#include "Bit/BitFields.h"

#include <cstdint>
#include <cstring>

namespace Bit {
namespace {

typedef std::uint64_t Word;

constexpr unsigned int kByteBits = 8;
constexpr unsigned int kWordBits = 64;
// A field of up to 64 bits at bit 7 of a byte spans nine bytes.
constexpr unsigned int kMaxSpan = kWordBits / kByteBits + 1;

constexpr Word lowMask(unsigned int width)
{
    return width >= kWordBits ? ~Word(0) : (Word(1) << width) - 1;
}

inline Word load16(unsigned char const* p)
{
    return Word(p[0]) | Word(p[1]) << 8;
}

inline Word load32(unsigned char const* p)
{
    return Word(p[0]) | Word(p[1]) << 8 | Word(p[2]) << 16 | Word(p[3]) << 24;
}

// Bytes 0 .. count-1 (count <= 8), the first as the least significant. Two
// loads that may overlap cover each range of counts, so that the loads
// depend on the count by two branches only and touch no byte past it.
inline Word loadLittle(unsigned char const* p, unsigned int count)
{
    if (count >= 4)
        return load32(p) | load32(p + count - 4) << (kByteBits * (count - 4));
    if (count >= 2)
        return load16(p) | load16(p + count - 2) << (kByteBits * (count - 2));
    return count == 1 ? Word(p[0]) : 0;
}

// Bytes 0 .. count-1 (count <= 8), the first in the top byte of the word.
inline Word loadBigTop(unsigned char const* p, unsigned int count)
{
    Word acc = 0;
    switch (count) {
    case 8: acc |= Word(p[7]); [[fallthrough]];
    case 7: acc |= Word(p[6]) << 8; [[fallthrough]];
    case 6: acc |= Word(p[5]) << 16; [[fallthrough]];
    case 5: acc |= Word(p[4]) << 24; [[fallthrough]];
    case 4: acc |= Word(p[3]) << 32; [[fallthrough]];
    case 3: acc |= Word(p[2]) << 40; [[fallthrough]];
    case 2: acc |= Word(p[1]) << 48; [[fallthrough]];
    case 1: acc |= Word(p[0]) << 56; break;
    default: break;
    }
    return acc;
}

inline void storeLittle(unsigned char* p, unsigned int count, Word acc)
{
    for (unsigned int i = 0; i < count; ++i)
        p[i] = static_cast<unsigned char>(acc >> (kByteBits * i));
}

inline void storeBigTop(unsigned char* p, unsigned int count, Word acc)
{
    for (unsigned int i = 0; i < count; ++i)
        p[i] = static_cast<unsigned char>(acc >> (kWordBits - kByteBits - kByteBits * i));
}

// LSB stream: bit j of v at position pos + j; 1 <= width <= 64.
Word readLsb(unsigned char const* data, unsigned int position, unsigned int width)
{
    unsigned char const* p = data + position / kByteBits;
    unsigned int const bit = position % kByteBits;
    unsigned int const span = (bit + width + kByteBits - 1) / kByteBits;
    Word acc = loadLittle(p, span < kMaxSpan ? span : kMaxSpan - 1) >> bit;
    if (span == kMaxSpan)
        acc |= Word(p[kMaxSpan - 1]) << (kWordBits - bit);
    return acc & lowMask(width);
}

void writeLsb(unsigned char* data, unsigned int position, unsigned int width, Word value)
{
    unsigned char* p = data + position / kByteBits;
    unsigned int const bit = position % kByteBits;
    unsigned int const span = (bit + width + kByteBits - 1) / kByteBits;
    unsigned int const count = span < kMaxSpan ? span : kMaxSpan - 1;
    Word const mask = lowMask(width) << bit;
    Word const acc = (loadLittle(p, count) & ~mask) | ((value << bit) & mask);
    storeLittle(p, count, acc);
    if (span == kMaxSpan) {
        unsigned int const rest = bit + width - kWordBits;
        unsigned char const restMask = static_cast<unsigned char>(lowMask(rest));
        p[kMaxSpan - 1] = static_cast<unsigned char>((p[kMaxSpan - 1] & ~restMask) |
                                                     ((value >> (kWordBits - bit)) & restMask));
    }
}

// MSB stream: bit w-1-j of v at position pos + j, bit 7 - p % 8 of each byte.
Word readMsb(unsigned char const* data, unsigned int position, unsigned int width)
{
    unsigned char const* p = data + position / kByteBits;
    unsigned int const bit = position % kByteBits;
    unsigned int const span = (bit + width + kByteBits - 1) / kByteBits;
    Word acc = loadBigTop(p, span < kMaxSpan ? span : kMaxSpan - 1) << bit;
    if (span == kMaxSpan)
        acc |= Word(p[kMaxSpan - 1]) >> (kByteBits - bit);
    return acc >> (kWordBits - width);
}

void writeMsb(unsigned char* data, unsigned int position, unsigned int width, Word value)
{
    unsigned char* p = data + position / kByteBits;
    unsigned int const bit = position % kByteBits;
    unsigned int const span = (bit + width + kByteBits - 1) / kByteBits;
    value &= lowMask(width);
    if (span < kMaxSpan) {
        unsigned int const shift = kWordBits - bit - width;
        Word const mask = lowMask(width) << shift;
        Word const acc = (loadBigTop(p, span) & ~mask) | (value << shift);
        storeBigTop(p, span, acc);
        return;
    }
    // The last `rest` bits of the field go to the top of the ninth byte.
    unsigned int const rest = bit + width - kWordBits;
    Word const mask = lowMask(kWordBits - bit);
    Word const acc = (loadBigTop(p, kMaxSpan - 1) & ~mask) | ((value >> rest) & mask);
    storeBigTop(p, kMaxSpan - 1, acc);
    unsigned char const restMask = static_cast<unsigned char>(lowMask(rest) << (kByteBits - rest));
    p[kMaxSpan - 1] = static_cast<unsigned char>((p[kMaxSpan - 1] & ~restMask) |
                                                 ((value << (kByteBits - rest)) & restMask));
}

// Swapped chunks: the value as the LSB stream holds it. With width = 8q + r,
// chunk c < q holds bits w-8(c+1) .. w-8c-1 of v, and chunk q the low r bits.
Word swapChunks(Word value, unsigned int width)
{
    unsigned int const whole = width / kByteBits;
    unsigned int const rest = width % kByteBits;
    Word stream = rest == 0 ? 0 : (value & lowMask(rest)) << (kByteBits * whole);
    for (unsigned int c = 0; c < whole; ++c)
        stream |= ((value >> (width - kByteBits * (c + 1))) & 0xFF) << (kByteBits * c);
    return stream;
}

Word unswapChunks(Word stream, unsigned int width)
{
    unsigned int const whole = width / kByteBits;
    unsigned int const rest = width % kByteBits;
    Word value = rest == 0 ? 0 : (stream >> (kByteBits * whole)) & lowMask(rest);
    for (unsigned int c = 0; c < whole; ++c)
        value |= ((stream >> (kByteBits * c)) & 0xFF) << (width - kByteBits * (c + 1));
    return value;
}

// MSB unit: N-bit units stored least significant byte first; position p at
// bit N-1 - p % N of unit p / N. A field of at most N bits lies in one unit
// or in two: the first takes its top bits in its low end, the next the
// remaining bits in its high end.
template <unsigned int N>
Word readUnit(unsigned char const* data, unsigned int unit)
{
    return loadLittle(data + unit * (N / kByteBits), N / kByteBits);
}

template <unsigned int N>
void writeUnit(unsigned char* data, unsigned int unit, Word value)
{
    storeLittle(data + unit * (N / kByteBits), N / kByteBits, value);
}

template <unsigned int N>
Word readMsbUnit(unsigned char const* data, unsigned int position, unsigned int width)
{
    unsigned int const unit = position / N;
    unsigned int const inUnit = position % N;
    if (inUnit + width <= N)
        return (readUnit<N>(data, unit) >> (N - inUnit - width)) & lowMask(width);
    unsigned int const first = N - inUnit;
    unsigned int const second = width - first;
    Word const high = readUnit<N>(data, unit) & lowMask(first);
    Word const low = (readUnit<N>(data, unit + 1) >> (N - second)) & lowMask(second);
    return (high << second) | low;
}

template <unsigned int N>
void writeMsbUnit(unsigned char* data, unsigned int position, unsigned int width, Word value)
{
    unsigned int const unit = position / N;
    unsigned int const inUnit = position % N;
    value &= lowMask(width);
    if (inUnit + width <= N) {
        unsigned int const shift = N - inUnit - width;
        Word const mask = lowMask(width) << shift;
        writeUnit<N>(data, unit, (readUnit<N>(data, unit) & ~mask) | (value << shift));
        return;
    }
    unsigned int const first = N - inUnit;
    unsigned int const second = width - first;
    Word const firstMask = lowMask(first);
    writeUnit<N>(data, unit, (readUnit<N>(data, unit) & ~firstMask) | (value >> second));
    Word const secondMask = lowMask(second) << (N - second);
    writeUnit<N>(data, unit + 1,
                 (readUnit<N>(data, unit + 1) & ~secondMask) | ((value << (N - second)) & secondMask));
}

// The whole unit at data, least significant byte first, or most
// significant byte first when flag 2 is set.
template <unsigned int N>
void storeWhole(unsigned char* data, Word value, unsigned int flags)
{
    if (N > kByteBits && (flags & kSwappedChunks) != 0)
        storeBigTop(data, N / kByteBits, value << (kWordBits - N));
    else
        storeLittle(data, N / kByteBits, value);
}

template <unsigned int N>
Word loadWhole(unsigned char const* data, unsigned int flags)
{
    if (N > kByteBits && (flags & kSwappedChunks) != 0)
        return loadBigTop(data, N / kByteBits) >> (kWordBits - N);
    return loadLittle(data, N / kByteBits);
}

template <unsigned int N>
void packField(unsigned char* data, unsigned int position, unsigned int width, Word value, unsigned int flags)
{
    // The whole unit at the start.
    if (position == 0 && width == N) {
        storeWhole<N>(data, value, flags);
        return;
    }
    // Nothing to write.
    if (width == 0)
        return;
    // A field wider than N: the value, then zeros.
    unsigned int const valueWidth = width < N ? width : N;
    if (width > N)
        fill(Lang::VoidPtr(data), position + N, width - N, false);
    // The bytes or units the field covers.
    switch (flags & kOrderMask) {
    case kLsbStream: writeLsb(data, position, valueWidth, value); break;
    case kMsbUnit: writeMsbUnit<N>(data, position, valueWidth, value); break;
    case kSwappedChunks: writeLsb(data, position, valueWidth, swapChunks(value, valueWidth)); break;
    default: writeMsb(data, position, valueWidth, value); break;
    }
}

template <unsigned int N>
Word unpackField(unsigned char const* data, unsigned int position, unsigned int width, unsigned int flags)
{
    // At most N bits.
    if (width > N)
        width = N;
    // The whole unit at the start.
    if (position == 0 && width == N)
        return loadWhole<N>(data, flags);
    if (width == 0)
        return 0;
    // From the bytes or units that hold the field.
    switch (flags & kOrderMask) {
    case kLsbStream: return readLsb(data, position, width);
    case kMsbUnit: return readMsbUnit<N>(data, position, width);
    case kSwappedChunks: return unswapChunks(readLsb(data, position, width), width);
    default: return readMsb(data, position, width);
    }
}

// The order in which copy and move read and write one side.
inline unsigned int streamOrder(unsigned int flags)
{
    return (flags & 1) != 0 ? kMsbStream : kLsbStream;
}

// Group k (8 bits, the last one count % 8) from source to destination.
struct Groups
{
    unsigned char const* source;
    unsigned int sourcePosition;
    unsigned int sourceOrder;
    unsigned char* destination;
    unsigned int destinationPosition;
    unsigned int destinationOrder;
    unsigned int count;

    unsigned int groupCount() const { return (count + kByteBits - 1) / kByteBits; }
    unsigned int width(unsigned int k) const
    {
        unsigned int const left = count - k * kByteBits;
        return left < kByteBits ? left : kByteBits;
    }
    Word read(unsigned int k) const
    {
        return unpackField<kByteBits>(source, sourcePosition + k * kByteBits, width(k), sourceOrder);
    }
    void write(unsigned int k, Word value) const
    {
        packField<kByteBits>(destination, destinationPosition + k * kByteBits, width(k), value, destinationOrder);
    }
};

// Copies the groups upward (first to last) or downward; one group is read
// ahead of each write, so that a destination that trails the source (in
// the direction of the walk) never overwrites bits not yet read.
void transferGroups(Groups const& g, bool upward)
{
    unsigned int const n = g.groupCount();
    if (n == 0)
        return;
    if (upward) {
        Word next = g.read(0);
        for (unsigned int k = 0; k < n; ++k) {
            Word const current = next;
            if (k + 1 < n)
                next = g.read(k + 1);
            g.write(k, current);
        }
    } else {
        Word next = g.read(n - 1);
        for (unsigned int k = n; k-- > 0;) {
            Word const current = next;
            if (k > 0)
                next = g.read(k - 1);
            g.write(k, current);
        }
    }
}

} // namespace

void pack8(unsigned char* data, unsigned int position, unsigned int width, unsigned char value, unsigned int flags)
{
    packField<8>(data, position, width, value, flags);
}

void pack16(unsigned char* data, unsigned int position, unsigned int width, unsigned short value, unsigned int flags)
{
    packField<16>(data, position, width, value, flags);
}

void pack32(unsigned char* data, unsigned int position, unsigned int width, unsigned int value, unsigned int flags)
{
    packField<32>(data, position, width, value, flags);
}

void pack64(unsigned char* data, unsigned int position, unsigned int width, unsigned long long value,
            unsigned int flags)
{
    packField<64>(data, position, width, value, flags);
}

void unpack8(unsigned char& out, unsigned char const* data, unsigned int position, unsigned int width,
             unsigned int flags)
{
    out = static_cast<unsigned char>(unpackField<8>(data, position, width, flags));
}

void unpack16(unsigned short& out, unsigned char const* data, unsigned int position, unsigned int width,
              unsigned int flags)
{
    out = static_cast<unsigned short>(unpackField<16>(data, position, width, flags));
}

void unpack32(unsigned int& out, unsigned char const* data, unsigned int position, unsigned int width,
              unsigned int flags)
{
    out = static_cast<unsigned int>(unpackField<32>(data, position, width, flags));
}

void unpack64(unsigned long long& out, unsigned char const* data, unsigned int position, unsigned int width,
              unsigned int flags)
{
    out = unpackField<64>(data, position, width, flags);
}

void fill(Lang::VoidPtr const& data, unsigned int position, unsigned int count, bool value)
{
    if (count == 0)
        return;
    unsigned char* p = data.bytes() + position / kByteBits;
    unsigned int const bit = position % kByteBits;
    unsigned char const ones = value ? 0xFF : 0x00;
    // The first partial byte.
    if (bit != 0) {
        unsigned int const take = count < kByteBits - bit ? count : kByteBits - bit;
        unsigned char const mask = static_cast<unsigned char>(lowMask(take) << bit);
        *p = static_cast<unsigned char>((*p & ~mask) | (ones & mask));
        ++p;
        count -= take;
    }
    // Whole bytes, then the last partial byte.
    std::memset(p, ones, count / kByteBits);
    p += count / kByteBits;
    if (count % kByteBits != 0) {
        unsigned char const mask = static_cast<unsigned char>(lowMask(count % kByteBits));
        *p = static_cast<unsigned char>((*p & ~mask) | (ones & mask));
    }
}

void signExtend(Lang::VoidPtr const& data, unsigned int position, unsigned int width, unsigned int totalWidth)
{
    if (width == 0 || width > totalWidth)
        return;
    unsigned int const top = position + width - 1;
    bool const sign = ((data.bytes()[top / kByteBits] >> (top % kByteBits)) & 1) != 0;
    fill(data, position + width, totalWidth - width, sign);
}

void copy(Lang::const_VoidPtr const& source, unsigned int sourcePosition, Lang::VoidPtr const& destination,
          unsigned int destinationPosition, unsigned int count, unsigned int sourceFlags,
          unsigned int destinationFlags)
{
    if (count == 0 || source.isNull() || destination.isNull())
        return;
    unsigned char const* from = source.bytes();
    unsigned char* to = destination.bytes();
    // Whole bytes between two byte boundaries keep their values in any
    // numbering; only the last partial group is merged.
    if (sourcePosition % kByteBits == 0 && destinationPosition % kByteBits == 0) {
        unsigned int const whole = count / kByteBits;
        std::memcpy(to + destinationPosition / kByteBits, from + sourcePosition / kByteBits, whole);
        sourcePosition += whole * kByteBits;
        destinationPosition += whole * kByteBits;
        count %= kByteBits;
        if (count == 0)
            return;
    }
    Groups const groups{from, sourcePosition, streamOrder(sourceFlags), to,
                        destinationPosition, streamOrder(destinationFlags), count};
    transferGroups(groups, true);
}

void move(Lang::const_VoidPtr const& source, unsigned int sourcePosition, Lang::VoidPtr const& destination,
          unsigned int destinationPosition, unsigned int count, unsigned int sourceFlags,
          unsigned int destinationFlags)
{
    if (count == 0 || source.isNull() || destination.isNull())
        return;
    unsigned char const* from = source.bytes() + sourcePosition / kByteBits;
    unsigned char* to = destination.bytes() + destinationPosition / kByteBits;
    sourcePosition %= kByteBits;
    destinationPosition %= kByteBits;
    if (from == to && sourcePosition == destinationPosition)
        return;
    // Downward from the last bit when the destination lies above the source.
    bool const upward = to < from || (to == from && destinationPosition < sourcePosition);
    Groups const groups{from, sourcePosition, streamOrder(sourceFlags), to,
                        destinationPosition, streamOrder(destinationFlags), count};
    if (sourcePosition == 0 && destinationPosition == 0) {
        unsigned int const whole = count / kByteBits;
        Groups const tail{from + whole, 0, groups.sourceOrder, to + whole, 0, groups.destinationOrder,
                          count % kByteBits};
        if (upward) {
            std::memmove(to, from, whole);
            transferGroups(tail, true);
        } else {
            transferGroups(tail, false);
            std::memmove(to, from, whole);
        }
        return;
    }
    transferGroups(groups, upward);
}

} // namespace Bit
