#include "Shared/BitPacker.h"

cBitPacker::cBitPacker() : mData(nullptr), mBitPos(0), mBitsUsed(0), mBitCount(0), mLsbFirst(true) {}

cBitPacker::cBitPacker(unsigned char* data, unsigned int bits) : cBitPacker()
{
    SetData(data, bits);
}

cBitPacker::~cBitPacker() = default;

void cBitPacker::SetData(unsigned char* data, unsigned int bits)
{
    ReleaseData();
    if (data != nullptr) {
        mData = data;
        mBitCount = bits;
    }
}

void cBitPacker::ReleaseData()
{
    mData = nullptr;
    mBitPos = 0;
    mBitsUsed = 0;
    mBitCount = 0;
}

unsigned int cBitPacker::SetBits(unsigned int width, u64 value)
{
    // A wider field would need bits the value does not have.
    if (width > kMaxBitWidth)
        return kBitInvalid;

    // Room left.
    if (mBitCount <= mBitPos)
        return mBitCount == mBitPos ? kBitInvalid : kBitNotEnough;
    if (mBitCount - mBitPos < width)
        return kBitNotEnough;

    // Bit i of the field, lowest first, is OR-ed into its stream bit:
    // mBitPos + i least-significant-bit first, mBitPos + width - 1 - i
    // most-significant-bit first.
    for (u32 i = 0; i < width; ++i) {
        if (((value >> i) & 1) == 0)
            continue;
        u32 n = mLsbFirst ? mBitPos + i : mBitPos + width - 1 - i;
        mData[BitByteIndex(n)] |= BitMask(n, mLsbFirst);
    }

    // Advance.
    mBitPos += width;
    if (mBitsUsed < mBitPos)
        mBitsUsed = mBitPos;
    return kBitOk;
}

// Signed 16- and 64-bit values repeat their sign above the type's width.
unsigned int cBitPacker::Set(unsigned int width, short value)
{
    return SetBits(width, static_cast<u64>(static_cast<s64>(value)));
}

unsigned int cBitPacker::Set(unsigned int width, long value)
{
    return SetBits(width, static_cast<u64>(static_cast<s64>(value)));
}

unsigned int cBitPacker::Set(unsigned int width, long long value)
{
    return SetBits(width, static_cast<u64>(static_cast<s64>(value)));
}

// char is taken as its unsigned byte on every platform: no sign above bit 7.
unsigned int cBitPacker::Set(unsigned int width, char value)
{
    return SetBits(width, static_cast<unsigned char>(value));
}

unsigned int cBitPacker::Set(unsigned int width, unsigned char value)
{
    return SetBits(width, value);
}

unsigned int cBitPacker::Set(unsigned int width, unsigned short value)
{
    return SetBits(width, value);
}

unsigned int cBitPacker::Set(unsigned int width, unsigned int value)
{
    return SetBits(width, value);
}

unsigned int cBitPacker::Set(unsigned int width, unsigned long long value)
{
    return SetBits(width, value);
}
