// The command line of the capture generator: argument vectors read into
// paths, option bits, tunables and launch options; the usage text as it
// reaches the log; the version line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pakettor/FileNameList.h"
#include "Pakettor/Pakettor.h"
#include "PakettorSupport.h"

namespace {

// Checks what parse_command_line makes of an argument vector, the texts of PKTG_Help and
// PKTG_Version, and the bit that process_input_filename adds. Table rows pair arguments with
// expected results; Parse turns them into one call and gathers paths, bits and log messages, while
// tunables and launch options are read back from process-wide variables and the one FileNameList.
// That state outlives a call, so the fixture resets it around a test and the table loops reset it
// before each row. Parse resets nothing, so several calls within one test build on one another.
struct CommandLineRow
{
    const char* label;
    std::vector<std::string> arguments; // after the program name
    // The exact set of bits after a start from 0, so a bit too many fails the row as well: "-lura"
    // gives 2 + 4 + 8 + 16 = 30.
    std::uint32_t bits;
    std::string input;
    std::string output;
    bool accepted;
    std::vector<std::string> messages;
    // Rows that leave the two tunables alone expect 1000 and 0, the values ResetPakettorState puts
    // back.
    long long windowSize;
    long long dropTolerance;
    std::string filter; // the read value as the list gives it out (empty while the read option is off)
    bool verbose;
    std::string timeStamp;
};

// Has to stay above kRows: both are filled at run time in the order they are defined, and the rows
// copy this vector.
const std::vector<std::string> kNone;

// Part of the rows come from the command line's own examples; bits:
// d 1, l 2, u 4, r 8, a 16, v 32, h 64, t 128.
const CommandLineRow kRows[] = {
    // label / arguments / bits, input, output, accepted / messages / window, tolerance, filter, verbose, time stamp
    {"program name only", {},
     0, "", "", true, kNone, 1000, 0, "", false, ""},
    {"two positionals", {"/d/in.isf", "/d/out/"},
     0, "/d/in.isf", "/d/out", true, kNone, 1000, 0, "", false, ""},
    {"letter group", {"-lura"},
     30, "", "", true, kNone, 1000, 0, "", false, ""},
    {"d and v", {"-dv"},
     33, "", "", true, kNone, 1000, 0, "", false, ""},
    {"no letter group", {"-xd"},
     0, "", "-xd", true, kNone, 1000, 0, "", false, ""},
    {"skipped inner letter", {"-dzl"},
     3, "", "", true, kNone, 1000, 0, "", false, ""},
    {"refused last letter", {"-dz"},
     1, "", "", false, {"Invalid Command Line option: z"}, 1000, 0, "", false, ""},
    {"other second character", {"-q"},
     0, "", "-q", true, kNone, 1000, 0, "", false, ""},
    {"lone dash", {"-"},
     0, "", "-", true, kNone, 1000, 0, "", false, ""},
    {"dash replaces output", {"in", "out", "-q"},
     0, "in", "-q", true, kNone, 1000, 0, "", false, ""},
    {"two launches", {"-t", "-t"},
     128, "", "", false, {"More than one Wireshark/tethereal call: "}, 1000, 0, "", false, ""},
    {"group sets t", {"-dt", "-t"},
     129, "", "", false, {"More than one Wireshark/tethereal call: "}, 1000, 0, "", false, ""},
    {"launch options", {"-tR", "tcp", "-tV", "-tt", "ad", "-t"},
     128, "", "", true, kNone, 1000, 0, "tcp", true, "ad"},
    {"filter without -t", {"-tRx", "udp"},
     0, "", "", true, kNone, 1000, 0, "udp", false, ""},
    {"unsupported launch", {"-tX"},
     0, "", "", false, {"Unsupported Wireshark/tethereal option: X"}, 1000, 0, "", false, ""},
    {"long options", {"--windowsize=64", "--droptolerance=3"},
     0, "", "", true, kNone, 64, 3, "", false, ""},
    {"help after third", {"a", "b", "c", "-h"},
     0, "a", "b", false, {"Too Many Parameters"}, 1000, 0, "", false, ""},
    {"empty positional", {"", "x.isf"},
     0, "x.isf", "", true, kNone, 1000, 0, "", false, ""},
    {"long option unknown", {"--verbose", "-l"},
     2, "", "", false, {"Invalid Command Line option"}, 1000, 0, "", false, ""},
    {"name without =", {"--windowsize", "--droptolerance=5"},
     0, "", "", false, {"Invalid Command Line option"}, 1000, 5, "", false, ""},
    {"refusals go on", {"-dz", "--x", "-tQ", "in"},
     1, "in", "", false,
     {"Invalid Command Line option: z", "Invalid Command Line option", "Unsupported Wireshark/tethereal option: Q"},
     1000, 0, "", false, ""},
    // Value options with nothing after them are refused; nothing is read past the vector.
    {"-tR last", {"-tR"},
     0, "", "", false, {"Missing value for Wireshark/tethereal option: R"}, 1000, 0, "", false, ""},
    {"-tt last", {"-tt"},
     0, "", "", false, {"Missing value for Wireshark/tethereal option: t"}, 1000, 0, "", false, ""},
    {"-tV last", {"-tV"},
     0, "", "", true, kNone, 1000, 0, "", true, ""},
};

// Each row names both tunables although its argument sets one, so it also shows that the other
// keeps its reset value.
struct NumberRow
{
    const char* argument;
    // Wider than 32 bits so that the wrapped results can be written plainly. 4294967297 is 2^32 +
    // 1 and leaves 1; 2147483648 is 2^31 and comes out negative. Fractions are cut toward zero,
    // and text without a leading number gives 0.
    long long windowSize;
    long long dropTolerance;
};

const NumberRow kNumberRows[] = {
    // argument                  window  tolerance
    {"--windowsize=64",              64,  0},
    {"--windowsize=abc",              0,  0},
    {"--windowsize=-5",              -5,  0},
    {"--windowsize=",                 0,  0},
    {"--windowsize=12abc",           12,  0},
    {"--windowsize=0x20",            32,  0},
    {"--windowsize=2.9",              2,  0},
    {"--windowsize=-2.9",            -2,  0},
    {"--windowsize=4294967297",       1,  0},
    {"--windowsize=2147483648", -2147483648LL, 0},
    {"--droptolerance=3",          1000,  3},
    {"--droptolerance=-1",         1000, -1},
};

struct Parsed
{
    bool accepted;
    // Goes into the call holding the start bits and comes out with the bits of the options added.
    PKTG_log_settings_enum bits;
    System::Path input;
    System::Path output;
    std::vector<std::string> messages;
};

// Tunables and FileNameList keep what the call stored, so a test that calls this twice without a
// reset sees the sum of both vectors.
Parsed Parse(const std::vector<std::string>& arguments, std::uint32_t startBits = 0)
{
    // Entry 0 is the program name, which the reading skips; the rows list only what follows it.
    std::vector<Lang::String> list{Lang::String("Pakettor")};
    for (const std::string& argument : arguments)
        list.emplace_back(argument.c_str());
    // Has to be open before the call, and its messages must be copied into the result before it
    // closes at the return.
    LogCapture log;
    Parsed parsed;
    parsed.bits = static_cast<PKTG_log_settings_enum>(startBits);
    int argc = static_cast<int>(list.size());
    parsed.accepted = parse_command_line(argc, list, parsed.input, parsed.output, parsed.bits);
    parsed.messages = PakettorMessages(log);
    return parsed;
}

// The tunables and the file list belong to the process, not to a test object. Resetting on both
// sides keeps a test free of what ran before and leaves nothing for the suites that run after it.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override { ResetPakettorState(); }
    void TearDown() override { ResetPakettorState(); }
};

} // namespace

