// The capture road through PCAP_main over a DLF of DPL traffic written
// here: the files it writes, the run log, and what tshark reads in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "DplLog.h"
#include "Pakettor/PCAPMain.h"
#include "PakettorSupport.h"
#include "Support/Command.h"
#include "Support/LogCapture.h"
#include "Support/RealTool.h"
#include "Support/TempDir.h"

namespace {

constexpr std::uint32_t kUplink = 0x20030105;           // interface 3, IP flow 5
constexpr std::uint32_t kDownlink = kUplink | 0x40000000; // the other direction
const char kFlowCapture[] = "session_rmnet0_IP_Flow 0x60030105.pcap";

std::set<std::string> FilesIn(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

int RunPakettor(const std::string& input, const std::string& output)
{
    ArgumentVector argv({"Pakettor", input, output});
    return PCAP_main(argv.Count(), argv.Vector());
}

class ConverterRun : public ::testing::Test
{
protected:
    void SetUp() override { ResetPakettorState(); }
    void TearDown() override { ResetPakettorState(); }

    TempDir mDir;
    LogCapture mLog;
};

// A named interface with logging enabled, then traffic both ways: one
// datagram per frame, one cut into two segments, and an unknown log code
// that is skipped.
TEST_F(ConverterRun, DplTrafficBecomesOneCaptureOfBothDirections)
{
    const std::string a = Udp4Packet(40000, 40100, "query one", 1);
    const std::string b = Udp4Packet(40100, 40000, "answer one, somewhat longer", 2);
    const std::string c = Udp4Packet(40001, 40100, std::string(300, 'c'), 3);
    const std::string d = Udp4Packet(40002, 40100, "last", 4);
    WriteFile(mDir.File("session.dlf"),
              DlfBytes({
                  {kCodeIfaceDesc, IfaceDesc(3, std::string("rmnet0\0", 7)), DiagTime(100)},
                  {kCodeDiagRequest, DplCommand(4, DplEntries(3, {{kUplink, 0}})), DiagTime(101)},
                  {kCodeDplFrame, DplFrame(kUplink, 1, 0, true, a), DiagTime(800)},
                  {kCodeDplFrame, DplFrame(kDownlink, 1, 0, true, b), DiagTime(816)},
                  {0x1234, "skipped", DiagTime(817)},
                  {kCodeDplFrame, DplFrame(kUplink, 2, 0, false, c.substr(0, 100)), DiagTime(880)},
                  {kCodeDplFrame, DplFrame(kUplink, 2, 1, true, c.substr(100)), DiagTime(881)},
                  {kCodeDplFrame, DplFrame(kUplink, 3, 0, true, d), DiagTime(960)},
              }));

    ASSERT_EQ(RunPakettor(mDir.File("session.dlf"), mDir.Path()), 0);

    EXPECT_EQ(PakettorMessages(mLog), std::vector<std::string>{"PCAP Generation Completed Successfully!"});
    EXPECT_EQ(FilesIn(mDir.Path()), (std::set<std::string>{"session.dlf", "session.log", kFlowCapture}));
    EXPECT_EQ(ReadText(mDir.File("session.log")), "");

    const std::string capture = mDir.File(kFlowCapture);
    PcapFile file = ReadPcap(capture);
    ASSERT_TRUE(file.wellFormed);
    ASSERT_EQ(file.records.size(), 4u);
    EXPECT_EQ(file.records[0].data, a);
    EXPECT_EQ(file.records[1].data, b);
    EXPECT_EQ(file.records[2].data, c);
    EXPECT_EQ(file.records[3].data, d);

    CheckReadable(capture);
    // 800 to 960 units of 1.25 ms after the GPS epoch (315964800).
    CheckWithTools(capture, 4, "rawip", "315964801.000000", "315964801.200000");
    REQUIRE_TOOL(IsExecutable("/usr/bin/tshark"), "tshark");
    CommandResult fields = RunCommand("/usr/bin/tshark -n -r '" + capture +
                                      "' -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE"
                                      " -T fields -e ip.checksum.status -e udp.checksum.status"
                                      " -e udp.srcport -e udp.dstport -e udp.length -e _ws.expert 2>&1");
    EXPECT_EQ(fields.status, 0);
    EXPECT_EQ(WithoutRootNote(fields.output), "1\t1\t40000\t40100\t17\t\n"
                                              "1\t1\t40100\t40000\t35\t\n"
                                              "1\t1\t40001\t40100\t308\t\n"
                                              "1\t1\t40002\t40100\t12\t\n");
}

// A log that cannot be opened: the walk's error line goes to the run log,
// its Android line and the failure line to the Android log, and the run gives 1.
TEST_F(ConverterRun, AMissingLogFailsTheRun)
{
    const std::string missing = mDir.File("absent.dlf");
    EXPECT_EQ(RunPakettor(missing, mDir.Path()), 1);

    const std::string runLog = ReadText(mDir.File("absent.log"));
    EXPECT_EQ(runLog.rfind("Error in dlftopcap:995 : File: " + missing + " does not exist.\n", 0), 0u) << runLog;
    std::vector<PakettorLine> lines = PakettorLines(mLog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].source, "dlftopcap");
    EXPECT_EQ(lines[0].line, 995);
    EXPECT_EQ(lines[0].message, "File: " + missing + " does not exist.");
    EXPECT_EQ(lines[1].message, "\r\n\r\nPCAP Generation Failed!");
    EXPECT_EQ(FilesIn(mDir.Path()), std::set<std::string>{"absent.log"});
}

} // namespace
