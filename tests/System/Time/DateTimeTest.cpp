/*
 * Checks DateTime, a 64-bit count of 100 ns ticks since 1601, against fixed values: building it
 * from fields and seconds, reading it back, rounding, printing, parsing and arithmetic. Tests are
 * mostly tables of rows, read through ticksOf for the raw count and text for the printed form.
 * Rows that must fail run under CatchLang, which hands back the exception's type, message and
 * origin for comparison. The split the tests pin down is that arithmetic may leave the valid range
 * silently, while building, rounding and printing refuse a negative count.
 */
#include "System/Time/DateTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"
#include "Support/Thrown.h"
#include "Xtl/StringStream.h"
#include "Xtl/TextStreamSupport.h"

using System::Time::DateTime;
using System::Time::Month;
using System::Time::MonthEnumerationTraits;
using System::Time::Span;

namespace {

// Ticks in a second; rows add fractions as plain ticks, so 5000000 is half a second.
constexpr long long kSecond = 10000000;
constexpr long long kEpoch = 116444736000000000; // 1970-01-01
// 2020-01-02 03:04:05.6789 UTC, a Thursday.
constexpr long long kExample = 132224078456789000;
// 2020-01-02 12:00:00 UTC.
constexpr long long kNoon = 132224400000000000;

// Reads the count without a range test, so it also works on null and on other negative counts,
// where text() would throw.
long long ticksOf(DateTime const& t)
{
    return t.toTimeSpan().toTicks();
}

// With the default precision of 0 the text is rounded to whole seconds, not cut.
std::string text(DateTime const& t, unsigned precision = 0)
{
    return t.toString(precision).str();
}

// A default DateTime is the valid count 0, the start of 1601. Null is a different value, the least
// 64-bit number, and is not valid.
TEST(DateTime, ZeroAndNull)
{
    DateTime const zero;
    EXPECT_EQ(text(zero), "1601/01/01 00:00:00");
    EXPECT_TRUE(zero.isZero());
    EXPECT_FALSE(zero.isNull());
    EXPECT_TRUE(zero.isValid());
    DateTime const null = DateTime::null();
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isValid());
    EXPECT_EQ(ticksOf(null), std::numeric_limits<long long>::min());
}

// Century years are leap years only when divisible by 400: 2000 has a 29 February, 1900 and 2100
// do not. Years 0 and -4 get 28 days although both are divisible by 4. A month outside 1 to 12
// yields 0 days instead of an error.
TEST(DateTime, DaysInMonth)
{
    struct Row
    {
        unsigned month;
        int year;
        unsigned days;
    };
    Row const rows[] = {
        {2, 2000, 29}, {2, 2024, 29}, {2, 1900, 28}, {2, 2100, 28}, {2, 2023, 28}, {2, 0, 28},
        {2, -4, 28},   {4, 2020, 30}, {12, 2020, 31}, {1, 1601, 31}, {0, 2000, 0}, {13, 2000, 0},
    };
    for (Row const& row : rows)
        EXPECT_EQ(MonthEnumerationTraits::daysInMonth(static_cast<Month::Enum>(row.month), row.year), row.days)
            << row.month << "/" << row.year;
}

// The fields stop at milliseconds, so 03:04:05.678 lies 9000 ticks below kExample with its .6789.
// 30827 is the last year that fits whole; the greatest count ends within 30828.
TEST(DateTime, FieldConstructor)
{
    struct Row
    {
        int year;
        unsigned month, day, hour, minute, second, millisecond;
        long long ticks;
    };
    Row const rows[] = {
        {1601, 1, 1, 0, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 0, kEpoch},
        {2020, 1, 2, 3, 4, 5, 678, kExample - 9000},
        {30827, 12, 31, 23, 59, 59, 999, 9223149887999990000},
        {2000, 2, 29, 0, 0, 0, 0, 125962560000000000},
        {2024, 2, 29, 0, 0, 0, 0, 133536384000000000},
    };
    for (Row const& row : rows)
        EXPECT_EQ(ticksOf(DateTime(row.year, static_cast<Month::Enum>(row.month), row.day, row.hour, row.minute,
                                   row.second, row.millisecond)),
                  row.ticks)
            << row.year << "/" << row.month << "/" << row.day;
}