TEST_F(CommandLine, ArgumentVectors)
{
    for (const CommandLineRow& row : kRows) {
        SCOPED_TRACE(row.label);
        // SetUp runs once for the whole table. Without a reset here the 64 from the "long options"
        // row would still stand in the next row, which expects 1000.
        ResetPakettorState();
        Parsed parsed = Parse(row.arguments);
        EXPECT_EQ(parsed.accepted, row.accepted);
        EXPECT_EQ(static_cast<std::uint32_t>(parsed.bits), row.bits);
        EXPECT_EQ(Utf8(parsed.input), row.input);
        // "/d/out/" is expected without its closing slash. A dash argument with an unknown second
        // character, such as "-q", lands here too, even when no input was given or an output is
        // already set.
        EXPECT_EQ(Utf8(parsed.output), row.output);
        // Compared in order. A refused option does not end the reading: "refusals go on" yields
        // three messages and still stores "in" as the input. One positional too many does end it.
        EXPECT_EQ(parsed.messages, row.messages);
        EXPECT_EQ(PACKET_LOG_WINDOW_SIZE, row.windowSize);
        EXPECT_EQ(MAX_LOGPACKETS_SINCE_GOOD, row.dropTolerance);
        FileNameList& list = FileNameList::getInstance();
        EXPECT_EQ(std::string(list.getReadValue().c_str()), row.filter);
        EXPECT_EQ(list.getVerboseOption(), row.verbose);
        EXPECT_EQ(std::string(list.getTimeStampValue().c_str()), row.timeStamp);
    }
}

