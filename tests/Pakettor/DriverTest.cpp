// The command-line driver (tools/pakettor) run as a program: the version
// line on standard output, -h and -v ending the process with status 0, the
// results of runs that cannot convert, what the front end adds for a Unix
// user (--help and --version, paths checked before the run, relative
// output directories, write errors), and conversions with a temporary
// directory that does not exist yet, as root and as nobody.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PakettorSupport.h"
#include "Support/CaptureRoad.h"
#include "Support/Command.h"
#include "Support/DplTraffic.h"
#include "Support/Files.h"
#include "Support/LogWriters.h"
#include "Support/TempDir.h"
#include "Support/Unprivileged.h"

namespace {

const std::string kDriver = MISTREL_PAKETTOR_DRIVER;

// Standard output alone; standard error (where the host's Android log
// goes) to the file given, or dropped.
CommandResult RunDriver(const std::string& arguments, const std::string& errors = "/dev/null")
{
    const std::string emulator = MISTREL_EMULATOR;
    return RunCommand((emulator.empty() ? "" : emulator + " ") + kDriver + " " + arguments + " 2>" + errors);
}

// Runs the driver in the directory, after the environment settings given
// ("TMPDIR=..."), and collects its standard error alone; its standard
// output goes to the redirection given.
CommandResult RunDriverIn(const std::string& directory, const std::string& arguments,
                          const std::string& environment = "", const std::string& output = ">/dev/null")
{
    const std::string emulator = MISTREL_EMULATOR;
    return RunCommand("cd " + CaptureRoad::Quoted(directory) + " && " + environment + " " +
                      (emulator.empty() ? "" : emulator + " ") + kDriver + " " + arguments + " 2>&1 " + output);
}

// The names of what the directory holds, but those given, in order.
std::vector<std::string> EntryNames(const std::string& directory, const std::vector<std::string>& except = {})
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (std::find(except.begin(), except.end(), name) == except.end())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names of the files the session gives, its run log among them.
std::vector<std::string> SessionOutputNames()
{
    std::vector<std::string> names;
    for (const CaptureRoad::ExpectedFile& file : CaptureRoad::kSessionFiles)
        names.push_back(file.name);
    names.push_back("session.log");
    std::sort(names.begin(), names.end());
    return names;
}

// The directory the build names for temporary files; none by default.
const std::string kNamedTempDirectory = MISTREL_TEMP_DIRECTORY;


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

    // An input that does not exist: the front end refuses it before the
    // run, which would make its run log.
    EXPECT_EQ(RunDriver(dir.File("absent.isf") + " " + dir.Path() + "/").status, 1);
    EXPECT_FALSE(std::ifstream(dir.File("absent.log")).good());
}

// --help and --version on standard output with status 0, whatever else is
// given; the first of them decides. A write that fails fails the program,
// -v of the library included.
TEST(Driver, HelpAndVersionForUsers)
{
    TempDir dir;
    const std::string version = "Pakettor version: 1.02.00 Build date: Oct 26 2017";
    CommandResult run = RunDriverIn(dir.Path(), "--help", "", "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("Usage: pakettor INPUT_FILE OUTPUT_DIRECTORY [OPTION]...\n", 0), 0u) << run.output;
    // It says which of the library's options do nothing here.
    const std::string::size_type idle = run.output.find("do nothing on this platform:\n");
    ASSERT_NE(idle, std::string::npos) << run.output;
    for (const char* option : {"\n  -d ", "\n  -t, -tR FILTER, -tV, -tt FORMAT\n", "file browser"})
        EXPECT_NE(run.output.find(option, idle), std::string::npos) << option;

    struct Row
    {
        const char* arguments;
        const char* output; // the redirection of standard output
        int status;
        std::string text;   // standard output and error, in this order
    };
    const Row rows[] = {
        {"--version", "", 0, version + "\n"},
        {"x.isf . -lura --version --help", "", 0, version + "\n"},
        {"--help", ">/dev/full", 1, "pakettor: write error: No space left on device\n"},
        {"--version", ">/dev/full", 1, "pakettor: write error: No space left on device\n"},
        {"-v", ">/dev/full", 1, "pakettor: write error: No space left on device\n"},
        {"-v", "", 0, version},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.arguments) + " " + row.output);
        run = RunDriverIn(dir.Path(), row.arguments, "", row.output);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.output, row.text);
    }
}

