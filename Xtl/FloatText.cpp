#include "Xtl/FloatText.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "Xtl/FloatQuick.h"

namespace Xtl {
namespace Private {
namespace {

// Limits of the g form: below the first or above the second, e is chosen.
constexpr double kSmallestFixed = 0.0001;
constexpr double kLargestFixed = 999999.0;
// Above this, a given precision may also choose e (when log10 exceeds it).
constexpr double kPrecisionTestFloor = 10.0;
// Significant digits when no precision is given; default precision of f and a.
constexpr int kDefaultDigits = 6;
// Integer digits computed from the value; further ones print as '0'. A double
// holds about 16 significant decimal digits.
constexpr int kComputedIntegerDigits = 17;
constexpr unsigned long long kExponentDigits = 3;
constexpr int kFractionBits = 52;
constexpr int kExponentBias = 1023;
constexpr int kHexFractionDigits = 13;
// 10^22 is the largest power of ten a double holds exactly.
constexpr int kExactPowersOfTen = 22;
// Rounded values are kept as integers below 2^63 when the scale is exact.
constexpr double kRoundedIntegers = 9223372036854775808.0;
// Below 2^53 a double product that ends in .5 is that half exactly; no
// integer part of 17 digits is below it.
constexpr double kHalvesExact = 9007199254740992.0;
constexpr long long kHalvesDigits = 16;
// The fraction digits of a first look whether a product is near a half.
constexpr long long kLeadingFractionDigits = 18;
constexpr double kLeadingFractionScale = 1e18;
// The exact decimal expansion of a double: its 53-bit significand times a
// power of two, or times a power of five over a power of ten, in limbs of
// nine decimal digits. The longest is 2^53 * 5^1074 (767 digits, 86 limbs);
// integers reach 309 digits.
constexpr std::size_t kMaxExactDigits = 770;
constexpr std::size_t kMaxLimbs = kMaxExactDigits / 9 + 2;
constexpr std::uint64_t kLimbBase = 1000000000;
constexpr int kLimbDigits = 9;
// A limb (below 2^30) shifted by at most 32 bits stays below 2^62, and
// times 5^13 below 2^61.
constexpr int kLimbShift = 32;
constexpr int kFivesPerStep = 13;
constexpr std::uint64_t kFiveToTheStep = 1220703125; // 5^13
constexpr int kSignificandBits = 53;

// Rounding places beyond any text that can be built; keeps sums in range.
constexpr long long kMaxPlaces = 1LL << 62;

// Digits before the point for v >= 1; 0 or negative below 1 (D(0.05) = -1).
int digitMeasure(double v)
{
    if (v == 0)
        return 0;
    double c = std::ceil(std::log10(v));
    int d = static_cast<int>(c);
    if (std::pow(10.0, c) == v)
        ++d;
    return d;
}

double nextUp(double v)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + 1);
}

// Whether the double product of the rounding step is exactly k + 0.5. Such
// a product rounds up, whatever the exact product is: it is how a decimal
// tie written in the source shows, also where the value's low bits skipped
// the nudge.
bool productIsHalf(double product)
{
    if (!(product < kHalvesExact))
        return false;
    return product - std::floor(product) == 0.5;
}

// floor(v * scale + 0.5) for an exact scale (10^0 to 10^22), decided on the
// exact product: it is split into its double and the error of that double
// (fma), so a product that lands next to a half is decided by what it really
// is; one that lands on the half (halfUp) rounds up. False when the result
// would not fit below 2^63.
bool roundAtExactScale(double v, double scale, bool halfUp, std::uint64_t& rounded)
{
    double product = v * scale;
    if (!(product < kRoundedIntegers))
        return false;
    double error = std::fma(v, scale, -product);
    double whole = std::floor(product);
    double part = product - whole;
    std::uint64_t n = static_cast<std::uint64_t>(whole);
    if (part != 0) {
        // Below 2^52 the error is under half a unit: one half is crossed at most once.
        if (halfUp || (part - 0.5) + error >= 0)
            ++n;
    } else {
        // The product is an integer; above 2^53 its error may exceed one.
        double below = std::floor(error);
        n += static_cast<std::uint64_t>(static_cast<std::int64_t>(below));
        if (error - below >= 0.5)
            ++n;
    }
    if (static_cast<double>(n) >= kRoundedIntegers)
        return false;
    rounded = n;
    return true;
}

// A non-negative integer in limbs of nine decimal digits, least significant
// first, as large as the exact expansion of a double needs.
class Limbs
{
public:
    explicit Limbs(std::uint64_t value)
    {
        for (; value != 0; value /= kLimbBase)
            mLimbs[mCount++] = static_cast<std::uint32_t>(value % kLimbBase);
    }