TEST_F(CommandLine, LongOptionNumbers)
{
    for (const NumberRow& row : kNumberRows) {
        SCOPED_TRACE(row.argument);
        ResetPakettorState();
        Parsed parsed = Parse({row.argument});
        // Even "--windowsize=abc" is accepted and silently stores 0; the number's text is not a
        // ground for refusal.
        EXPECT_TRUE(parsed.accepted);
        EXPECT_TRUE(parsed.messages.empty());
        EXPECT_EQ(PACKET_LOG_WINDOW_SIZE, row.windowSize);
        EXPECT_EQ(MAX_LOGPACKETS_SINCE_GOOD, row.dropTolerance);
    }
}

TEST_F(CommandLine, LaunchOptionsGoToTheFileList)
{
    // This reference is used again after the reset further down, so the test relies on the reset
    // clearing the one instance in place.
    FileNameList& list = FileNameList::getInstance();

    // "-tR" takes the next argument whole, whatever it holds; characters
    // after "-tR" change nothing.
    Parsed parsed = Parse({"-tRignored", "ip.src == 10.0.0.1 && \"x\"", "in.isf"});
    EXPECT_TRUE(parsed.accepted);
    // "-tR" only stores a filter; bit t comes from a "-t" of its own or from a t inside a letter
    // group.
    EXPECT_EQ(parsed.bits, 0u);
    // The argument after the filter becomes the input, which shows that the filter was consumed
    // and not counted as a positional.
    EXPECT_EQ(Utf8(parsed.input), "in.isf");
    EXPECT_TRUE(list.getReadOption());
    EXPECT_EQ(std::string(list.getReadValue().c_str()), "ip.src == 10.0.0.1 && \"x\"");

    // "-tt" takes its value the same way; "-tV" takes none, also as the last argument.
    parsed = Parse({"-tt", "-h", "-tV"});
    EXPECT_TRUE(parsed.accepted);
    EXPECT_EQ(parsed.bits, 0u) << "the consumed \"-h\" is no option";
    EXPECT_EQ(std::string(list.getTimeStampValue().c_str()), "-h");
    EXPECT_TRUE(list.getVerboseOption());

    // A refused value option stores nothing.
    ResetPakettorState();
    parsed = Parse({"x", "-tR"});
    EXPECT_FALSE(parsed.accepted);
    // The list was reset just before, so an option that is on here could only come from the
    // refused "-tR".
    EXPECT_FALSE(list.getReadOption());
}

