// The guard of the checks against real tools: in CI a missing tool fails
// the check instead of skipping it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "Support/RealTool.h"

namespace {

void NeedMissingTool()
{
    REQUIRE_TOOL(IsExecutable("/nonexistent/tool"), "the tool");
}

} // namespace

TEST(RealTool, MissingToolFailsInCI)
{
    for (const char* value : {"true", "1", "yes"}) {
        setenv("CI", value, 1);
        EXPECT_TRUE(InContinuousIntegration()) << value;
        EXPECT_FATAL_FAILURE(NeedMissingTool(), "the tool is missing, and CI is set");
    }
    for (const char* value : {"", "false", "0"}) {
        setenv("CI", value, 1);
        EXPECT_FALSE(InContinuousIntegration()) << value;
    }
    unsetenv("CI");
    EXPECT_FALSE(InContinuousIntegration());
    EXPECT_TRUE(IsExecutable("/bin/sh"));
    EXPECT_FALSE(IsExecutable(""));
}
