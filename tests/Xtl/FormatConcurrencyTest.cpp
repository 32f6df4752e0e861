// The printf engine keeps no shared state: calls on many threads at once
// give the same texts as calls on one.
#include "Xtl/Format.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string Text(int i)
{
    return Xtl::format("%s:%d: %08X %.3f %-6s|%g", "Xtl/Format", i, static_cast<unsigned>(i) * 2654435761u, i / 7.0,
                       "x", i * 1e-3)
        .str();
}

TEST(FormatConcurrency, ThreadsFormatIndependently)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 2000;
    std::vector<std::string> expected;
    for (int i = 0; i < kCalls; ++i)
        expected.push_back(Text(i));

    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i)
                if (Text(i) != expected[i])
                    ++mismatches[t];
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
