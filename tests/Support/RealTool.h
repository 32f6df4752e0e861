// Checks against real tools (pppdump, tshark, a JVM). On a developer's
// machine a missing tool skips the check; in CI (the environment variable CI
// set, as CI services do) it fails it, so a check cannot go quietly unrun.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

inline bool InContinuousIntegration()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && strcmp(ci, "false") != 0 && strcmp(ci, "0") != 0;
}

inline bool IsExecutable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

// Returns from the test (skipped, or failed in CI) when `available` is false.
#define REQUIRE_TOOL(available, what)                                                       \
    do {                                                                                    \
        if (!(available)) {                                                                 \
            if (InContinuousIntegration())                                                  \
                GTEST_FAIL() << (what) << " is missing, and CI is set";                     \
            GTEST_SKIP() << (what) << " is missing";                                        \
        }                                                                                   \
    } while (false)
