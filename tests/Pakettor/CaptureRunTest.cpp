// The capture run over the recording converter: results, messages, the run
// log's name and contents, the streams put back on every path, -h and -v
// through a replaced exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Pakettor/FileNameList.h"
#include "Pakettor/PCAPMain.h"
#include "Pakettor/Pakettor.h"
#include "PakettorSupport.h"
#include "RecordingConverter.h"
#include "Support/TempDir.h"

namespace {

// Plain global state, because the replaced exit is a bare function pointer with nowhere to carry a
// test object. It is emptied in SetUp, and again wherever a test counts the exits of one run.
std::vector<int> gExitStatuses;

// Unlike the real exit this one returns, so PCAP_main goes on after it and Run can still check its
// result and the streams.
void RecordExit(int status)
{
    gExitStatuses.push_back(status);
}


// Opens the file for reading, so one that is there but cannot be read counts as absent.
bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

const std::string kSuccess = "PCAP Generation Completed Successfully!";
const std::string kFailed = "\r\n\r\nPCAP Generation Failed!";

// Fixture for runs of PCAP_main with a scripted converter. gConverter serves both ways: a test
// sets what the converter shall do before Run, and reads afterwards what it was given and how
// often it was built.
class CaptureRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process-wide settings such as gGUIMode and the window size outlive a run, so each test
        // starts and ends with a reset.
        ResetPakettorState();
        gConverter = ConverterScript();
        gExitStatuses.clear();
        // The call hands back the function that was in place, and TearDown needs it: without that,
        // later tests in this process would still have their exits recorded here.
        mSavedExit = PKTG_SetExit(&RecordExit);
    }
    void TearDown() override
    {
        PKTG_SetExit(mSavedExit);
        ResetPakettorState();
    }

    // One run with the program name "Pakettor" and these arguments; the
    // streams must be back on the standard streams whatever happened.
    int Run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> texts{"Pakettor"};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        ArgumentVector argv(texts);
        // Messages() then covers the latest run alone, which lets a test run several times and
        // compare whole lists.
        log.Clear();
        int result = PCAP_main(argv.Count(), argv.Vector());
        EXPECT_EQ(log_stream, &PKTG_StandardOutput());
        EXPECT_EQ(error_stream, &PKTG_StandardError());
        // Both counts go on from the last time gConverter was assigned, so the check also holds
        // after several runs, and after a run that ended in an exception.
        EXPECT_EQ(gConverter.destroyed, gConverter.built);
        return result;
    }

    std::vector<std::string> Messages() const { return PakettorMessages(log); }

    TempDir dir;
    LogCapture log;
    PKTG_ExitFunction mSavedExit = nullptr;
};

} // namespace

TEST_F(CaptureRun, NoInput)
{
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"You must select an input file."});
    EXPECT_EQ(gGUIMode, 1);
    EXPECT_EQ(gConverter.built, 0);

    // An argument count of 0 reads nothing at all.
    gGUIMode = 0;
    // Run puts in the program name and so cannot give a count of 0. This call goes to PCAP_main
    // directly, with a null pointer as the sole element.
    char* none[] = {nullptr};
    log.Clear();
    EXPECT_EQ(PCAP_main(0, none), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"You must select an input file."});
    // Set to 0 just before the call, so the 1 seen here comes from this run and not from the one
    // above.
    EXPECT_EQ(gGUIMode, 1);
}

TEST_F(CaptureRun, NoOutput)
{
    EXPECT_EQ(Run({dir.File("x.isf")}), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"You must select an output file."});
    EXPECT_EQ(gGUIMode, 1);
    EXPECT_EQ(gConverter.built, 0);
    // The directory of the input is no fallback for the missing output path: no run log appears
    // beside the input.
    EXPECT_FALSE(Exists(dir.File("x.log")));
}

