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
// Integers below 2^53 (16 decimal digits) are exact in a double.
constexpr double kExactIntegers = 9007199254740992.0;
constexpr int kExactIntegerDigits = 16;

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
        int computed = digits < kComputedIntegerDigits ? digits : kComputedIntegerDigits;
        double done = 0;
        for (int k = 0; k < computed; ++k) {
            double place = std::pow(10.0, digits - 1 - k);
            int digit = static_cast<int>((v - done) / place);
            text.push(digit < 0 ? '0' : static_cast<char>('0' + digit));
            done = place * static_cast<double>(static_cast<std::uint64_t>(v / place));
        }
        if (digits >= kComputedIntegerDigits) {
            text.append(static_cast<std::size_t>(digits - kComputedIntegerDigits), '0');
            fraction = 0;
        } else {
            fraction = v - done;
        }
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
        double scaled = std::floor(v * scale + 0.5);
        if (scaled < kExactIntegers) {
            // The rounded decimal is the integer scaled / 10^roundedAt: its
            // digits come from the integer, where they are exact.
            auto n = static_cast<std::uint64_t>(scaled);
            if (exponentStyle && roundedAt < kExactIntegerDigits && n >= powerOfTen(roundedAt + 1)) {
                n /= 10;
                ++exponent;
            }
            pointAt = appendScaledDigits(text, n, roundedAt, fractionDigits, point);
        } else {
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
