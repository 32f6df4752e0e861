// The capture road writing into a disk that fills up, a process short of
// descriptors and an output directory where someone else planted names:
// every output that cannot be opened, written whole or closed fails the run
// with a line naming it, and nothing outside the output directory changes.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "Pakettor/PppRecords.h"
#include "PakettorSupport.h"
#include "SessionRun.h"
#include "Support/ChildProcess.h"
#include "Support/DplTraffic.h"
#include "Support/TempDir.h"

using namespace DplTraffic;

namespace {

constexpr std::uint32_t kFlowOne = 0x20010105; // interface 1, IP flow 5
const char kFlowOneFile[] = "f_iface 1_IP_Flow 0x60010105.pcap";
const char kFailed[] = "Pakettor:238: \r\n\r\nPCAP Generation Failed!";

void AddUdp(SessionBuilder& s, std::uint32_t iid, std::uint16_t sequence, std::size_t bytes)
{
    s.Packet(iid, sequence, Udp(kPhoneV4, kServerV4, 40000, 40001, Filler(bytes, 'u')));
}

// A legacy PPP frame on the L code of `bytes` information bytes.
void AddLegacyFrame(SessionBuilder& s, std::size_t bytes)
{
    const Bytes flag{0x7E};
    s.Add(kLogPppLSent, flag + PppFrame(kPppIp, Filler(bytes, 'p')));
}

// The lines of a run, one a line, for a child to hand back.
std::string Joined(const SessionRun& run)
{
    std::string out = std::to_string(run.result) + "\n";
    for (const std::string& line : run.lines)
        out += line + "\n";
    return out + "--\n" + run.runLog;
}

// The descriptors this process holds.
unsigned int OpenDescriptors()
{
    unsigned int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(fds);
    return count;
}

} // namespace

// With the file size limited as a full disk limits it, an output cut short
// fails the run in every path its bytes take: a record written, the close
// of a file pushed out by six others, the final close, a pppd record, the
// run log. The error line names the file, in the run log (unless it is the
// one cut) and on the Android log, and the run ends with the failure text.
TEST(FailingOutput, AFileCutShortFailsTheRun)
{
    struct Row
    {
        const char* what;
        std::function<void(SessionBuilder&)> session;
        std::vector<std::string> options;
        const char* file;
        const char* error; // the Android line before the file's path
    };
    const char* const kWriteFailed = "OutputFile:96: Could not write output file:";
    const char* const kCloseFailed = "OutputFile:121: Could not close output file:";
    const Row rows[] = {
        {"a record, past what the file's buffer holds",
         [](SessionBuilder& s) {
             for (std::uint16_t n = 0; n < 5; ++n)
                 AddUdp(s, kFlowOne, n, 60000);
         },
         {}, kFlowOneFile, kWriteFailed},
        {"the close of a file pushed out by six others",
         [](SessionBuilder& s) {
             for (std::uint16_t n = 0; n < 3; ++n)
                 AddUdp(s, kFlowOne, n, 2000);
             for (std::uint32_t flow = 1; flow <= 6; ++flow)
                 AddUdp(s, 0x20020100 + flow, 0, 40);
         },
         {}, kFlowOneFile, kCloseFailed},
        {"the final close",
         [](SessionBuilder& s) {
             for (std::uint16_t n = 0; n < 3; ++n)
                 AddUdp(s, kFlowOne, n, 2000);
         },
         {}, kFlowOneFile, kCloseFailed},
        {"a pppd record",
         [](SessionBuilder& s) {
             AddLegacyFrame(s, 6000);
             AddLegacyFrame(s, 6000);
         },
         {}, "f-L.ppp", kWriteFailed},
        {"the run log, with 100 warnings of dropped frames",
         [](SessionBuilder& s) {
             AddUdp(s, kFlowOne, 0, 40);
             for (std::uint16_t n = 0; n < 100; ++n)
                 AddUdp(s, kFlowOne, 5000, 40);
         },
         {"--droptolerance=1000"}, "f.log", "Pakettor:256: Could not write the run log: "},
    };
    constexpr rlim_t kFileSizeLimit = 4096;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetPakettorState();
        TempDir dir;
        SessionBuilder s;
        row.session(s);
        ASSERT_EQ(WriteLog(dir.File("f.dlf"), s.Entries()), "");
        const std::string lines = RunInChild([&] {
            // Past the limit a write fails with EFBIG, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kFileSizeLimit, kFileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return std::string("no limit");
            return Joined(RunPakettorOn(dir.File("f.dlf"), dir.Path(), row.options));
        });
        const std::string path = dir.File(row.file);
        const bool runLogCut = std::string(row.file) == "f.log";
        EXPECT_EQ(lines.rfind("1\n", 0), 0u) << lines;
        EXPECT_NE(lines.find("\n" + std::string(row.error) + path + (runLogCut ? "" : ": File too large") + "\n"),
                  std::string::npos)
            << lines;
        EXPECT_NE(lines.find(std::string(kFailed) + "\n--\n"), std::string::npos) << lines;
        if (!runLogCut) {
            EXPECT_NE(lines.find("--\nError in OutputFile:"), std::string::npos) << lines; // the run log's line
        }
    }
    ResetPakettorState();
}

