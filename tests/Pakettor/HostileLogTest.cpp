// The capture road over logs a damaged modem or a crafted file could hold,
// built with Support/DplTraffic.h: memory bounded by what is held, lost
// packets bounded, names that cannot clash or escape, and a bad packet that
// costs only itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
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

class HostileLog : public ::testing::Test
{
protected:
    void SetUp() override { ResetPakettorState(); }
    void TearDown() override { ResetPakettorState(); }

    SessionRun Run(const std::vector<SessionEntry>& entries, const std::string& name = "f.dlf")
    {
        return RunPakettorOnSession(mDir.Path(), name, entries);
    }

    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempDir mDir;
};

// The peak resident size of this process, from /proc/self/status.
unsigned long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        unsigned long long kilobytes = 0;
        if (field == "VmHWM:" && status >> kilobytes)
            return kilobytes * 1024;
    }
    return 0;
}

// LCP identifiers of the frames pppdump reads in a record file.
std::vector<unsigned> LcpIdentifiers(const std::string& path)
{
    constexpr std::size_t kIdentifierAt = 5; // FF 03 C0 21, code, identifier
    std::vector<unsigned> ids;
    for (const PppdumpPacket& packet : RunPppdump("-p", path).packets)
        if (packet.bytes.size() > kIdentifierAt)
            ids.push_back(packet.bytes[kIdentifierAt]);
    return ids;
}

} // namespace

// A packet in hand holds the segments it received, not a slot for every
// number below its highest: 4,000 flows of one frame each with segment
// number 32,767 (an 84,000-byte log) held a gigabyte before.
TEST_F(HostileLog, SegmentsAreHeldAsReceived)
{
    SessionBuilder s;
    AddLoneLastSegments(s, 1, 4000);
    ASSERT_EQ(WriteLog(mDir.File("f.dlf"), s.Entries()), "");
    const std::string grown = RunInChild([&] {
        const unsigned long long before = PeakResidentBytes();
        SessionRun run = RunPakettorOn(mDir.File("f.dlf"), mDir.Path());
        return std::to_string(run.result) + " " + std::to_string(PeakResidentBytes() - before);
    });
    ASSERT_EQ(grown.rfind("0 ", 0), 0u) << grown;
    EXPECT_LT(std::stoull(grown.substr(2)), 256ull << 20) << grown;
}

// Lost-packet records are bounded by 16 for every DPL frame read plus
// 65,536; the lost packets past that are counted, and the walk's last line
// says how many. 80 packets 1,000 numbers apart lose 78,921.
TEST_F(HostileLog, LostPacketRecordsAreBounded)
{
    SessionBuilder s;
    AddSkippingPackets(s, kFlowOne, 80, 1000);
    SessionRun run = Run(s.Entries());
    EXPECT_EQ(run.result, 0);
    const unsigned written = 16 * 80 + 65536;
    PcapFile file = ReadPcap(mDir.File(kFlowOneFile));
    ASSERT_TRUE(file.wellFormed);
    EXPECT_EQ(file.records.size(), 80u + written);
    const std::string last = "12105 lost packets past the bound of lost-packet records, not written as records";
    const std::string tail = "Warning in dlftopcap:1004 : " + last + "\n";
    ASSERT_GE(run.runLog.size(), tail.size());
    EXPECT_EQ(run.runLog.substr(run.runLog.size() - tail.size()), tail);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[run.lines.size() - 2], "dlftopcap:1004: " + last);
    EXPECT_EQ(std::count(run.runLog.begin(), run.runLog.end(), '\n'), written + 1);
}

// Within a run a file name belongs to one log point (with its other
// direction): a second one that builds the same name writes under the name
// with ".2" before ".pcap", and a warning names both.
TEST_F(HostileLog, ANameTakenByAnotherLogPointGetsADistinctName)
{
    struct Row
    {
        const char* what;
        std::function<void(SessionBuilder&)> session;
        std::string name;
    };
    const Row rows[] = {
        {"two interfaces of one description, each with PPP-in-HDLC link 1",
         [](SessionBuilder& s) {
             AddDescription(s, 1, "same");
             AddDescription(s, 2, "same");
             AddPppLinkFrame(s, PppLink(1, 1), 1);
             AddPppLinkFrame(s, PppLink(2, 1), 2);
             AddPppLinkFrame(s, PppLink(1, 1), 3);
         },
         "f_same_PPP-in-HDLC_Link 1"},
        {"a DPL link and a PPP-in-HDLC link of one number",
         [](SessionBuilder& s) {
             // Link 1 of protocol 0 announced as PPP in HDLC: named by that link type, as protocol 3 is.
             constexpr std::uint32_t kDplLink = 0x80010001;
             constexpr std::uint32_t kPppInHdlc = 0xFF000032;
             s.AddResponse(DplIidList(1, {{kDplLink, kPppInHdlc}, {kDplLink | kDirectionBit, kPppInHdlc}}));
             AddPppLinkFrame(s, PppLink(1, 1) | 0x100, 1); // protocol 3
             AddPppLinkFrame(s, PppLink(1, 1) | 0x100, 3);
             s.Packet(kDplLink, 0, Udp(kPhoneV4, kDnsV4, 40000, 40001, Filler(16, 'a')));
         },
         "f_iface 1_4278190130_Link 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        SessionBuilder s;
        row.session(s);
        SessionRun run = RunPakettorOnSession(dir.Path(), "f.dlf", s.Entries());
        EXPECT_EQ(run.result, 0);
        const std::string first = dir.File(row.name + ".pcap");
        const std::string second = dir.File(row.name + ".2.pcap");
        const std::string warning = "File name taken by another log point: " + first + ", written as " + second;
        EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "filemanager:188: " + warning), run.lines.end());
        EXPECT_NE(run.runLog.find("Warning in filemanager:188 : " + warning + "\n"), std::string::npos);
        // The first owner's frames in the first file, the second's in the other.
        EXPECT_EQ(LcpIdentifiers(first), (std::vector<unsigned>{1, 3}));
        if (row.name.find("HDLC") != std::string::npos) {
            EXPECT_EQ(LcpIdentifiers(second), std::vector<unsigned>{2});
        } else {
            PcapFile capture = ReadPcap(second);
            ASSERT_TRUE(capture.wellFormed);
            EXPECT_EQ(capture.records.size(), 1u);
        }
    }
}

