// The rounding of the e, f and g conversions against a model written here:
// the steps in double arithmetic (digit measure, nudge, the product v * 10^F)
// say whether a product lands on a half, which rounds up; every other case
// is the exact value rounded half up, its digits taken from the C library's
// exact "%.*e" / "%.*f" expansion of the (nudged) double.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "FormatSupport.h"

namespace {

TEST(FormatFloatRounding, TiesAndLargeValuesOfTheReports)
{
    struct Row
    {
        char const* format;
        double value;
        char const* text;
    } const rows[] = {
        // Exact ties under e: the mantissa is scaled once, its product lands on the half.
        {"%.4e", 41849.5, "4.1850e+004"},
        {"%.5g", -875555.0, "-8.7556e+005"},
        {"%.2e", 551.5, "5.52e+002"},
        {"%.3e", 18635.0, "1.864e+004"},
        {"%.10e", 8.5778794024500032e+197, "8.5778794025e+197"},
        {"%.3E", 18635.0, "1.864E+004"},
        // Decimal ties written in the source whose low bits skip the nudge.
        {"%.2f", 1.535, "1.54"},
        {"%.2f", 657.045, "657.05"},
        {"%.3f", 60.7645, "60.765"},
        {"%.4f", 6.65325, "6.6533"},
        {"%.3e", 0.0012345, "1.235e-003"},
        {"%.2f", -1.535, "-1.54"},
        // Products past 2^63: the value's exact digits.
        {"%f", 30863142263527.0, "30863142263527.000000"},
        {"%.8f", -1e15, "-1000000000000000.00000000"},
        {"%.11f", 1e14, "100000000000000.00000000000"},
        {"%.12f", 123456789012.375, "123456789012.375000000000"},
        {"%.3f", 4503599627370495.5, "4503599627370495.500"},
        {"%.0f", 4503599627370495.5, "4503599627370496"},
        // Precisions past the exactly held powers of ten: exact digits too
        // (0.1 is nudged first; 1e300's own digits under e).
        {"%.25f", 0.1, "0.1000000000000000194289029"},
        {"%.25f", 0.375, "0.3750000000000000000000000"},
        {"%.20e", 1e300, "1.00000000000000005250e+300"},
        {"%.3e", 1e23, "1.000e+023"},
        {"%.17e", 1e23, "9.99999999999999916e+022"},
        {"%.3e", 4.9406564584124654e-324, "4.941e-324"},
        {"%.30f", 1e-300, "0.000000000000000000000000000000"},
        // The ends of the range.
        {"%.3e", 1.7976931348623157e308, "1.798e+308"},
        {"%.2e", 2.2250738585072014e-308, "2.23e-308"},
        {"%.5g", 1e-320, "9.9999e-321"},
        {"%.0e", 9.5, "1e+001"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(AllWidths(row.format, row.value), row.text) << row.format << " of " << row.value;

    // Every digit of 2^-1070 (1070 fraction digits, 747 of them significant;
    // low bits 0000, so not nudged), then zeros.
    char exact[1200];
    std::snprintf(exact, sizeof exact, "%.1100f", std::ldexp(1.0, -1070));
    EXPECT_EQ(AllWidths("%.1100f", std::ldexp(1.0, -1070)), exact);
}

// ---- the model -------------------------------------------------------------

// Digit measure of the steps: ceil(log10 v), one more on an exact power.
int Measure(double v)
{
    if (v == 0)
        return 0;
    double c = std::ceil(std::log10(v));
    return static_cast<int>(c) + (std::pow(10.0, c) == v ? 1 : 0);
}

bool NudgedBySteps(double v, int digits)
{
    unsigned low = static_cast<unsigned>(std::bit_cast<std::uint64_t>(v) & 0xF);
    return digits < 6 && low != 0 && low != 0xF;
}

// The C library's exact digits of w >= 0: all significant digits (no point)
// and the power of ten of the first one.
void ExactDigits(double w, std::string& digits, int& exponent)
{
    int binary = 0;
    std::frexp(w, &binary);
    // A double has at most 53 - binary fraction digits; its integer digits
    // are about 0.302 per bit.
    int precision = (binary < 53 ? 53 - binary : 0) + (binary > 0 ? binary * 31 / 100 : 0) + 4;
    std::vector<char> buffer(static_cast<std::size_t>(precision) + 16);
    std::snprintf(buffer.data(), buffer.size(), "%.*e", precision, w);
    std::string text = buffer.data();
    std::size_t e = text.find('e');
    digits = text.substr(0, 1) + text.substr(2, e - 2);
    exponent = std::stoi(text.substr(e + 1));
}

// Keeps `kept` significant digits (kept may be 0 or negative: nothing kept)
// rounding half up, or one up from the cut when the steps' product is a half.
// Returns the kept digits; a carry past the first digit adds one in front.
std::string RoundDigits(std::string const& digits, int kept, bool productHalf, bool& carried)
{
    carried = false;
    std::string out = kept > 0 ? digits.substr(0, static_cast<std::size_t>(kept)) : "";
    if (kept >= static_cast<int>(digits.size())) {
        out.append(static_cast<std::size_t>(kept) - digits.size(), '0');
        return out;
    }
    bool up = productHalf || (kept >= 0 && digits[static_cast<std::size_t>(kept)] >= '5');
    if (!up)
        return out;
    int i = static_cast<int>(out.size()) - 1;
    for (; i >= 0 && out[static_cast<std::size_t>(i)] == '9'; --i)
        out[static_cast<std::size_t>(i)] = '0';
    if (i >= 0) {
        ++out[static_cast<std::size_t>(i)];
    } else {
        out.insert(out.begin(), '1');
        carried = true;
    }
    return out;
}

std::string ExponentText(int e)
{
    char text[16];
    std::snprintf(text, sizeof text, "e%c%03d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    return text;
}

// The sum of two exact decimals given as digits and the power of ten of
// their first digit.
void AddDigits(std::string& digits, int& exponent, std::string const& other, int otherExponent)
{
    int top = std::max(exponent, otherExponent) + 1;
    int bottom = std::min(exponent + 1 - static_cast<int>(digits.size()), otherExponent + 1 - static_cast<int>(other.size()));
    auto at = [](std::string const& d, int e, int place) {
        int i = e - place;
        return i >= 0 && i < static_cast<int>(d.size()) ? d[static_cast<std::size_t>(i)] - '0' : 0;
    };
    std::string sum(static_cast<std::size_t>(top - bottom + 1), '0');
    int carry = 0;
    for (int place = bottom; place <= top; ++place) {
        int digit = at(digits, exponent, place) + at(other, otherExponent, place) + carry;
        carry = digit / 10;
        sum[static_cast<std::size_t>(top - place)] = static_cast<char>('0' + digit % 10);
    }
    std::size_t first = sum.find_first_not_of('0');
    digits = sum.substr(first);
    exponent = top - static_cast<int>(first);
}

// "%.{p}{conversion}" of x (x finite, not zero, from 10^-22 to 10^22 under
// e; p from 0 to 22; conversion e, f or g).
std::string Model(char conversion, int p, double x)
{
    double const magnitude = std::fabs(x);
    bool exponentStyle = conversion == 'e';
    if (conversion == 'g')
        exponentStyle = magnitude < 0.0001 || magnitude > 999999.0
                     || (magnitude > 10.0 && std::log10(magnitude) > p);

    // The exact value: its digits and the power of ten of the first.
    std::string digits;
    int e = 0;
    ExactDigits(magnitude, digits, e);

    // The steps in double arithmetic; under e on the mantissa scaled once.
    double v = magnitude;
    if (exponentStyle)
        v = e >= 0 ? magnitude / std::pow(10.0, e) : magnitude * std::pow(10.0, -e);
    int const d = Measure(v);
    int const fraction = conversion == 'g' ? (d < p ? p - d : 0) : p;
    bool const nudged = NudgedBySteps(v, d);
    double const moved = nudged ? std::nextafter(v, INFINITY) : v;

    // The nudge adds the unit of v's last place to the exact value.
    if (nudged) {
        std::string unit;
        int unitExponent = 0;
        ExactDigits(moved - v, unit, unitExponent);
        AddDigits(digits, e, unit, unitExponent + (exponentStyle ? e : 0));
    }
    // The double product: under f the steps' own; under e the double nearest
    // to the exact product (the C library's strtod of its digits).
    double product = moved * std::pow(10.0, fraction);
    if (exponentStyle) {
        std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(fraction);
        product = std::strtod(text.c_str(), nullptr);
    }
    bool const productHalf = product < 9007199254740992.0 && product - std::floor(product) == 0.5;
    std::string body;
    if (exponentStyle) {
        bool carried = false;
        std::string kept = RoundDigits(digits, fraction + 1, productHalf, carried);
        if (carried) {
            ++e;
            kept.pop_back();
        }
        body = kept.substr(0, 1) + "." + kept.substr(1);
    } else if (d >= 17) {
        // Left to the 17 computed integer digits.
        body = digits.substr(0, 17) + std::string(static_cast<std::size_t>(e + 1 - 17), '0') + "."
             + std::string(static_cast<std::size_t>(fraction), '0');
    } else {
        bool carried = false;
        // Digits at 10^e down to 10^-fraction.
        std::string kept = RoundDigits(digits, e + 1 + fraction, productHalf, carried);
        if (kept.size() < static_cast<std::size_t>(fraction) + 1)
            kept.insert(0, static_cast<std::size_t>(fraction) + 1 - kept.size(), '0');
        body = kept.substr(0, kept.size() - static_cast<std::size_t>(fraction)) + "."
             + kept.substr(kept.size() - static_cast<std::size_t>(fraction));
    }
    if (conversion == 'g')
        while (body.back() == '0')
            body.pop_back();
    if (body.back() == '.')
        body.pop_back();
    return (x < 0 ? "-" : "") + body + (exponentStyle ? ExponentText(e) : "");
}

// Checks a few thousand cases of one kind; stops after ten differences.
template <class Draw>
void AgainstTheModel(Draw draw, int count)
{
    int failures = 0;
    for (int i = 0; i < count && failures < 10; ++i) {
        char conversion = 'f';
        int precision = 0;
        double x = draw(conversion, precision);
        std::string format = "%." + std::to_string(precision) + conversion;
        std::string expected = Model(conversion, precision, x);
        std::string ours = AllWidths(format, x);
        if (ours != expected) {
            ++failures;
            char exact[64];
            std::snprintf(exact, sizeof exact, "%.17g", x);
            ADD_FAILURE() << format << " of " << exact << ": model " << expected << ", ours " << ours;
        }
    }
}

// A random decimal of `digits` digits (the first not zero).
std::string DecimalDigits(std::mt19937_64& random, int digits)
{
    std::string s(1, static_cast<char>('1' + random() % 9));
    for (int i = 1; i < digits; ++i)
        s += static_cast<char>('0' + random() % 10);
    return s;
}

double Signed(std::mt19937_64& random, double x)
{
    return random() % 2 != 0 ? -x : x;
}

TEST(FormatFloatRounding, DecimalTiesMatchTheModel)
{
    std::mt19937_64 random(13);
    // k.5 x 10^-F under f: digits of k, then the 5 at the place after F.
    AgainstTheModel(
        [&](char& conversion, int& precision) {
            precision = static_cast<int>(random() % 9);
            int integer = static_cast<int>(random() % 8);
            std::string k = DecimalDigits(random, integer + precision + 1);
            std::string text = k.substr(0, static_cast<std::size_t>(integer + 1)) + "."
                             + k.substr(static_cast<std::size_t>(integer + 1)) + "5";
            conversion = 'f';
            return Signed(random, std::strtod(text.c_str(), nullptr));
        },
        20000);
    // The same ties under e, from 10^-20 to 10^20.
    AgainstTheModel(
        [&](char& conversion, int& precision) {
            precision = static_cast<int>(random() % 12);
            std::string text = DecimalDigits(random, precision + 1) + "5e"
                             + std::to_string(static_cast<int>(random() % 41) - 20 - precision - 1);
            conversion = random() % 3 == 0 ? 'g' : 'e';
            if (conversion == 'g')
                ++precision;
            return Signed(random, std::strtod(text.c_str(), nullptr));
        },
        20000);
}

TEST(FormatFloatRounding, IntegerAndHalfIntegerTiesUnderEMatchTheModel)
{
    std::mt19937_64 random(1313);
    AgainstTheModel(
        [&](char& conversion, int& precision) {
            // An integer ending in 5, or an integer and a half, cut just before the 5.
            bool half = random() % 2 != 0;
            int digits = 2 + static_cast<int>(random() % 13);
            std::string k = DecimalDigits(random, digits);
            double x = half ? std::strtod((k + ".5").c_str(), nullptr) : std::strtod((k + "5").c_str(), nullptr);
            precision = digits - 1;
            conversion = random() % 3 == 0 ? 'g' : 'e';
            if (conversion == 'g')
                ++precision;
            return Signed(random, x);
        },
        20000);
}

TEST(FormatFloatRounding, LargeValuesUnderFMatchTheModel)
{
    std::mt19937_64 random(131313);
    AgainstTheModel(
        [&](char& conversion, int& precision) {
            conversion = 'f';
            precision = static_cast<int>(random() % 13);
            // Log-uniform from 1e12 to 1e22 with random low bits.
            double x = std::pow(10.0, 12.0 + 10.0 * static_cast<double>(random() >> 11) / 9007199254740992.0);
            x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ (random() & 0xFFFF));
            return Signed(random, x);
        },
        20000);
}

} // namespace
