/*
 * Builds durations from unit counts, doubles and text, splits them into components or totals, and
 * prints them; the signed tick count is the only state. The factories fromYears to
 * fromMicroseconds go through fromUnit, which tests the range, while the seven-part constructor,
 * fromString, fromClockT and the sums wrap on overflow and the operations on doubles clamp.
 * fromString runs parseFields over a CharReader and then gives the fields their units by how many
 * were found. Components and text work on the unsigned magnitude, whereas totals divide the signed
 * count.
 */
#include "System/Time/Span.h"

#include <cstdint>

#include "Lang/OutOfRangeException.h"
#include "Lang/Platform/Utf8.h"
#include "Lang/Throw.h"
#include "System/Time/Decimal.h"
#include "System/Time/TickArithmetic.h"
#include "Xtl/Format.h"

namespace System::Time {

using Private::magnitude;
using Private::wrapAdd;
using Private::wrapMultiply;

namespace {

constexpr char const* kSource = "System/Time/Span";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kFromYearsLine = 58;
constexpr int kFromDaysLine = 66;
constexpr int kFromHoursLine = 74;
constexpr int kFromMinutesLine = 82;
constexpr int kFromSecondsLine = 90;
constexpr int kFromMillisecondsLine = 98;
constexpr int kFromMicrosecondsLine = 106;
constexpr int kFromStringLine = 187;

// One row of the range-tested constructors.
struct Unit
{
    char const* name;     // in the range error
    char const* function; // in the throw location
    int line;
    long long minimum;
    long long maximum;
    long long ticks;
};

Span fromUnit(Unit const& unit, long long count)
{
    // The test comes before the product below: within the unit's bounds, count * ticks cannot
    // overflow, so plain signed multiplication is enough there.
    if (count < unit.minimum || count > unit.maximum)
        LANG_THROW_IN(kSource, unit.line, unit.function,
                      Lang::OutOfRangeException(unit.name, count, unit.minimum, unit.maximum));
    return Span(count * unit.ticks);
}

// The parts of a text that names a span; f[0..n) are its fields, fraction
// the ticks after the point.
struct SpanFields
{
    unsigned long long f[4] = {0, 0, 0, 0};
    unsigned n = 0;
    unsigned long long fraction = 0;
};

// Reads the text one UTF-8 character at a time, looking ahead without
// moving on; an ill-formed sequence throws the string layer's error.
class CharReader
{
public:
    explicit CharReader(Lang::String const& text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd() const { return m_p == m_end; }

    wchar_t peek() const
    {
        // toChar moves the pointer it is given, so peek passes a copy to stay in place, while skip
        // passes m_p itself. Both need a character to be left; callers test atEnd or peek a digit
        // first.
        char const* p = m_p;
        return Lang::Platform::Utf8::toChar(p, m_end);
    }

    void skip() { Lang::Platform::Utf8::toChar(m_p, m_end); }

    // True, with the digit's value, when a digit is next.
    bool peekDigit(unsigned& value) const
    {
        if (atEnd())
            return false;
        wchar_t const c = peek();
        if (c < L'0' || c > L'9')
            return false;
        value = static_cast<unsigned>(c - L'0');
        return true;
    }

private:
    char const* m_p;
    char const* m_end;
};

// Being noreturn, it lets parseFields carry on after a failed test without a return of its own.
[[noreturn]] void invalidSpanString(Lang::String const& text)
{
    LANG_THROW_IN(kSource, kFromStringLine, "fromString",
                  Lang::Exception(Lang::String("Invalid Time::Span string") + text));
}

// Seven rounds of "times ten, plus the next digit if there is one": the
// first digit gives tenths of a second, the seventh ticks; reading stops at
// the first character that is not a digit.
unsigned long long readFraction(CharReader& reader)
{
    unsigned long long fraction = 0;
    bool reading = true;
    for (unsigned round = 0; round < Private::kTickDigits; ++round) {
        fraction *= 10;
        unsigned digit = 0;
        // Once reading is false the remaining rounds only multiply by ten, which scales short
        // fractions: ".5" gives 5, then six more rounds make it 5000000 ticks. Digits after the
        // seventh are left unread.
        if (reading && reader.peekDigit(digit)) {
            fraction += digit;
            reader.skip();
        } else {
            reading = false;
        }
    }
    return fraction;
}

// Collects fields from left to right without knowing their units. "1:02:03:04.5" gives f = {1, 2,
// 3, 4}, n = 4 and fraction 5000000.
SpanFields parseFields(Lang::String const& text)
{
    SpanFields fields;
    CharReader reader(text);
    // The leading field takes any number of digits.
    unsigned digit = 0;
    while (reader.peekDigit(digit)) {
        // No overflow test: the unsigned value wraps modulo 2^64.
        fields.f[0] = fields.f[0] * 10 + digit;
        fields.n = 1;
        reader.skip();
    }
    while (true) {
        if (reader.atEnd())
            return fields;
        wchar_t const c = reader.peek();
        // The point is tested before the field count, so a fraction is still read after the fourth
        // field. It also ends the parse, and whatever follows the fraction is ignored.
        if (c == L'.') {
            reader.skip();
            fields.fraction = readFraction(reader);
            return fields;
        }
        // This return also guards the array: a fifth ":dd" never reaches the store into f below.
        if (fields.n == 4)
            return fields; // the rest of the text is ignored
        if (c != L':')
            invalidSpanString(text);
        // ":" and exactly two digits.
        reader.skip();
        unsigned first = 0;
        unsigned second = 0;
        if (!reader.peekDigit(first))
            invalidSpanString(text);
        reader.skip();
        if (!reader.peekDigit(second))
            invalidSpanString(text);
        reader.skip();
        // With no leading digits n is still 0 here, so ":05" fills f[0] and counts as a single
        // field. The two digits are not limited to 59: "0:90" is 90 seconds.
        fields.f[fields.n++] = 10 * first + second;
    }
}

// Days and hours are the low 32 bits of their field, read as signed.
long long low32(unsigned long long field)
{
    // For example, a field of 4294967295 becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(field));
}

} // namespace

Span::Span(int days, int hours, long long minutes, long long seconds, long long milliseconds,
           long long microseconds, long long ticks)
    : m_ticks(0)
{
    // Since every step is modulo 2^64, a partial sum may overflow and a later negative part bring
    // it back; the result is exact whenever the true total fits the tick count.
    long long sum = wrapMultiply(days, TICKS_PER_DAY);
    sum = wrapAdd(sum, wrapMultiply(hours, TICKS_PER_HOUR));
    sum = wrapAdd(sum, wrapMultiply(minutes, TICKS_PER_MINUTE));
    sum = wrapAdd(sum, wrapMultiply(seconds, TICKS_PER_SECOND));
    sum = wrapAdd(sum, wrapMultiply(milliseconds, TICKS_PER_MILLISECOND));
    sum = wrapAdd(sum, wrapMultiply(microseconds, TICKS_PER_MICROSECOND));
    m_ticks = wrapAdd(sum, ticks);
}

Span Span::fromYears(long long years)
{
    return fromUnit({"years", "fromYears", kFromYearsLine, MIN_YEARS, MAX_YEARS, TICKS_PER_YEAR}, years);
}

Span Span::fromDays(long long days)
{
    return fromUnit({"days", "fromDays", kFromDaysLine, MIN_DAYS, MAX_DAYS, TICKS_PER_DAY}, days);
}

Span Span::fromHours(long long hours)
{
    return fromUnit({"hours", "fromHours", kFromHoursLine, MIN_HOURS, MAX_HOURS, TICKS_PER_HOUR}, hours);
}

Span Span::fromMinutes(long long minutes)
{
    return fromUnit({"minutes", "fromMinutes", kFromMinutesLine, MIN_MINUTES, MAX_MINUTES, TICKS_PER_MINUTE},
                    minutes);
}

Span Span::fromSeconds(long long seconds)
{
    return fromUnit({"seconds", "fromSeconds", kFromSecondsLine, MIN_SECONDS, MAX_SECONDS, TICKS_PER_SECOND},
                    seconds);
}

Span Span::fromMilliseconds(long long milliseconds)
{
    return fromUnit({"milliseconds", "fromMilliseconds", kFromMillisecondsLine, MIN_MILLISECONDS,
                     MAX_MILLISECONDS, TICKS_PER_MILLISECOND},
                    milliseconds);
}

Span Span::fromMicroseconds(long long microseconds)
{
    return fromUnit({"microseconds", "fromMicroseconds", kFromMicrosecondsLine, MIN_MICROSECONDS,
                     MAX_MICROSECONDS, TICKS_PER_MICROSECOND},
                    microseconds);
}

Span Span::fromFractionalSeconds(double const& seconds)
{
    // The product goes through ticksFromDouble, so 1.5 gives 15000000 ticks, NaN gives the null
    // span and values too large for the count stop at MIN_TICKS or MAX_TICKS.
    return Span(Private::ticksFromDouble(seconds * static_cast<double>(TICKS_PER_SECOND), NULL_TICKS, MIN_TICKS,
                                         MAX_TICKS));
}

Span Span::fromClockT(long const& microseconds)
{
    // Unlike fromMicroseconds, this has no range test, and a product that is too large wraps.
    return Span(wrapMultiply(microseconds, TICKS_PER_MICROSECOND));
}

Span Span::fromString(Lang::String const& timeString)
{
    // Empty text is the zero span, not an error and not the null span.
    if (timeString.empty())
        return Span();
    SpanFields const fields = parseFields(timeString);
    long long days = 0;
    long long hours = 0;
    long long minutes = 0;
    long long seconds = 0;
    unsigned long long const* f = fields.f;
    // The last field is the seconds, so the meaning of the first depends on the count: "1:30" is 1
    // minute 30 seconds, "1:30:00" is 1 hour 30 minutes.
    switch (fields.n) {
    case 1: seconds = static_cast<long long>(f[0]); break;
    case 2: minutes = static_cast<long long>(f[0]); seconds = static_cast<long long>(f[1]); break;
    case 3:
        hours = low32(f[0]);
        minutes = static_cast<long long>(f[1]);
        seconds = static_cast<long long>(f[2]);
        break;
    case 4:
        days = low32(f[0]);
        hours = low32(f[1]);
        minutes = static_cast<long long>(f[2]);
        seconds = static_cast<long long>(f[3]);
        break;
    // Text such as ".5" has no fields, so the sum below is just its 5000000 fraction ticks.
    default: break; // the fraction alone
    }
    long long sum = wrapMultiply(days, TICKS_PER_DAY);
    sum = wrapAdd(sum, wrapMultiply(hours, TICKS_PER_HOUR));
    sum = wrapAdd(sum, wrapMultiply(minutes, TICKS_PER_MINUTE));
    sum = wrapAdd(sum, wrapMultiply(seconds, TICKS_PER_SECOND));
    return Span(wrapAdd(sum, static_cast<long long>(fields.fraction)));
}

int Span::getDays() const
{
    // At most 10675199 days fit the tick count, so the cast to int loses nothing.
    return static_cast<int>(magnitude(m_ticks) / TICKS_PER_DAY);
}

int Span::getHours() const
{
    return static_cast<int>(magnitude(m_ticks) % TICKS_PER_DAY / TICKS_PER_HOUR);
}

int Span::getMinutes() const
{
    // Each component takes the remainder of the next larger unit before dividing: -90 seconds
    // gives 1 minute here and 30 in getSeconds.
    return static_cast<int>(magnitude(m_ticks) % TICKS_PER_HOUR / TICKS_PER_MINUTE);
}

int Span::getSeconds() const
{
    return static_cast<int>(magnitude(m_ticks) % TICKS_PER_MINUTE / TICKS_PER_SECOND);
}

unsigned long long Span::getFractions(unsigned precision) const
{
    return Private::fractionOf(magnitude(m_ticks), precision);
}

int Span::getMilliseconds() const
{
    // Rounding stays within the second: 1.9996 seconds gives 0 here while getSeconds still gives
    // 1. Call round(3) first when the carry matters.
    return static_cast<int>(getFractions(3));
}

int Span::toYears() const
{
    return static_cast<int>(m_ticks / TICKS_PER_YEAR);
}

int Span::toDays() const
{
    return static_cast<int>(m_ticks / TICKS_PER_DAY);
}

int Span::toHours() const
{
    return static_cast<int>(m_ticks / TICKS_PER_HOUR);
}

long long Span::toMinutes() const
{
    // Signed division keeps the sign and truncates: -90 seconds is -1 minute. Minute totals can
    // exceed 32 bits, hence the wider return type than for hours.
    return m_ticks / TICKS_PER_MINUTE;
}

long long Span::toSeconds() const
{
    return m_ticks / TICKS_PER_SECOND;
}

long long Span::toMilliseconds() const
{
    return m_ticks / TICKS_PER_MILLISECOND;
}

double Span::toFractionalSeconds() const
{
    // A double holds whole numbers exactly only up to 2^53, so beyond about 28 years of ticks the
    // lowest digits may be lost.
    return static_cast<double>(m_ticks) / static_cast<double>(TICKS_PER_SECOND);
}

Span Span::round(unsigned precision) const
{
    // Rounding the magnitude and then restoring the sign treats both directions alike: -15 ticks
    // at precision 6 become -20, not -10.
    return Span(Private::withSignOf(m_ticks, Private::roundTicks(magnitude(m_ticks), precision)));
}

Span Span::operator-() const
{
    // The null span negates to itself, because 0 - 2^63 modulo 2^64 is 2^63 again.
    return Span(Private::wrapSubtract(0, m_ticks));
}

Span& Span::operator+=(Span const& other)
{
    m_ticks = wrapAdd(m_ticks, other.m_ticks);
    return *this;
}

Span& Span::operator-=(Span const& other)
{
    m_ticks = Private::wrapSubtract(m_ticks, other.m_ticks);
    return *this;
}

Span& Span::operator*=(double const& factor)
{
    // The count passes through a double, so large spans can lose their lowest ticks even with a
    // factor of 1.
    m_ticks = Private::ticksFromDouble(static_cast<double>(m_ticks) * factor, NULL_TICKS, MIN_TICKS, MAX_TICKS);
    return *this;
}

Span& Span::operator/=(double const& divisor)
{
    // Dividing by zero does not throw: a non-zero span becomes infinite and is clamped to
    // MIN_TICKS or MAX_TICKS by its sign, while zero divided by zero is NaN and gives the null
    // span.
    m_ticks = Private::ticksFromDouble(static_cast<double>(m_ticks) / divisor, NULL_TICKS, MIN_TICKS, MAX_TICKS);
    return *this;
}

Lang::String Span::toString(unsigned precision, unsigned width, bool showPlus) const
{
    if (isNull())
        return Lang::String("(null)");
    // Rounding once, before the split, lets carries reach the minutes and hours: 59.9996 seconds
    // at precision 3 prints as 0:01:00.000.
    unsigned long long const r = Private::roundTicks(magnitude(m_ticks), precision);
    // The sign follows the span before rounding.
    char const* const sign = m_ticks < 0 ? "-" : showPlus ? "+" : "";
    // ":MM:SS", the sign and the fraction with its point, in 32 bits.
    unsigned const needed = 6u + (*sign != '\0' ? 1u : 0u) + (precision != 0 ? precision + 1u : 0u);
    // A span of -90 seconds at precision 3 and width 14 needs 6 + 1 + 4 = 11, leaving 3 for the
    // hours: -000:01:30.000. A width that is too small never cuts the text, as the hours keep at
    // least one digit.
    unsigned const hoursWidth = width > needed ? width - needed : 1u;
    // The * field width is an int, so larger values are capped before the cast.
    int const hoursField = hoursWidth > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(hoursWidth);
    unsigned long long const hours = r / TICKS_PER_HOUR;
    unsigned long long const minutes = r % TICKS_PER_HOUR / TICKS_PER_MINUTE;
    unsigned long long const seconds = r % TICKS_PER_MINUTE / TICKS_PER_SECOND;
    // The temporary fraction text lives until the end of this full expression, so its c_str()
    // stays valid during the format call.
    return Xtl::format("%s%0*llu:%02llu:%02llu%s", sign, hoursField, hours, minutes, seconds,
                       Private::fractionText(r, precision).c_str());
}

std::ostream& Span::print(std::ostream& stream) const
{
    unsigned const width = static_cast<unsigned>(stream.width());
    // The width must be read before this reset. The reset is done by hand because write is
    // unformatted output, which neither applies nor clears the width; the padding comes from
    // toString as zeros in the hours.
    stream.width(0);
    unsigned const precision = static_cast<unsigned>(stream.precision());
    bool const showPlus = (stream.flags() & std::ios_base::showpos) != 0;
    Lang::String const text = toString(precision, width, showPlus);
    return stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace System::Time