TEST_F(CaptureRun, MissingOutputDirectory)
{
    EXPECT_EQ(Run({dir.File("x.isf"), dir.File("missing/")}), 1);
    std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Comparing rfind at position 0 with 0 means "starts with". The end of the system's error text
    // is left open.
    EXPECT_EQ(messages[0].rfind("Failed to Open File \"" + dir.File("missing/x.log") + "\": No such file", 0), 0u)
        << messages[0];
    // The run log is opened before the converter is built, so a directory that is missing ends the
    // run there.
    EXPECT_EQ(gConverter.built, 0);
    EXPECT_EQ(gGUIMode, 0);
}

// The title is the input name up to its last dot: "a.b.isf" gives "a.b", and "plain", having no
// dot, stays whole. The DLF bit depends on the exact lower-case ending, so "x.DLF" gets 0. The
// inputs are never created, as the scripted converter needs none.
TEST_F(CaptureRun, RunLogNamedAfterTheTitle)
{
    struct
    {
        const char* input;
        const char* runLog;
        const char* title;
        std::uint32_t bits;
    } const rows[] = {
        // input name    run log      title     bits
        {"a.b.isf",      "a.b.log",   "a.b",    0},
        {"plain",        "plain.log", "plain",  0},
        {"x.dlf",        "x.log",     "x",      PKTG_FORCE_DLF},
        {"x.DLF",        "x.log",     "x",      0},
        {"~t.vmdl2",     "~t.log",    "~t",     0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        gConverter = ConverterScript();
        EXPECT_EQ(Run({dir.File(row.input), dir.Path() + "/"}), 0);
        EXPECT_TRUE(Exists(dir.File(row.runLog)));
        EXPECT_EQ(gConverter.input, dir.File(row.input));
        // The path was passed with a closing slash, and the converter receives it without one.
        EXPECT_EQ(gConverter.output, dir.Path());
        EXPECT_EQ(gConverter.title, row.title);
        EXPECT_EQ(gConverter.bits, row.bits);
        EXPECT_TRUE(gConverter.streamsOnRunLogWhileBuilt);
        // The streams go back before the converter is destroyed, so its destructor no longer
        // writes to the run log through them.
        EXPECT_TRUE(gConverter.streamsStandardWhenDestroyed);
        EXPECT_EQ(Messages(), std::vector<std::string>{kSuccess});
    }
}

TEST_F(CaptureRun, RunLogHoldsOnlyThisRunsLines)
{
    {
        // The old text is longer than the new, so a log opened without truncation would show its
        // tail. The inner scope closes the file before the run starts.
        std::ofstream old(dir.File("x.log"));
        old << "a longer line left by an earlier run\n";
    }
    gConverter.walkLogLine = "walk: debug";
    // A text-mode file: CR LF and a lone CR each end a line with one LF.
    gConverter.walkErrorLine = "walk: warning\r\nsecond line\r";
    EXPECT_EQ(Run({dir.File("x.isf"), dir.Path(), "--windowsize=64"}), 0);
    EXPECT_EQ(ReadText(dir.File("x.log")), "walk: debug\nwalk: warning\nsecond line\n");

    // The second run replaces the log; the window size of the first still holds.
    gConverter.walkLogLine = "second";
    // The script is not renewed between the two runs, so the first run's error line would
    // otherwise be written again.
    gConverter.walkErrorLine.clear();
    EXPECT_EQ(Run({dir.File("x.isf"), dir.Path()}), 0);
    EXPECT_EQ(ReadText(dir.File("x.log")), "second\n");
    EXPECT_EQ(gConverter.windowSize, 64);
    EXPECT_EQ(gConverter.built, 2);
}

TEST_F(CaptureRun, ConversionFails)
{
    gConverter.walkResult = false;
    EXPECT_EQ(Run({dir.File("x.isf"), dir.Path(), "-t"}), 1);
    // No launch after a failed conversion.
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed});
    // The log was created but stays empty: the failure text goes to the messages, not into the run
    // log.
    EXPECT_EQ(ReadText(dir.File("x.log")), "");
}

