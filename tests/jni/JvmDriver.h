// The Java driver (java/JniDriver.java) run under -Xcheck:jni against the
// built libMistrel.so, and a fixture for the tests that run it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Support/Command.h"
#include "Support/RealTool.h"

// Runs the driver with the given arguments, in the given working directory
// when one is given; standard error (the host's Android log) is folded in.
inline CommandResult RunDriver(const std::string& arguments, const std::string& directory = "")
{
    std::string command = std::string(MISTREL_JAVA) + " -Xcheck:jni -Djava.library.path=" MISTREL_LIBRARY_DIR
                          " -cp " MISTREL_JAVA_CLASSES " JniDriver " + arguments + " 2>&1";
    return RunCommand(directory.empty() ? command : "cd '" + directory + "' && " + command);
}

// The hex text the driver printed after "key ".
inline std::string Printed(const std::string& output, const std::string& key)
{
    size_t at = output.find(key + " ");
    if (at == std::string::npos)
        return "";
    size_t end = output.find('\n', at);
    return output.substr(at + key.size() + 1, end - at - key.size() - 1);
}

class Jvm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!MISTREL_JVM_WANTED)
            GTEST_SKIP() << "no JVM tests in this configuration";
        REQUIRE_TOOL(IsExecutable(MISTREL_JAVA), "a JDK (java and javac)");
    }

    // -Xcheck:jni reports misuse of the interface as warnings or fatal errors.
    static void ExpectCleanJni(const CommandResult& run)
    {
        EXPECT_EQ(run.output.find("WARNING in native method"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("FATAL ERROR in native method"), std::string::npos) << run.output;
    }
};
