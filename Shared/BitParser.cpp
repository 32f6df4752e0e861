/*
 * Reads bit fields from a caller's byte buffer at a running position, in either bit order. SetData
 * sets the buffer and its capacity in bits. The Get overloads for unsigned types decode straight
 * into the caller's variable, while the signed ones and char go through GetSigned, which adds sign
 * extension. Both paths end in GetUnsignedVal, which checks width and room, and moves the shared
 * position only on success, so a failed read can be retried with another width.
 */
#include "Shared/BitParser.h"

#include <type_traits>

template <typename T>
unsigned int GetUnsignedVal(const unsigned char* data, unsigned int& bitPos, unsigned int bitCount,
                            unsigned int width, T& out, bool lsbFirst)
{
    constexpr u32 typeBits = 8 * sizeof(T);

    // Width and room.
    if (width == 0 || width > typeBits)
        return kBitInvalid;
    // Testing the position first keeps the unsigned subtraction from wrapping when the position is
    // past the capacity. At position 30 of 32, a width of 3 fails because only 2 bits remain.
    if (bitPos >= bitCount || bitCount - bitPos < width)
        return kBitNotEnough;

    u64 value = 0;
    u32 offset = bitPos % 8;
    const unsigned char* byte = data + BitByteIndex(bitPos);
    // The first two branches are shortcuts that give the same result as the loop. Byte 0x14 at
    // offset 2 with width 3 gives (0x14 >> 2) & 7 = 5. Most-significant-bit first always takes the
    // loop: bytes 0x01 0x80 read from position 6 with width 3 give bits 0, 1, 1, which is 3.
    if (lsbFirst && width == typeBits && offset == 0) {
        // A whole byte-aligned T is a little-endian integer.
        for (u32 i = 0; i < sizeof(T); ++i)
            value |= static_cast<u64>(byte[i]) << (8 * i);
    } else if (lsbFirst && offset + width <= 8) {
        // A field inside the current byte.
        value = (*byte >> offset) & ((1u << width) - 1);
    } else {
        // Stream bit k of the field is result bit k least-significant-bit
        // first, bit width - 1 - k most-significant-bit first.
        for (u32 k = 0; k < width; ++k) {
            u32 n = bitPos + k;
            if ((data[BitByteIndex(n)] & BitMask(n, lsbFirst)) != 0)
                value |= u64{1} << (lsbFirst ? k : width - 1 - k);
        }
    }

    // Store and advance.
    out = static_cast<T>(value);
    bitPos += width;
    return kBitOk;
}

// The template body lives in this source, so a field type used from another source needs its own
// instantiation here.
template unsigned int GetUnsignedVal<char>(const unsigned char*, unsigned int&, unsigned int, unsigned int,
                                           char&, bool);
template unsigned int GetUnsignedVal<short>(const unsigned char*, unsigned int&, unsigned int, unsigned int,
                                            short&, bool);
template unsigned int GetUnsignedVal<long>(const unsigned char*, unsigned int&, unsigned int, unsigned int,
                                           long&, bool);
template unsigned int GetUnsignedVal<long long>(const unsigned char*, unsigned int&, unsigned int,
                                                unsigned int, long long&, bool);
template unsigned int GetUnsignedVal<unsigned char>(const unsigned char*, unsigned int&, unsigned int,
                                                    unsigned int, unsigned char&, bool);
template unsigned int GetUnsignedVal<unsigned short>(const unsigned char*, unsigned int&, unsigned int,
                                                     unsigned int, unsigned short&, bool);
template unsigned int GetUnsignedVal<unsigned int>(const unsigned char*, unsigned int&, unsigned int,
                                                   unsigned int, unsigned int&, bool);
template unsigned int GetUnsignedVal<unsigned long long>(const unsigned char*, unsigned int&, unsigned int,
                                                         unsigned int, unsigned long long&, bool);

cBitParser::cBitParser() : mData(nullptr), mBitPos(0), mBitCount(0), mLsbFirst(true) {}

cBitParser::cBitParser(const unsigned char* data, unsigned int bits) : cBitParser()
{
    SetData(data, bits);
}

cBitParser::~cBitParser() = default;

void cBitParser::SetData(const unsigned char* data, unsigned int bits)
{
    ReleaseData();
    // Null data leaves the capacity 0 whatever bits says, so every later Get fails its checks
    // before touching the pointer. The bit order is kept.
    if (data != nullptr) {
        mData = data;
        mBitCount = bits;
    }
}

void cBitParser::ReleaseData()
{
    mData = nullptr;
    mBitPos = 0;
    mBitCount = 0;
}

template <typename T>
unsigned int cBitParser::GetSigned(unsigned int width, T& out)
{
    // Decoding into a local leaves out unchanged when the read fails.
    T field = 0;
    unsigned int result = GetUnsignedVal<T>(mData, mBitPos, mBitCount, width, field, mLsbFirst);
    if (result != kBitOk)
        return result;

    // Extended through the unsigned form of T, so char is the byte of a
    // signed 8-bit value whatever its signedness on this platform.
    u64 value = static_cast<std::make_unsigned_t<T>>(field);
    // The width test also keeps the shift below 64, where it would be undefined; width 0 was
    // already refused. For a short of width 3, field 5 (binary 101) has its top bit set, so all
    // bits from 3 up are set and the result is -3.
    if (width < 8 * sizeof(T) && ((value >> (width - 1)) & 1) != 0)
        value |= ~u64{0} << width;
    out = static_cast<T>(value);
    return kBitOk;
}

unsigned int cBitParser::Get(unsigned int width, char& out)
{
    return GetSigned(width, out);
}

unsigned int cBitParser::Get(unsigned int width, short& out)
{
    return GetSigned(width, out);
}

unsigned int cBitParser::Get(unsigned int width, long& out)
{
    return GetSigned(width, out);
}

unsigned int cBitParser::Get(unsigned int width, long long& out)
{
    return GetSigned(width, out);
}

unsigned int cBitParser::Get(unsigned int width, unsigned char& out)
{
    return GetUnsignedVal(mData, mBitPos, mBitCount, width, out, mLsbFirst);
}

unsigned int cBitParser::Get(unsigned int width, unsigned short& out)
{
    return GetUnsignedVal(mData, mBitPos, mBitCount, width, out, mLsbFirst);
}

unsigned int cBitParser::Get(unsigned int width, unsigned int& out)
{
    return GetUnsignedVal(mData, mBitPos, mBitCount, width, out, mLsbFirst);
}

unsigned int cBitParser::Get(unsigned int width, unsigned long long& out)
{
    return GetUnsignedVal(mData, mBitPos, mBitCount, width, out, mLsbFirst);
}
