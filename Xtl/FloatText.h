// The framework's own text of a double: the digits are produced from the
// value by the engine itself (log10 and pow for the digit measure, an exact
// decimal expansion of the double for the digits), never by the C library's
// printf family and never under a locale (the point is always '.'). The printf engine's a, e, f
// and g conversions use it, and so does the double insertion of the text
// streams (fixed is 'f', scientific 'e', the automatic form 'g' without a
// precision).
//
// Forms of the text written (sign part, then body):
//   f   [sign] digits [. fraction]           "-12.500000"
//   e   [sign] d [. fraction] e(+|-)ddd      "1.23457e+006", at least 3 exponent digits
//   g   f or e, trailing fraction zeros removed
//   a   [sign] 0x h . hhh p(+|-)d            "0x1.800000p+0"
// Infinity is "inf" and NaN "NaN", with no sign part.
//
// Rounding (e, f, g) is half up at the last digit shown, F fraction digits:
//   1. A value of fewer than six integer digits whose bit pattern ends in
//      neither 0000 nor 1111 is moved up one unit of its last place (the e
//      mantissa by the unit of its own last place, exactly).
//   2. Where the double nearest to the product value x 10^F is k + 0.5, the
//      result is k + 1: a decimal tie written in the source rounds up
//      ("%.2f" of 2.675 gives "2.68", "%.3e" of 18635 "1.864e+004").
//   3. Every other case is decided on the exact value, and the digits shown
//      are those of the exact decimal; values of 17 or more integer digits
//      show 17 of them and zeros after.
// An e mantissa of up to 18 fraction digits is first rounded from a 128-bit
// product of the value and a power of ten (Xtl/FloatQuick.h), which gives
// the same digits wherever it can prove them; only values whose product lies
// too near a tie or a power of ten are expanded exactly.
#pragma once

#include <cstddef>

#include "Xtl/NumberText.h"

namespace Xtl {
namespace Private {

struct FloatSpec
{
    char conversion = 'g';    // 'a', 'e', 'f' or 'g'; the upper-case forms set upper
    long long precision = -1; // -1: none given
    bool upper = false;       // exponent letter, "0X" and hexadecimal digits
    bool plus = false;        // '+' before a value above zero
    bool space = false;       // ' ' where no '-' or '+' stands
    bool alternate = false;   // keep the point ('#')
};

// Appends the text of x to text; returns the length of its sign part, which
// is where zeros of a zero-filled field go.
std::size_t appendFloat(NumberText& text, double x, FloatSpec const& spec);

// The same text with every e-style mantissa rounded on the exact value,
// never by the quick road (Xtl/FloatQuick.h); the test of the quick road
// holds the two against each other.
std::size_t appendFloatExactly(NumberText& text, double x, FloatSpec const& spec);

} // namespace Private
} // namespace Xtl
