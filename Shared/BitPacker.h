// cBitPacker: writes bit fields of 1 to 64 bits into a caller's byte buffer
// at a running bit position, in either bit order (Shared/BitFields.h).
//
// Bits are OR-ed into the buffer and never cleared, so a buffer must be
// zeroed before it is packed. The packer does not own the bytes.
#pragma once

#include "Shared/BitFields.h"

class cBitPacker
{
public:
    cBitPacker();
    // A null data leaves the capacity 0.
    cBitPacker(unsigned char* data, unsigned int bits);
    ~cBitPacker();

    // Clears buffer, position, used length and capacity, then takes data
    // and bits as the constructor does; the bit order is kept.
    void SetData(unsigned char* data, unsigned int bits);
    // Forgets the buffer without freeing it.
    void ReleaseData();

    // Appends the low width bits of value. Widths above the type's width
    // take the bits above it from the value shifted right: the sign for the
    // signed 16- and 64-bit types, zeros for the others (char included).
    unsigned int Set(unsigned int width, char value);
    unsigned int Set(unsigned int width, short value);
    unsigned int Set(unsigned int width, long value);
    unsigned int Set(unsigned int width, long long value);
    unsigned int Set(unsigned int width, unsigned char value);
    unsigned int Set(unsigned int width, unsigned short value);
    unsigned int Set(unsigned int width, unsigned int value);
    unsigned int Set(unsigned int width, unsigned long long value);

    // Users move mBitPos directly to skip or to resume at a saved position
    // (raising mBitsUsed with it and staying within mBitCount), and clear
    // mLsbFirst to pack most-significant-bit first.
    unsigned char* mData;
    unsigned int mBitPos;   // next bit to write
    unsigned int mBitsUsed; // highest position reached: the packed length
    unsigned int mBitCount; // capacity in bits
    bool mLsbFirst;

private:
    // value holds the field's bits 0..63, already extended as the type asks.
    unsigned int SetBits(unsigned int width, u64 value);
};
