/*
 * Checks Span, a signed 64-bit count of 100 ns ticks, through its constructors, components,
 * rounding, arithmetic, text form and parser. The tests are mostly tables whose expected ticks are
 * built from the constants below. They pin down how each operation treats results that do not fit:
 * the integer factories throw, conversions and scaling by a double clamp, and sums wrap. The least
 * 64-bit value is reserved as the null span, which is why the valid range is symmetric around
 * zero.
 */
#include "System/Time/Span.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"
#include "Support/Thrown.h"

using System::Time::Span;

namespace {

// These are long long so that products such as 25 * kHour, beyond 32 bits, are computed in 64
// bits.
constexpr long long kSecond = 10000000;
constexpr long long kMinute = 60 * kSecond;
constexpr long long kHour = 60 * kMinute;
constexpr long long kDay = 24 * kHour;

TEST(Span, RangeTestedConstructorsAtEveryBound)
{
    struct Row
    {
        char const* name;
        // The factories share one signature, so one loop can test them all at their own bounds.
        std::function<Span(long long)> make;
        long long max;
        long long ticksPerUnit;
        int line;
    };
    // Each max is the greatest tick count divided by the unit, rounded down: 9223372036854775807 /
    // 864000000000 gives 10675199 days. A year is 31556926 seconds, about 365.2422 days, not a
    // calendar year.
    Row const rows[] = {
        {"years", Span::fromYears, 29227, 315569260000000, 58},
        {"days", Span::fromDays, 10675199, kDay, 66},
        {"hours", Span::fromHours, 256204778, kHour, 74},
        {"minutes", Span::fromMinutes, 15372286728, kMinute, 82},
        {"seconds", Span::fromSeconds, 922337203685, kSecond, 90},
        {"milliseconds", Span::fromMilliseconds, 922337203685477, 10000, 98},
        {"microseconds", Span::fromMicroseconds, 922337203685477580, 10, 106},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make(row.max).toTicks(), row.max * row.ticksPerUnit);
        EXPECT_EQ(row.make(-row.max).toTicks(), -row.max * row.ticksPerUnit);
        EXPECT_EQ(row.make(3).toTicks(), 3 * row.ticksPerUnit);
        std::string const bounds = " out of range [-" + std::to_string(row.max) + ", " + std::to_string(row.max) + "]";
        // The function's name is built from the row's: "years" becomes "fromYears". This needs
        // names in lower-case ASCII that match the factory.
        std::string const where = "System/Time/Span(" + std::to_string(row.line) + ") : from" +
                                  std::string(1, static_cast<char>(row.name[0] - 'a' + 'A')) + (row.name + 1);
        // One unit past each bound has to throw, and the message shows the value as passed, not a
        // wrapped count.
        for (long long const bad : {row.max + 1, -row.max - 1}) {
            LangThrown const thrown = CatchLang([&] { row.make(bad); });
            EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
            EXPECT_EQ(thrown.what, std::string(row.name) + " (" + std::to_string(bad) + ")" + bounds);
            EXPECT_EQ(thrown.where, where);
        }
    }
}

TEST(Span, FieldConstructorAndDoubles)
{
    // The parts are days, hours, minutes, seconds, milliseconds, microseconds and ticks: 93784
    // seconds, then 50000 + 60 + 7 ticks.
    EXPECT_EQ(Span(1, 2, 3, 4, 5, 6, 7).toTicks(), 937840050067);
    // Parts are signed and simply summed, so -1 day and 24 hours cancel out. A part may exceed its
    // usual limit.
    EXPECT_EQ(Span(-1, 24, 0, 0, 0, 0, 0).toTicks(), 0);
    EXPECT_EQ(Span(0, 0, 0, -1, 1000, 0, 0).toTicks(), 0);
    // Parts beyond the range wrap instead of being undefined.
    EXPECT_EQ(Span(0, 0, 0, 0, 0, 1, Span::MAX_TICKS).toTicks(), Span::NULL_TICKS + 9);

    // A clock_t unit is taken as one microsecond, which is ten ticks.
    EXPECT_EQ(Span::fromClockT(3).toTicks(), 30);

    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        double seconds;
        long long ticks;
    };
    // 0.00000005 seconds is half a tick and rounds away from zero in both directions; 0.4 ticks
    // become 0. Clamping stops at MIN_TICKS, one above NULL_TICKS, so a large negative number does
    // not turn into null.
    Row const rows[] = {
        {0.00000005, 1},
        {-0.00000005, -1},
        {0.00000004, 0},
        {2.5, 25000000},
        {-2.5, -25000000},
        {-0.0, 0},
        // No integer value: clamped, NaN the null span.
        {1e300, Span::MAX_TICKS},
        {-1e300, Span::MIN_TICKS},
        {inf, Span::MAX_TICKS},
        {-inf, Span::MIN_TICKS},
        {nan, Span::NULL_TICKS},
    };
    for (Row const& row : rows)
        EXPECT_EQ(Span::fromFractionalSeconds(row.seconds).toTicks(), row.ticks) << row.seconds;
    EXPECT_DOUBLE_EQ(Span(-15000000).toFractionalSeconds(), -1.5);
}

