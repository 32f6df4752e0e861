/*
 * Converts between a signed count of 100-nanosecond ticks since 1601 and calendar fields, time_t
 * values and text. Fields and time_t values coming in pass through seconds since 1970: utcSeconds
 * turns fields into seconds, ticksOfSeconds shifts and scales them, and the tick constructor
 * refuses a negative count. Going out, fields() breaks the count down as UTC and the calendar
 * getters pick from the result. The arithmetic operators write the count directly and wrap, so a
 * value can become negative after construction; this is why the divisions here round down instead
 * of toward zero.
 */
#include "System/Time/DateTime.h"

#include <sstream>

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "System/Time/Calendar.h"
#include "System/Time/Decimal.h"
#include "System/Time/TickArithmetic.h"
#include "Xtl/Format.h"

namespace System::Time {

using Private::floorDivide;
using Private::floorModulo;
using Private::kTicksPerSecond;

namespace {

constexpr char const* kSource = "System/Time/DateTime";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kTickLine = 97;
constexpr int kSecondsLine = 99;
constexpr int kYearLine = 121;
constexpr int kMonthLine = 123;
constexpr int kDayLine = 126;
constexpr int kHourLine = 128;
constexpr int kMinuteLine = 130;
constexpr int kSecondLine = 132;
constexpr int kMillisecondLine = 134;

constexpr long long kEpochSeconds = DateTime::UNIX_EPOCH_TICKS / kTicksPerSecond;
constexpr unsigned kFebruary = 2;

// The function argument names the public operation that was called, so the error points there and
// not at this helper.
[[noreturn]] void throwTick(long long ticks, char const* function)
{
    LANG_THROW_IN(kSource, kTickLine, function,
                  Lang::OutOfRangeException("tick", ticks, 0LL, DateTime::MAX_TICKS));
}

// The whole seconds since 1970 whose tick counts fit the tick range.
constexpr long long kMinSeconds = -kEpochSeconds;
constexpr long long kMaxSeconds = (DateTime::MAX_TICKS - DateTime::UNIX_EPOCH_TICKS) / kTicksPerSecond;

[[noreturn]] void throwSeconds(long long seconds, char const* function)
{
    LANG_THROW_IN(kSource, kSecondsLine, function,
                  Lang::OutOfRangeException("seconds", seconds, kMinSeconds, kMaxSeconds));
}

// The tick count of whole seconds since 1970, 116444736000000000 +
// 10000000 x seconds, computed as 10000000 x (seconds + 11644473600) so that
// it is exact whenever it fits 64 bits. A count that is negative (before
// 1601) throws the tick error with that count; one that does not fit 64
// bits at all names the seconds that overflowed, never a wrapped count.
long long ticksOfSeconds(long long seconds, char const* function)
{
    long long sinceZero = 0;
    long long ticks = 0;
    if (__builtin_add_overflow(seconds, kEpochSeconds, &sinceZero) ||
        __builtin_mul_overflow(sinceZero, kTicksPerSecond, &ticks))
        throwSeconds(seconds, function);
    // -11644473600 seconds gives 0, the earliest count accepted; one second earlier gives
    // -10000000 and is refused here.
    if (ticks < 0)
        throwTick(ticks, function);
    return ticks;
}

} // namespace

// Entry 0 is a filler so that months 1 to 12 index the table directly; February has its
// common-year length.
unsigned int const MonthEnumerationTraits::NUM_DAYS[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// A month outside 1 to 12 gives 0 and does not throw, so callers must check the month themselves.
unsigned int MonthEnumerationTraits::daysInMonth(Enum month, int year)
{
    unsigned const m = static_cast<unsigned>(month);
    if (m < January || m > December)
        return 0;
    // 2000 is a leap year, 1900 is not. Years of 0 and below count as common years.
    bool const leap = year > 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return m == kFebruary && leap ? NUM_DAYS[m] + 1 : NUM_DAYS[m];
}

DateTime::DateTime(long long ticks) : m_ticks(ticks)
{
    if (ticks < 0)
        throwTick(ticks, "DateTime");
}

DateTime::DateTime(int year, Month const& month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                   unsigned millisecond)
    : m_ticks(0)
{
    unsigned const m = static_cast<unsigned>(static_cast<Month::Enum>(month));
    if (year < MIN_DATETIME_YEAR || year > MAX_DATETIME_YEAR)
        LANG_THROW(kSource, kYearLine, Lang::OutOfRangeException("year", year, MIN_DATETIME_YEAR, MAX_DATETIME_YEAR));
    if (m < Month::January || m > Month::December)
        LANG_THROW(kSource, kMonthLine, Lang::OutOfRangeException("month", m));
    // The month must be checked before this: for an invalid one the count is 0, and the day would
    // be blamed with the range 1 to 0.
    unsigned const days = MonthEnumerationTraits::daysInMonth(month, year);
    if (day < 1 || day > days)
        LANG_THROW(kSource, kDayLine, Lang::OutOfRangeException("day", day, 1u, days));
    if (hour > MAX_DATETIME_HOUR)
        LANG_THROW(kSource, kHourLine, Lang::OutOfRangeException("hour", hour, 0u, MAX_DATETIME_HOUR));
    if (minute > MAX_DATETIME_MINUTE)
        LANG_THROW(kSource, kMinuteLine, Lang::OutOfRangeException("minute", minute, 0u, MAX_DATETIME_MINUTE));
    if (second > MAX_DATETIME_SECOND)
        LANG_THROW(kSource, kSecondLine, Lang::OutOfRangeException("second", second, 0u, MAX_DATETIME_SECOND));
    if (millisecond > MAX_DATETIME_MILLISECOND)
        LANG_THROW(kSource, kMillisecondLine,
                   Lang::OutOfRangeException("millisecond", millisecond, 0u, MAX_DATETIME_MILLISECOND));

    std::tm fields{};
    fields.tm_sec = static_cast<int>(second);
    fields.tm_min = static_cast<int>(minute);
    fields.tm_hour = static_cast<int>(hour);
    fields.tm_mday = static_cast<int>(day);
    // tm counts months from 0 and years from 1900: March 2024 becomes tm_mon 2 and tm_year 124.
    fields.tm_mon = static_cast<int>(m) - 1;
    fields.tm_year = year - 1900;
    long long const seconds = Private::utcSeconds(fields);
    // tm holds whole seconds only, so the milliseconds are added as ticks afterwards: 250 ms adds
    // 2500000.
    m_ticks = DateTime(ticksOfSeconds(seconds, "DateTime")).m_ticks +
              Span::fromMilliseconds(millisecond).toTicks();
}

DateTime DateTime::null()
{
    DateTime value;
    // Assigned past the tick constructor, so NULL_TICKS is not put through its range check.
    value.m_ticks = NULL_TICKS;
    return value;
}

DateTime DateTime::now()
{
    // std::time counts whole seconds, so the fraction of the result is 0.
    return fromTimeT(static_cast<long>(std::time(nullptr)));
}

DateTime DateTime::fromTicks(long long ticks)
{
    return DateTime(ticks);
}

DateTime DateTime::fromTimeT(long seconds)
{
    return DateTime(ticksOfSeconds(seconds, "fromTimeT"));
}

// The argument is unsigned, so the results run from 1970 to 2106/02/07 06:28:15 and none lies
// before 1970.
DateTime DateTime::fromTime32(unsigned int seconds)
{
    return DateTime(ticksOfSeconds(seconds, "fromTime32"));
}

DateTime DateTime::fromTime64(unsigned long long seconds)
{
    // Seconds modulo 2^64: a time_t before 1970 handed over as unsigned
    // (2^64 - 1 for 1969/12/31 23:59:59) reads back as itself.
    return DateTime(ticksOfSeconds(static_cast<long long>(seconds), "fromTime64"));
}

DateTime DateTime::fromTm(std::tm const* fields)
{
    // utcSeconds normalises its argument in place; the copy keeps the caller's fields unchanged.
    // Fields out of range roll over here, where the field constructor throws: tm_mon 12 becomes
    // January of the next year.
    std::tm copy = *fields;
    return DateTime(ticksOfSeconds(Private::utcSeconds(copy), "fromTm"));
}

DateTime DateTime::fromString(Lang::String const& text)
{
    std::istringstream stream(text.str());
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    stream >> year;
    // One character is skipped whatever it is, so 2024/03/05 and 2024-03-05 read alike.
    stream.ignore();
    stream >> month;
    stream.ignore();
    stream >> day >> std::ws;
    // No read position (-1) when the date could not be read or nothing but
    // white space follows it: taking the rest then throws std::out_of_range.
    Lang::String const rest(text, static_cast<Lang::String::size_type>(static_cast<long long>(stream.tellg())));
    Span const time = Span::fromString(rest);
    DateTime result(year, Month(static_cast<Month::Enum>(month)), day, 0, 0, 0, 0);
    // The time is added as a span, so one longer than a day moves the date on.
    result.m_ticks = Private::wrapAdd(result.m_ticks, time.toTicks());
    return result;
}

DateTime& DateTime::operator+=(Span const& span)
{
    // There is no range check: the sum may wrap or be negative, which round and toString later
    // refuse.
    m_ticks = Private::wrapAdd(m_ticks, span.toTicks());
    return *this;
}

DateTime& DateTime::operator-=(Span const& span)
{
    m_ticks = Private::wrapSubtract(m_ticks, span.toTicks());
    return *this;
}

std::tm DateTime::fields() const
{
    // Rounding down keeps a fraction in its own second: tick -1 falls in 1600/12/31 23:59:59,
    // where truncation would give 1601/01/01 00:00:00.
    std::time_t const seconds = static_cast<std::time_t>(floorDivide(m_ticks, kTicksPerSecond) - kEpochSeconds);
    std::tm out{};
    gmtime_r(&seconds, &out);
    return out;
}

int DateTime::getYear() const
{
    return fields().tm_year + 1900;
}

Month DateTime::getMonth() const
{
    return Month(static_cast<Month::Enum>(fields().tm_mon + 1));
}

unsigned DateTime::getDay() const
{
    return static_cast<unsigned>(fields().tm_mday);
}

unsigned DateTime::getHour() const
{
    return static_cast<unsigned>(fields().tm_hour);
}

unsigned DateTime::getMinute() const
{
    return static_cast<unsigned>(fields().tm_min);
}

unsigned DateTime::getSecond() const
{
    return static_cast<unsigned>(fields().tm_sec);
}

// Counts from 0 for Sunday to 6 for Saturday.
unsigned DateTime::getDayOfWeek() const
{
    return static_cast<unsigned>(fields().tm_wday);
}

// Counts from 0: 1 January gives 0.
unsigned DateTime::getDayOfYear() const
{
    return static_cast<unsigned>(fields().tm_yday);
}

// Midnight is rebuilt through the checking constructor, so a negative count throws here, and in
// getTimeOfDay and getTimeOfWeek, which depend on it.
DateTime DateTime::getDate() const
{
    std::tm const f = fields();
    return DateTime(f.tm_year + 1900, Month(static_cast<Month::Enum>(f.tm_mon + 1)),
                    static_cast<unsigned>(f.tm_mday), 0, 0, 0, 0);
}

Span DateTime::getTimeOfDay() const
{
    return Span(Private::wrapSubtract(m_ticks, getDate().m_ticks));
}

Span DateTime::getTimeOfWeek() const
{
    // Whole days since Sunday go in first, then the time within the day: Tuesday 06:00 gives 2
    // days and 6 hours.
    Span week(static_cast<int>(getDayOfWeek()), 0, 0, 0, 0, 0, 0);
    week += getTimeOfDay();
    return week;
}

unsigned long long DateTime::getFraction(unsigned precision) const
{
    // Of a negative count, the fraction within its own (earlier) second.
    return Private::fractionOf(static_cast<unsigned long long>(floorModulo(m_ticks, kTicksPerSecond)), precision);
}

unsigned DateTime::getMillisecond() const
{
    constexpr long long kMillisecondsPerSecond = 1000;
    // Both steps round down, so tick -1 gives millisecond -1 and then 999, never a negative part.
    return static_cast<unsigned>(
        floorModulo(floorDivide(m_ticks, Span::TICKS_PER_MILLISECOND), kMillisecondsPerSecond));
}

DateTime DateTime::round(unsigned precision) const
{
    // Must come before the cast below, which would turn a negative count into a huge positive one.
    if (m_ticks < 0)
        throwTick(m_ticks, "round");
    // Rounding up past the greatest count wraps negative, which the tick
    // constructor refuses.
    return DateTime(static_cast<long long>(Private::roundTicks(static_cast<unsigned long long>(m_ticks), precision)));
}

DateTime DateTime::toLocal() const
{
    std::time_t const seconds = static_cast<std::time_t>(floorDivide(m_ticks, kTicksPerSecond) - kEpochSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return *this;
    // The local fields are read back as if they were UTC, which shifts the count by the zone's
    // offset: at two hours ahead, 12:00 becomes a value whose getters say 14:00. The result no
    // longer marks the same instant, so toTime64 on it is shifted too.
    DateTime result(ticksOfSeconds(Private::utcSeconds(local), "toLocal"));
    // The breakdown dropped the part below a second; it is put back from the original count.
    result.m_ticks = Private::wrapAdd(result.m_ticks, floorModulo(m_ticks, kTicksPerSecond));
    return result;
}

long long DateTime::toTime64() const
{
    // Exact for every count: the origin is a whole number of seconds.
    long long const below = floorDivide(m_ticks, kTicksPerSecond) - kEpochSeconds;
    bool const fraction = floorModulo(m_ticks, kTicksPerSecond) != 0;
    // Turns the floor into truncation toward zero for times before 1970: 1.5 seconds before it
    // gives -2, then -1. fields() keeps the floor, so the two can differ by one second there.
    return below < 0 && fraction ? below + 1 : below;
}

unsigned int DateTime::toTime32() const
{
    // Keeps the low 32 bits: -1 becomes 4294967295, which fromTime32 reads as a time in 2106.
    return static_cast<unsigned int>(toTime64());
}

Lang::String DateTime::toString(unsigned precision) const
{
    // Rounding comes before the breakdown so that a carry reaches every field: 23:59:59.9 rounded
    // to whole seconds prints as 00:00:00 of the next day. The fraction text must use the same
    // rounded count to agree with the seconds.
    DateTime const rounded = round(precision);
    std::tm const f = rounded.fields();
    return Xtl::format("%04u/%02u/%02u %02u:%02u:%02u%s", static_cast<unsigned>(f.tm_year + 1900),
                       static_cast<unsigned>(f.tm_mon + 1), static_cast<unsigned>(f.tm_mday),
                       static_cast<unsigned>(f.tm_hour), static_cast<unsigned>(f.tm_min),
                       static_cast<unsigned>(f.tm_sec),
                       Private::fractionText(static_cast<unsigned long long>(rounded.m_ticks), precision).c_str());
}

} // namespace System::Time