// An input that is no readable regular file, or an output that is no
// directory the user may write in, is named in the GNU form before the
// run, which then writes nothing; the checks run as nobody when run as
// root, so that permissions count.
TEST(Driver, RefusesPathsBeforeTheRun)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("log.dlf"), ""));
    ASSERT_TRUE(PutFile(dir.File("locked.dlf"), ""));
    ASSERT_EQ(chmod(dir.File("locked.dlf").c_str(), 0), 0);
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File("readonly").c_str(), 0555), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    ShareWithNobody(dir.Path());
    const std::vector<std::string> before = EntryNames(dir.Path());

    struct Row
    {
        const char* arguments;
        const char* complaint;
    };
    const Row rows[] = {
        {"absent.dlf .", "absent.dlf: No such file or directory"},
        {"sub .", "sub: Is a directory"},
        {"fifo .", "fifo: Not a regular file"},
        {"locked.dlf .", "locked.dlf: Permission denied"},
        {"log.dlf absent", "absent: No such file or directory"},
        {"log.dlf log.dlf", "log.dlf: Not a directory"},
        {"-lura log.dlf readonly", "readonly: Permission denied"},
        {"log.dlf -q", "-q: No such file or directory"},
    };
    std::string expected;
    for (const Row& row : rows)
        expected += std::string(row.arguments) + " -> 1 pakettor: " + row.complaint + "\n";
    const std::string result = RunUnprivileged([&] {
        std::string out;
        for (const Row& row : rows) {
            CommandResult run = RunDriverIn(dir.Path(), row.arguments);
            out += std::string(row.arguments) + " -> " + std::to_string(run.status) + " " + run.output;
        }
        return out;
    });
    EXPECT_EQ(result, expected);
    EXPECT_EQ(EntryNames(dir.Path()), before);
    chmod(dir.File("readonly").c_str(), 0755);
}

// ".", "./" and other relative output directories reach the run made
// absolute, and the files land where the shell user meant.
TEST(Driver, RelativeOutputDirectories)
{
    const std::vector<DplTraffic::SessionEntry> entries = DplTraffic::EndToEndSession();
    struct Row
    {
        const char* output;
        const char* landing; // below the directory of the input
    };
    for (const Row& row : {Row{".", ""}, Row{"./", ""}, Row{"out", "out"}, Row{"out/./", "out"},
                           Row{"out/..", ""}, Row{"../up/out", "../up/out"}}) {
        SCOPED_TRACE(row.output);
        TempDir dir;
        ASSERT_EQ(mkdir(dir.File("in").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.File("in/out").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.File("up").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.File("up/out").c_str(), 0755), 0);
        ASSERT_EQ(DplTraffic::WriteLog(dir.File("in/session.dlf"), entries), "");
        CommandResult run = RunDriverIn(dir.File("in"), std::string("session.dlf ") + row.output);
        EXPECT_EQ(run.status, 0) << run.output;
        std::string landing = dir.File("in/") + row.landing;
        EXPECT_EQ(EntryNames(landing, {"session.dlf", "out"}), SessionOutputNames()) << landing;
    }
}

// The temporary files of a conversion (the index of an ISF log, the VLF
// copy of a recording) go to $TMPDIR, which is made when it is missing:
// as root and as nobody, a conversion succeeds with a TMPDIR that does not
// exist yet.
TEST(Driver, ConvertsWithATemporaryDirectoryNotMadeYet)
{
    const std::vector<DplTraffic::SessionEntry> entries = DplTraffic::EndToEndSession();
    for (bool asNobody : {false, true}) {
        for (const char* format : {"isf", "vmdl"}) {
            SCOPED_TRACE(std::string(format) + (asNobody ? " as nobody" : ""));
            TempDir dir;
            const std::string input = std::string("session.") + format;
            ASSERT_EQ(DplTraffic::WriteLog(dir.File(input), entries), "");
            const std::string temporary = dir.File("tmp/fresh");
            auto convert = [&] {
                CommandResult run = RunDriverIn(dir.Path(), input + " .", "TMPDIR=" + temporary);
                return std::to_string(run.status) + " " + run.output;
            };
            std::string result;
            if (asNobody) {
                ShareWithNobody(dir.Path());
                result = RunUnprivileged(convert);
            } else {
                result = convert();
            }
            EXPECT_EQ(result.substr(0, 2), "0 ") << result;
            EXPECT_EQ(EntryNames(dir.Path(), {input, "tmp"}), SessionOutputNames());
            EXPECT_EQ(ReadText(dir.File("session.log")), CaptureRoad::kSessionRunLog);
            if (kNamedTempDirectory.empty()) {
                EXPECT_EQ(ModeOf(temporary), "700");
            }
        }
    }
}

// A temporary directory that cannot be used fails the conversion with a
// message that names it and says what it is.
TEST(Driver, AnUnusableTemporaryDirectoryIsNamed)
{
    if (!kNamedTempDirectory.empty())
        GTEST_SKIP() << "the build names the temporary directory";
    TempDir dir;
    ASSERT_EQ(DplTraffic::WriteLog(dir.File("session.isf"), DplTraffic::EndToEndSession()), "");
    ASSERT_TRUE(PutFile(dir.File("file"), "x"));
    CommandResult run = RunDriverIn(dir.Path(), "session.isf .", "TMPDIR=" + dir.File("file"));
    EXPECT_EQ(run.status, 1);
    const std::string message = "Cannot make temporary files in \"" + dir.File("file") +
                                "\" (the directory for temporary files: $TMPDIR, else /tmp): Not a directory";
    EXPECT_NE(ReadText(dir.File("session.log")).find(message), std::string::npos) << ReadText(dir.File("session.log"));
}