    // Times 2^bits.
    void shiftLeft(int bits)
    {
        while (bits > 0) {
            int step = bits < kLimbShift ? bits : kLimbShift;
            multiply(std::uint64_t(1) << step);
            bits -= step;
        }
    }

    // Times 5^times.
    void multiplyByFive(int times)
    {
        for (; times >= kFivesPerStep; times -= kFivesPerStep)
            multiply(kFiveToTheStep);
        std::uint64_t rest = 1;
        for (; times > 0; --times)
            rest *= 5;
        multiply(rest);
    }

    // The decimal digits, most significant first, without leading zeros.
    std::size_t digits(char* out) const
    {
        std::size_t n = 0;
        char cell[kLimbDigits];
        for (std::size_t i = mCount; i > 0; --i) {
            std::uint32_t limb = mLimbs[i - 1];
            for (int k = kLimbDigits - 1; k >= 0; --k, limb /= 10)
                cell[k] = static_cast<char>('0' + limb % 10);
            std::size_t from = 0;
            if (i == mCount)
                while (from + 1 < kLimbDigits && cell[from] == '0')
                    ++from;
            for (std::size_t k = from; k < kLimbDigits; ++k)
                out[n++] = cell[k];
        }
        return n;
    }

private:
    // Times a factor of at most 2^32 (5^13 is below it).
    void multiply(std::uint64_t factor)
    {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < mCount; ++i) {
            std::uint64_t value = mLimbs[i] * factor + carry;
            mLimbs[i] = static_cast<std::uint32_t>(value % kLimbBase);
            carry = value / kLimbBase;
        }
        for (; carry != 0; carry /= kLimbBase)
            mLimbs[mCount++] = static_cast<std::uint32_t>(carry % kLimbBase);
    }

    std::uint32_t mLimbs[kMaxLimbs];
    std::size_t mCount = 0;
};

// The exact decimal value of a finite double: digits[0..count), most
// significant first, without leading or trailing zeros, worth
// 0.d1 d2 ... x 10^point (point digits stand before the decimal point).
// Zero has no digits.
struct ExactDecimal
{
    char digits[kMaxExactDigits];
    std::size_t count = 0;
    long long point = 0;
};

// w = m * 2^shift with an integer m of at most 53 bits; a negative shift is
// m * 5^-shift / 10^-shift, so every double has a finite expansion.
void expandExactly(double w, ExactDecimal& out)
{
    out.count = 0;
    out.point = 0;
    if (w == 0)
        return;
    int exponent = 0;
    double significand = std::frexp(w, &exponent); // w = significand * 2^exponent
    std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(significand, kSignificandBits));
    int shift = exponent - kSignificandBits;
    for (; (m & 1) == 0; m >>= 1)
        ++shift;
    Limbs value(m);
    if (shift >= 0)
        value.shiftLeft(shift);
    else
        value.multiplyByFive(-shift);
    out.count = value.digits(out.digits);
    out.point = static_cast<long long>(out.count) + (shift < 0 ? shift : 0);
    while (out.count > 0 && out.digits[out.count - 1] == '0')
        --out.count;
}

