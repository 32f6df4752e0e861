// The library's exported timegm stands in for the C library's in the whole
// process, so it must give the C library's results for every input: both
// are compared field by field, errno included, over edge and random fields.
#include "System/Time/Calendar.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <random>
#include <string>

namespace {

typedef std::time_t (*TimegmFunction)(std::tm*);

TimegmFunction libraryTimegm()
{
    return &timegm;
}

// The C library's own, the next definition after ours.
TimegmFunction libcTimegm()
{
    return reinterpret_cast<TimegmFunction>(dlsym(RTLD_NEXT, "timegm"));
}

std::string describe(std::tm const& t)
{
    return std::to_string(t.tm_year) + "-" + std::to_string(t.tm_mon) + "-" + std::to_string(t.tm_mday) + " " +
           std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec);
}

// Runs both on copies of the fields; true when the results, errno and
// every field written back agree.
::testing::AssertionResult agree(std::tm const& fields)
{
    std::tm ours = fields;
    std::tm theirs = fields;
    errno = 0;
    std::time_t const ourResult = libraryTimegm()(&ours);
    int const ourErrno = errno;
    errno = 0;
    std::time_t const theirResult = libcTimegm()(&theirs);
    int const theirErrno = errno;
    bool const same = ourResult == theirResult && ourErrno == theirErrno && ours.tm_sec == theirs.tm_sec &&
                      ours.tm_min == theirs.tm_min && ours.tm_hour == theirs.tm_hour &&
                      ours.tm_mday == theirs.tm_mday && ours.tm_mon == theirs.tm_mon &&
                      ours.tm_year == theirs.tm_year && ours.tm_wday == theirs.tm_wday &&
                      ours.tm_yday == theirs.tm_yday && ours.tm_isdst == theirs.tm_isdst &&
                      ours.tm_gmtoff == theirs.tm_gmtoff &&
                      (ours.tm_zone == theirs.tm_zone ||
                       (ours.tm_zone != nullptr && theirs.tm_zone != nullptr &&
                        std::strcmp(ours.tm_zone, theirs.tm_zone) == 0));
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(fields) << ": ours " << ourResult << " errno " << ourErrno
                                         << " " << describe(ours) << " wday " << ours.tm_wday << " yday "
                                         << ours.tm_yday << "; C library " << theirResult << " errno "
                                         << theirErrno << " " << describe(theirs) << " wday " << theirs.tm_wday
                                         << " yday " << theirs.tm_yday;
}

std::tm makeFields(int year, int mon, int mday, int hour, int min, int sec)
{
    std::tm t{};
    t.tm_year = year;
    t.tm_mon = mon;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    // Fields the conversion must overwrite or ignore.
    t.tm_wday = 9;
    t.tm_yday = 999;
    t.tm_isdst = 1;
    t.tm_gmtoff = 3600;
    t.tm_zone = "XYZ";
    return t;
}

TEST(Timegm, OursStandsInForTheCLibrarys)
{
    ASSERT_NE(libcTimegm(), nullptr);
    EXPECT_NE(libraryTimegm(), libcTimegm());
    std::tm t = makeFields(70, 0, 1, 0, 0, 0);
    EXPECT_EQ(libraryTimegm()(&t), 0);
    EXPECT_EQ(System::Time::Private::utcSeconds(t), 0);
}

TEST(Timegm, EdgeFieldsAsTheCLibrary)
{
    struct Row
    {
        int year, mon, mday, hour, min, sec;
    };
    Row const rows[] = {
        {70, 0, 1, 0, 0, 0},
        {69, 11, 31, 23, 59, 59}, // -1, a time and no error
        {120, 1, 29, 12, 0, 0},
        {100, 1, 29, 0, 0, 0},      // 2000: leap
        {0, 1, 29, 0, 0, 0},        // 1900: not
        {-299, 0, 1, 0, 0, 0},      // 1601
        {28927, 11, 31, 23, 59, 59}, // 30827
        {120, 12, 1, 0, 0, 0},       // month 12 is January of the next year
        {120, -1, 1, 0, 0, 0},
        {120, -13, 1, 0, 0, 0},
        {120, 0, 0, 0, 0, 0},
        {120, 0, -365, 0, 0, 0},
        {120, 0, 1, -1, -1, -1},
        {120, 0, 1, 24, 60, 60},
        {120, 0, 1, 0, 0, 86400 * 400},
        // The limits of tm_year, and just past them.
        {INT_MAX, 11, 31, 23, 59, 59},
        {INT_MAX, 11, 31, 23, 59, 60},
        {INT_MAX, 11, 31, 23, 60, 0},
        {INT_MAX, 12, 0, 23, 59, -4000000},
        {INT_MAX, 12, 31, 23, 59, -40000000}, // back in range only after the seconds
        {INT_MIN, 0, 1, 0, 0, 0},
        {INT_MIN, 0, 1, 0, 0, -1},
        {INT_MIN, 0, 1, 0, -1, 0},
        {INT_MIN, -1, 31, 23, 59, 59},
        {INT_MIN + 1900, 0, 1, 0, 0, -1},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {0, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {0, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MIN, INT_MAX, 0, 0, 0, 0},
        {INT_MAX, INT_MIN, 0, 0, 0, 0},
        {120, 0, 1, 0, 0, INT_MAX},
        {120, 0, 1, 0, 0, INT_MIN},
    };
    for (Row const& row : rows)
        EXPECT_TRUE(agree(makeFields(row.year, row.mon, row.mday, row.hour, row.min, row.sec)));
}

TEST(Timegm, RandomFieldsAsTheCLibrary)
{
    std::mt19937_64 random(16);
    std::uniform_int_distribution<int> anyInt(INT_MIN, INT_MAX);
    // One field: small and in range, a little out of range, any int, or
    // close to the ends of int.
    auto field = [&](int low, int high) {
        switch (random() % 4) {
        case 0: return std::uniform_int_distribution<int>(low, high)(random);
        case 1: return std::uniform_int_distribution<int>(low - 1000, high + 1000)(random);
        case 2: return anyInt(random);
        default: {
            int const k = static_cast<int>(random() % 5000);
            return random() % 2 ? INT_MAX - k : INT_MIN + k;
        }
        }
    };
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        std::tm const t = makeFields(field(-400, 8100), field(0, 11), field(1, 31), field(0, 23), field(0, 59),
                                     field(0, 60));
        if (!agree(t)) {
            ADD_FAILURE() << agree(t).message();
            ++failures;
        }
    }
    // Dates in 1601 to 9999, out-of-range fields only a little.
    for (int i = 0; i < 100000 && failures < 10; ++i) {
        auto near = [&](int low, int high) { return std::uniform_int_distribution<int>(low - 100, high + 100)(random); };
        std::tm const t = makeFields(std::uniform_int_distribution<int>(-299, 8099)(random), near(0, 11),
                                     near(1, 31), near(0, 23), near(0, 59), near(0, 60));
        if (!agree(t)) {
            ADD_FAILURE() << agree(t).message();
            ++failures;
        }
    }
}

} // namespace
