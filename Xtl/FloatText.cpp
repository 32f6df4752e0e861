#include "Xtl/FloatText.h"

#include <bit>
#include <cmath>
#include <cstdint>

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
// 10^308 is the largest power of ten below the largest double.
constexpr int kLargestPowerOfTen = 308;
constexpr int kFractionBits = 52;
constexpr int kExponentBias = 1023;
constexpr int kHexFractionDigits = 13;
// 10^22 is the largest power of ten a double holds exactly.
constexpr int kExactPowersOfTen = 22;
// Rounded values are kept as integers below 2^63; every 19-digit power of
// ten that the e form compares with still fits an unsigned 64-bit integer.
constexpr double kRoundedIntegers = 9223372036854775808.0;
// Integer parts print from an exact integer of up to 309 digits, built in
// limbs of nine decimal digits; a limb (below 2^30) shifted by at most 32
// bits at a time stays below 2^62.
constexpr std::size_t kMaxIntegerDigits = 310;
constexpr std::uint64_t kLimbBase = 1000000000;
constexpr int kLimbShift = 32;
constexpr int kSignificandBits = 53;
// Below 2^52 a double and the double half above it are both exact.
constexpr double kHalfExactIntegers = 4503599627370496.0;

std::uint64_t powerOfTen(int n)
{
    std::uint64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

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

// A value whose bit pattern ends in neither 0000 nor 1111 stands for a
// decimal written in the source; moving it up one step makes its ties round
// up and its last digit survive truncation.
bool looksDecimal(double v)
{
    unsigned low = static_cast<unsigned>(std::bit_cast<std::uint64_t>(v) & 0xF);
    return low != 0 && low != 0xF;
}

// floor(v * scale + 0.5), scale being 10^decimals. Up to 10^22 the scale is
// exact and the exact product is split into its double and the error of that
// double (fma), so a product that lands on or next to a half is decided by
// what it really is. False when the result would not fit below 2^63 (2^52
// for larger scales).
bool roundHalfUp(double v, double scale, int decimals, std::uint64_t& rounded)
{
    double product = v * scale;
    if (decimals > kExactPowersOfTen) {
        // The scale itself is rounded: the double product is all there is.
        // Below 2^52 adding the half is still exact.
        if (!(product < kHalfExactIntegers))
            return false;
        rounded = static_cast<std::uint64_t>(std::floor(product + 0.5));
        return true;
    }
    if (!(product < kRoundedIntegers))
        return false;
    double error = std::fma(v, scale, -product);
    double whole = std::floor(product);
    double part = product - whole;
    std::uint64_t n = static_cast<std::uint64_t>(whole);
    if (part != 0) {
        // Below 2^52 the error is under half a unit: one half is crossed at most once.
        if ((part - 0.5) + error >= 0)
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

// The decimal digits, most significant first, of an integer-valued double
// of at least 1: its 53-bit significand times a power of two, worked out in
// base-10^9 limbs. Returns the number of digits.
std::size_t integerDigits(double whole, char* out)
{
    int exponent = 0;
    double significand = std::frexp(whole, &exponent); // whole = significand * 2^exponent
    std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(significand, kSignificandBits));
    int shift = exponent - kSignificandBits;
    // An integer-valued double has no set bits below its units.
    for (; shift < 0; ++shift)
        m >>= 1;

    std::uint32_t limbs[kMaxIntegerDigits / 9 + 2];
    std::size_t count = 0;
    for (; m != 0; m /= kLimbBase)
        limbs[count++] = static_cast<std::uint32_t>(m % kLimbBase);
    while (shift > 0) {
        int step = shift < kLimbShift ? shift : kLimbShift;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t value = (static_cast<std::uint64_t>(limbs[i]) << step) + carry;
            limbs[i] = static_cast<std::uint32_t>(value % kLimbBase);
            carry = value / kLimbBase;
        }
        for (; carry != 0; carry /= kLimbBase)
            limbs[count++] = static_cast<std::uint32_t>(carry % kLimbBase);
        shift -= step;
    }

    std::size_t n = 0;
    char cell[9];
    for (std::size_t i = count; i > 0; --i) {
        std::uint32_t limb = limbs[i - 1];
        for (int k = 8; k >= 0; --k, limb /= 10)
            cell[k] = static_cast<char>('0' + limb % 10);
        std::size_t from = 0;
        if (i == count)
            while (from < 8 && cell[from] == '0')
                ++from;
        for (std::size_t k = from; k < 9; ++k)
            out[n++] = cell[k];
    }
    return n;
}

// The number of decimals v is rounded at: F, but never so many that 10^F or
// v * 10^F leaves the range of a double (D is the digit measure of v).
int roundingDigits(unsigned long long fractionDigits, int digits)
{
    unsigned long long limit = static_cast<unsigned long long>(kLargestPowerOfTen - (digits > 0 ? digits : 0));
    return static_cast<int>(fractionDigits < limit ? fractionDigits : limit);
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

// Digits of the value v, rounded already: at most 17 integer digits are
// computed (the rest print as '0'), then the fraction digits one
// multiplication each. Returns the position of the point.
std::size_t appendValueDigits(NumberText& text, double v, unsigned long long fractionDigits, bool point)
{
    // Second measure and nudge, so that truncation keeps the last digit.
    int digits = digitMeasure(v);
    if (digits < kDefaultDigits && v != 0)
        v = nextUp(v);

    double fraction;
    if (v < 1) {
        text.push('0');
        fraction = v;
    } else {
        // The integer part of a double is an exact integer: its digits come
        // from it exactly, up to the computed ones (the division steps of
        // pow(10, k) lose the last digits and can even leave 0..9).
        double whole = std::floor(v);
        char integer[kMaxIntegerDigits];
        std::size_t n = integerDigits(whole, integer);
        for (std::size_t i = 0; i < n; ++i)
            text.push(i < static_cast<std::size_t>(kComputedIntegerDigits) ? integer[i] : '0');
        fraction = v - whole;
    }

    std::size_t pointAt = text.size();
    if (point)
        text.push('.');
    char* out = text.extend(static_cast<std::size_t>(fractionDigits));
    for (unsigned long long i = 0; i < fractionDigits; ++i) {
        double t = fraction * 10;
        out[i] = static_cast<char>('0' + static_cast<int>(t) % 10);
        fraction = t - static_cast<double>(static_cast<std::uint64_t>(t));
    }
    return pointAt;
}

// Digits of scaled / 10^roundedAt, followed by zeros up to fractionDigits
// fraction digits. Returns the position of the point.
std::size_t appendScaledDigits(NumberText& text, std::uint64_t scaled, int roundedAt, unsigned long long fractionDigits,
                               bool point)
{
    char digits[20];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    std::size_t const fractionPart = static_cast<std::size_t>(roundedAt);
    // digits[] is least significant first; the fraction is its low part.
    if (n > fractionPart) {
        for (std::size_t i = n; i > fractionPart; --i)
            text.push(digits[i - 1]);
    } else {
        text.push('0');
    }
    std::size_t pointAt = text.size();
    if (point)
        text.push('.');
    if (fractionPart > n)
        text.append(fractionPart - n, '0');
    for (std::size_t i = n < fractionPart ? n : fractionPart; i > 0; --i)
        text.push(digits[i - 1]);
    text.append(static_cast<std::size_t>(fractionDigits - fractionPart), '0');
    return pointAt;
}

} // namespace

std::size_t appendFloat(NumberText& text, double x, FloatSpec const& spec)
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

    // Value: for e, the mantissa in [1, 10) and its exponent.
    double v = magnitude;
    long long exponent = 0;
    if (exponentStyle && x != 0) {
        while (v < 1) {
            v *= 10;
            --exponent;
        }
        while (v >= 10) {
            v /= 10;
            ++exponent;
        }
    }

    // Fraction digits.
    int digits = digitMeasure(v);
    unsigned long long fractionDigits;
    if (precision < 0)
        fractionDigits = digits < kDefaultDigits ? static_cast<unsigned long long>(kDefaultDigits - digits) : 0;
    else if (!strip)
        fractionDigits = static_cast<unsigned long long>(precision);
    else
        fractionDigits = digits < precision ? static_cast<unsigned long long>(precision - digits) : 0;

    // First nudge, then rounding half up at the fraction digits.
    if (digits < kDefaultDigits && looksDecimal(v))
        v = nextUp(v);
    // Decimal point, also wherever fraction digits follow (a g precision of
    // 0 on a value below 0.1 still asks for some).
    bool const point = spec.alternate || precision != 0 || fractionDigits != 0;
    std::size_t pointAt;
    if (digits < kComputedIntegerDigits) {
        int roundedAt = roundingDigits(fractionDigits, digits);
        double scale = std::pow(10.0, roundedAt);
        std::uint64_t n = 0;
        if (roundHalfUp(v, scale, roundedAt, n)) {
            // The rounded decimal is the integer n / 10^roundedAt: its digits
            // come from the integer, where they are exact.
            if (exponentStyle && n >= powerOfTen(roundedAt + 1)) {
                n /= 10;
                ++exponent;
            }
            pointAt = appendScaledDigits(text, n, roundedAt, fractionDigits, point);
        } else {
            double scaled = std::floor(v * scale + 0.5);
            v = scaled / scale;
            if (exponentStyle && v >= 10) {
                v /= 10;
                ++exponent;
            }
            pointAt = appendValueDigits(text, v, fractionDigits, point);
        }
    } else {
        pointAt = appendValueDigits(text, v, fractionDigits, point);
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

} // namespace Private
} // namespace Xtl
