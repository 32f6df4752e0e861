// The calendar operations leave the process environment alone: while one
// thread converts dates back and forth, another sees TZ and the environment
// unchanged throughout (and ThreadSanitizer sees no race on them).
#include "System/Time/DateTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

using System::Time::DateTime;
using System::Time::Month;

extern char** environ;

namespace {

// Runs every operation that converts fields to a time.
void convertDates(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        DateTime const t(2020, Month::March, 1 + static_cast<unsigned>(i % 28), 12, 0, 0, 0);
        std::tm fields{};
        fields.tm_year = 120;
        fields.tm_mday = 1 + i % 28;
        DateTime::fromTm(&fields);
        t.toLocal();
        t.getDate();
        t.getTimeOfWeek();
        DateTime::fromString("2020/03/01 12:00:00");
        std::tm copy = fields;
        timegm(&copy);
    }
}

// What another thread can see of the environment.
struct EnvironmentView
{
    char** table;
    char const* tz;
    std::string tzText;

    static EnvironmentView take()
    {
        char const* tz = std::getenv("TZ");
        return {environ, tz, tz ? tz : ""};
    }
    bool operator==(EnvironmentView const& other) const
    {
        return table == other.table && tz == other.tz && tzText == other.tzText;
    }
};

void checkUntouched()
{
    EnvironmentView const before = EnvironmentView::take();
    std::atomic<bool> done{false};
    int changes = 0;
    std::thread watcher([&] {
        while (!done.load()) {
            if (!(EnvironmentView::take() == before))
                ++changes;
        }
    });
    convertDates(2000);
    done = true;
    watcher.join();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(EnvironmentView::take() == before);
}

TEST(TimeEnvironmentConcurrency, TzSetStaysAsItWas)
{
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    checkUntouched();
    EXPECT_STREQ(std::getenv("TZ"), "EST5EDT,M3.2.0,M11.1.0");
}

TEST(TimeEnvironmentConcurrency, TzAbsentStaysAbsent)
{
    unsetenv("TZ");
    tzset();
    checkUntouched();
    EXPECT_EQ(std::getenv("TZ"), nullptr);
}

} // namespace