// A packet that cannot be fetched or handled is skipped with its error
// line, and the walk goes on with the next: the rest of the log is
// converted and the run fails.
TEST_F(HostileLog, APacketThatCannotBeFetchedOrHandledCostsOnlyItself)
{
    // An item store whose index entry of one packet (item 3: the tool
    // version is item 0) points past its block.
    SessionBuilder s;
    for (std::uint16_t n = 0; n < 5; ++n)
        s.Packet(kFlowOne, n, Udp(kPhoneV4, kDnsV4, 40000, 40001, Filler(16, static_cast<char>('a' + n))));
    const std::string isf = mDir.File("f.isf");
    ASSERT_EQ(WriteLog(isf, s.Entries()), "");
    {
        constexpr std::streamoff kFirstEntry = 4;
        constexpr std::streamoff kEntrySize = 7;
        constexpr std::streamoff kPositionInEntry = 1;
        std::fstream file(isf, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(kFirstEntry + 3 * kEntrySize + kPositionInEntry);
        file.write("\xFF\xFF\xFF\xFF", 4);
    }
    SessionRun run = RunPakettorOn(isf, mDir.Path());
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.runLog, "Error in dlftopcap:995 : Invalid item index: 3\n"
                          "Warning in dplpacket:211 :  Writing Malformed packet for Seq no 2\n");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "dlftopcap:995: Invalid item index: 3");
    EXPECT_EQ(run.lines.back(), "Pakettor:238: \r\n\r\nPCAP Generation Failed!");
    PcapFile capture = ReadPcap(mDir.File(kFlowOneFile));
    ASSERT_TRUE(capture.wellFormed);
    ASSERT_EQ(capture.records.size(), 5u);
    EXPECT_EQ(capture.records[2].data, LostText(2));
    CheckReadable(mDir.File(kFlowOneFile));

    // A handler that fails: the capture file of flow 1 cannot be made (a
    // directory lies under its name); flow 2 is converted all the same.
    TempDir dir;
    const std::string planted = dir.File(kFlowOneFile);
    ASSERT_TRUE(std::filesystem::create_directory(planted));
    SessionBuilder two;
    for (std::uint16_t n = 0; n < 3; ++n) {
        two.Packet(kFlowOne, n, Udp(kPhoneV4, kDnsV4, 40000, 40001, Filler(16, 'a')));
        two.Packet(kV6Up, n, Udp(kPhoneV6, kServerV6, 40000, 40001, Filler(16, 'b')));
    }
    run = RunPakettorOnSession(dir.Path(), "f.dlf", two.Entries());
    EXPECT_EQ(run.result, 1);
    const std::string refused = "Failed to Open File \"" + planted + "\": not a regular file";
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "dlftopcap:995: " + refused), 3);
    EXPECT_EQ(run.lines.back(), "Pakettor:238: \r\n\r\nPCAP Generation Failed!");
    EXPECT_TRUE(std::filesystem::is_directory(planted));
    EXPECT_EQ(ReadPcap(dir.File("f_iface 2_IP_Flow 0x60020101.pcap")).records.size(), 3u);
}

// A description that is no file name (a line end, bytes that are not
// UTF-8) gives a usable name, and a title is taken as it stands ("~" is no
// home directory): the walk goes on and converts everything.
TEST_F(HostileLog, EveryDescriptionAndTitleGivesAName)
{
    SessionBuilder s;
    AddDescription(s, 1, "rmnet\n0\xFF");
    for (std::uint16_t n = 0; n < 3; ++n)
        s.Packet(kFlowOne, n, Udp(kPhoneV4, kDnsV4, 40000, 40001, Filler(16, 'a')));
    SessionRun run = Run(s.Entries(), "~t.dlf");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"~t.dlf", "~t.log", "~t_rmnet 0 _IP_Flow 0x60010105.pcap"}));
    EXPECT_EQ(ReadPcap(mDir.File("~t_rmnet 0 _IP_Flow 0x60010105.pcap")).records.size(), 3u);
}
