// The floating-point conversions a, e, f and g of the printf engine in all
// three widths, and the double-text core they share with the text streams.
#include "Xtl/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include <cmath>
#include <limits>
#include <string>

#include "FormatSupport.h"

namespace {

// Pins the exact text of the e, f, g and a conversions, mostly as literals worked out by hand.
// Format strings go through AllWidths; the last test instead fills a FloatSpec through Stream and
// calls appendFloat directly, so no format parsing is involved there. Large values are also
// compared with the C library's digits, cut to seventeen. The tests share only two constants, so
// their order does not matter. The expected forms differ from the C library's: exponents have at
// least three digits, halves round up, and infinity and zero carry no sign.
double const kInf = std::numeric_limits<double>::infinity();
double const kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormatFloat, FixedConversion)
{
    EXPECT_EQ(AllWidths("%f", 1.5), "1.500000");
    EXPECT_EQ(AllWidths("%F", 1.5), "1.500000");
    // The double nearest to 2.675 lies slightly below it, so rounding its exact value would give
    // 2.67; the expected text treats it as the decimal tie it was written as.
    EXPECT_EQ(AllWidths("%.2f", 2.675), "2.68");
    // 0.125 is held exactly, so this is a true tie: it goes up to 0.13, where half-to-even would
    // give 0.12. The same holds for 2.5 giving 3 below.
    EXPECT_EQ(AllWidths("%.2f", 0.125), "0.13");
    EXPECT_EQ(AllWidths("%.0f", 2.5), "3");
    EXPECT_EQ(AllWidths("%.0f", 3.14159), "3");
    EXPECT_EQ(AllWidths("%#.0f", 3.14159), "3.");
    EXPECT_EQ(AllWidths("%f", 0.0), "0.000000");
    // Negative zero loses its sign, and '+' adds none to a zero, but the space flag still writes
    // its space. A nonzero value that merely rounds to zero keeps its minus, as -0.04 does further
    // down.
    EXPECT_EQ(AllWidths("%f", -0.0), "0.000000");
    EXPECT_EQ(AllWidths("%+f", 0.0), "0.000000");
    EXPECT_EQ(AllWidths("% f", 0.0), " 0.000000");
    EXPECT_EQ(AllWidths("% f", -0.0), " 0.000000");
    EXPECT_EQ(AllWidths("%+f", 2.0), "+2.000000");
    EXPECT_EQ(AllWidths("% f", 2.0), " 2.000000");
    EXPECT_EQ(AllWidths("%f", -2.0), "-2.000000");
    // The zeros go between sign and digits, and the sign counts towards the width: "+12.50000" has
    // 9 characters, so a width of 10 adds one zero.
    EXPECT_EQ(AllWidths("%+010.5f", 12.5), "+012.50000");
    EXPECT_EQ(AllWidths("%010.03f", 12.5), "000012.500");
    EXPECT_EQ(AllWidths("%03.0f", 5.4), "005");
    EXPECT_EQ(AllWidths("%-8.2f|", -1.5), "-1.50   |");
    EXPECT_EQ(AllWidths("%8.2f|", -1.5), "   -1.50|");
    EXPECT_EQ(AllWidths("%.3f", 0.0005), "0.001");
    EXPECT_EQ(AllWidths("%.1f", 0.04), "0.0");
    EXPECT_EQ(AllWidths("%.1f", -0.04), "-0.0");
    EXPECT_EQ(AllWidths("%f", 1e20), "1" + std::string(20, '0') + ".000000");
    // 17 computed integer digits, then zeros.
    EXPECT_EQ(AllWidths("%.0f", 1e22), "1" + std::string(22, '0'));
    // The largest double has 309 integer digits: 17 computed ones and 292 zeros.
    EXPECT_EQ(AllWidths("%.0f", 1.7976931348623157e308), "17976931348623157" + std::string(292, '0'));
    EXPECT_EQ(AllWidths("%Lf", 2.25L), "2.250000");
    EXPECT_EQ(AllWidths("%llf|%jf", 0.5L, 0.25L), "0.500000|0.250000");
    EXPECT_EQ(AllWidths("%lf", 2.25), "2.250000");
}

