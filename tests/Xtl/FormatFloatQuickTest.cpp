// The quick road of the e-style rounding held directly against the exact
// road: for every value both must give the same text, and the values drawn
// next to the points where the rounding changes must reach both the quick
// decision and the fallback to the exact road.
#include "Xtl/FloatQuick.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "Xtl/FloatText.h"

namespace {

using Xtl::Private::FloatSpec;

std::string Text(double x, FloatSpec const& spec, bool exactly)
{
    Xtl::Private::NumberText text;
    if (exactly)
        Xtl::Private::appendFloatExactly(text, x, spec);
    else
        Xtl::Private::appendFloat(text, x, spec);
    return std::string(text.data(), text.size());
}

// How often the quick road decided an "%.Fe" of the drawn values, and how
// often it left the value to the exact road.
struct Roads
{
    int quick = 0;
    int exact = 0;
};

// Draws count values (draw sets the spec), compares the two roads' texts
// and counts the roads of the e conversions; stops after ten differences.
template <class Draw>
Roads BothRoadsAgree(Draw draw, int count)
{
    Roads roads;
    int failures = 0;
    for (int i = 0; i < count && failures < 10; ++i) {
        FloatSpec spec;
        double const x = draw(spec);
        std::string const quick = Text(x, spec, false);
        std::string const exact = Text(x, spec, true);
        if (quick != exact) {
            ++failures;
            char shown[64];
            std::snprintf(shown, sizeof shown, "%.17g", x);
            char const conversion = spec.upper ? static_cast<char>(spec.conversion - 'a' + 'A') : spec.conversion;
            ADD_FAILURE() << "%" << (spec.alternate ? "#" : "") << (spec.plus ? "+" : "") << "." << spec.precision
                          << conversion << " of " << shown << ": quick " << quick << ", exact " << exact;
        }
        Xtl::Private::QuickMantissa mantissa;
        if (spec.conversion == 'e' && x != 0 && spec.precision >= 0) {
            if (Xtl::Private::roundMantissaQuickly(std::fabs(x), static_cast<unsigned long long>(spec.precision),
                                                   mantissa))
                ++roads.quick;
            else
                ++roads.exact;
        }
    }
    return roads;
}

// e, E, g or G with a precision from 0 to 20 (or none) and random flags.
void DrawSpec(std::mt19937_64& random, FloatSpec& spec, long long precision)
{
    unsigned const pick = static_cast<unsigned>(random());
    spec.conversion = pick % 3 == 0 ? 'g' : 'e';
    spec.upper = (pick & 8) != 0;
    spec.alternate = (pick & 16) != 0;
    spec.plus = (pick & 32) != 0;
    spec.precision = precision;
}

double Signed(std::mt19937_64& random, double x)
{
    return random() % 2 != 0 ? -x : x;
}

// x moved by `steps` doubles (negative: down).
double Step(double x, int steps)
{
    for (; steps > 0; --steps)
        x = std::nextafter(x, INFINITY);
    for (; steps < 0; ++steps)
        x = std::nextafter(x, 0.0);
    return x;
}

std::string DecimalDigits(std::mt19937_64& random, int digits)
{
    std::string s(1, static_cast<char>('1' + random() % 9));
    for (int i = 1; i < digits; ++i)
        s += static_cast<char>('0' + random() % 10);
    return s;
}

TEST(FormatFloatQuick, RandomDoublesOfAllMagnitudes)
{
    std::mt19937_64 random(14);
    Roads roads = BothRoadsAgree(
        [&](FloatSpec& spec) {
            DrawSpec(random, spec, static_cast<long long>(random() % 22) - 1);
            // Any finite pattern; one in eight subnormal.
            std::uint64_t bits = random() & ~(std::uint64_t(0x7FF) << 52);
            std::uint64_t exponent = random() % 8 == 0 ? 0 : 1 + random() % 2046;
            return std::bit_cast<double>(bits | exponent << 52);
        },
        60000);
    // Random values are nearly always decided quickly (precisions past 18
    // always go the exact road).
    EXPECT_GT(roads.quick, 8 * roads.exact);
}

TEST(FormatFloatQuick, ValuesNextToTheRoundingBoundaries)
{
    std::mt19937_64 random(1414);
    // Decimal ties d.dd...5 x 10^E at the rounding place, from the smallest
    // subnormal values to the largest, and the doubles up to three steps
    // either side: their products lie on, just inside and just outside the
    // tie window.
    Roads ties = BothRoadsAgree(
        [&](FloatSpec& spec) {
            int const precision = static_cast<int>(random() % 19);
            DrawSpec(random, spec, precision);
            int const power = static_cast<int>(random() % 630) - 322;
            std::string text = DecimalDigits(random, precision + 1) + "5e" + std::to_string(power - precision - 1);
            if (spec.conversion == 'g')
                ++spec.precision;
            double const x = std::strtod(text.c_str(), nullptr);
            return Signed(random, Step(x, static_cast<int>(random() % 7) - 3));
        },
        40000);
    EXPECT_GT(ties.quick, 0);
    EXPECT_GT(ties.exact, 0);

    // Integers ending in 5 and halves cut just before the 5 (exact ties),
    // and their neighbours.
    Roads halves = BothRoadsAgree(
        [&](FloatSpec& spec) {
            int const digits = 2 + static_cast<int>(random() % 15);
            DrawSpec(random, spec, digits - 1);
            if (spec.conversion == 'g')
                ++spec.precision;
            std::string const k = DecimalDigits(random, digits);
            double const x = std::strtod((k + (random() % 2 != 0 ? ".5" : "5")).c_str(), nullptr);
            return Signed(random, Step(x, static_cast<int>(random() % 5) - 2));
        },
        20000);
    // Exact ties are exact products too: the quick road takes them.
    EXPECT_GT(halves.quick, 0);

    // Powers of ten and mantissas of nines that round (or nearly round) to
    // the next power: where the exponent is decided and where the rounding
    // carries into it.
    Roads powers = BothRoadsAgree(
        [&](FloatSpec& spec) {
            int const precision = static_cast<int>(random() % 19);
            DrawSpec(random, spec, precision);
            int const power = static_cast<int>(random() % 631) - 323;
            std::string text = random() % 2 != 0 ? "1" : std::string(static_cast<std::size_t>(precision) + 1, '9') + "5";
            text += "e" + std::to_string(power - static_cast<int>(text.size()) + 1);
            double const x = std::strtod(text.c_str(), nullptr);
            return Signed(random, Step(x, static_cast<int>(random() % 7) - 3));
        },
        20000);
    EXPECT_GT(powers.quick, 0);
}

} // namespace
