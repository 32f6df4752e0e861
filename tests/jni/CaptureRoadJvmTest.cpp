// The capture road from a real JVM: the end-to-end session written in each
// of the five log formats, turned into capture files by GeneratePCAP as the
// app calls it (the files land beside the log). Every format gives the same
// files, byte for byte, and the real tools read them cleanly.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Support/CaptureRoad.h"
#include "Support/LogWriters.h"
#include "Support/TempDir.h"
#include "JvmDriver.h"

using namespace CaptureRoad;

namespace {

// The Android lines in the driver's output (its standard error), in order.
void ExpectLinesInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const std::string& line : lines) {
        std::size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin\n" << output;
        if (found != std::string::npos)
            at = found + line.size();
    }
}

} // namespace

TEST_F(Jvm, GeneratePCAPOverEveryFormat)
{
    std::vector<DplTraffic::SessionEntry> entries = DplTraffic::EndToEndSession();
    std::map<std::string, std::string> first;
    for (const char* format : {"isf", "dlf", "vlf", "vmdl", "vmdl2"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        std::string input = std::string("session.") + format;
        ASSERT_EQ(DplTraffic::WriteLog(dir.File(input), entries), "");
        CommandResult run = RunDriver("pcap " + dir.File(input));
        ASSERT_EQ(run.status, 0) << run.output;
        ExpectCleanJni(run);
        EXPECT_EQ(Printed(run.output, "pcap"), "0") << run.output;

        std::vector<std::string> lines{"Running Pakettor on " + dir.File(input) + " to " + dir.Path() + "/\n"};
        for (const std::string& line : kSessionAndroidLines)
            lines.push_back(line + "\n");
        lines.push_back("Pakettor 0\n");
        ExpectLinesInOrder(run.output, lines);

        std::map<std::string, std::string> files = DirectoryFiles(dir.Path(), input);
        if (first.empty()) {
            CheckSessionFiles(dir.Path(), files);
            first = files;
            continue;
        }
        EXPECT_EQ(Names(files), Names(first));
        for (const auto& file : first)
            EXPECT_TRUE(files[file.first] == file.second) << file.first << " differs";
    }
}