// The fields are tested from the year down to the millisecond and the first failure is reported,
// as the row with every field wrong shows. The day comes after year and month because its upper
// bound depends on both: 28 for February 1900, 30 for April.
TEST(DateTime, FieldRangeErrors)
{
    struct Row
    {
        int year;
        unsigned month, day, hour, minute, second, millisecond;
        char const* what;
        // The number expected in parentheses in thrown.where. Each field's test has its own, so a
        // row also pins down which test threw.
        int line;
    };
    Row const rows[] = {
        {1600, 1, 1, 0, 0, 0, 0, "year (1600) out of range [1601, 30827]", 121},
        {30828, 1, 1, 0, 0, 0, 0, "year (30828) out of range [1601, 30827]", 121},
        {1600, 13, 40, 99, 99, 99, 9999, "year (1600) out of range [1601, 30827]", 121}, // the first failure
        {2020, 0, 1, 0, 0, 0, 0, "month (0) out of range", 123},
        {2020, 13, 1, 0, 0, 0, 0, "month (13) out of range", 123},
        {2020, 4294967295u, 1, 0, 0, 0, 0, "month (4294967295) out of range", 123},
        {1900, 2, 29, 0, 0, 0, 0, "day (29) out of range [1, 28]", 126},
        {2100, 2, 29, 0, 0, 0, 0, "day (29) out of range [1, 28]", 126},
        {2020, 4, 31, 0, 0, 0, 0, "day (31) out of range [1, 30]", 126},
        {2020, 4, 0, 0, 0, 0, 0, "day (0) out of range [1, 30]", 126},
        {2020, 1, 1, 24, 0, 0, 0, "hour (24) out of range [0, 23]", 128},
        {2020, 1, 1, 0, 60, 0, 0, "minute (60) out of range [0, 59]", 130},
        {2020, 1, 1, 0, 0, 60, 0, "second (60) out of range [0, 59]", 132},
        {2020, 1, 1, 0, 0, 0, 1000, "millisecond (1000) out of range [0, 999]", 134},
    };
    // The value in the message is the argument as passed: the month 4294967295 is printed
    // unsigned, not as -1.
    for (Row const& row : rows) {
        LangThrown const thrown = CatchLang([&] {
            DateTime(row.year, static_cast<Month::Enum>(row.month), row.day, row.hour, row.minute, row.second,
                     row.millisecond);
        });
        EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>()) << row.what;
        EXPECT_EQ(thrown.what, row.what);
        EXPECT_EQ(thrown.where, "System/Time/DateTime(" + std::to_string(row.line) + ") : DateTime");
    }
}

