// Dates against GNU date: the UTC fields of random times from 1601 to past
// 9999, and local wall-clock times under POSIX TZ rules.
#include "System/Time/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Support/Command.h"
#include "Xtl/Format.h"

using System::Time::DateTime;

namespace {

// A tick is 100 ns, so ten million of them make a second.
constexpr long long kSecond = 10000000;
// The ticks from 1601-01-01 to 1970-01-01: 11644473600 whole seconds, so dividing by kSecond loses
// nothing.
constexpr long long kEpoch = 116444736000000000;
// 9999-12-31 23:59:59.9999999.
constexpr long long kLastOf9999 = 2650467743999999999;

// The seconds since 1970 at or below a tick count.
long long floorSeconds(long long ticks)
{
    // Both counts are divided before the subtraction. Ticks counted from 1601 are not negative, so
    // the division rounds down even before 1970: kEpoch - 1 gives 11644473599 - 11644473600 = -1,
    // where (ticks - kEpoch) / kSecond would truncate to 0.
    return ticks / kSecond - kEpoch / kSecond;
}

// GNU date's "YYYY/MM/DD hh:mm:ss" of each second, in the zone given (or
// UTC); empty when date cannot run.
std::vector<std::string> gnuDate(std::vector<long long> const& seconds, char const* zone)
{
    // Each second becomes a line "@N", which date reads as seconds since 1970, so a single run of
    // date answers for the whole list.
    std::string lines;
    for (long long s : seconds)
        lines += "@" + std::to_string(s) + "\n";
    TempFile const input("datetime-oracle", Bytes(lines.begin(), lines.end()));
    // The zone is set for the child process alone and leaves the TZ of the test as it is. A null
    // zone selects date -u.
    std::string const command = std::string(zone ? "TZ='" + std::string(zone) + "' date" : "date -u") + " -f " +
                                input.Path() + " '+%Y/%m/%d %H:%M:%S'";
    CommandResult const result = RunCommand(command);
    std::vector<std::string> out;
    if (result.status != 0)
        return out;
    // The output keeps the order of the input, so line i belongs to seconds[i]. Callers compare
    // the sizes before they index, which also catches the empty result of a failed run.
    std::istringstream text(result.output);
    for (std::string line; std::getline(text, line);)
        out.push_back(line);
    return out;
}

// "-d @0" is GNU syntax. A date that rejects it, or none at all, does not print 1970.
bool gnuDateMissing()
{
    return RunCommand("date -u -d @0 '+%Y' 2>/dev/null").output != "1970\n";
}

// A macro because FAIL and GTEST_SKIP return from the function they stand in, and it is the test
// that has to end. With CI set a missing date is a failure; elsewhere the test is skipped.
#define REQUIRE_GNU_DATE()                                                                                     \
    do {                                                                                                       \
        if (gnuDateMissing()) {                                                                                \
            if (std::getenv("CI") != nullptr)                                                                  \
                FAIL() << "GNU date is needed";                                                                \
            GTEST_SKIP() << "GNU date is not installed";                                                       \
        }                                                                                                      \
    } while (false)

TEST(DateTimeOracle, UtcFieldsOfRandomTicks)
{
    REQUIRE_GNU_DATE();
    // The seed is fixed so that a failure shows up again on the next run.
    std::mt19937_64 random(1601);
    std::vector<long long> ticks;
    std::uniform_int_distribution<long long> to9999(0, kLastOf9999);
    std::uniform_int_distribution<long long> beyond(kLastOf9999, DateTime::MAX_TICKS);
    for (int i = 0; i < 3000; ++i)
        ticks.push_back(to9999(random));
    for (int i = 0; i < 300; ++i)
        ticks.push_back(beyond(random));
    // The edges: the first tick, the last one before 1970 and the greatest count.
    ticks.push_back(0);
    ticks.push_back(kEpoch - 1);
    ticks.push_back(DateTime::MAX_TICKS);

    std::vector<long long> seconds;
    for (long long t : ticks)
        seconds.push_back(floorSeconds(t));
    std::vector<std::string> const expected = gnuDate(seconds, nullptr);
    ASSERT_EQ(expected.size(), ticks.size());
    int failures = 0;
    for (size_t i = 0; i < ticks.size() && failures < 10; ++i) {
        DateTime const t(ticks[i]);
        std::string const fields =
            Xtl::format("%04d/%02u/%02u %02u:%02u:%02u", t.getYear(), static_cast<unsigned>(t.getMonth()),
                        t.getDay(), t.getHour(), t.getMinute(), t.getSecond())
                .str();
        // Seven digits are the full resolution of a tick. Nothing is rounded, so the text must end
        // in exactly the remainder of the count.
        std::string const full = t.toString(7).str();
        std::string const fraction = Xtl::format(".%07llu", static_cast<unsigned long long>(ticks[i] % kSecond)).str();
        if (fields != expected[i] || full != expected[i] + fraction) {
            ADD_FAILURE() << ticks[i] << ": " << fields << " / " << full << ", date says " << expected[i];
            ++failures;
        }
    }
}

// Sets TZ for the test and puts the old value back.
class ZoneScope
{
public:
    explicit ZoneScope(char const* zone)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // mHad tells an unset TZ from an empty one, so the destructor can restore either.
        char const* old = std::getenv("TZ");
        mHad = old != nullptr;
        if (mHad)
            mOld = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ; the destructor does the same after restoring the
        // old one.
        tzset();
    }
    ~ZoneScope()
    {
        if (mHad)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHad = false;
    std::string mOld;
};

// Two seconds to each side of a change are tested. In March local time goes from 01:59:59 to
// 03:00:00, in November from 01:59:59 back to 01:00:00.
TEST(DateTimeOracle, LocalTimeUnderPosixZones)
{
    REQUIRE_GNU_DATE();
    // Around the 2020 changes of EST5EDT: 2020-03-08 07:00 and 2020-11-01
    // 06:00 UTC, then random times of 1970 to 2100.
    long long const changes[] = {1583650800, 1604210400};
    std::mt19937_64 random(5);
    std::vector<long long> ticks;
    for (long long change : changes)
        for (long long d = -2; d <= 2; ++d)
            ticks.push_back(kEpoch + (change + d) * kSecond + 1234567);
    std::uniform_int_distribution<long long> modern(kEpoch, kEpoch + 4102444800LL * kSecond);
    for (int i = 0; i < 500; ++i)
        ticks.push_back(modern(random));
    std::vector<long long> seconds;
    for (long long t : ticks)
        seconds.push_back(floorSeconds(t));

    // The first string carries its own rule: second Sunday of March to first Sunday of November.
    // POSIX offsets count westward, so UTC-2 is two hours ahead of UTC.
    for (char const* zone : {"EST5EDT,M3.2.0,M11.1.0", "UTC-2"}) {
        SCOPED_TRACE(zone);
        std::vector<std::string> const expected = gnuDate(seconds, zone);
        ASSERT_EQ(expected.size(), ticks.size());
        // TZ has to be set before toLocal() is called. The scope ends with each pass, so the old
        // zone is back before the next one is set.
        ZoneScope const scope(zone);
        int failures = 0;
        for (size_t i = 0; i < ticks.size() && failures < 10; ++i) {
            DateTime const local = DateTime(ticks[i]).toLocal();
            // The fields of the local second; the fraction stays.
            std::string const fields = local.toString(7).str().substr(0, 19);
            if (fields != expected[i] || local.getFraction(7) != static_cast<unsigned long long>(ticks[i] % kSecond)) {
                ADD_FAILURE() << ticks[i] << ": " << local.toString(7).str() << ", date says " << expected[i];
                ++failures;
            }
        }
    }
}

} // namespace
