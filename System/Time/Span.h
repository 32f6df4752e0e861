// System::Time::Span: a duration, a signed 64-bit count of 100 ns ticks,
// the unit of System::Time::DateTime. The least count is the null span (no
// value); only isNull and the text form treat it apart.
//
// Text form: [sign]H:MM:SS[.fraction], the hours counting whole days as 24
// hours each, e.g. 25:03:04.500 or -0:01:30. The parser reads
//   [digits] { ":" digit digit } [ "." digits ]
// as seconds, minutes:seconds, hours:minutes:seconds or
// days:hours:minutes:seconds, with at most 7 fraction digits counted.
//
// Arithmetic the types leave unchecked (sums, products, the field
// constructor, the parser's fields) wraps modulo 2^64; products with doubles
// are clamped to the range (see TickArithmetic.h).
#pragma once

#include <ostream>

#include "Lang/String.h"

namespace System::Time {

class Span
{
public:
    typedef long long Tick;

    static constexpr Tick TICKS_PER_MICROSECOND = 10;
    static constexpr Tick TICKS_PER_MILLISECOND = 1000 * TICKS_PER_MICROSECOND;
    static constexpr Tick TICKS_PER_SECOND = 1000 * TICKS_PER_MILLISECOND;
    static constexpr Tick TICKS_PER_MINUTE = 60 * TICKS_PER_SECOND;
    static constexpr Tick TICKS_PER_HOUR = 60 * TICKS_PER_MINUTE;
    static constexpr Tick TICKS_PER_DAY = 24 * TICKS_PER_HOUR;
    // 31556926 seconds: 365 days 5 hours 48 minutes 46 seconds.
    static constexpr Tick TICKS_PER_YEAR = 31556926 * TICKS_PER_SECOND;

    static constexpr Tick NULL_TICKS = -9223372036854775807LL - 1;
    static constexpr Tick MAX_TICKS = 9223372036854775807LL;
    static constexpr Tick MIN_TICKS = -MAX_TICKS;

    // Each bound is the count of the unit that still fits the tick count.
    static constexpr Tick MAX_YEARS = MAX_TICKS / TICKS_PER_YEAR;
    static constexpr Tick MIN_YEARS = -MAX_YEARS;
    static constexpr Tick MAX_DAYS = MAX_TICKS / TICKS_PER_DAY;
    static constexpr Tick MIN_DAYS = -MAX_DAYS;
    static constexpr Tick MAX_HOURS = MAX_TICKS / TICKS_PER_HOUR;
    static constexpr Tick MIN_HOURS = -MAX_HOURS;
    static constexpr Tick MAX_MINUTES = MAX_TICKS / TICKS_PER_MINUTE;
    static constexpr Tick MIN_MINUTES = -MAX_MINUTES;
    static constexpr Tick MAX_SECONDS = MAX_TICKS / TICKS_PER_SECOND;
    static constexpr Tick MIN_SECONDS = -MAX_SECONDS;
    static constexpr Tick MAX_MILLISECONDS = MAX_TICKS / TICKS_PER_MILLISECOND;
    static constexpr Tick MIN_MILLISECONDS = -MAX_MILLISECONDS;
    static constexpr Tick MAX_MICROSECONDS = MAX_TICKS / TICKS_PER_MICROSECOND;
    static constexpr Tick MIN_MICROSECONDS = -MAX_MICROSECONDS;

    Span() : m_ticks(0) {}
    explicit Span(long long const& ticks) : m_ticks(ticks) {}
    // The sum of all seven parts in ticks; no part is tested, any may be
    // negative.
    Span(int days, int hours, long long minutes, long long seconds, long long milliseconds,
         long long microseconds, long long ticks);

    static Span null() { return Span(NULL_TICKS); }
    static Span fromTicks(long long const& ticks) { return Span(ticks); }

    // Range-tested: a count outside MIN_ to MAX_ of its unit throws
    // Lang::OutOfRangeException named "years", "days", ... with those bounds.
    static Span fromYears(long long years);
    static Span fromDays(long long days);
    static Span fromHours(long long hours);
    static Span fromMinutes(long long minutes);
    static Span fromSeconds(long long seconds);
    static Span fromMilliseconds(long long milliseconds);
    static Span fromMicroseconds(long long microseconds);

    // The nearest tick count, halves away from zero.
    static Span fromFractionalSeconds(double const& seconds);
    // A processor-clock value counting microseconds.
    static Span fromClockT(long const& microseconds);
    // The span the text names (grammar above); throws Lang::Exception
    // "Invalid Time::Span string" followed by the text.
    static Span fromString(Lang::String const& timeString);

    bool isNull() const { return m_ticks == NULL_TICKS; }
    bool isZero() const { return m_ticks == 0; }

    // Components of the magnitude; the sign is not part of them.
    int getDays() const;
    int getHours() const;
    int getMinutes() const;
    int getSeconds() const;
    unsigned long long getFractions(unsigned precision) const;
    // The millisecond within the second, rounded: getFractions(3).
    int getMilliseconds() const;

    // Totals, quotients truncated toward zero.
    long long toTicks() const { return m_ticks; }
    int toYears() const;
    int toDays() const;
    int toHours() const;
    long long toMinutes() const;
    long long toSeconds() const;
    long long toMilliseconds() const;
    double toFractionalSeconds() const;

    // Rounded to the precision's unit, halves away from zero.
    Span round(unsigned precision) const;

    Span operator-() const;
    Span& operator+=(Span const& other);
    Span& operator-=(Span const& other);
    // Multiply or divide by a factor, rounding to the nearest tick.
    Span& operator*=(double const& factor);
    Span& operator/=(double const& divisor);

    // The text form; width fills the hours with zeros up to that length of
    // text, showPlus puts "+" before a span that is not negative. The null
    // span is "(null)".
    Lang::String toString(unsigned precision, unsigned width, bool showPlus) const;

    // toString with the stream's precision, width and showpos flag; the
    // stream's width is 0 afterwards.
    std::ostream& print(std::ostream& stream) const;

private:
    Tick m_ticks;
};

} // namespace System::Time