TEST(Span, ComponentsAndTotals)
{
    // The get functions return parts of the magnitude without a sign, the to functions signed
    // totals truncated toward zero. -25 hours is therefore 1 day and 1 hour, but -1 day in total.
    Span const minus25h = Span::fromHours(-25);
    EXPECT_EQ(minus25h.getDays(), 1);
    EXPECT_EQ(minus25h.getHours(), 1);
    EXPECT_EQ(minus25h.toHours(), -25);
    EXPECT_EQ(minus25h.toDays(), -1);

    Span const s(1, 2, 3, 4, 5, 6, 7); // 1 day 02:03:04.0050067
    EXPECT_EQ(s.getDays(), 1);
    EXPECT_EQ(s.getHours(), 2);
    EXPECT_EQ(s.getMinutes(), 3);
    EXPECT_EQ(s.getSeconds(), 4);
    EXPECT_EQ(s.toMinutes(), 24 * 60 + 2 * 60 + 3);
    EXPECT_EQ(s.toSeconds(), (24 * 60 + 2 * 60 + 3) * 60 + 4);
    EXPECT_EQ(s.toMilliseconds(), ((24 * 60 + 2 * 60 + 3) * 60 + 4) * 1000LL + 5);
    EXPECT_EQ(Span::fromSeconds(-61).toMinutes(), -1);
    EXPECT_EQ(Span::fromYears(-3).toYears(), -3);

    // The null span's magnitude 2^63 has no signed form; its components are
    // still defined.
    Span const null = Span::null();
    EXPECT_EQ(null.getDays(), 10675199);
    EXPECT_EQ(null.getHours(), 2);
    EXPECT_EQ(null.getMinutes(), 48);
    EXPECT_EQ(null.getSeconds(), 5);
    // 2^63 ends in 4775808, one more than the fraction of MAX_TICKS.
    EXPECT_EQ(null.getFractions(7), 4775808u);
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(Span().isNull());
    EXPECT_TRUE(Span().isZero());
}

TEST(Span, FractionsAndRounding)
{
    struct Row
    {
        long long ticks;
        unsigned precision;
        unsigned long long fraction;
    };
    // Whole seconds and the sign do not appear in the fraction: one and a half seconds at
    // precision 1 gives 5.
    Row const rows[] = {
        {9994000, 3, 999},
        {9996000, 3, 0}, // rounds up to a whole second, never carried
        {-9996000, 3, 0},
        {1234567, 9, 123456700},
        {1234567, 12, 123456700000},
        {1234567, 40, 123456700000}, // above 12 counts as 12
        {1234567, 7, 1234567},
        {1234567, 6, 123457},
        {1234567, 1, 1},
        {1500000, 0, 0},
        {kSecond + 5000000, 1, 5},
    };
    for (Row const& row : rows)
        EXPECT_EQ(Span(row.ticks).getFractions(row.precision), row.fraction) << row.ticks << " p" << row.precision;
    // getMilliseconds rounds like getFractions(3), so .9996 gives 0. DateTime::getMillisecond cuts
    // and gives 999 for the same fraction.
    EXPECT_EQ(Span(9994000).getMilliseconds(), 999);
    EXPECT_EQ(Span(9996000).getMilliseconds(), 0);

    struct RoundRow
    {
        long long ticks;
        unsigned precision;
        long long rounded;
    };
    // Halves round away from zero, so 2.5 seconds become 3 and -2.5 become -3. Unlike
    // getFractions, round carries into the seconds.
    RoundRow const rounding[] = {
        {25000000, 0, 30000000},
        {-25000000, 0, -30000000},
        {24999999, 0, 20000000},
        {10004999, 3, 10000000},
        {10005000, 3, 10010000},
        {-10005000, 3, -10010000},
        {1234567, 7, 1234567},
        {1234567, 12, 1234567},
        {1234567, 99, 1234567},
        {1234567, 5, 1234600},
    };
    for (RoundRow const& row : rounding)
        EXPECT_EQ(Span(row.ticks).round(row.precision).toTicks(), row.rounded) << row.ticks << " p" << row.precision;
}

