// The double insertion of the text streams in the three widths: the fixed
// table of forms and flags, and a randomised comparison with a model of the
// sixteen steps written here (in double arithmetic, with the exponent taken
// from the digits actually written).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "TextStreamSupport.h"
#include "Xtl/StringStream.h"

namespace {

enum Form
{
    Automatic,
    Fixed,
    Scientific
};

struct Style
{
    Form form = Automatic;
    int precision = 6;
    std::ios_base::fmtflags extra = {}; // showpos, showpoint, uppercase
};

template <class E>
std::string Written(double v, Style const& style)
{
    Xtl::BasicOstringStream<E> os(std::ios_base::out);
    if (style.form == Fixed)
        os.setf(std::ios_base::fixed, std::ios_base::floatfield);
    else if (style.form == Scientific)
        os.setf(std::ios_base::scientific, std::ios_base::floatfield);
    os.setf(style.extra);
    os.precision(style.precision);
    os << v;
    EXPECT_TRUE(os.good());
    return Narrow(os.str().str());
}

template <class E>
class StreamDoubleTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(StreamDoubleTest, AllEncodings);

TYPED_TEST(StreamDoubleTest, Table)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    auto const pos = std::ios_base::showpos;
    auto const point = std::ios_base::showpoint;
    auto const upper = std::ios_base::uppercase;
    struct Row
    {
        double value;
        Style style;
        char const* text;
    };
    Row const rows[] = {
        {0.0, {}, "0"},
        {-0.0, {}, "0"},
        {0.5, {}, "0.5"},
        {12.5, {}, "12.5"},
        {1.0 / 3, {}, "0.333333"},
        {2.0 / 3, {}, "0.666667"},
        {99.99999, {}, "100"},
        {100000, {}, "100000"},
        {999999, {}, "999999"},
        {999999.4, {}, "9.99999e+005"},
        {1000000, {}, "1e+006"},
        {1234567, {}, "1.23457e+006"},
        {1234567, {Automatic, 6, upper}, "1.23457E+006"},
        {0.0001, {}, "0.0001"},
        {0.00001, {}, "1e-005"},
        {-2, {}, "-2"},
        {5, {Automatic, 6, pos}, "+5"},
        {0, {Automatic, 6, pos}, "0"},
        {3.14159, {Fixed, 2}, "3.14"},
        {2.5, {Fixed, 0}, "3"},
        {2.5, {Fixed, 0, point}, "3."},
        {1.5, {Fixed, 6}, "1.500000"},
        {31415.9, {Scientific, 3}, "3.142e+004"},
        {0, {Scientific, 3}, "0.000e+000"},
        {0.000123456, {Scientific, 3}, "1.235e-004"},
        {100, {Scientific, 2}, "1.00e+002"},
        {inf, {}, "inf"},
        {-inf, {Fixed, 3, pos}, "inf"},
        {nan, {}, "NaN"},
        {-nan, {Scientific, 2, upper}, "NaN"},
        // The precision is not used by the automatic form, and the
        // automatic form keeps the point with showpoint.
        {1.0 / 3, {Automatic, 2}, "0.333333"},
        {2, {Automatic, 6, point}, "2."},
        // Both fixed and scientific: scientific.
        {1.5, {Scientific, 1}, "1.5e+000"},
        // The exponent of the digits actually written (the steps' D(m)
        // from log10 would print 10e-301).
        {1e-300, {}, "1e-300"},
        {9.9999999, {Scientific, 2}, "1.00e+001"},
        {1e300, {}, "1e+300"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(Written<TypeParam>(row.value, row.style), row.text) << row.value;
}

TEST(StreamDouble, FixedAndScientificTogether)
{
    Xtl::BasicOstringStream<Lang::Platform::Utf16> os(std::ios_base::out);
    os.setf(std::ios_base::fixed | std::ios_base::scientific);
    os.precision(2);
    os << 1234.5;
    EXPECT_EQ(Narrow(os.str().str()), "1.23e+003");
}

TEST(StreamDouble, LargePrecisionGrows)
{
    // Far past the 512 characters of a fixed work area.
    Xtl::BasicOstringStream<Lang::Platform::Utf8> os(std::ios_base::out);
    os.setf(std::ios_base::fixed, std::ios_base::floatfield);
    os.precision(2000);
    os << 0.5;
    std::string const text = os.str().str();
    ASSERT_EQ(text.size(), 2002u);
    EXPECT_EQ(text.substr(0, 4), "0.50");
    EXPECT_EQ(text.find_first_not_of('0', 3), std::string::npos);
}

// ---- the model ----

int DigitMeasure(double m)
{
    if (m == 0)
        return 0;
    double const c = std::ceil(std::log10(m));
    return static_cast<int>(c) + (std::pow(10.0, c) == m ? 1 : 0);
}

double NextUp(double v)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + 1);
}