TEST_F(CommandLine, StateBeforeARefusalStays)
{
    // The reading stops at the third positional: the window size before it
    // is stored, the drop tolerance after it is not.
    Parsed parsed = Parse({"--windowsize=77", "a", "b", "c", "--droptolerance=9"});
    EXPECT_FALSE(parsed.accepted);
    // "a" and "b" fill input and output, "c" is one too many. What was stored up to there is not
    // rolled back.
    EXPECT_EQ(PACKET_LOG_WINDOW_SIZE, 77);
    EXPECT_EQ(MAX_LOGPACKETS_SINCE_GOOD, 0);
}

TEST_F(CommandLine, BitsAreAddedToWhatTheCallerHolds)
{
    // The start value holds bit t (128) and "-l" adds 2, so 130 must come back; assigning instead
    // of adding would lose the 128.
    Parsed parsed = Parse({"-l"}, PKTG_TSHARK);
    EXPECT_EQ(static_cast<std::uint32_t>(parsed.bits), PKTG_TSHARK | PKTG_NO_LEGACY_PPP);
    // A "-t" is refused when the caller already holds bit t.
    parsed = Parse({"-t"}, PKTG_TSHARK);
    EXPECT_FALSE(parsed.accepted);
}

TEST_F(CommandLine, OnlyArgcEntriesAreRead)
{
    std::vector<Lang::String> list{Lang::String("Pakettor"), Lang::String("in.isf"), Lang::String("-h")};
    System::Path input;
    System::Path output;
    PKTG_log_settings_enum bits = static_cast<PKTG_log_settings_enum>(0);
    // An argc of 2 covers the program name and "in.isf". The "-h" at index 2 exists in the vector
    // but must stay unread, so no bit is set.
    EXPECT_TRUE(parse_command_line(2, list, input, output, bits));
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(Utf8(input), "in.isf");

    // An argc larger than the vector stops at the vector's end.
    EXPECT_TRUE(parse_command_line(9, list, input, output, bits));
    // The paths and bits carry over from the first call; only now is the "-h" reached.
    EXPECT_EQ(static_cast<std::uint32_t>(bits), PKTG_HELP);

    // argc below 2 reads nothing.
    bits = static_cast<PKTG_log_settings_enum>(0);
    // The bits were cleared first, because the help bit of the call before would otherwise still
    // be in them.
    EXPECT_TRUE(parse_command_line(0, list, input, output, bits));
    EXPECT_EQ(bits, 0u);
}

TEST_F(CommandLine, MessageForm)
{
    LogCapture log;
    // Parse opens a capture of its own inside this one, and the test relies on a line reaching
    // both.
    Parse({"a", "b", "c"});
    std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 4);
    EXPECT_EQ(lines[0].tag, "libPakettor");
    // The same log line again, now taken apart into the source name and the message.
    std::vector<PakettorLine> parts = PakettorLines(log);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].source, "Pakettor");
    EXPECT_EQ(parts[0].message, "Too Many Parameters");

    // A message is never read as a format.
    log.Clear();
    // "%s%n" is consumed as the time stamp value, then "-t%" is refused with the percent sign as
    // its option letter. Both texts must come through unchanged.
    Parse({"-tt", "%s%n", "-t%"});
    EXPECT_EQ(PakettorMessages(log), std::vector<std::string>{"Unsupported Wireshark/tethereal option: %"});
    EXPECT_EQ(std::string(FileNameList::getInstance().getTimeStampValue().c_str()), "%s%n");
}