// a += b, exactly.
void addExactly(ExactDecimal& a, ExactDecimal const& b)
{
    if (b.count == 0)
        return;
    if (a.count == 0) {
        a = b;
        return;
    }
    // Places 10^q for q from bottom to top - 1; one more on top for a carry.
    long long const top = (a.point > b.point ? a.point : b.point) + 1;
    long long const aBottom = a.point - static_cast<long long>(a.count);
    long long const bBottom = b.point - static_cast<long long>(b.count);
    long long const bottom = aBottom < bBottom ? aBottom : bBottom;
    if (top - bottom > static_cast<long long>(kMaxExactDigits))
        return; // cannot happen for a value and a unit of its mantissa
    char sum[kMaxExactDigits];
    std::size_t const length = static_cast<std::size_t>(top - bottom);
    int carry = 0;
    for (long long q = bottom; q < top; ++q) {
        long long i = a.point - 1 - q;
        long long k = b.point - 1 - q;
        int digit = carry;
        if (i >= 0 && i < static_cast<long long>(a.count))
            digit += a.digits[i] - '0';
        if (k >= 0 && k < static_cast<long long>(b.count))
            digit += b.digits[k] - '0';
        carry = digit / 10;
        sum[top - 1 - q] = static_cast<char>('0' + digit % 10);
    }
    std::size_t first = 0;
    while (first < length && sum[first] == '0')
        ++first;
    std::size_t end = length;
    while (end > first && sum[end - 1] == '0')
        --end;
    a.count = end - first;
    for (std::size_t j = 0; j < a.count; ++j)
        a.digits[j] = sum[first + j];
    a.point = top - static_cast<long long>(first);
}