// The steps for the values compared: D(m) below 17, at most 15 digits.
std::string Model(double v, Style const& style)
{
    bool const showpos = style.extra & std::ios_base::showpos;
    bool const showpoint = style.extra & std::ios_base::showpoint;
    bool const upper = style.extra & std::ios_base::uppercase;
    // Infinity and NaN, without a sign.
    if (std::isinf(v))
        return "inf";
    if (std::isnan(v))
        return "NaN";
    // The form: automatic is scientific for a nonzero value below 0.0001 or
    // above 999999.
    bool const automatic = style.form == Automatic;
    double m = std::fabs(v);
    bool const scientific = style.form == Scientific || (automatic && v != 0 && (m < 0.0001 || m > 999999.0));
    // The sign.
    std::string t;
    if (v < 0)
        t = "-";
    else if (v > 0 && showpos)
        t = "+";
    // The scientific mantissa, in [1, 10), and its exponent.
    int e = 0;
    if (scientific && m != 0) {
        while (m < 1) {
            m *= 10;
            --e;
        }
        while (m >= 10) {
            m /= 10;
            ++e;
        }
    }
    // The digits before the point, and the fraction digits shown: automatic
    // shows six digits in all.
    int const d = DigitMeasure(m);
    int const n = automatic ? (d < 6 ? 6 - d : 0) : style.precision;
    // A value of fewer than six integer digits whose bit pattern ends in
    // neither 0000 nor 1111 moves up one unit of its last place.
    unsigned const low = static_cast<unsigned>(std::bit_cast<std::uint64_t>(m) & 0xF);
    if (d < 6 && low != 0 && low != 0xF)
        m = NextUp(m);
    // The rounded value, kept as the integer m x 10^N (exact below
    // 2^53, which the values compared keep to).
    double scaled = std::floor(m * std::pow(10.0, n) + 0.5);
    // The exponent from the digits written: a mantissa rounded up to 10.
    if (scientific && scaled >= std::pow(10.0, n + 1)) {
        scaled /= 10;
        ++e;
    }
    // The digits of the rounded value, taken from the integer
    // (the printf digit core's mend of the repeated subtraction and
    // multiplication, which lose digits).
    std::string digits = std::to_string(static_cast<unsigned long long>(scaled));
    if (digits.size() < static_cast<std::size_t>(n) + 1)
        digits.insert(0, static_cast<std::size_t>(n) + 1 - digits.size(), '0');
    t += digits.substr(0, digits.size() - static_cast<std::size_t>(n));
    if (style.precision != 0 || automatic || showpoint)
        t += ".";
    t += digits.substr(digits.size() - static_cast<std::size_t>(n));
    // The automatic form drops trailing fraction zeros.
    if (automatic)
        while (t.size() > 2 && t.back() == '0')
            t.pop_back();
    // A point with nothing after it goes, unless showpoint is set.
    if (!showpoint && t.back() == '.')
        t.pop_back();
    // The exponent, of at least three digits.
    if (scientific) {
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "%c%c%03d", upper ? 'E' : 'e', e < 0 ? '-' : '+', e < 0 ? -e : e);
        t += exponent;
    }
    return t;
}

// True when the model's rounding product lies so near a half that its
// double arithmetic cannot be trusted to decide the tie.
bool NearTie(double v, Style const& style)
{
    double m = std::fabs(v);
    if (m == 0)
        return false;
    bool const scientific = style.form == Scientific || (style.form == Automatic && (m < 0.0001 || m > 999999.0));
    if (scientific)
        m /= std::pow(10.0, std::floor(std::log10(m)));
    int const d = DigitMeasure(m);
    int const n = style.form == Automatic ? (d < 6 ? 6 - d : 0) : style.precision;
    double const product = m * std::pow(10.0, n);
    double const part = product - std::floor(product);
    return std::fabs(part - 0.5) < 1e-6 || part < 1e-6 || part > 1 - 1e-6;
}

TEST(StreamDouble, AgreesWithTheModel)
{
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> power(-9, 12);
    std::uniform_int_distribution<int> form(0, 2);
    std::uniform_int_distribution<int> precision(0, 8);
    std::uniform_int_distribution<int> flags(0, 7);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        double v = mantissa(random) * std::pow(10.0, power(random));
        if (i % 2 == 1)
            v = -v;
        Style style;
        style.form = static_cast<Form>(form(random));
        style.precision = precision(random);
        int const f = flags(random);
        style.extra = (f & 1 ? std::ios_base::showpos : std::ios_base::fmtflags())
                    | (f & 2 ? std::ios_base::showpoint : std::ios_base::fmtflags())
                    | (f & 4 ? std::ios_base::uppercase : std::ios_base::fmtflags());
        // Where the model's double arithmetic is exact enough: fixed values
        // below 10^5 with at most 13 significant digits.
        if (style.form == Fixed && (std::fabs(v) >= 1e5 || DigitMeasure(std::fabs(v)) + style.precision > 13))
            continue;
        if (NearTie(v, style))
            continue;
        ++compared;
        std::string const expected = Model(v, style);
        ASSERT_EQ(Written<Lang::Platform::Utf8>(v, style), expected)
            << std::hexfloat << v << " form " << style.form << " precision " << style.precision << " flags " << f;
        if (i % 16 == 0) {
            ASSERT_EQ(Written<Lang::Platform::Utf16>(v, style), expected) << v;
            ASSERT_EQ(Written<Lang::Platform::Utf32>(v, style), expected) << v;
        }
    }
    EXPECT_GT(compared, 10000);
}

} // namespace