// Every way to build from a count refuses one that comes out negative; and
// seconds whose count leaves 64 bits are named themselves, never by the
// count they would wrap to (which may even lie in range).
TEST(DateTime, TickAndSecondsErrors)
{
    // The common ends of the two messages; each row puts the offending value in front. The bounds
    // for seconds follow from the tick range: 0 / 10^7 - 11644473600 below, and 922337203685 -
    // 11644473600 = 910692730085 above.
    std::string const tick = ") out of range [0, 9223372036854775807]";
    std::string const seconds = ") out of range [-11644473600, 910692730085]";
    // tm_year counts from 1900 and the fields left at zero mean 1 January, 00:00:00. That is
    // 947655244800 seconds after 1970, above the upper bound.
    std::tm year32000{};
    year32000.tm_year = 32000 - 1900;
    year32000.tm_mday = 1;
    struct Row
    {
        char const* label;
        // Calls with different arguments fit one table this way. The last row refers to year32000,
        // which therefore has to outlive the loop.
        std::function<void()> call;
        std::string what;
        int line;
        // The function named in the exception, which need not be the one called. toString on null
        // reports round, since it rounds first, and rounding past the end reports the constructor
        // that gets the wrapped result.
        char const* where;
    };
    // Which message appears depends on whether the count fits 64 bits. -11644473601 seconds is one
    // second before 1601, -10000000 ticks, which fits, so the tick is named. 2^57 * 10^7 is a
    // multiple of 2^64 and would wrap to 0 ticks after 1970, so the seconds are named. MAX_TICKS
    // rounded to tenths is 9223372036855000000, which wraps to -9223372036854551616.
    Row const rows[] = {
        {"-1", [] { DateTime::fromTicks(-1); }, "tick (-1" + tick, 97, "DateTime"},
        {"null", [] { DateTime{DateTime::NULL_TICKS}; }, "tick (-9223372036854775808" + tick, 97, "DateTime"},
        {"1600", [] { DateTime::fromTimeT(-11644473601); }, "tick (-10000000" + tick, 97, "fromTimeT"},
        {"1600 modulo 2^64", [] { DateTime::fromTime64(0ull - 11644473601ull); }, "tick (-10000000" + tick, 97,
         "fromTime64"},
        {"round null", [] { DateTime::null().round(3); }, "tick (-9223372036854775808" + tick, 97, "round"},
        {"round -3", [] { DateTime(0).operator-=(Span(3)).round(0); }, "tick (-3" + tick, 97, "round"},
        {"round past the end", [] { DateTime(DateTime::MAX_TICKS).round(1); }, "tick (-9223372036854551616" + tick,
         97, "DateTime"},
        {"text of null", [] { DateTime::null().toString(0); }, "tick (-9223372036854775808" + tick, 97, "round"},
        {"time_t max", [] { DateTime::fromTimeT(std::numeric_limits<long>::max()); },
         "seconds (9223372036854775807" + seconds, 99, "fromTimeT"},
        {"time_t min", [] { DateTime::fromTimeT(std::numeric_limits<long>::min()); },
         "seconds (-9223372036854775808" + seconds, 99, "fromTimeT"},
        // 2^57 seconds would wrap to exactly 1970.
        {"2^57", [] { DateTime::fromTimeT(1L << 57); }, "seconds (144115188075855872" + seconds, 99, "fromTimeT"},
        {"time64 above", [] { DateTime::fromTime64(910692730086ull); }, "seconds (910692730086" + seconds, 99,
         "fromTime64"},
        {"time64 2^63", [] { DateTime::fromTime64(1ull << 63); }, "seconds (-9223372036854775808" + seconds, 99,
         "fromTime64"},
        {"tm of 32000", [&] { DateTime::fromTm(&year32000); }, "seconds (947655244800" + seconds, 99, "fromTm"},
    };
    for (Row const& row : rows) {
        LangThrown const thrown = CatchLang(row.call);
        EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>()) << row.label;
        EXPECT_EQ(thrown.what, row.what) << row.label;
        EXPECT_EQ(thrown.where, "System/Time/DateTime(" + std::to_string(row.line) + ") : " + row.where)
            << row.label;
    }

    // The greatest count is valid; its day cannot be built by fields.
    DateTime const last = DateTime::fromTicks(DateTime::MAX_TICKS);
    EXPECT_EQ(last.getYear(), 30828);
    EXPECT_EQ(text(last, 7), "30828/09/14 02:48:05.4775807");
    EXPECT_EQ(CatchLang([&] { last.getDate(); }).what, "year (30828) out of range [1601, 30827]");
    // The upper bound itself is accepted. Its count is 4775807 ticks below the maximum, so one
    // more second would not fit.
    EXPECT_EQ(ticksOf(DateTime::fromTime64(910692730085ull)), 9223372036850000000);
}