TEST_F(CommandLine, UsageTextAsItReachesTheLog)
{
    LogCapture log;
    PKTG_Help("Pakettor");
    const std::string expected =
        "Usage: Pakettor [input_file] [output_path] [-option]\r\n"
        "where options may include any of the following flags in any order:\r\n"
        "\t-v\tdisplay version information\r\n"
        "\t-d\tto force parsing .dlf file. (default is .isf)\r\n"
        "\t-l\tsuppress output for legacy PPP packet.\r\n"
        "\t-u\tsuppress output for UM PPP packet.\r\n"
        "\t-r\tsuppress output for RM PPP packet.\r\n"
        "\t-a\tsuppress output for AN PPP packet.\r\n"
        "\t-t\trun Wireshark on the output file.\r\n"
        "\t-tR<filter>\tWireshark option: set filter.\r\n"
        "\t-tV\tWireshark option: set output file format to be verbose.\r\n"
        "\t-tt r|a|ad|d\tWireshark option: set timestamp format.\r\n"
        "\r\n"
        "\t--windowsize=n\t set the log window size ( max # of sequence numbers\r\n"
        "\t  \t\tto skip for a given log point MUST BE at least>= 32  \r\n"
        "\t--droptolerance=n\t set the max number of packets dropped in row \r\n"
        "\t  \t\t\tbefore assuming the phone has reset\r\n"
        "\tExample: -lura to suppress output for all legacy PPP packets.\r\n"
        "\r\nNote: You can invoke the file browser by not supplying any\r\n"
        "argument (recommended for novice user).\r\n";
    std::vector<PakettorLine> lines = PakettorLines(log);
    // The whole usage text reaches the log as one entry, line ends included, not as one entry per
    // line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].source, "Pakettor");
    EXPECT_EQ(lines[0].message, expected);

    // The program name is text, not a format; a carriage return in it is dropped.
    log.Clear();
    PKTG_Help("a%sb\rc");
    ASSERT_EQ(PakettorMessages(log).size(), 1u);
    // The first 33 characters are enough to show the name: "a%sb\rc" has become "a%sbc", with "%s"
    // left as it was.
    EXPECT_EQ(PakettorMessages(log)[0].substr(0, 33), "Usage: a%sbc [input_file] [output");

    // A null name: "Usage: " alone.
    log.Clear();
    PKTG_Help(nullptr);
    EXPECT_EQ(PakettorMessages(log), std::vector<std::string>{"Usage: "});
}

TEST_F(CommandLine, VersionLineOnStandardOutput)
{
    LogCapture log;
    testing::internal::CaptureStdout();
    PKTG_Version();
    // An exact comparison: the version line ends without a newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pakettor version: 1.02.00 Build date: Oct 26 2017");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CommandLine, DlfExtensionSetsBitD)
{
    struct
    {
        const char* extension;
        std::uint32_t bits;
    } const rows[] = {
        {"dlf", PKTG_FORCE_DLF},
        {"DLF", 0},
        {"Dlf", 0},
        {"dlf2", 0},
        {"", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.extension);
        // Starting with another bit set shows that the extension adds its bit and clears nothing.
        // The match is exact, so "DLF" and "dlf2" add none.
        PKTG_log_settings_enum bits = PKTG_NO_AN_PPP;
        process_input_filename(Lang::StringUtf16(row.extension), bits);
        EXPECT_EQ(static_cast<std::uint32_t>(bits), PKTG_NO_AN_PPP | row.bits);
    }
}

// Before any test changes them.
TEST(CommandLineAtLoad, Tunables)
{
    // There is no fixture and no reset here; the values are read as the process holds them.
    EXPECT_EQ(gGUIMode, 0);
    // The stream pointers are compared by address: they must point at the standard stream objects
    // themselves.
    EXPECT_EQ(log_stream, &PKTG_StandardOutput());
    EXPECT_EQ(error_stream, &PKTG_StandardError());
    EXPECT_EQ(PKTG_DebugLevel, 2);
    EXPECT_EQ(PACKET_LOG_WINDOW_SIZE, 1000);
    EXPECT_EQ(MAX_SEQ_NUMBER, 65535);
    EXPECT_EQ(MAX_LOGPACKETS_SINCE_GOOD, 0);
}
