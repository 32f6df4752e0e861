#include "System/Time/Calendar.h"

#include <cerrno>
#include <limits>

#include "System/Time/TickArithmetic.h"

namespace System::Time::Private {

namespace {

constexpr long long kSecondsPerMinute = 60;
constexpr long long kSecondsPerHour = 60 * kSecondsPerMinute;
constexpr long long kSecondsPerDay = 24 * kSecondsPerHour;
constexpr int kMonthsPerYear = 12;
constexpr long long kTmYearBase = 1900;
constexpr int kLastSecond = 59; // no leap seconds

// The Gregorian calendar repeats every 400 years, 146097 days; an era here
// starts on 1 March so that the leap day ends it.
constexpr long long kDaysPerEra = 146097;
constexpr long long kYearsPerEra = 400;
// Days from 0000-03-01 to 1970-01-01.
constexpr long long kEpochDayOffset = 719468;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar,
// month 1 to 12, any year.
long long daysFromCivil(long long year, int month, long long day)
{
    year -= month <= 2 ? 1 : 0;
    long long const era = floorDivide(year, kYearsPerEra);
    long long const yearOfEra = year - era * kYearsPerEra;                    // 0 ... 399
    long long const monthFromMarch = month > 2 ? month - 3 : month + 9;       // 0 ... 11
    long long const dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;     // from 1 March
    long long const dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * kDaysPerEra + dayOfEra - kEpochDayOffset;
}

bool fitsTimeT(long long seconds)
{
    return seconds >= std::numeric_limits<std::time_t>::min() && seconds <= std::numeric_limits<std::time_t>::max();
}

// The C library's breakdown of a time, false when its year does not fit.
bool breakDown(long long seconds, std::tm& out)
{
    if (!fitsTimeT(seconds))
        return false;
    std::time_t const t = static_cast<std::time_t>(seconds);
    return gmtime_r(&t, &out) != nullptr;
}

} // namespace

long long utcSeconds(std::tm& fields)
{
    fields.tm_isdst = 0;
    // The month brought into 0 to 11, the years it carries added: every
    // sum below fits 64 bits for any int fields.
    long long const year = kTmYearBase + fields.tm_year + floorDivide(fields.tm_mon, kMonthsPerYear);
    int const month = static_cast<int>(floorModulo(fields.tm_mon, kMonthsPerYear)) + 1;
    long long const days = daysFromCivil(year, month, 1) + fields.tm_mday - 1;
    int const second = fields.tm_sec < 0 ? 0 : fields.tm_sec > kLastSecond ? kLastSecond : fields.tm_sec;
    long long const probe = days * kSecondsPerDay + fields.tm_hour * kSecondsPerHour +
                            fields.tm_min * kSecondsPerMinute + second;
    long long const seconds = probe + (fields.tm_sec - second);
    std::tm normalised{};
    if (!breakDown(probe, normalised) || (seconds != probe && !breakDown(seconds, normalised))) {
        errno = EOVERFLOW;
        return -1;
    }
    fields = normalised;
    return seconds;
}

} // namespace System::Time::Private

// The library's exported timegm.
extern "C" std::time_t timegm(std::tm* fields) noexcept
{
    return static_cast<std::time_t>(System::Time::Private::utcSeconds(*fields));
}