// Conversions in both directions. Reading seconds back divides the distance from 1970 toward zero,
// so times before 1970 come out one second later than their own fields say, unless they are whole
// seconds.
TEST(DateTime, SecondsSince1970)
{
    EXPECT_EQ(text(DateTime::fromTime32(0)), "1970/01/01 00:00:00");
    EXPECT_EQ(text(DateTime::fromTimeT(0)), "1970/01/01 00:00:00");
    // 32-bit seconds are unsigned: 0xFFFFFFFF is a time in 2106, not one second before 1970.
    EXPECT_EQ(text(DateTime::fromTime32(0xFFFFFFFF)), "2106/02/07 06:28:15");
    EXPECT_EQ(text(DateTime::fromTimeT(-1)), "1969/12/31 23:59:59");
    // Unsigned seconds are read modulo 2^64: a time_t before 1970 handed
    // over as unsigned keeps its time.
    EXPECT_EQ(text(DateTime::fromTime64(~0ull)), "1969/12/31 23:59:59");
    EXPECT_EQ(text(DateTime::fromTime64(static_cast<unsigned long long>(-315619200LL))), "1960/01/01 00:00:00");
    // The least number of seconds that is accepted, wrapped to unsigned; it lands exactly on tick
    // 0.
    EXPECT_EQ(ticksOf(DateTime::fromTime64(0ull - 11644473600ull)), 0);

    // 1969-12-31 23:59:59.5: truncated toward zero, while the fields are
    // those of its own second.
    DateTime const half(kEpoch - 5000000);
    EXPECT_EQ(half.toTime64(), 0);
    EXPECT_EQ(half.getSecond(), 59u);
    EXPECT_EQ(half.getYear(), 1969);
    // Truncation is symmetric around 1970: 1.5 seconds after gives 1, 1.5 seconds before gives -1.
    EXPECT_EQ(DateTime(kEpoch + 15000000).toTime64(), 1);
    EXPECT_EQ(DateTime(kEpoch - 15000000).toTime64(), -1);
    EXPECT_EQ(DateTime(0).toTime64(), -11644473600);
    // 2106-02-07 06:28:16 is 2^32 seconds: its low 32 bits are 0.
    EXPECT_EQ(DateTime(kEpoch + 4294967296 * kSecond + 1).toTime32(), 0u);
    // Exact even where the difference leaves 64 bits.
    EXPECT_EQ(DateTime::null().toTime64(), -933981677285);

    // The system clock is read first, so now() cannot fall below it as long as the clock is not
    // set back. The 60 seconds leave room for a slow machine.
    long long const before = static_cast<long long>(std::time(nullptr));
    DateTime const now = DateTime::now();
    EXPECT_GE(now.toTime64(), before);
    EXPECT_LE(now.toTime64(), before + 60);
    // now() has whole seconds only, which is also why it can be compared with the value of
    // std::time above.
    EXPECT_EQ(now.getFraction(7), 0u);
}

TEST(DateTime, CalendarFields)
{
    DateTime const t(kExample);
    EXPECT_EQ(t.getYear(), 2020);
    EXPECT_EQ(static_cast<Month::Enum>(t.getMonth()), Month::January);
    EXPECT_EQ(t.getDay(), 2u);
    EXPECT_EQ(t.getHour(), 3u);
    EXPECT_EQ(t.getMinute(), 4u);
    EXPECT_EQ(t.getSecond(), 5u);
    // Days of the week count from Sunday as 0, so Thursday is 4.
    EXPECT_EQ(t.getDayOfWeek(), 4u);
    // Days of the year count from 0 as well: 2 January is 1, and 31 December of a leap year is
    // 365.
    EXPECT_EQ(t.getDayOfYear(), 1u);
    EXPECT_EQ(text(t.getDate(), 7), "2020/01/02 00:00:00.0000000");
    EXPECT_EQ(t.getTimeOfDay().toString(7, 0, false).str(), "3:04:05.6789000");
    // The week starts on Sunday at 00:00. Thursday 03:04:05 is four full days and three hours
    // later: 4 * 24 + 3 = 99 hours.
    EXPECT_EQ(t.getTimeOfWeek().toString(7, 0, false).str(), "99:04:05.6789000");
    EXPECT_EQ(DateTime(kExample).getDayOfYear(), 1u);
    EXPECT_EQ(DateTime(132539327999996000).getDayOfYear(), 365u); // 2020-12-31, a leap year
}

