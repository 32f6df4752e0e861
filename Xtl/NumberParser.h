// Text::stringToNumber reads a number at the start of a text and reports
// how far the reading went. Four notations: the words "true" and "false"
// (the whole text, any letter case), binary digits with a final 'b' or 'B',
// a C integer ("%lli": decimal, octal after 0, hexadecimal after 0x) and a
// C floating-point number (strtod). The longest reading wins; on equal
// lengths an integer beats a floating-point number and a binary reading a
// decimal one. The readings are the C library's own, in the process locale
// (the library never changes it), including its results on overflow.
//
// end may be null (the terminating NUL); the 8- and 32-bit forms scan up to
// the NUL whatever end says, the 16-bit form only up to end. endOut, when
// not null, receives one past the last character consumed, except for a
// null begin and for the Empty result, where it keeps what it held.
#pragma once

#include <bit>
#include <cstdint>

#include "Lang/TypeCode.h"

namespace Text {

// The kind of number read (Int64, Float64 or Empty) and its 64-bit value
// slot: a signed integer, or the bits of an IEEE 754 double.
struct NumberReading
{
    Lang::TypeCode type;
    std::uint64_t slot;

    long long asInt64() const { return static_cast<long long>(slot); }
    double asFloat64() const { return std::bit_cast<double>(slot); }
};

NumberReading stringToNumber(char const* begin, char const* end = nullptr, char const** endOut = nullptr);
NumberReading stringToNumber(wchar_t const* begin, wchar_t const* end = nullptr, wchar_t const** endOut = nullptr);
NumberReading stringToNumber(unsigned short const* begin, unsigned short const* end = nullptr,
                             unsigned short const** endOut = nullptr);

} // namespace Text
