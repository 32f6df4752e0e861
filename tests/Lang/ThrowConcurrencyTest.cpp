// Threads that throw from one source file at the same time each report
// their own location: the location buffer is per thread.
#include "Lang/Throw.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"

namespace {

TEST(ThrowConcurrency, ThreadsKeepTheirOwnLocations)
{
    constexpr int kThreads = 8;
    constexpr int kThrows = 300;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Names of different lengths, so that a mixed text shows.
            std::string const function(static_cast<std::size_t>(t) * 37 + 1, static_cast<char>('a' + t));
            std::string const expected = "Lang/Concurrent(" + std::to_string(t) + ") : " + function;
            for (int i = 0; i < kThrows; ++i) {
                LangThrown const thrown = CatchLang([&] {
                    LANG_THROW_IN("Lang/Concurrent", t, function.c_str(),
                                  Lang::OutOfRangeException("i", static_cast<unsigned>(i)));
                });
                if (thrown.where != expected || thrown.what != "i (" + std::to_string(i) + ") out of range")
                    ++mismatches[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
