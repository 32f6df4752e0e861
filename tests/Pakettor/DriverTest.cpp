// The command-line driver (tools/pakettor) run as a program: the version
// line on standard output, -h and -v ending the process with status 0, and
// the results of runs that cannot convert.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "PakettorSupport.h"
#include "Support/Command.h"
#include "Support/TempDir.h"

namespace {

const std::string kDriver = MISTREL_PAKETTOR_DRIVER;

// Standard output alone; standard error (where the host's Android log
// goes) to the file given, or dropped.
CommandResult RunDriver(const std::string& arguments, const std::string& errors = "/dev/null")
{
    const std::string emulator = MISTREL_EMULATOR;
    return RunCommand((emulator.empty() ? "" : emulator + " ") + kDriver + " " + arguments + " 2>" + errors);
}


} // namespace

TEST(Driver, VersionLineOnStandardOutput)
{
    TempDir dir;
    CommandResult run = RunDriver("-v", dir.File("errors"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Pakettor version: 1.02.00 Build date: Oct 26 2017");
    EXPECT_EQ(ReadText(dir.File("errors")), "");

    // With arguments that would otherwise convert, and with one refused.
    run = RunDriver("-dz " + dir.File("x.isf") + " " + dir.Path() + " -v");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Pakettor version: 1.02.00 Build date: Oct 26 2017");
    EXPECT_FALSE(std::ifstream(dir.File("x.log")).good());
}

TEST(Driver, HelpEndsWithStatusZero)
{
    TempDir dir;
    const std::string usage = "Usage: " + kDriver + " [input_file] [output_path] [-option]";
    for (const char* arguments : {"-h", "-v -h", "-hz"}) {
        SCOPED_TRACE(arguments);
        CommandResult run = RunDriver(arguments, dir.File("errors"));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "");
        std::string errors = ReadText(dir.File("errors"));
        EXPECT_NE(errors.find(usage), std::string::npos) << errors;
    }

    // The third positional stops the reading: -h is never seen, and the
    // refusal gives the usage text and 1.
    CommandResult run = RunDriver("a b c -h", dir.File("errors"));
    EXPECT_EQ(run.status, 1);
    std::string errors = ReadText(dir.File("errors"));
    EXPECT_NE(errors.find("Too Many Parameters"), std::string::npos) << errors;
    EXPECT_NE(errors.find(usage), std::string::npos) << errors;
}

TEST(Driver, RunsThatCannotConvertGiveOne)
{
    TempDir dir;
    EXPECT_EQ(RunDriver("").status, 1);
    EXPECT_EQ(RunDriver(dir.File("x.isf")).status, 1);
    EXPECT_EQ(RunDriver(dir.File("x.isf") + " " + dir.File("missing/")).status, 1);
    EXPECT_EQ(RunDriver("a b c").status, 1);

    // An input that does not exist: the run log is made, the conversion fails.
    EXPECT_EQ(RunDriver(dir.File("absent.isf") + " " + dir.Path() + "/").status, 1);
    EXPECT_TRUE(std::ifstream(dir.File("absent.log")).good());
}