TEST(Span, Arithmetic)
{
    Span three(3);
    // Scaling rounds halves away from zero too: 1.5 becomes 2, -1.5 becomes -2, and 10 / 4 = 2.5
    // becomes 3.
    three *= 0.5;
    EXPECT_EQ(three.toTicks(), 2);
    Span minusThree(-3);
    minusThree *= 0.5;
    EXPECT_EQ(minusThree.toTicks(), -2);
    Span ten(10);
    ten /= 4.0;
    EXPECT_EQ(ten.toTicks(), 3);

    // Division by zero and NaN factors have no integer result: clamped.
    Span up(5);
    // The quotient is computed as a double: 5 / 0.0 is infinite and clamps to the maximum, -5 /
    // 0.0 to the minimum, while 0 / 0.0 is NaN and yields null.
    up /= 0.0;
    EXPECT_EQ(up.toTicks(), Span::MAX_TICKS);
    Span down(-5);
    down /= 0.0;
    EXPECT_EQ(down.toTicks(), Span::MIN_TICKS);
    Span zero;
    zero /= 0.0;
    EXPECT_TRUE(zero.isNull());
    Span big(Span::MAX_TICKS);
    big *= 2.0;
    EXPECT_EQ(big.toTicks(), Span::MAX_TICKS);

    Span sum(5);
    sum += Span(7);
    sum -= Span(2);
    EXPECT_EQ(sum.toTicks(), 10);
    EXPECT_EQ((-sum).toTicks(), -10);
    // Sums past the range wrap.
    Span top(Span::MAX_TICKS);
    top += Span(1);
    EXPECT_TRUE(top.isNull());
    // The negative of -2^63 does not fit 64 bits and wraps to itself, so null stays null.
    EXPECT_TRUE((-Span::null()).isNull());
}