// The whole time can be rounded or only its fraction read. round carries into the seconds;
// getFraction rounds too but drops the carry.
TEST(DateTime, FractionsAndRounding)
{
    DateTime const almost(kEpoch + 9996000); // .9996 s
    // getMillisecond cuts .9996 to 999, while getFraction(3) rounds it to 1.000 and returns the 0
    // after the point. The two are not interchangeable.
    EXPECT_EQ(almost.getMillisecond(), 999u);
    EXPECT_EQ(almost.getFraction(3), 0u);
    EXPECT_EQ(almost.getFraction(0), 0u);
    DateTime const digits(kEpoch + 1234567);
    // Digits beyond the seven of a tick are zeros, and a precision above 12 counts as 12. With
    // fewer digits the value is rounded: .1234567 to four places is 1235.
    EXPECT_EQ(digits.getFraction(9), 123456700u);
    EXPECT_EQ(digits.getFraction(12), 123456700000u);
    EXPECT_EQ(digits.getFraction(20), 123456700000u);
    EXPECT_EQ(digits.getFraction(4), 1235u);

    struct Row
    {
        long long ticks;
        unsigned precision;
        long long rounded;
    };
    // Half a unit rounds up: at precision 3 a unit is 10000 ticks, so 5000 goes up and 4999 goes
    // down. From precision 7 on there is nothing left to round.
    Row const rows[] = {
        {kNoon + 5000000, 0, kNoon + kSecond},
        {kNoon + 4999999, 0, kNoon},
        {kNoon + 4999, 3, kNoon},
        {kNoon + 5000, 3, kNoon + 10000},
        {kNoon + 1234567, 7, kNoon + 1234567},
        {kNoon + 1234567, 12, kNoon + 1234567},
        {kNoon + 1234567, 2, kNoon + 1200000},
    };
    for (Row const& row : rows)
        EXPECT_EQ(ticksOf(DateTime(row.ticks).round(row.precision)), row.rounded) << row.precision;
}

