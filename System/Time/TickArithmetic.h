// Tick arithmetic of dates and spans without undefined behaviour. Sums,
// differences and products that the types leave unchecked are taken modulo
// 2^64 (computed unsigned, converted back), so an overflow wraps instead of
// being undefined; a double that has no 64-bit integer value is clamped.
#pragma once

#include <cmath>

namespace System::Time::Private {

inline long long wrapAdd(long long a, long long b)
{
    return static_cast<long long>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}

inline long long wrapSubtract(long long a, long long b)
{
    return static_cast<long long>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}

inline long long wrapMultiply(long long a, long long b)
{
    return static_cast<long long>(static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b));
}

// |t|, also of the least count, whose magnitude 2^63 has no signed form.
inline unsigned long long magnitude(long long t)
{
    unsigned long long const u = static_cast<unsigned long long>(t);
    return t < 0 ? 0 - u : u;
}

// The magnitude with the sign of t put back.
inline long long withSignOf(long long t, unsigned long long m)
{
    return static_cast<long long>(t < 0 ? 0 - m : m);
}

// Quotient rounded down and its remainder (0 to divisor - 1), for a
// positive divisor.
inline long long floorDivide(long long t, long long divisor)
{
    long long const q = t / divisor;
    return (t % divisor < 0) ? q - 1 : q;
}

inline long long floorModulo(long long t, long long divisor)
{
    long long const r = t % divisor;
    return r < 0 ? r + divisor : r;
}

// A tick count from a double: plus or minus 0.5 by the sign, then truncated
// toward zero, so halves round away from zero. NaN gives the null count
// (no value); a value beyond the signed 64-bit range the nearest of the
// least and greatest counts other than null.
inline long long ticksFromDouble(double ticks, long long nullTicks, long long minTicks, long long maxTicks)
{
    if (std::isnan(ticks))
        return nullTicks;
    double const rounded = ticks < 0 ? ticks - 0.5 : ticks + 0.5;
    // 2^63: the first double above every signed 64-bit value.
    constexpr double kLimit = 9223372036854775808.0;
    if (rounded >= kLimit)
        return maxTicks;
    if (rounded <= -kLimit)
        return minTicks;
    return static_cast<long long>(rounded);
}

} // namespace System::Time::Private