TEST(Span, TextForm)
{
    // 45 * kSecond / 10 is 4.5 seconds in integers; multiplying first keeps the half second.
    long long const example = 25 * kHour + 3 * kMinute + 45 * kSecond / 10; // 25:03:04.5
    struct Row
    {
        long long ticks;
        unsigned precision;
        unsigned width;
        bool showPlus;
        char const* text;
    };
    // The width is a minimum that includes the sign, filled with zeros between the sign and the
    // hours. Days are folded into the hours, so 10675199 days print as 256204776 hours. Null
    // prints as "(null)" whatever the width or sign flag.
    Row const rows[] = {
        {example, 1, 0, false, "25:03:04.5"},
        {example, 0, 0, false, "25:03:05"},
        {example, 3, 13, false, "025:03:04.500"},
        {example, 3, 0, true, "+25:03:04.500"},
        {example, 3, 5, false, "25:03:04.500"}, // never cut
        {example, 0, 12, true, "+00025:03:05"},
        {-90 * kSecond, 0, 0, false, "-0:01:30"},
        {-90 * kSecond, 0, 10, true, "-000:01:30"},
        {-4000000, 0, 0, false, "-0:00:00"}, // the sign of the span before rounding
        {0, 0, 0, false, "0:00:00"},
        {0, 2, 0, false, "0:00:00.00"},
        {49 * kHour, 0, 0, false, "49:00:00"},
        {kDay * 10675199, 0, 0, false, "256204776:00:00"},
        {1234567, 7, 0, false, "0:00:00.1234567"},
        // Twelve digits need a 64-bit fraction.
        {1234567, 12, 0, false, "0:00:00.123456700000"},
        {1234567, 15, 0, false, "0:00:00.123456700000000"},
        {9996000, 3, 0, false, "0:00:01.000"},
        {Span::NULL_TICKS, 0, 0, false, "(null)"},
        {Span::NULL_TICKS, 7, 20, true, "(null)"},
        {Span::MIN_TICKS, 7, 0, false, "-256204778:48:05.4775807"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(Span(row.ticks).toString(row.precision, row.width, row.showPlus).str(), row.text) << row.ticks;
}

TEST(Span, PrintUsesTheStreamsPrecisionWidthAndShowpos)
{
    std::ostringstream stream;
    stream.width(10);
    stream.precision(0);
    stream.setf(std::ios_base::showpos);
    // The width is filled with zeros although the stream's fill is still the default blank.
    // DateTime::print, by contrast, uses the fill.
    Span::fromSeconds(90).print(stream);
    EXPECT_EQ(stream.str(), "+000:01:30");
    EXPECT_EQ(stream.width(), 0);

    std::ostringstream plain; // precision 6
    Span(15000000).print(plain);
    EXPECT_EQ(plain.str(), "0:00:01.500000");
}

TEST(Span, Parse)
{
    struct Row
    {
        char const* text;
        long long ticks;
    };
    // Fields count from the right: "1:30" is minutes and seconds, and a fourth field is days. They
    // are not limited to 59, so "99:99" is accepted. After four fields or a fraction the remaining
    // text is ignored. 4294967297 hours is 2^32 + 1, which leaves 1.
    Row const rows[] = {
        {"", 0},
        {"5", 5 * kSecond},
        {"1:30", 90 * kSecond},
        {"01:00:00", kHour},
        {"1:00:00:00", kDay},
        {".5", 5000000},
        {"12.34567891", 123456789},
        {"1:02:03:04:05", kDay + 2 * kHour + 3 * kMinute + 4 * kSecond},
        {"1:02:03:04x", kDay + 2 * kHour + 3 * kMinute + 4 * kSecond},
        {"1:02:03:04.5", kDay + 2 * kHour + 3 * kMinute + 45 * kSecond / 10},
        {":30", 30 * kSecond},
        {":05:00", 5 * kMinute},
        {"99:99", 99 * kMinute + 99 * kSecond},
        {"3:04:05", 3 * kHour + 4 * kMinute + 5 * kSecond},
        {"1.5x:", 15000000},
        {"1.", kSecond},
        // Hours are the low 32 bits of their field.
        {"4294967297:00:00", kHour},
    };
    for (Row const& row : rows)
        EXPECT_EQ(Span::fromString(row.text).toTicks(), row.ticks) << row.text;
}

TEST(Span, ParseErrors)
{
    // Fields after a colon need two digits, which rules out "1:2" and "1:". Signs and leading
    // blanks are refused, and so is trailing text after fewer than four fields without a fraction.
    for (char const* text : {"1:2", "1:", "1:2x", "a", "1a", "-1", " 1", "1:02:03x", "1:\xC3\xA9", "1\xC3\xA9"}) {
        LangThrown const thrown = CatchLang([&] { Span::fromString(text); });
        EXPECT_TRUE(thrown.Is<Lang::Exception>()) << text;
        EXPECT_EQ(thrown.what, std::string("Invalid Time::Span string") + text);
        EXPECT_EQ(thrown.where, "System/Time/Span(187) : fromString");
    }
    // 0xC3 opens a two-byte UTF-8 sequence that '(' cannot continue. Malformed text ends in
    // invalid_argument, whereas a well-formed letter that does not belong, as above, gives the
    // Span message.
    EXPECT_EQ(Thrown([] { Span::fromString("1\xC3(:00"); }), "invalid_argument: illegal UTF-8 sequence");
}

} // namespace