TEST(FormatFloat, ExponentConversion)
{
    // Without a precision a nonzero value gets five fraction digits under e, while zero gets six
    // (next line). An explicit precision counts fraction digits as usual.
    EXPECT_EQ(AllWidths("%e", 1.0), "1.00000e+000");
    EXPECT_EQ(AllWidths("%e", 0.0), "0.000000e+000");
    EXPECT_EQ(AllWidths("%e", 10.0), "1.00000e+001");
    EXPECT_EQ(AllWidths("%e", 1000000.0), "1.00000e+006");
    EXPECT_EQ(AllWidths("%.3e", 1234.5678), "1.235e+003");
    EXPECT_EQ(AllWidths("%E", -1.5), "-1.50000E+000");
    // Rounding to five fraction digits carries past the leading 9, so the mantissa becomes 1.00000
    // again and the exponent goes up by one.
    EXPECT_EQ(AllWidths("%e", 9.9999996), "1.00000e+001");
    EXPECT_EQ(AllWidths("%.2e", 0.000123456), "1.23e-004");
    EXPECT_EQ(AllWidths("%.0e", 5.0), "5e+000");
    EXPECT_EQ(AllWidths("%#.0e", 5.0), "5.e+000");
    EXPECT_EQ(AllWidths("%.3e", 1e-123), "1.000e-123");
    EXPECT_EQ(AllWidths("%.3e", 1.5e300), "1.500e+300");
    EXPECT_EQ(AllWidths("%013.2e", -25.0), "-0002.50e+001");
}

TEST(FormatFloat, GeneralConversion)
{
    EXPECT_EQ(AllWidths("%g", 0.0), "0");
    EXPECT_EQ(AllWidths("%g", 100000.0), "100000");
    EXPECT_EQ(AllWidths("%g", 1000000.0), "1e+006");
    EXPECT_EQ(AllWidths("%g", 0.0001), "0.0001");
    EXPECT_EQ(AllWidths("%g", 0.00001), "1e-005");
    EXPECT_EQ(AllWidths("%g", 123.456), "123.456");
    EXPECT_EQ(AllWidths("%g", 1234567.0), "1.23457e+006");
    EXPECT_EQ(AllWidths("%G", 1234567.0), "1.23457E+006");
    EXPECT_EQ(AllWidths("%g", 0.5), "0.5");
    EXPECT_EQ(AllWidths("%g", 100.0), "100");
    // '#' keeps the point but not the trailing zeros, so this is "1." and not C's "1.00000".
    EXPECT_EQ(AllWidths("%#g", 1.0), "1.");
    // log10 of 123 is about 2.09: above a precision of 2, which selects the exponent form, but
    // below 3, so the next line stays fixed.
    EXPECT_EQ(AllWidths("%.2g", 123.0), "1.2e+002");
    EXPECT_EQ(AllWidths("%.3g", 123.0), "123");
    EXPECT_EQ(AllWidths("%.3g", 1234.5), "1.23e+003");
    // The precision counts from the first significant digit: the value needs three zeros after the
    // point, so three digits mean six fraction places.
    EXPECT_EQ(AllWidths("%.3g", 0.00012345), "0.000123");
    // By its logarithm 10 would exceed a precision of 0, yet values up to 10 in magnitude stay in
    // fixed form.
    EXPECT_EQ(AllWidths("%.0g", -10.0), "-10");
    EXPECT_EQ(AllWidths("%g", 1.0 / 3), "0.333333");
    EXPECT_EQ(AllWidths("%g", 99.99999), "100");
    EXPECT_EQ(AllWidths("%g", 999999.0), "999999");
    // The style is chosen from the unrounded value: 999999.4 is already above 999999, so it takes
    // the exponent form although it would round to 999999.
    EXPECT_EQ(AllWidths("%g", 999999.4), "9.99999e+005");
    EXPECT_EQ(AllWidths("%+g", 0.0), "0");
    EXPECT_EQ(AllWidths("%+g", 5.0), "+5");
    EXPECT_EQ(AllWidths("%08g", -2.5), "-00002.5");
}

