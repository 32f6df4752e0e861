// System::Time::DateTime: a point in time, a signed 64-bit count of 100 ns
// ticks since 1601-01-01 00:00:00 UTC (the scale of FILETIME).
//
//   tick 0                    1601-01-01 00:00:00 UTC, the zero value
//   116444736000000000        1970-01-01 00:00:00 UTC, the origin of time_t
//   9223372036854775807       30828-09-14 02:48:05.4775807 UTC, the greatest
//   -9223372036854775808      the null value
//
// A value is valid when its count is 0 or more; every constructor accepts
// only valid counts, so null(), operator+= and operator-= are the only ways
// to others. Calendar fields are read and written in UTC (toLocal alone
// shows local wall-clock time) and come from the whole seconds since 1970 at
// or below the time, so a time before 1970 with a fraction of a second has
// the fields of its own second. No operation changes the environment.
//
// Text form, at a precision of p digits after the point of a second:
// YYYY/MM/DD hh:mm:ss[.fraction], e.g. 2020/01/02 03:04:05.679 at p = 3.
#pragma once

#include <ctime>
#include <string>

#include "Lang/Enumeration.h"
#include "Lang/String.h"
#include "System/Time/Span.h"
#include "Xtl/Ostream.h"

namespace System::Time {

struct MonthEnumerationTraits
{
    // A fixed underlying type: a month read from outside may hold any
    // number, which the range tests then refuse.
    enum Enum : unsigned int {
        January = 1,
        February,
        March,
        April,
        May,
        June,
        July,
        August,
        September,
        October,
        November,
        December
    };

    // Days of each month by its number; index 0 is not a month.
    static unsigned int const NUM_DAYS[13];

    // The month's days, 29 for February of a Gregorian leap year (a year
    // above 0 divisible by 4 and not by 100, or by 400), 0 for a month
    // outside 1 to 12.
    static unsigned int daysInMonth(Enum month, int year);
};

typedef Lang::Enumeration<MonthEnumerationTraits> Month;

class DateTime
{
public:
    typedef long long Tick;

    static constexpr Tick NULL_TICKS = Span::NULL_TICKS;
    static constexpr Tick MAX_TICKS = Span::MAX_TICKS;
    // 1970-01-01 00:00:00 UTC: 11644473600 seconds after the zero value.
    static constexpr Tick UNIX_EPOCH_TICKS = 11644473600LL * Span::TICKS_PER_SECOND;

    // The limits of the field constructor, by the names of its range errors.
    static constexpr int MIN_DATETIME_YEAR = 1601;
    static constexpr int MAX_DATETIME_YEAR = 30827;
    static constexpr unsigned MAX_DATETIME_HOUR = 23;
    static constexpr unsigned MAX_DATETIME_MINUTE = 59;
    static constexpr unsigned MAX_DATETIME_SECOND = 59;
    static constexpr unsigned MAX_DATETIME_MILLISECOND = 999;

    // The zero value, 1601/01/01 00:00:00.
    DateTime() : m_ticks(0) {}
    // A negative count throws Lang::OutOfRangeException "tick" with the
    // bounds 0 and MAX_TICKS.
    explicit DateTime(long long ticks);
    // The point in UTC; each field is tested in this order, the first that
    // fails throwing "year", "month", "day", "hour", "minute", "second" or
    // "millisecond".
    DateTime(int year, Month const& month, unsigned day, unsigned hour, unsigned minute, unsigned second,
             unsigned millisecond);

    static DateTime null();
    // The current time in whole seconds.
    static DateTime now();
    static DateTime fromTicks(long long ticks);
    // Whole seconds since 1970. A time before 1601 throws "tick" with its
    // count; seconds whose count does not fit 64 bits throw "seconds" with
    // the bounds -11644473600 and 910692730085. fromTime64 reads its seconds
    // modulo 2^64, so a negative time_t passed as unsigned keeps its time.
    static DateTime fromTimeT(long seconds);
    static DateTime fromTime32(unsigned int seconds);
    static DateTime fromTime64(unsigned long long seconds);
    // A broken-down time read as UTC, its fields normalised as by timegm.
    static DateTime fromTm(std::tm const* fields);
    // A date "year?month?day" (any one character between them), white
    // space, and a time part in the form of Span::fromString. Without a
    // time part the standard std::out_of_range is thrown.
    static DateTime fromString(Lang::String const& text);

    bool isValid() const { return m_ticks >= 0; }
    bool isZero() const { return m_ticks == 0; }
    bool isNull() const { return m_ticks == NULL_TICKS; }

    // Add or subtract the span's ticks, with no range test (the count wraps).
    DateTime& operator+=(Span const& span);
    DateTime& operator-=(Span const& span);

    // Calendar fields in UTC.
    int getYear() const;
    Month getMonth() const;
    unsigned getDay() const;
    unsigned getHour() const;
    unsigned getMinute() const;
    unsigned getSecond() const;
    unsigned getDayOfWeek() const; // 0 Sunday ... 6 Saturday
    unsigned getDayOfYear() const; // 0 for 1 January
    // Midnight UTC of this day (a time of the year 30828 throws "year").
    DateTime getDate() const;
    Span getTimeOfDay() const;
    // The time since Sunday 00:00 UTC.
    Span getTimeOfWeek() const;
    // The fraction of the second in as many digits as the precision,
    // rounded half up and never carried into the second.
    unsigned long long getFraction(unsigned precision) const;
    // The millisecond within the second, truncated.
    unsigned getMillisecond() const;

    // Rounded to the precision, halves up; a negative value throws "tick".
    DateTime round(unsigned precision) const;
    // A value whose UTC fields show this time's local wall-clock time.
    DateTime toLocal() const;
    Span toTimeSpan() const { return Span(m_ticks); }
    // Seconds since 1970, truncated toward zero, and their low 32 bits.
    long long toTime64() const;
    unsigned int toTime32() const;

    // The text form at the precision (rounded first, so carries reach the
    // seconds, days and years); a negative value throws "tick".
    Lang::String toString(unsigned precision) const;

    // Writes toString at the stream's precision, right-aligned with the
    // stream's own fill when the stream's width leaves room; the width is 0
    // afterwards. 16- and 32-bit streams get the text widened unit by unit.
    template <class C>
    Xtl::BasicOstream<C>& print(Xtl::BasicOstream<C>& stream) const
    {
        unsigned const width = static_cast<unsigned>(stream.width());
        stream.width(0);
        unsigned const precision = static_cast<unsigned>(stream.precision());
        // "YYYY/MM/DD hh:mm:ss", then the point and the digits.
        unsigned const length = kTextLength + precision + (precision != 0 ? 1u : 0u);
        std::basic_string<C, typename Xtl::BasicOstream<C>::traits_type> out;
        if (width > length)
            out.assign(width - length, stream.fill());
        for (char const unit : toString(precision))
            out.push_back(static_cast<C>(static_cast<unsigned char>(unit)));
        stream.write(out.data(), static_cast<std::streamsize>(out.size()));
        return stream;
    }

private:
    static constexpr unsigned kTextLength = 19;

    // The UTC breakdown of the whole seconds at or below the time.
    std::tm fields() const;

    Tick m_ticks;
};

} // namespace System::Time
