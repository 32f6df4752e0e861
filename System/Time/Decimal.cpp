/*
 * Rounds unsigned tick counts to a decimal precision and writes the part below a second as digits;
 * text output rounds the whole count with roundTicks first, then hands the result to fractionText,
 * which gets its digits from fractionOf.
 */
#include "System/Time/Decimal.h"

#include "Xtl/Format.h"

namespace System::Time::Private {

long long const kPowersOfTen[19] = {
    1LL,
    10LL,
    100LL,
    1000LL,
    10000LL,
    100000LL,
    1000000LL,
    10000000LL,
    100000000LL,
    1000000000LL,
    10000000000LL,
    100000000000LL,
    1000000000000LL,
    10000000000000LL,
    100000000000000LL,
    1000000000000000LL,
    10000000000000000LL,
    100000000000000000LL,
    1000000000000000000LL,
};

unsigned long long roundTicks(unsigned long long ticks, unsigned precision)
{
    unsigned const p = clampPrecision(precision);
    if (p >= kTickDigits)
        return ticks;
    unsigned long long const unit = static_cast<unsigned long long>(kPowersOfTen[kTickDigits - p]);
    // At precision 6 the unit is 10, so 15 ticks become (15 + 5) / 10 * 10 = 20.
    return (ticks + unit / 2) / unit * unit;
}

unsigned long long fractionOf(unsigned long long ticks, unsigned precision)
{
    unsigned const p = clampPrecision(precision);
    unsigned long long const second = static_cast<unsigned long long>(kTicksPerSecond);
    if (p < kTickDigits) {
        unsigned long long const unit = static_cast<unsigned long long>(kPowersOfTen[kTickDigits - p]);
        // The second modulo drops a carry: 9999999 ticks at precision 3 give 10004999, then 4999,
        // then 0.
        return (ticks % second + unit / 2) % second / unit;
    }
    return ticks % second * static_cast<unsigned long long>(kPowersOfTen[p - kTickDigits]);
}

Lang::String fractionText(unsigned long long ticks, unsigned precision)
{
    if (precision == 0)
        return Lang::String();
    unsigned const p = clampPrecision(precision);
    // The cast is needed because the * field width takes an int.
    Lang::String text = Xtl::format(".%0*llu", static_cast<int>(p), fractionOf(ticks, p));
    if (precision > p)
        text.append(precision - p, L'0');
    return text;
}

} // namespace System::Time::Private