// Where the steps would put fraction digits without their point ("01" for
// 0.05 under "%.0g"), the point is written.
TEST(FormatFloat, FractionDigitsAlwaysFollowAPoint)
{
    // One zero follows the point in 0.05, so precision 0 still leaves one fraction place: 0.05 *
    // 10 is a half and rounds up to 1, written 0.1. 0.5 has no such zero, gets no fraction place
    // and becomes 1.
    EXPECT_EQ(AllWidths("%.0g", 0.05), "0.1");
    EXPECT_EQ(AllWidths("%.0g", -0.05), "-0.1");
    EXPECT_EQ(AllWidths("%#.0g", 0.05), "0.1");
    EXPECT_EQ(AllWidths("%.0g", 0.5), "1");
    EXPECT_EQ(AllWidths("%.0f", 0.05), "0");
}

// The rounded value's digits are written from the rounded integer, not
// re-extracted from the double, where the last digits were lost
// ("5868801.2" for 5868801.34, "0.0007309" for 0.000731).
TEST(FormatFloat, DigitsOfTheRoundedValueAreExact)
{
    EXPECT_EQ(AllWidths("%.1f", 5868801.34), "5868801.3");
    EXPECT_EQ(AllWidths("%.6f", 908532.7601), "908532.760100");
    EXPECT_EQ(AllWidths("%.2f", 1234567.89), "1234567.89");
    EXPECT_EQ(AllWidths("%.2f", 6114820683.65), "6114820683.65");
    EXPECT_EQ(AllWidths("%f", 0.00677956963776), "0.006780");
    EXPECT_EQ(AllWidths("%.9f", 0.00096), "0.000960000");
    EXPECT_EQ(AllWidths("%.4g", 0.000731), "0.000731");
    EXPECT_EQ(AllWidths("%.3g", -0.000489), "-0.000489");
    EXPECT_EQ(AllWidths("%.15g", -0.04819572), "-0.04819572");
    EXPECT_EQ(AllWidths("%.8f", 6829756.306), "6829756.30600000");
    EXPECT_EQ(AllWidths("%.3e", 6829756.306), "6.830e+006");
    // The double nearest to 9.995 is slightly below it but still counts as a tie: 999.5 goes up to
    // 1000, and the carry raises the exponent.
    EXPECT_EQ(AllWidths("%.2e", 9.995), "1.00e+001");
    // Products that land next to a half in double arithmetic are rounded by
    // their exact value; one that lands on the half rounds up, as a decimal
    // tie does (the exact products here are ...843.498 and ...792.48).
    EXPECT_EQ(AllWidths("%f", 8822870940.0879574), "8822870940.087957");
    EXPECT_EQ(AllWidths("%.2f", 50385282703163.969), "50385282703163.97");
    // Near 3.7e13 neighbouring doubles are 1/128 apart, so the product's .498 is stored as 64/128,
    // exactly a half, and goes up to ...844.
    EXPECT_EQ(AllWidths("%f", 36862943.347843498), "36862943.347844");
    EXPECT_EQ(AllWidths("%.8f", 3285083.3436579248), "3285083.34365793");
}

TEST(FormatFloat, LargeIntegerDigitsAreDigits)
{
    // 17 computed digits, then zeros; never characters past '9'.
    EXPECT_EQ(AllWidths("%.0f", 97050616434429968.0), "97050616434429968");
    EXPECT_EQ(AllWidths("%f", 9.2932617888744947e17), "929326178887449470.000000");
    EXPECT_EQ(AllWidths("%f", -9.1904745772095887e18), "-9190474577209588700.000000");
    EXPECT_EQ(AllWidths("%.0f", 1e20), "100000000000000000000");

    // Against glibc's exact digits, cut after the seventeenth.
    std::mt19937_64 random(11);
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    for (int i = 0; i < 20000; ++i) {
        // The 53 random bits over 2^53 give a factor from 1 to 2, and the exponent runs from 53 to
        // 1022. Each value is therefore finite and a whole number, so "%.0f" has nothing to round
        // in the C library's text.
        double x = std::ldexp(1.0 + static_cast<double>(random() >> 11) / 9007199254740992.0,
                              53 + static_cast<int>(random() % 970));
        // 309 digits and the terminator are the most that a finite double needs here.
        char exact[400];
        snprintf(exact, sizeof exact, "%.0f", x);
        std::string expected = exact;
        // The tail is overwritten without rounding the seventeenth digit. Values near 2^53 have
        // only 16 digits, and the loop then leaves them alone.
        for (size_t k = 17; k < expected.size(); ++k)
            expected[k] = '0';
        ASSERT_EQ(AllWidths("%.0f", x), expected) << exact;
    }
}