TEST_F(CaptureRun, LaunchAfterSuccessFails)
{
    gConverter.walkLogLine = "walk";
    gConverter.writtenFile = dir.File("x_link.pcap");
    // The result is 1 although the conversion succeeded and said so: a launch asked for with -t
    // counts towards the result.
    EXPECT_EQ(Run({dir.File("x.isf"), dir.Path(), "-t"}), 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{kSuccess, "Unable to find Wireshark (tshark) or Tethereal Path",
                                                    "\r\n\r\nWireshark/Tethereal Execution Failed"}));
    EXPECT_EQ(ReadText(dir.File("x.log")),
              "walk\n"
              "Failed to open RegistryKey for Wireshark(tShark) or Ethereal(tethereal)\n"
              "Could not find Wireshark (tshark) or tethereal path\n\n");
    EXPECT_EQ(FileNameList::getInstance().getFileNameCount(), 1u);
}

TEST_F(CaptureRun, ExceptionsBecomeOne)
{
    struct
    {
        const char* label;
        ConverterThrow constructor;
        ConverterThrow walk;
        std::vector<std::string> messages;
    } const rows[] = {
        {"Lang::Exception built",     ConverterThrow::LangException, ConverterThrow::None, {"no log: %s\r\nthere"}},
        {"std::exception built",      ConverterThrow::StdException,  ConverterThrow::None, {"no log: %s\r\nthere"}},
        {"anything else built",       ConverterThrow::Other,         ConverterThrow::None, {"Unknown Exception"}},
        {"Lang::Exception in walk",   ConverterThrow::None, ConverterThrow::LangException, {"no log: %s\r\nthere"}},
        {"anything else in walk",     ConverterThrow::None, ConverterThrow::Other,         {"Unknown Exception"}},
        // The site of a run failure has logged it; nothing more is logged.
        {"run failure in walk",       ConverterThrow::None, ConverterThrow::RunFailure,    {}},
        {"run failure built",         ConverterThrow::RunFailure, ConverterThrow::None,    {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        gConverter = ConverterScript();
        gConverter.constructorThrows = row.constructor;
        gConverter.walkThrows = row.walk;
        // The %s shows that the text is never used as a format string, and the bare LF shows the
        // line-end conversion: it arrives as CR LF.
        gConverter.thrownText = "no log: %s\nthere";
        gConverter.walkLogLine = "before the throw";
        EXPECT_EQ(Run({dir.File("x.isf"), dir.Path()}), 1);
        // The message is composed in text mode, like every message of the run.
        EXPECT_EQ(Messages(), row.messages);
        // A throwing constructor means no walk, hence an empty log. What the walk wrote before its
        // own throw must still reach the file.
        EXPECT_EQ(ReadText(dir.File("x.log")), row.walk != ConverterThrow::None ? "before the throw\n" : "");
    }
}

// An output that lost bytes during the walk fails the run with the failure
// text, whatever the walk returns.
TEST_F(CaptureRun, AnOutputFailedDuringTheWalkFailsTheRun)
{
    // walkResult is left at the value with which other runs succeed, so the failure can come only
    // from the output. With -t given, the lack of launch messages shows that nothing was launched
    // either.
    gConverter.walkFailsRun = true;
    EXPECT_EQ(Run({dir.File("x.isf"), dir.Path(), "-t"}), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed});
}

// The run log may replace neither the input (by name, or as another name
// of its file) nor anything but a file or a link: the run fails before
// anything is written, and what lies there stays.
TEST_F(CaptureRun, TheRunLogReplacesOnlyWhatItMay)
{
    TempDir other;
    // The title of x.log is x, so a run with its output in the same directory would name its run
    // log x.log too, which is the input itself.
    const std::string input = dir.File("x.log");
    std::ofstream(input) << "the log";
    const std::string linked = other.File("x.dlf");
    // A hard link under another directory and name: comparing paths cannot tell that both are one
    // file. Both temporary directories must lie on one file system for the link to succeed.
    ASSERT_EQ(link(input.c_str(), linked.c_str()), 0);
    struct Row
    {
        const char* what;
        std::string input;
        std::string output;
        std::string message;
    };
    const Row rows[] = {
        {"the input's own name", input, dir.Path(),
         "Output file \"" + input + "\" would replace the input file \"" + input + "\""},
        {"another name of the input", linked, dir.Path(),
         "Output file \"" + input + "\" would replace the input file \"" + linked + "\""},
        {"a directory", dir.File("y.isf"), other.Path(),
         "Failed to Open File \"" + other.File("y.log") + "\": not a regular file"},
    };
    ASSERT_TRUE(std::filesystem::create_directory(other.File("y.log")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gConverter = ConverterScript();
        EXPECT_EQ(Run({row.input, row.output}), 1);
        EXPECT_EQ(Messages(), std::vector<std::string>{row.message});
        EXPECT_EQ(gConverter.built, 0);
    }
    // The text would be gone had either of the first two runs opened its run log for writing.
    EXPECT_EQ(ReadText(input), "the log");
    EXPECT_TRUE(std::filesystem::is_directory(other.File("y.log")));
}

TEST_F(CaptureRun, FailureMetInTheDestructorFailsTheRun)
{
    gConverter.destructorFailsRun = true;
    EXPECT_EQ(Run({dir.File("x.isf"), dir.Path()}), 1);
    // Success is reported before the converter is destroyed, so the message stands while the
    // result is 1.
    EXPECT_EQ(Messages(), std::vector<std::string>{kSuccess});

    // The mark belongs to one run: the next one succeeds.
    gConverter.destructorFailsRun = false;
    EXPECT_EQ(Run({dir.File("x.isf"), dir.Path()}), 0);
}

TEST_F(CaptureRun, HelpAndVersionEndTheProcess)
{
    // -h wins over v and over a refused argument; nothing is opened or built.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-h"}, {"-v", "-h"}, {"-dz", "-vh", dir.File("x.isf"), dir.Path()}}) {
        gExitStatuses.clear();
        testing::internal::CaptureStdout();
        // The result is 0 even for the row with the refused z, which without the h would give 1.
        EXPECT_EQ(Run(arguments), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Exactly one exit for each run, although the replaced exit returns and the run carries
        // on.
        EXPECT_EQ(gExitStatuses, std::vector<int>{0});
        std::vector<std::string> messages = Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().rfind("Usage: Pakettor [input_file] [output_path] [-option]\r\n", 0), 0u);
    }
    // These are the messages of the last row, the only one with a refused letter: first the
    // refusal, then the usage.
    EXPECT_EQ(Messages().front(), "Invalid Command Line option: z");
    EXPECT_EQ(Messages().size(), 2u);

    gExitStatuses.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run({"-v", dir.File("x.isf"), dir.Path()}), 0);
    // The version goes to standard output without a line end, whereas the usage goes to the
    // messages and leaves standard output empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pakettor version: 1.02.00 Build date: Oct 26 2017");
    EXPECT_EQ(gExitStatuses, std::vector<int>{0});
    EXPECT_TRUE(Messages().empty());
    // The script has not been renewed since SetUp, so this 0 covers the help runs above as well.
    EXPECT_EQ(gConverter.built, 0);
    EXPECT_FALSE(Exists(dir.File("x.log")));
}

TEST_F(CaptureRun, RefusedArgumentGivesUsageAndOne)
{
    EXPECT_EQ(Run({"-dz", dir.File("x.isf"), dir.Path()}), 1);
    std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Invalid Command Line option: z");
    EXPECT_EQ(messages[1].rfind("Usage: Pakettor ", 0), 0u);
    // A refused argument ends the run by returning 1. The exit function is kept for -h and -v.
    EXPECT_TRUE(gExitStatuses.empty());
    EXPECT_EQ(gConverter.built, 0);
}
