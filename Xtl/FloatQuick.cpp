#include "Xtl/FloatQuick.h"

#include <array>
#include <bit>
#include <cstdint>

// How close the product is. w = f x 2^q with an integer f below 2^53, so
// w x 10^n = f x 5^n x 2^(q + n). For n = 27k + r (0 <= r < 27) the factor
// f x 5^r is an exact integer below 2^114, and 5^(27k) (or 5^-(27k) for
// n = -27k + r) comes from a table whose rows are rounded down:
//
//   row                  roundings down, each below 2^-127 of the result
//   5^(27k),  k <= 12    k - 1 (multiplications)
//   5^-(27k), k <= 12    2k - 1 (the reciprocal of 5^27, then multiplications)
//   the product          1 (f x 5^r times the row)
//
// so with at most 24 roundings the product p of a row satisfies
//   p <= w x 10^n < p x (1 + 2^-122),
// and a product without a row (|n| small, or f a multiple of 5^-n) is
// exact. Cutting p to a fixed point of B fraction bits takes off less than
// one more unit of 2^-B.
namespace Xtl {
namespace Private {
namespace {

using Uint128 = unsigned __int128;

constexpr int kFractionBits = 52;
constexpr int kBiasedExponentMask = 0x7FF;
// A double is f x 2^(biased exponent - 1075), or f x 2^-1074 when subnormal.
constexpr int kIntegerSignificandBias = 1075;
constexpr int kSubnormalExponent = 1 - kIntegerSignificandBias;
constexpr int kSignificandBits = 53;
// floor(e x log10 2) = (e x 78913) >> 18 for every binary exponent of a double.
constexpr int kLog10Of2Scaled = 78913;
constexpr int kLog10Of2Shift = 18;

// Powers of five in steps of 27 (5^27 is the largest in 64 bits); 13 rows
// reach 10^350 and 10^-324, beyond what a double and 18 digits need
// (10^342 for 2^-1074, 10^-308 for the largest double).
constexpr int kFiveStep = 27;
constexpr int kFiveRows = 13;
// The table's product is below the true one by less than 2^-122 of it.
constexpr int kRelativeErrorBits = 122;

// 10^22 is the largest power of ten a double holds exactly.
constexpr int kExactPowersOfTen = 22;
constexpr double kMantissaScale = 1e18; // 10^(kMantissaDigits - 1)
constexpr int kLeadingDigitsPower = kMantissaDigits - 1;

// The leading digits w x 10^(18 - E0) lie in [10^18, 10^20) (below 2^67)
// and are held with 60 fraction bits; P lies below 10^19 (below 2^64) and is
// held with 64. The slack is the product's error plus the cut, rounded up
// to a power of two, in units of the last fraction bit.
constexpr int kLeadingBits = 67;
constexpr int kLeadingFractionBits = 60;
constexpr Uint128 kLeadingSlack = Uint128(1) << (kLeadingBits - kRelativeErrorBits + kLeadingFractionBits + 1);
constexpr int kProductBits = 64;
constexpr int kProductFractionBits = 64;
constexpr Uint128 kProductSlack = Uint128(1) << (kProductBits - kRelativeErrorBits + kProductFractionBits + 1);

// The rule's tie looks at the double nearest to k + 0.5, which exists for
// at most 16 digits and below 2^52 (t <= 51 for k + 0.5 in [2^t, 2^(t + 1))).
constexpr unsigned long long kHalvesDigits = 16;
constexpr int kLargestHalfBinade = kSignificandBits - 2;

// base^0 to base^(N - 1), each exact.
template <class T, std::size_t N>
constexpr std::array<T, N> powersOf(T base)
{
    std::array<T, N> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < N; ++i)
        powers[i] = powers[i - 1] * base;
    return powers;
}

constexpr auto kFives = powersOf<std::uint64_t, kFiveStep + 1>(5);
constexpr auto kTens = powersOf<std::uint64_t, kQuickFractionDigits + 2>(10);
constexpr auto kPowersOfTen = powersOf<double, kExactPowersOfTen + 1>(10);

// mantissa x 2^exponent with the mantissa's top bit set.
struct Wide
{
    Uint128 mantissa = 0;
    int exponent = 0;
};

constexpr std::uint64_t high(Uint128 x)
{
    return static_cast<std::uint64_t>(x >> 64);
}

constexpr std::uint64_t low(Uint128 x)
{
    return static_cast<std::uint64_t>(x);
}

// m x 2^exponent for m > 0, shifted so that the top bit is set (exact).
constexpr Wide normalised(Uint128 m, int exponent)
{
    int const zeros = high(m) != 0 ? std::countl_zero(high(m)) : 64 + std::countl_zero(low(m));
    return {m << zeros, exponent - zeros};
}

// The top 128 bits of a x b (both normalised), rounded down.
constexpr Wide multiply(Wide a, Wide b)
{
    Uint128 const ll = Uint128(low(a.mantissa)) * low(b.mantissa);
    Uint128 const lh = Uint128(low(a.mantissa)) * high(b.mantissa);
    Uint128 const hl = Uint128(high(a.mantissa)) * low(b.mantissa);
    Uint128 const hh = Uint128(high(a.mantissa)) * high(b.mantissa);
    Uint128 const middle = (ll >> 64) + low(lh) + low(hl);
    Uint128 top = hh + (lh >> 64) + (hl >> 64) + (middle >> 64);
    int exponent = a.exponent + b.exponent + 128;
    // The product of two normalised mantissas is in [2^254, 2^256).
    if ((top >> 127) == 0) {
        top = (top << 1) | (low(middle) >> 63);
        --exponent;
    }
    return {top, exponent};
}

// 1 / 5^27 rounded down: floor(2^190 / 5^27), which is in [2^127, 2^128),
// by long division of 2^62 x 2^128 in 64-bit steps.
constexpr Wide reciprocalOfFiveStep()
{
    std::uint64_t const divisor = kFives[kFiveStep];
    constexpr int kNumeratorBits = 190;
    Uint128 remainder = Uint128(1) << (kNumeratorBits - 128);
    Uint128 const upper = (remainder << 64) / divisor;
    remainder = (remainder << 64) % divisor;
    Uint128 const lower = (remainder << 64) / divisor;
    return {(upper << 64) | lower, -kNumeratorBits};
}

// Row k: 5^(27k), or 5^-(27k).
constexpr std::array<Wide, kFiveRows> fiveRows(Wide step)
{
    std::array<Wide, kFiveRows> rows{};
    rows[0] = normalised(1, 0);
    for (int k = 1; k < kFiveRows; ++k)
        rows[k] = multiply(rows[k - 1], step);
    return rows;
}

constexpr auto kFivePowers = fiveRows(normalised(kFives[kFiveStep], 0));
constexpr auto kFiveReciprocals = fiveRows(reciprocalOfFiveStep());

// w x 10^n = mantissa x 2^exponent, exactly or rounded down by the table.
struct Scaled
{
    Uint128 mantissa = 0;
    int exponent = 0;
    bool exact = false;
};

bool scale(std::uint64_t f, int q, int n, Scaled& out)
{
    if (n >= 0) {
        int const row = n / kFiveStep;
        if (row >= kFiveRows)
            return false;
        Uint128 const c = Uint128(f) * kFives[n % kFiveStep];
        if (row == 0) {
            out = {c, q + n, true};
            return true;
        }
        Wide const p = multiply(normalised(c, q + n), kFivePowers[row]);
        out = {p.mantissa, p.exponent, false};
        return true;
    }
    int const m = -n;
    // A multiple of 5^m divides exactly (f is below 5^23).
    if (m <= kFiveStep && f % kFives[m] == 0) {
        out = {f / kFives[m], q + n, true};
        return true;
    }
    int const row = (m + kFiveStep - 1) / kFiveStep;
    if (row >= kFiveRows)
        return false;
    Uint128 const c = Uint128(f) * kFives[row * kFiveStep - m];
    Wide const p = multiply(normalised(c, q + n), kFiveReciprocals[row]);
    out = {p.mantissa, p.exponent, false};
    return true;
}

// floor(s x 2^bits) and its slack (0 when it is exact); false when it does
// not fit in 128 bits.
bool toFixed(Scaled const& s, int bits, Uint128 slack, Uint128& fixed, Uint128& error)
{
    int const shift = s.exponent + bits;
    bool cut = false;
    if (shift >= 0) {
        if (shift >= 128 || (s.mantissa >> (127 - shift) >> 1) != 0)
            return false;
        fixed = s.mantissa << shift;
    } else if (shift > -128) {
        fixed = s.mantissa >> -shift;
        cut = (s.mantissa & ((Uint128(1) << -shift) - 1)) != 0;
    } else {
        fixed = 0;
        cut = true;
    }
    error = s.exact && !cut ? 0 : slack;
    return true;
}

} // namespace

bool looksDecimal(double v)
{
    unsigned low = static_cast<unsigned>(std::bit_cast<std::uint64_t>(v) & 0xF);
    return low != 0 && low != 0xF;
}

double mantissaDouble(double magnitude, long long exponent, std::uint64_t leading)
{
    if (exponent >= 0 && exponent <= kExactPowersOfTen)
        return magnitude / kPowersOfTen[static_cast<std::size_t>(exponent)];
    if (exponent < 0 && -exponent <= kExactPowersOfTen)
        return magnitude * kPowersOfTen[static_cast<std::size_t>(-exponent)];
    return static_cast<double>(leading) / kMantissaScale;
}

bool roundMantissaQuickly(double magnitude, unsigned long long fractionDigits, QuickMantissa& out)
{
    if (fractionDigits > kQuickFractionDigits || !(magnitude > 0))
        return false;
    int const places = static_cast<int>(fractionDigits);
    std::uint64_t const bits = std::bit_cast<std::uint64_t>(magnitude);
    int const biased = static_cast<int>(bits >> kFractionBits) & kBiasedExponentMask;
    std::uint64_t f = bits & ((std::uint64_t(1) << kFractionBits) - 1);
    int q = kSubnormalExponent;
    if (biased != 0) {
        f |= std::uint64_t(1) << kFractionBits;
        q = biased - kIntegerSignificandBias;
    }
    int const binary = q + static_cast<int>(std::bit_width(f)) - 1;
    int const estimate = (binary * kLog10Of2Scaled) >> kLog10Of2Shift;

    // The exponent, and the leading digits: w x 10^(18 - E0) is below 10^19
    // for E = E0, else E = E0 + 1.
    Scaled lead;
    Uint128 z = 0;
    Uint128 slack = 0;
    if (!scale(f, q, kLeadingDigitsPower - estimate, lead)
        || !toFixed(lead, kLeadingFractionBits, kLeadingSlack, z, slack))
        return false;
    Uint128 const tenTo18 = Uint128(kTens[18]) << kLeadingFractionBits;
    Uint128 const tenTo19 = Uint128(kTens[19]) << kLeadingFractionBits;
    Uint128 const tenTo20 = Uint128(kTens[19]) * 10 << kLeadingFractionBits;
    if (z < tenTo18 || z + slack >= tenTo20)
        return false; // an estimate that is off (not seen for any double)
    long long exponent = estimate;
    if (z >= tenTo19)
        exponent = estimate + 1;
    else if (z + slack >= tenTo19)
        return false;
    std::uint64_t leading = 0;
    if (exponent < -kExactPowersOfTen || exponent > kExactPowersOfTen) {
        Uint128 const unit = Uint128(1) << kLeadingFractionBits;
        if ((z & (unit - 1)) + slack >= unit)
            return false; // the last digit is not sure
        Uint128 const whole = z >> kLeadingFractionBits;
        leading = static_cast<std::uint64_t>(exponent == estimate ? whole : whole / 10);
    }

    // P = (w / 10^E + u) x 10^F with 64 fraction bits; u x 10^F x 2^64 is an
    // exact integer (u is 2^-52 to 2^-49 for v in [1, 16)).
    double const v = mantissaDouble(magnitude, exponent, leading);
    Scaled product;
    Uint128 y = 0;
    if (!scale(f, q, places - static_cast<int>(exponent), product)
        || !toFixed(product, kProductFractionBits, kProductSlack, y, slack))
        return false;
    if (looksDecimal(v)) {
        int const unit = (static_cast<int>(std::bit_cast<std::uint64_t>(v) >> kFractionBits) & kBiasedExponentMask)
                       - kIntegerSignificandBias;
        int const shift = kProductFractionBits + unit;
        if (shift < 0)
            return false;
        y += Uint128(kTens[places]) << shift;
    }
    std::uint64_t const limit = kTens[places + 1];
    if (((y + slack) >> kProductFractionBits) >= limit)
        return false; // the mantissa may have reached 10
    std::uint64_t const k = high(y);
    std::uint64_t const fraction = low(y);
    if (k == 0)
        return false; // the tie point below 0.5 is another (never: P >= 1)

    // The tie point: 0.5 less half the spacing of doubles at k + 0.5, where
    // those doubles have halves; else 0.5.
    Uint128 tie = Uint128(1) << (kProductFractionBits - 1);
    if (fractionDigits + 1 <= kHalvesDigits) {
        int const t = static_cast<int>(std::bit_width(2 * k + 1)) - 2;
        if (t <= kLargestHalfBinade)
            tie -= Uint128(1) << (t - kSignificandBits + kProductFractionBits);
    }
    bool up = false;
    if (fraction > tie)
        up = true;
    else if (fraction + slack >= tie)
        return false; // on or too near the tie point
    std::uint64_t digits = k + (up ? 1 : 0);
    if (digits == limit) {
        digits = kTens[places];
        ++exponent;
    }
    out.digits = digits;
    out.exponent = exponent;
    return true;
}

} // namespace Private
} // namespace Xtl