// The text is rounded, not cut: .6789 at precision 0 turns second 05 into 06. Beyond 12 digits,
// zeros are appended until the requested length is reached.
TEST(DateTime, TextForm)
{
    struct Row
    {
        long long ticks;
        unsigned precision;
        char const* text;
    };
    Row const rows[] = {
        {kExample, 0, "2020/01/02 03:04:06"},
        {kExample, 3, "2020/01/02 03:04:05.679"},
        {kExample, 7, "2020/01/02 03:04:05.6789000"},
        {kExample, 1, "2020/01/02 03:04:05.7"},
        {kNoon + 1234567, 12, "2020/01/02 12:00:00.123456700000"},
        {kNoon + 1234567, 14, "2020/01/02 12:00:00.12345670000000"},
        // Rounding comes first: the carry reaches the year.
        {132539327999996000, 3, "2021/01/01 00:00:00.000"},
        {0, 0, "1601/01/01 00:00:00"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(text(DateTime(row.ticks), row.precision), row.text) << row.precision;
    EXPECT_EQ(DateTime(kExample).toString(0).size(), 19u);
}

// The fixture is empty. It exists to carry the encoding E, so that the typed tests below run once
// for each type in AllEncodings.
template <class E>
class DateTimePrint : public ::testing::Test
{
};
TYPED_TEST_SUITE(DateTimePrint, AllEncodings);

// Right-aligned in the stream's width with the stream's own fill, on string
// streams of each width; no fill where the width leaves no room.
TYPED_TEST(DateTimePrint, RightAlignsInTheStreamsWidthWithItsFill)
{
    struct Row
    {
        std::streamsize width;
        std::streamsize precision; // -1: the stream's own, 6
        char const* text;
    };
    // At precision 3 the text has 23 characters, so width 30 leaves seven fills, width 24 one, and
    // widths 23 and 10 none. The text is not cut to fit.
    Row const rows[] = {
        {30, 3, "*******2020/01/02 03:04:05.679"},
        {24, 3, "*2020/01/02 03:04:05.679"},
        {23, 3, "2020/01/02 03:04:05.679"},
        {10, 3, "2020/01/02 03:04:05.679"},
        {21, 0, "**2020/01/02 03:04:06"},
        {5, 1, "2020/01/02 03:04:05.7"},
        {0, -1, "2020/01/02 03:04:05.678900"},
    };
    for (Row const& row : rows) {
        Xtl::BasicOstringStream<TypeParam> stream;
        stream.width(row.width);
        // A negative precision leaves the stream's default alone, which the last row relies on for
        // its six digits.
        if (row.precision >= 0)
            stream.precision(row.precision);
        stream.fill('*');
        DateTime(kExample).print(stream);
        EXPECT_EQ(Narrow(stream.str().str()), row.text) << row.width << " " << row.precision;
        // As with the standard inserters, the width holds for one output and is reset to 0.
        EXPECT_EQ(stream.width(), 0);
    }
}

// A fill outside ASCII is written as the unit it is.
TEST(DateTime, PrintWithAWideFill)
{
    // The text has 19 characters, so width 21 leaves two fills. Each counts as one unit of the
    // stream, though the character would take two bytes in UTF-8.
    Xtl::OstringStreamUtf32 stream;
    stream.width(21);
    stream.precision(0);
    stream.fill(L'\u00E9');
    DateTime(kExample).print(stream);
    EXPECT_EQ(stream.str().str(), L"\u00E9\u00E92020/01/02 03:04:06");
}

// The date takes '/', '-' or '.' between its numbers. The rest is parsed as a Span and added to
// the date, so "5" means five seconds and "1:00:00:00", one day, moves the result to 3 January.
TEST(DateTime, Parse)
{
    struct Row
    {
        char const* text;
        char const* parsed;
    };
    Row const rows[] = {
        {"2020/01/02 03:04:05.5", "2020/01/02 03:04:05.5000000"},
        {"2020/01/02 3:04:05", "2020/01/02 03:04:05.0000000"},
        {"2020-01-02 03:04:05", "2020/01/02 03:04:05.0000000"},
        {"2020.1.2 03:04:05", "2020/01/02 03:04:05.0000000"},
        {"  2020/01/02\t1:00:00:00", "2020/01/03 00:00:00.0000000"},
        {"2020/01/02 5", "2020/01/02 00:00:05.0000000"},
        {"2020/01/02 .25", "2020/01/02 00:00:00.2500000"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(text(DateTime::fromString(row.text), 7), row.parsed) << row.text;

    // The exception of Span::fromString comes through unchanged, with Span's message and origin.
    // "03:4:05" fails because a field after the first colon needs two digits.
    LangThrown const badTime = CatchLang([] { DateTime::fromString("2020/01/02 03:4:05"); });
    EXPECT_EQ(badTime.what, "Invalid Time::Span string03:4:05");
    EXPECT_EQ(badTime.where, "System/Time/Span(187) : fromString");
    // The time part is parsed before the date is tested.
    EXPECT_EQ(CatchLang([] { DateTime::fromString("2020/02/30 x"); }).what, "Invalid Time::Span stringx");
    LangThrown const badDay = CatchLang([] { DateTime::fromString("2020/02/30 00:00:00"); });
    EXPECT_TRUE(badDay.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(badDay.what, "day (30) out of range [1, 29]");
    // Text without a time part, trailing blanks included, ends in a standard out_of_range instead
    // of a Lang exception.
    for (char const* noTime : {"2020/01/02", "2020/01/02   ", "x", "", "2020/"})
        EXPECT_EQ(Thrown([&] { DateTime::fromString(noTime); }), "out_of_range") << noTime;
}

// += and -= do not test the range. One tick past the maximum is the null value, and one tick below
// null is the maximum again, so a caller has to check the result itself.
TEST(DateTime, ArithmeticWraps)
{
    DateTime t(kNoon);
    t += Span::fromSeconds(90);
    EXPECT_EQ(text(t), "2020/01/02 12:01:30");
    t -= Span::fromSeconds(30);
    EXPECT_EQ(text(t), "2020/01/02 12:01:00");
    DateTime top(DateTime::MAX_TICKS);
    top += Span(1);
    EXPECT_TRUE(top.isNull());
    DateTime bottom = DateTime::null();
    bottom -= Span(1);
    EXPECT_EQ(ticksOf(bottom), DateTime::MAX_TICKS);
}

} // namespace