// -1, 0 or 1 as a is below, equal to or above b.
int compareExactly(ExactDecimal const& a, ExactDecimal const& b)
{
    if (a.count == 0 || b.count == 0)
        return (a.count != 0) - (b.count != 0);
    if (a.point != b.point)
        return a.point < b.point ? -1 : 1;
    std::size_t n = a.count > b.count ? a.count : b.count;
    for (std::size_t i = 0; i < n; ++i) {
        char x = i < a.count ? a.digits[i] : '0';
        char y = i < b.count ? b.digits[i] : '0';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Whether the double nearest to w * 10^places is k + 0.5 for an integer k:
// the double product of the rounding step, taken from the exact value so
// that no rounded power of ten or mantissa moves it.
bool nearestIsHalf(ExactDecimal const& w, long long places)
{
    long long const keep = w.point + places;
    // From 10^16 on no double has a half.
    if (w.count == 0 || keep > kHalvesDigits || keep >= static_cast<long long>(w.count))
        return false;
    std::uint64_t k = 0;
    for (long long i = 0; i < keep; ++i)
        k = k * 10 + static_cast<std::uint64_t>(w.digits[i] - '0');
    // k + 0.5 lies in [2^t, 2^(t + 1)); its neighbours are 2^(t - 52) away
    // (2^(t - 53) below 0.5), and a value exactly between goes to the even one.
    int const t = static_cast<int>(std::bit_width(2 * k + 1)) - 2;
    if (t >= kSignificandBits - 1)
        return false;
    bool const halfIsEven = t < kSignificandBits - 2;
    // A first look at 18 fraction digits: far from the half (by more than
    // twice the half-unit, which is at least 55 in these units) it is no tie.
    std::uint64_t leading = 0;
    for (long long i = keep; i < keep + kLeadingFractionDigits; ++i)
        leading = leading * 10
                + (i >= 0 && i < static_cast<long long>(w.count) ? static_cast<std::uint64_t>(w.digits[i] - '0') : 0);
    double const halfUnit = std::ldexp(kLeadingFractionScale, t - kSignificandBits);
    if (std::fabs(static_cast<double>(leading) - kLeadingFractionScale / 2) > 2 * halfUnit + 2)
        return false;

    ExactDecimal fraction;
    std::size_t from = keep > 0 ? static_cast<std::size_t>(keep) : 0;
    fraction.point = keep < 0 ? keep : 0;
    for (; w.digits[from] == '0'; ++from)
        --fraction.point;
    for (std::size_t i = from; i < w.count; ++i)
        fraction.digits[fraction.count++] = w.digits[i];
    ExactDecimal half;
    half.digits[0] = '5';
    half.count = 1;
    ExactDecimal above;
    expandExactly(std::ldexp(1.0, t - kSignificandBits), above);
    ExactDecimal below;
    expandExactly(std::ldexp(1.0, k == 0 ? t - kSignificandBits - 1 : t - kSignificandBits), below);
    // fraction < 0.5 + above and fraction + below > 0.5.
    ExactDecimal upper = half;
    addExactly(upper, above);
    addExactly(below, fraction);
    int const high = compareExactly(fraction, upper);
    int const low = compareExactly(below, half);
    return (high < 0 || (high == 0 && halfIsEven)) && (low > 0 || (low == 0 && halfIsEven));
}

// A rounded decimal integer: digits[0..count) followed by `zeros` zeros,
// without leading zeros; no digits at all is 0.
struct RoundedDigits
{
    char digits[kMaxExactDigits + 1];
    std::size_t count = 0;
    unsigned long long zeros = 0;

    unsigned long long size() const { return count + zeros; }

    void set(std::uint64_t n)
    {
        char reversed[20];
        std::size_t k = 0;
        for (; n != 0; n /= 10)
            reversed[k++] = static_cast<char>('0' + n % 10);
        for (count = 0; k > 0; --k)
            digits[count++] = reversed[k - 1];
        zeros = 0;
    }
};

// The integer w * 10^places rounded half up on its exact digits; with
// halfUp it is the truncated value plus one wherever digits are dropped.
void roundExactly(ExactDecimal const& w, long long places, bool halfUp, RoundedDigits& out)
{
    out.count = 0;
    out.zeros = 0;
    if (w.count == 0)
        return;
    long long keep = w.point + places; // digits standing at units and above
    if (keep >= static_cast<long long>(w.count)) {
        for (std::size_t i = 0; i < w.count; ++i)
            out.digits[i] = w.digits[i];
        out.count = w.count;
        out.zeros = static_cast<unsigned long long>(keep) - w.count;
        return;
    }
    std::size_t kept = keep > 0 ? static_cast<std::size_t>(keep) : 0;
    bool up = halfUp || (keep >= 0 && w.digits[kept] >= '5');
    for (std::size_t i = 0; i < kept; ++i)
        out.digits[i] = w.digits[i];
    out.count = kept;
    if (!up)
        return;
    std::size_t i = kept;
    for (; i > 0 && out.digits[i - 1] == '9'; --i)
        out.digits[i - 1] = '0';
    if (i > 0) {
        ++out.digits[i - 1];
    } else {
        // All nines (or nothing kept): one more digit, a 1.
        out.digits[0] = '1';
        for (std::size_t k = 1; k <= kept; ++k)
            out.digits[k] = '0';
        out.count = kept + 1;
    }
}

// The mantissa double of the nudge, from the value's leading exact digits.
double mantissaOf(double magnitude, long long exponent, ExactDecimal const& exact)
{
    std::uint64_t leading = 0;
    for (std::size_t i = 0; i < kMantissaDigits; ++i)
        leading = leading * 10 + (i < exact.count ? static_cast<std::uint64_t>(exact.digits[i] - '0') : 0);
    return mantissaDouble(magnitude, exponent, leading);
}

// The e-style mantissa of magnitude (finite, above zero) rounded at
// fractionDigits places on the exact value: the exponent is that of the
// first exact digit, the exact mantissa is nudged by the unit of the
// mantissa double's last place (as the steps move v), and the double product
// is the double nearest to the exact mantissa times 10^F, as one exact
// scaling of the value would give.
void roundMantissaExactly(double magnitude, unsigned long long fractionDigits, long long& exponent, RoundedDigits& n)
{
    ExactDecimal exact;
    expandExactly(magnitude, exact);
    exponent = exact.point - 1;
    double const v = mantissaOf(magnitude, exponent, exact);
    if (looksDecimal(v)) {
        ExactDecimal unit;
        expandExactly(nextUp(v) - v, unit);
        unit.point += exponent;
        addExactly(exact, unit);
        exponent = exact.point - 1;
    }
    long long const places = fractionDigits < kMaxPlaces ? static_cast<long long>(fractionDigits) : kMaxPlaces;
    bool const halfUp = nearestIsHalf(exact, places - exponent);
    roundExactly(exact, places - exponent, halfUp, n);
    // Rounded up to 10: one digit before the point again.
    if (n.size() > fractionDigits + 1) {
        ++exponent;
        if (n.zeros > 0)
            --n.zeros;
        else
            --n.count;
    }
}

void appendSign(NumberText& text, double x, FloatSpec const& spec)
{
    char sign = signCharacter(x < 0, x == 0, spec.plus, spec.space);
    if (sign != 0)
        text.push(sign);
}

void appendExponent(NumberText& text, char letter, long long exponent, unsigned long long minDigits)
{
    text.push(letter);
    text.push(exponent < 0 ? '-' : '+');
    unsigned long long magnitude = exponent < 0 ? 0 - static_cast<unsigned long long>(exponent)
                                                : static_cast<unsigned long long>(exponent);
    text.appendUnsigned(magnitude, 10, false, minDigits);
}

// Conversions a and A: the fraction field in hexadecimal, cut (not rounded)
// to the precision. Zero and subnormal values take C's leading digit 0, with
// the exponents +0 and -1022.
std::size_t appendHexFloat(NumberText& text, double x, FloatSpec const& spec)
{
    std::size_t start = text.size();
    long long precision = spec.precision < 0 ? kDefaultDigits : spec.precision;
    appendSign(text, x, spec);
    text.append(spec.upper ? "0X" : "0x", 2);
    std::size_t signLength = text.size() - start;

    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int biased = static_cast<int>((bits >> kFractionBits) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t(1) << kFractionBits) - 1);
    text.push(biased == 0 ? '0' : '1');
    text.push('.');
    char const* set = spec.upper ? "0123456789ABCDEF" : "0123456789abcdef";
    long long shown = precision < kHexFractionDigits ? precision : kHexFractionDigits;
    for (long long i = 0; i < shown; ++i)
        text.push(set[(fraction >> (kFractionBits - 4 - 4 * i)) & 0xF]);
    if (precision > shown)
        text.append(static_cast<std::size_t>(precision - shown), '0');

    long long exponent;
    if (biased != 0)
        exponent = biased - kExponentBias;
    else
        exponent = fraction == 0 ? 0 : 1 - kExponentBias;
    appendExponent(text, spec.upper ? 'P' : 'p', exponent, 1);
    return signLength;
}

// Digits of a value of 17 or more integer digits, which the rounding step
// leaves alone: 17 digits of the exact integer, then '0' for the rest and
// for every fraction digit (such a value has no fraction). Returns the
// position of the point.
std::size_t appendComputedDigits(NumberText& text, double v, unsigned long long fractionDigits, bool point)
{
    ExactDecimal exact;
    expandExactly(std::floor(v), exact);
    for (long long i = 0; i < exact.point; ++i) {
        bool computed = i < kComputedIntegerDigits && i < static_cast<long long>(exact.count);
        text.push(computed ? exact.digits[i] : '0');
    }
    std::size_t pointAt = text.size();
    if (point)
        text.push('.');
    text.append(static_cast<std::size_t>(fractionDigits), '0');
    return pointAt;
}

// Writes n / 10^fractionDigits: the integer part ('0' when n has no more
// digits than the fraction), the point when asked, then fractionDigits
// digits. Returns the position of the point.
std::size_t appendRounded(NumberText& text, RoundedDigits const& n, unsigned long long fractionDigits, bool point)
{
    unsigned long long const size = n.size();
    unsigned long long const integerPart = size > fractionDigits ? size - fractionDigits : 0;
    if (integerPart == 0)
        text.push('0');
    for (unsigned long long i = 0; i < integerPart; ++i)
        text.push(i < n.count ? n.digits[i] : '0');
    std::size_t pointAt = text.size();
    if (point)
        text.push('.');
    if (fractionDigits > size)
        text.append(static_cast<std::size_t>(fractionDigits - size), '0');
    for (unsigned long long i = integerPart; i < n.count; ++i)
        text.push(n.digits[i]);
    unsigned long long const fromDigits = integerPart > n.count ? integerPart : n.count;
    text.append(static_cast<std::size_t>(size - fromDigits), '0');
    return pointAt;
}

// The text of x; quickRoad lets the e-style rounding try the quick road.
std::size_t appendFloatBy(NumberText& text, double x, FloatSpec const& spec, bool quickRoad)
{
    // Infinity and NaN: fixed texts without a sign part.
    if (std::isinf(x)) {
        text.append("inf", 3);
        return 0;
    }
    if (std::isnan(x)) {
        text.append("NaN", 3);
        return 0;
    }
    if (spec.conversion == 'a')
        return appendHexFloat(text, x, spec);

    // Style and default precision.
    long long precision = spec.precision;
    bool exponentStyle = false;
    bool strip = false;
    double magnitude = std::fabs(x);
    if (spec.conversion == 'f') {
        if (precision < 0)
            precision = kDefaultDigits;
    } else if (spec.conversion == 'e') {
        exponentStyle = true;
    } else {
        strip = true;
        if (x == 0)
            exponentStyle = false;
        else if (magnitude < kSmallestFixed || magnitude > kLargestFixed)
            exponentStyle = true;
        else
            exponentStyle = magnitude > kPrecisionTestFloor && precision >= 0
                         && std::log10(magnitude) > static_cast<double>(precision);
    }

    // Sign part.
    std::size_t start = text.size();
    appendSign(text, x, spec);
    std::size_t signLength = text.size() - start;

    // Fraction digits; an e mantissa has one digit before the point.
    double v = magnitude;
    int digits = exponentStyle && x != 0 ? 1 : digitMeasure(v);
    unsigned long long fractionDigits;
    if (precision < 0)
        fractionDigits = digits < kDefaultDigits ? static_cast<unsigned long long>(kDefaultDigits - digits) : 0;
    else if (!strip)
        fractionDigits = static_cast<unsigned long long>(precision);
    else
        fractionDigits = digits < precision ? static_cast<unsigned long long>(precision - digits) : 0;

    // Decimal point, also wherever fraction digits follow (a g precision of
    // 0 on a value below 0.1 still asks for some).
    bool const point = spec.alternate || precision != 0 || fractionDigits != 0;
    std::size_t pointAt;
    long long exponent = 0;
    if (exponentStyle) {
        // The mantissa scaled once from the value (repeated steps of ten
        // would each add an error that the rounding then sees), rounded by
        // the quick road where it is sure, else on the exact value. Zero has
        // no digits.
        RoundedDigits n;
        QuickMantissa quick;
        if (x == 0) {
        } else if (quickRoad && roundMantissaQuickly(magnitude, fractionDigits, quick)) {
            n.set(quick.digits);
            exponent = quick.exponent;
        } else {
            roundMantissaExactly(magnitude, fractionDigits, exponent, n);
        }
        pointAt = appendRounded(text, n, fractionDigits, point);
    } else if (digits < kComputedIntegerDigits) {
        // First nudge: v one unit up in its last place.
        if (digits < kDefaultDigits && looksDecimal(v))
            v = nextUp(v);
        // Rounding half up at the fraction digits: where the double product
        // is a half it rounds up, every other case is decided on the exact
        // value, and the digits are those of the rounded exact decimal.
        // Places past the last exact digit round nothing; the clamp only
        // keeps the arithmetic in range (no text of 2^62 units exists).
        long long const places = fractionDigits < kMaxPlaces ? static_cast<long long>(fractionDigits) : kMaxPlaces;
        RoundedDigits n;
        // Up to 10^22 the scale is exact and the double product is the
        // nearest double to the exact one.
        std::uint64_t scaled = 0;
        bool const exactScale = fractionDigits <= static_cast<unsigned long long>(kExactPowersOfTen);
        double const scale = exactScale ? std::pow(10.0, static_cast<double>(fractionDigits)) : 0;
        if (exactScale && roundAtExactScale(v, scale, productIsHalf(v * scale), scaled)) {
            n.set(scaled);
        } else {
            ExactDecimal exact;
            expandExactly(v, exact);
            bool const halfUp = exactScale ? productIsHalf(v * scale) : nearestIsHalf(exact, places);
            roundExactly(exact, places, halfUp, n);
        }
        pointAt = appendRounded(text, n, fractionDigits, point);
    } else {
        pointAt = appendComputedDigits(text, v, fractionDigits, point);
    }

    // g drops trailing fraction zeros; without '#' a final point goes too.
    if (strip && point) {
        std::size_t end = text.size();
        while (end > pointAt + 1 && text.data()[end - 1] == '0')
            --end;
        text.truncate(end);
    }
    if (point && !spec.alternate && text.size() == pointAt + 1)
        text.truncate(pointAt);

    if (exponentStyle)
        appendExponent(text, spec.upper ? 'E' : 'e', exponent, kExponentDigits);
    return signLength;
}

} // namespace

std::size_t appendFloat(NumberText& text, double x, FloatSpec const& spec)
{
    return appendFloatBy(text, x, spec, true);
}

std::size_t appendFloatExactly(NumberText& text, double x, FloatSpec const& spec)
{
    return appendFloatBy(text, x, spec, false);
}

} // namespace Private
} // namespace Xtl
