// cBitParser: reads bit fields of 1 to 64 bits from a caller's byte buffer
// at a running bit position, in either bit order (Shared/BitFields.h).
// GetUnsignedVal is the reading engine behind every Get.
//
// A failed read changes neither the position nor the output; users treat
// any non-zero code as the end of the data. The parser does not own the
// bytes.
#pragma once

#include "Shared/BitFields.h"

// Reads width bits at bitPos into out, zero above the field, and advances
// bitPos on success. 87 for a width of 0 or wider than T, 8 when fewer than
// width bits remain before bitCount. Instantiated for the eight types of
// cBitParser::Get.
template <typename T>
unsigned int GetUnsignedVal(const unsigned char* data, unsigned int& bitPos, unsigned int bitCount,
                            unsigned int width, T& out, bool lsbFirst);

extern template unsigned int GetUnsignedVal<char>(const unsigned char*, unsigned int&, unsigned int,
                                                  unsigned int, char&, bool);
extern template unsigned int GetUnsignedVal<short>(const unsigned char*, unsigned int&, unsigned int,
                                                   unsigned int, short&, bool);
extern template unsigned int GetUnsignedVal<long>(const unsigned char*, unsigned int&, unsigned int,
                                                  unsigned int, long&, bool);
extern template unsigned int GetUnsignedVal<long long>(const unsigned char*, unsigned int&, unsigned int,
                                                       unsigned int, long long&, bool);
extern template unsigned int GetUnsignedVal<unsigned char>(const unsigned char*, unsigned int&,
                                                           unsigned int, unsigned int, unsigned char&, bool);
extern template unsigned int GetUnsignedVal<unsigned short>(const unsigned char*, unsigned int&,
                                                            unsigned int, unsigned int, unsigned short&, bool);
extern template unsigned int GetUnsignedVal<unsigned int>(const unsigned char*, unsigned int&, unsigned int,
                                                          unsigned int, unsigned int&, bool);
extern template unsigned int GetUnsignedVal<unsigned long long>(const unsigned char*, unsigned int&,
                                                                unsigned int, unsigned int,
                                                                unsigned long long&, bool);

class cBitParser
{
public:
    cBitParser();
    // A null data leaves the capacity 0.
    cBitParser(const unsigned char* data, unsigned int bits);
    ~cBitParser();

    // Clears buffer, position and capacity, then takes data and bits if data
    // is not null; the bit order is kept.
    void SetData(const unsigned char* data, unsigned int bits);
    void ReleaseData();

    // The unsigned overloads return the field as read. The signed ones
    // (char is read as a signed 8-bit value on every platform) then extend
    // the field's top bit through the rest of the type.
    unsigned int Get(unsigned int width, char& out);
    unsigned int Get(unsigned int width, short& out);
    unsigned int Get(unsigned int width, long& out);
    unsigned int Get(unsigned int width, long long& out);
    unsigned int Get(unsigned int width, unsigned char& out);
    unsigned int Get(unsigned int width, unsigned short& out);
    unsigned int Get(unsigned int width, unsigned int& out);
    unsigned int Get(unsigned int width, unsigned long long& out);

    // Users move mBitPos directly to skip fields and clear mLsbFirst to read
    // most-significant-bit first.
    const unsigned char* mData;
    unsigned int mBitPos;   // next bit to read
    unsigned int mBitCount; // number of valid bits
    bool mLsbFirst;

private:
    template <typename T>
    unsigned int GetSigned(unsigned int width, T& out);
};
