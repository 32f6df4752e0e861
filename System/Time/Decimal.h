// Decimal precisions of a second, shared by dates and spans. A precision
// counts the digits after the decimal point; above 12 it counts as 12 in
// every computation. The tick is 10^-7 s, so precisions up to 7 select a
// multiple of ticks and precisions 8 to 12 scale the tick remainder up with
// zeros:
//
//   precision p     rounding unit       fraction of the second
//   0 ... 6         10^(7-p) ticks      ((t + 5 x 10^(6-p)) mod 10^7) / 10^(7-p)
//   7               1 tick              t mod 10^7
//   8 ... 12        none                (t mod 10^7) x 10^(p-7)
//
// t is a non-negative tick count (a span's magnitude); rounding adds half a
// unit and cuts down to a multiple of it, so halves round up; the fraction
// rounds half up within the second and never carries into it.
#pragma once

#include "Lang/String.h"

namespace System::Time::Private {

constexpr unsigned kMaxPrecision = 12;
constexpr unsigned kTickDigits = 7;
constexpr long long kTicksPerSecond = 10000000;

// 10^0 to 10^18.
extern long long const kPowersOfTen[19];

inline unsigned clampPrecision(unsigned precision)
{
    return precision < kMaxPrecision ? precision : kMaxPrecision;
}

// The count rounded to the precision's unit, halves up; at most 2^63 plus
// half a unit, so the sum stays in 64 bits.
unsigned long long roundTicks(unsigned long long ticks, unsigned precision);

// The fraction of the second in as many digits as the precision (table).
unsigned long long fractionOf(unsigned long long ticks, unsigned precision);

// The text after the seconds: empty for precision 0, else "." and the
// fraction of a count already rounded to the precision, zero-filled on the
// left to 12 digits at most and, for a precision above 12, followed by zeros
// up to as many digits as asked.
Lang::String fractionText(unsigned long long ticks, unsigned precision);

} // namespace System::Time::Private
