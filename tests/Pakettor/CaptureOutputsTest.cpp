// The capture road's outputs against fixtures kept in the tree: two logs
// of Support/DplTraffic.h (the end-to-end session, and heavy traffic on
// eight flows: segmented packets, lost segments and packets, a restart,
// files closed and reopened, legacy PPP) in each of the five formats, run
// through PCAP_main as GeneratePCAP calls it (program name, log, the
// log's directory). Every file the run writes (its name, size and SHA-256,
// the run log among them) and the generator's Android lines must be what
// the fixture holds, so a change that should leave the outputs alone is
// seen to do so, byte for byte.
//
// The fixture, tests/Pakettor/CaptureOutputs.txt, is made by this test:
//   MISTREL_REMAKE_CAPTURE_OUTPUTS=1 ctest --preset native -R CaptureOutputs
// writes it anew into the source tree (and passes); review its diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Pakettor/PCAPMain.h"
#include "PakettorSupport.h"
#include "Support/Command.h"
#include "Support/DplTraffic.h"
#include "Support/LogCapture.h"
#include "Support/LogWriters.h"
#include "Support/TempDir.h"

using namespace DplTraffic;

namespace {

const char kFixture[] = "/tests/Pakettor/CaptureOutputs.txt";
const char kRemake[] = "MISTREL_REMAKE_CAPTURE_OUTPUTS";
// The name the Android lines are listed under.
const char kAndroidLines[] = "(android lines)";
constexpr unsigned kHeavyPackets = 4000;

const std::vector<std::string> kFormats = {"isf", "dlf", "vlf", "vmdl", "vmdl2"};

struct Log
{
    std::string title;
    std::vector<SessionEntry> entries;
};

std::vector<Log> Logs()
{
    SessionBuilder heavy;
    HeavyTraffic traffic(heavy);
    traffic.Add(kHeavyPackets);
    return {{"session", EndToEndSession()}, {"heavy", std::move(heavy.Entries())}};
}

// "<size>\t<sha256>" of a file, by sha256sum.
std::string Digest(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const long long size = static_cast<long long>(in.tellg());
    CommandResult sum = RunCommand("sha256sum -b '" + path + "'");
    EXPECT_EQ(sum.status, 0) << sum.output;
    return std::to_string(size) + "\t" + sum.output.substr(0, sum.output.find(' '));
}

// One line per output of the conversion of the log in the format:
// "<log> <file> <size> <sha256>", tab-separated, in name order, after the
// run's result and the digest of its Android lines.
std::vector<std::string> Outputs(const Log& log, const std::string& format)
{
    TempDir dir;
    const std::string input = log.title + "." + format;
    EXPECT_EQ(WriteLog(dir.File(input), log.entries), "");
    LogCapture capture;
    ArgumentVector arguments({"Pakettor", dir.File(input), dir.Path() + "/"});
    const int result = PCAP_main(arguments.Count(), arguments.Vector());
    std::vector<std::string> lines;
    lines.push_back(input + "\t(result)\t" + std::to_string(result));
    std::string android;
    for (const PakettorLine& line : PakettorLines(capture))
        android += line.source + ":" + std::to_string(line.line) + ": " + line.message + "\n";
    TempDir aside;
    std::ofstream(aside.File("lines"), std::ios::binary) << android;
    lines.push_back(input + "\t" + kAndroidLines + "\t" + Digest(aside.File("lines")));
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename() != input)
            files[entry.path().filename().string()] = entry.path().string();
    for (const auto& file : files)
        lines.push_back(input + "\t" + file.first + "\t" + Digest(file.second));
    return lines;
}

std::vector<std::string> FixtureLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

} // namespace

TEST(CaptureOutputs, EveryFormatWritesWhatTheFixtureHolds)
{
    const char* source = std::getenv("MISTREL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string fixture = std::string(source) + kFixture;
    ResetPakettorState();
    std::vector<std::string> made;
    for (const Log& log : Logs())
        for (const std::string& format : kFormats) {
            std::vector<std::string> lines = Outputs(log, format);
            made.insert(made.end(), lines.begin(), lines.end());
        }
    ResetPakettorState();

    if (std::getenv(kRemake) != nullptr) {
        std::ofstream out(fixture, std::ios::binary);
        out << "# What the capture road writes for the logs of CaptureOutputsTest.cpp, one line per output:\n"
               "# log, file (or the run's result, or the generator's Android lines), size, SHA-256.\n"
               "# Made by that test with " << kRemake << "=1 set.\n";
        for (const std::string& line : made)
            out << line << "\n";
        ASSERT_TRUE(out.good()) << fixture;
        return;
    }
    const std::vector<std::string> expected = FixtureLines(fixture);
    ASSERT_FALSE(expected.empty()) << "no fixture at " << fixture;
    // Line by line, so a difference names its log and file.
    for (std::size_t n = 0; n < std::max(made.size(), expected.size()); ++n)
        EXPECT_EQ(n < made.size() ? made[n] : "(none)", n < expected.size() ? expected[n] : "(none)");
}
