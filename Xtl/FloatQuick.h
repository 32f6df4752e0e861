// The quick road of the e-style rounding of Xtl/FloatText (e, E, and g when
// it picks e). The mantissa is rounded by the rule of FloatText.h from a
// 128-bit product of the value's significand and a power of ten, wherever
// that product proves on which side of every point where the rule's outcome
// changes the value lies; elsewhere the road declines and the exact decimal
// expansion decides. Both roads give the same digits for every value.
//
// What the quick road decides, for w = |x| (finite, not zero) and F fraction
// digits, F <= kQuickFractionDigits:
//   E   the power of ten of w's first digit: w x 10^(18 - E0) is in
//       [10^18, 10^19) for E = E0 (E0 estimated from the binary exponent;
//       the estimate is E or E - 1);
//   v   the mantissa double (mantissaDouble, shared with the exact road);
//   P   (w / 10^E + u) x 10^F, u the nudge unit of v (or 0);
//   N   P rounded: k + 1 where the fraction of P reaches the tie point
//       0.5 - (half the spacing of doubles at k + 0.5), else k; a mantissa
//       rounded to 10 is 1 with E + 1.
// It declines where P, or the leading digits needed for v, lie within the
// product's error of such a point, and where u lifts the mantissa near 10
// (the exponent moves).
#pragma once

#include <cstdint>

namespace Xtl {
namespace Private {

// The largest fraction digits the quick road takes: the F + 1 digits of the
// rounded mantissa stay below 2^64.
constexpr unsigned long long kQuickFractionDigits = 18;
// The significant digits taken for a mantissa double whose power of ten is
// not held exactly by a double.
constexpr int kMantissaDigits = 19;

// An e-style mantissa rounded at F fraction digits: its F + 1 digits as an
// integer (10^F <= digits < 10^(F + 1)) and the power of ten of the first.
struct QuickMantissa
{
    std::uint64_t digits = 0;
    long long exponent = 0;
};

// A value whose bit pattern ends in neither 0000 nor 1111 stands for a
// decimal written in the source; the first nudge moves it up one step.
bool looksDecimal(double v);

// The mantissa w / 10^exponent as a double, for the nudge and its unit: one
// division or multiplication by an exact power of ten where there is one
// (|exponent| <= 22), else the first kMantissaDigits significant digits of w
// (`leading`, truncated) over 10^18.
double mantissaDouble(double magnitude, long long exponent, std::uint64_t leading);

// The mantissa of magnitude (finite, above zero) rounded at fractionDigits
// places; false where the quick road cannot be sure (the exact road then
// decides) or fractionDigits exceeds kQuickFractionDigits.
bool roundMantissaQuickly(double magnitude, unsigned long long fractionDigits, QuickMantissa& out);

} // namespace Private
} // namespace Xtl