TEST(FormatFloat, InfinityAndNaN)
{
    // Both signs must give the same text: the minus, '+' and the upper-case conversions have no
    // effect, but width and the zero flag still pad, hence "00000inf".
    for (double x : {kInf, -kInf}) {
        EXPECT_EQ(AllWidths("%f", x), "inf");
        EXPECT_EQ(AllWidths("%+E", x), "inf");
        EXPECT_EQ(AllWidths("%G", x), "inf");
        EXPECT_EQ(AllWidths("%08f", x), "00000inf");
        EXPECT_EQ(AllWidths("%-6f|", x), "inf   |");
        EXPECT_EQ(AllWidths("%a", x), "inf");
    }
    EXPECT_EQ(AllWidths("%f", kNaN), "NaN");
    EXPECT_EQ(AllWidths("%+e", -kNaN), "NaN");
    EXPECT_EQ(AllWidths("%5G", kNaN), "  NaN");
    EXPECT_EQ(AllWidths("%A", kNaN), "NaN");
    EXPECT_EQ(AllWidths("%Lf", static_cast<long double>(-kInf)), "inf");
}

TEST(FormatFloat, HexadecimalConversion)
{
    // Six fraction digits are the default here, where C would print as many as the value needs.
    // The point stays even at precision 0 without '#'.
    EXPECT_EQ(AllWidths("%a", 1.0), "0x1.000000p+0");
    EXPECT_EQ(AllWidths("%a", 1.5), "0x1.800000p+0");
    EXPECT_EQ(AllWidths("%a", -2.0), "-0x1.000000p+1");
    EXPECT_EQ(AllWidths("%a", 0.5), "0x1.000000p-1");
    EXPECT_EQ(AllWidths("%a", 1.03125), "0x1.080000p+0");
    EXPECT_EQ(AllWidths("%.3a", 1.0), "0x1.000p+0");
    EXPECT_EQ(AllWidths("%.0a", 1.0), "0x1.p+0");
    // 255 is 1.9921875 * 2^7; its seven fraction bits 1111111 fill up with a zero bit to the hex
    // digits FE.
    EXPECT_EQ(AllWidths("%A", 255.0), "0X1.FE0000P+7");
    // Cut, not rounded; zeros past the 13 digits of the fraction.
    EXPECT_EQ(AllWidths("%.2a", 1.0 + 0x0.FFFFFFFFFFFFFp0), "0x1.ffp+0");
    EXPECT_EQ(AllWidths("%.15a", 0.1), "0x1.999999999999a00p-4");
    EXPECT_EQ(AllWidths("%+a|% a", 1.0, 1.0), "+0x1.000000p+0| 0x1.000000p+0");
    // Zero padding goes after the "0x" prefix, not before it.
    EXPECT_EQ(AllWidths("%015a", -1.5), "-0x01.800000p+0");
    // The fraction is thirteen f digits; rounding to six would carry out of it, cutting leaves
    // them as they are.
    EXPECT_EQ(AllWidths("%a", 1.7976931348623157e308), "0x1.ffffffp+1023");
    EXPECT_EQ(AllWidths("%a", 2.2250738585072014e-308), "0x1.000000p-1022");
    // Zero and subnormal values in C's form: leading digit 0.
    EXPECT_EQ(AllWidths("%a", 0.0), "0x0.000000p+0");
    EXPECT_EQ(AllWidths("%a", -0.0), "0x0.000000p+0");
    // The smallest subnormal is 2^-1074, that is 2^-52 * 2^-1022: a single 1 in the thirteenth hex
    // digit.
    EXPECT_EQ(AllWidths("%.13a", 4.9406564584124654e-324), "0x0.0000000000001p-1022");
    EXPECT_EQ(AllWidths("%A", 1.1125369292536007e-308), "0X0.800000P-1022");
}