// Under an output's name lies something no output may replace, or the name
// is longer than a file name may be: the file's frames are lost, the run
// fails with the reason, and the rest is converted. What lies there stays.
TEST(FailingOutput, AnOutputThatCannotBeMadeFailsTheRun)
{
    // With a title of 200 characters, a description of 63 (the most a
    // status record holds) makes a name of 288 bytes.
    const std::string longTitle(200, 't');
    const std::string longDescription(63, 'd');
    struct Row
    {
        const char* what;
        std::string title;
        std::string planted; // a directory under this output's name, or none
        std::string refused; // the output that cannot be made
    };
    const Row rows[] = {
        {"a directory under a legacy record file", "f", "f-L.ppp", "f-L.ppp"},
        {"a directory under a link's record file", "f", "f_iface 2_PPP-in-HDLC_Link 1.pcap",
         "f_iface 2_PPP-in-HDLC_Link 1.pcap"},
        {"a link's record file with a name too long", longTitle, "",
         longTitle + "_" + longDescription + "_PPP-in-HDLC_Link 1.pcap"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetPakettorState();
        TempDir dir;
        if (!row.planted.empty()) {
            ASSERT_TRUE(std::filesystem::create_directory(dir.File(row.planted)));
        }
        SessionBuilder s;
        if (row.title == longTitle)
            s.Add(kLogIfaceDescription, IfaceDescriptionRecord(2, longDescription));
        AddLegacyFrame(s, 10);
        AddPppLinkFrame(s, PppLink(2, 1), 1);
        AddUdp(s, kFlowOne, 0, 40);
        testing::internal::CaptureStdout();
        SessionRun run = RunPakettorOnSession(dir.Path(), row.title + ".dlf", s.Entries());
        const std::string standardOutput = testing::internal::GetCapturedStdout();
        const std::string path = dir.File(row.refused);
        EXPECT_EQ(run.result, 1);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.front().rfind("OutputFile:58: Failed to Open File \"" + path + "\": ", 0), 0u)
            << run.lines.front();
        EXPECT_EQ(run.lines.back(), kFailed);
        EXPECT_EQ(run.runLog.rfind("Error in OutputFile:58 : Failed to Open File \"" + path + "\": ", 0), 0u)
            << run.runLog;
        EXPECT_EQ(standardOutput, "\nError: Failed to open file descriptor for " + path);
        if (!row.planted.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(dir.File(row.planted)));
        }
        EXPECT_EQ(ReadPcap(dir.File(row.title + "_iface 1_IP_Flow 0x60010105.pcap")).records.size(), 1u);
    }
    ResetPakettorState();
}

// Links planted in the output directory under the names of its outputs
// (the run log, a legacy record file, a link's record file, a capture file)
// are replaced, never written through: the files they point at, outside the
// directory, stay as they were.
TEST(FailingOutput, PlantedLinksAreNeverFollowed)
{
    ResetPakettorState();
    TempDir dir;
    TempDir outside;
    const std::vector<std::string> outputs = {"f.log", "f-L.ppp", "f_iface 2_PPP-in-HDLC_Link 1.pcap", kFlowOneFile};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string victim = outside.File("victim" + std::to_string(i));
        std::ofstream(victim) << "outside";
        ASSERT_EQ(symlink(victim.c_str(), dir.File(outputs[i]).c_str()), 0);
    }
    SessionBuilder s;
    AddLegacyFrame(s, 10);
    AddPppLinkFrame(s, PppLink(2, 1), 1);
    AddUdp(s, kFlowOne, 0, 40);
    SessionRun run = RunPakettorOnSession(dir.Path(), "f.dlf", s.Entries());
    EXPECT_EQ(run.result, 0);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i]);
        EXPECT_EQ(ReadText(outside.File("victim" + std::to_string(i))), "outside");
        EXPECT_FALSE(std::filesystem::is_symlink(dir.File(outputs[i])));
    }
    EXPECT_EQ(ReadPppRecords(dir.File("f-L.ppp")).size(), 1u);
    EXPECT_EQ(ReadPppRecords(dir.File("f_iface 2_PPP-in-HDLC_Link 1.pcap")).size(), 1u);
    EXPECT_EQ(ReadPcap(dir.File(kFlowOneFile)).records.size(), 1u);
    ResetPakettorState();
}

// 1,100 PPP-in-HDLC links hold a few descriptors between them, as the
// capture files do: a process allowed 16 more than it holds writes every
// link's file.
TEST(FailingOutput, ManyLinksHoldFewDescriptors)
{
    ResetPakettorState();
    TempDir dir;
    constexpr unsigned kLinks = 1100;
    SessionBuilder s;
    for (unsigned n = 0; n < kLinks; ++n)
        AddPppLinkFrame(s, PppLink(static_cast<std::uint8_t>(1 + n / 256), static_cast<std::uint8_t>(n % 256)), 1);
    ASSERT_EQ(WriteLog(dir.File("f.dlf"), s.Entries()), "");
    const std::string result = RunInChild([&] {
        const rlim_t allowed = OpenDescriptors() + 16;
        const rlimit limit{allowed, allowed};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::string("no limit");
        testing::internal::CaptureStdout();
        SessionRun run = RunPakettorOn(dir.File("f.dlf"), dir.Path());
        return std::to_string(run.result) + testing::internal::GetCapturedStdout();
    });
    EXPECT_EQ(result, "0");
    for (unsigned n = 0; n < kLinks; ++n) {
        const std::string name = "f_iface " + std::to_string(1 + n / 256) + "_PPP-in-HDLC_Link " +
                                 std::to_string(n % 256) + ".pcap";
        ASSERT_EQ(ReadPppRecords(dir.File(name)).size(), 1u) << name;
    }
    ExpectPppdumpReadsRecords(dir.File("f_iface 5_PPP-in-HDLC_Link 75.pcap"));
    ResetPakettorState();
}