// A precision so large that 10^F would overflow is clamped for the rounding:
// the value prints with all its digits instead of turning into NaN. (Values
// from 10^5 on are not nudged, so their digits are exact.)
TEST(FormatFloat, HugePrecisionsStayFinite)
{
    // 131072.25 is held exactly, so the 400 fraction digits are "25" and 398 zeros, although
    // 10^400 is beyond a double's range.
    EXPECT_EQ(AllWidths("%.400f", 131072.25), "131072.25" + std::string(398, '0'));
    EXPECT_EQ(AllWidths("%.330f", 1e16), "10000000000000000." + std::string(330, '0'));
    std::string small = AllWidths("%.1000f", 7.0);
    EXPECT_EQ(small.size(), 1002u);
    EXPECT_EQ(small.substr(0, 17), "7.000000000000000");
    std::string mantissa = AllWidths("%.400e", 2.0);
    // One digit, the point, 400 fraction digits and the five characters of "e+000" make 407, so
    // the exponent starts at index 402.
    EXPECT_EQ(mantissa.size(), 407u);
    EXPECT_EQ(mantissa.substr(0, 17), "2.000000000000000");
    EXPECT_EQ(mantissa.substr(402), "e+000");
}

// The core in the forms of the text streams' double insertion: automatic
// (g without a precision), fixed (f) and scientific (e), with showpoint as
// '#', showpos as '+' and uppercase.
std::string Stream(double x, char conversion, long long precision, bool upper = false, bool plus = false,
                   bool point = false)
{
    Xtl::Private::NumberText text;
    Xtl::Private::FloatSpec spec;
    spec.conversion = conversion;
    // -1 means that no precision was given; under g that yields six significant digits, as in
    // 0.333333.
    spec.precision = precision;
    spec.upper = upper;
    spec.plus = plus;
    spec.alternate = point;
    Xtl::Private::appendFloat(text, x, spec);
    return std::string(text.data(), text.size());
}

TEST(FormatFloat, CoreGivesTheStreamDoubleForms)
{
    struct Row
    {
        double value;
        char conversion;
        long long precision;
        // These follow the order of Stream's last three parameters. All are bool, so a swapped
        // pair would still compile.
        bool upper, plus, point;
        char const* text;
    } const rows[] = {
        {0.0, 'g', -1, false, false, false, "0"},
        {-0.0, 'g', -1, false, false, false, "0"},
        {0.5, 'g', -1, false, false, false, "0.5"},
        {12.5, 'g', -1, false, false, false, "12.5"},
        {1.0 / 3, 'g', -1, false, false, false, "0.333333"},
        {2.0 / 3, 'g', -1, false, false, false, "0.666667"},
        {99.99999, 'g', -1, false, false, false, "100"},
        {100000, 'g', -1, false, false, false, "100000"},
        {999999, 'g', -1, false, false, false, "999999"},
        {999999.4, 'g', -1, false, false, false, "9.99999e+005"},
        {1000000, 'g', -1, false, false, false, "1e+006"},
        {1234567, 'g', -1, false, false, false, "1.23457e+006"},
        {1234567, 'g', -1, true, false, false, "1.23457E+006"},
        {0.0001, 'g', -1, false, false, false, "0.0001"},
        {0.00001, 'g', -1, false, false, false, "1e-005"},
        {-2, 'g', -1, false, false, false, "-2"},
        {5, 'g', -1, false, true, false, "+5"},
        {0, 'g', -1, false, true, false, "0"},
        {3.14159, 'f', 2, false, false, false, "3.14"},
        {2.5, 'f', 0, false, false, false, "3"},
        {2.5, 'f', 0, false, false, true, "3."},
        {1.5, 'f', 6, false, false, false, "1.500000"},
        {31415.9, 'e', 3, false, false, false, "3.142e+004"},
        {0, 'e', 3, false, false, false, "0.000e+000"},
        {0.000123456, 'e', 3, false, false, false, "1.235e-004"},
        {100, 'e', 2, false, false, false, "1.00e+002"},
        {kInf, 'f', 6, false, true, false, "inf"},
        {-kInf, 'g', -1, false, false, false, "inf"},
        {kNaN, 'e', 3, false, false, false, "NaN"},
    };
    for (Row const& row : rows) {
        // Several rows share a text ("0", "inf"), so the trace alone may not tell which row
        // failed.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Stream(row.value, row.conversion, row.precision, row.upper, row.plus, row.point), row.text);
    }
}

} // namespace
