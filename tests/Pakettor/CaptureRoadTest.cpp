// The capture road end to end: one synthetic modem session
// (Support/DplTraffic.h) written as ISF by the item store, as DLF and VLF
// through the log facade and as VMDL and VMDL2 recordings, each turned into
// capture files by PCAP_main; every format gives the same files byte for
// byte, and tshark, capinfos, tcpdump and pppdump read them cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Pakettor/PCAPMain.h"
#include "Support/CaptureRoad.h"
#include "Support/Command.h"
#include "Support/LogCapture.h"
#include "Support/DplTraffic.h"
#include "Support/LogWriters.h"
#include "Support/RealTool.h"
#include "Support/TempDir.h"
#include "PakettorSupport.h"

using namespace DplTraffic;
using namespace CaptureRoad;

namespace {

// A libpcap file of raw IP packets (link type 101), all at one time.
Bytes RawIpCapture(const std::vector<Bytes>& packets)
{
    constexpr std::uint32_t kMagic = 0xA1B2C3D4;
    constexpr std::uint32_t kLinkTypeRaw = 101;
    Bytes out;
    AppendLE(out, kMagic, 4);
    AppendLE(out, 2, 2);
    AppendLE(out, 4, 2);
    AppendLE(out, 0, 8);
    AppendLE(out, 65535, 4);
    AppendLE(out, kLinkTypeRaw, 4);
    for (const Bytes& packet : packets) {
        AppendLE(out, SessionBuilder::kStart, 4);
        AppendLE(out, 0, 4);
        AppendLE(out, packet.size(), 4);
        AppendLE(out, packet.size(), 4);
        out = out + packet;
    }
    return out;
}

// A packet as a log presents it: log code, stamp and payload.
struct Presented
{
    std::uint16_t logCode;
    std::uint64_t stamp;
    Bytes payload;
    bool operator==(const Presented&) const = default;
};

std::vector<Presented> PresentedPackets(const std::string& path)
{
    std::vector<Presented> out;
    Rc::Pointer<Diag::Log::File> file =
        Diag::Log::File::open(System::Path(path.c_str()), System::Io::FileAccessMode::Read, Lang::String("test"), 0, 0,
                              Lang::String(""), {}, {}, nullptr, nullptr);
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        Rc::Pointer<Diag::Log::Packet> packet = file->getPacket(n);
        const u8* payload = packet->getPayload();
        out.push_back({packet->getLogId(), packet->getTimeStamp().getValue(), Bytes(payload, payload + packet->getPayloadLength())});
    }
    return out;
}

const std::vector<std::string> kRecordFormats = {"isf", "dlf", "vlf"};

} // namespace

// The generator's packets are sound IP: tshark checks every checksum and
// finds each protocol the session means to carry.
TEST(DplSession, PacketsAreSoundIp)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/tshark"), "tshark");
    SessionBuilder session;
    AddEndToEndSession(session);
    TempDir dir;
    std::string path = dir.File("packets.pcap");
    ASSERT_EQ(WriteBytes(path, RawIpCapture(session.Packets())), "");

    EXPECT_EQ(TsharkComplaints(path), "");
    std::vector<std::string> protocols = TsharkFields(path, "_ws.col.Protocol");
    ASSERT_EQ(protocols.size(), session.Packets().size());
    std::set<std::string> seen(protocols.begin(), protocols.end());
    EXPECT_EQ(seen, (std::set<std::string>{"DNS", "HTTP", "ICMP", "ICMPv6", "TCP", "UDP"}));
    // Each packet's transport checksum verified good (status 1), and the
    // IPv4 header checksums too.
    std::vector<std::string> checks =
        TsharkFields(path, "tcp.checksum.status -e udp.checksum.status -e icmp.checksum.status "
                           "-e icmpv6.checksum.status -e ip.checksum.status");
    ASSERT_EQ(checks.size(), session.Packets().size());
    for (std::size_t n = 0; n < checks.size(); ++n) {
        std::string statuses;
        for (char c : checks[n])
            if (c != '\t')
                statuses += c;
        bool v4 = session.Packets()[n][0] >> 4 == 4;
        EXPECT_EQ(statuses, v4 ? "11" : "1") << n << ": " << checks[n];
    }
}

// Each record log presents the session's records as written: the records
// of the modem's log packets unchanged, each DIAG response as a response
// record (log code 0x1FF0, the whole command). The item store adds its
// tool-version item first; its response records carry no time stamp.
TEST(DplSession, RecordLogsPresentTheSession)
{
    std::vector<SessionEntry> entries = EndToEndSession();
    for (const std::string& format : kRecordFormats) {
        SCOPED_TRACE(format);
        TempDir dir;
        std::string path = dir.File("session." + format);
        ASSERT_EQ(WriteLog(path, entries), "");
        std::vector<Presented> packets = PresentedPackets(path);
        std::size_t first = format == "isf" ? 1 : 0;
        ASSERT_EQ(packets.size(), entries.size() + first);
        for (std::size_t n = 0; n < entries.size(); ++n) {
            SCOPED_TRACE(n);
            const Bytes& record = entries[n].record;
            Presented expected{static_cast<std::uint16_t>(record[2] | record[3] << 8), StampOf(record),
                               Bytes(record.begin() + kLogRecordHeader, record.end())};
            if (format == "isf" && !entries[n].response.empty())
                expected.stamp = 0;
            EXPECT_TRUE(packets[first + n] == expected);
        }
    }
}

namespace {

const std::vector<std::string> kFormats = {"isf", "dlf", "vlf", "vmdl", "vmdl2"};

struct Conversion
{
    int result = -1;
    std::map<std::string, std::string> files;  // what the run wrote, the log aside
    std::vector<std::string> androidLines;     // of the generator
};

// Writes the session as session.<format> in the directory and runs
// PCAP_main over it, into the same directory.
Conversion Convert(const std::string& format, const std::vector<SessionEntry>& entries, const TempDir& dir)
{
    Conversion out;
    std::string input = "session." + format;
    std::string written = WriteLog(dir.File(input), entries);
    EXPECT_EQ(written, "");
    if (!written.empty())
        return out;
    LogCapture log;
    ArgumentVector arguments({"Pakettor", dir.File(input), dir.Path() + "/"});
    out.result = PCAP_main(arguments.Count(), arguments.Vector());
    out.files = DirectoryFiles(dir.Path(), input);
    for (const PakettorLine& line : PakettorLines(log))
        out.androidLines.push_back(line.source + ":" + std::to_string(line.line) + ": " + line.message);
    return out;
}

} // namespace

// All five formats give the same files, byte for byte; the files are those
// expected, and the tools read them cleanly.
TEST(CaptureRoad, EveryFormatGivesTheSameFiles)
{
    ResetPakettorState();
    std::vector<SessionEntry> entries = EndToEndSession();
    TempDir first;
    Conversion isf = Convert("isf", entries, first);
    ASSERT_EQ(isf.result, 0);
    EXPECT_EQ(isf.androidLines, kSessionAndroidLines);
    CheckSessionFiles(first.Path(), isf.files);

    for (const std::string& format : kFormats) {
        if (format == "isf")
            continue;
        SCOPED_TRACE(format);
        TempDir dir;
        Conversion run = Convert(format, entries, dir);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.androidLines, kSessionAndroidLines);
        EXPECT_EQ(Names(run.files), Names(isf.files));
        for (const auto& file : isf.files)
            EXPECT_TRUE(run.files[file.first] == file.second) << file.first << " differs";
    }
    ResetPakettorState();
}

// What tshark reads in the first file of interface 1: both directions in
// log order, the request reassembled from its three segments (its TCP
// checksum good), the two lost packets' placeholders, the answer cut where
// its middle segment was lost.
TEST(CaptureRoad, InterfaceOneInLogOrder)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/tshark"), "tshark");
    ResetPakettorState();
    TempDir dir;
    Conversion run = Convert("dlf", EndToEndSession(), dir);
    ASSERT_EQ(run.result, 0);
    std::vector<std::string> read = TsharkFields(dir.File("session_rmnet_data0_IP_Flow 0x60010105.pcap"),
                                                 "_ws.col.Protocol -e tcp.checksum.status -e frame.len");
    // Protocol, TCP checksum status (1 good, 2 not verifiable), frame length.
    EXPECT_EQ(read, (std::vector<std::string>{
                        "DNS\t\t57", "DNS\t\t73",                    // uplink 0, downlink 0
                        "ICMP\t\t84", "ICMP\t\t84",                  // 1, 1
                        "TCP\t1\t40", "TCP\t1\t40", "TCP\t1\t40",   // uplink 2, downlink 2, uplink 3
                        "HTTP\t1\t1387",                              // uplink 4, three segments
                        "TCP\t1\t40",                                 // downlink 3
                        "N/A\t\t26", "N/A\t\t26",                    // uplink 5 and 6 lost
                        "TCP\t1\t40",                                 // uplink 7
                        "HTTP\t2\t980",                               // downlink 4, cut short
                        "TCP\t1\t40",                                 // downlink 5
                        "DNS\t\t73",                                  // downlink 6
                    }));
    ResetPakettorState();
}

// The sample session ends with the generator's DPL traffic, line for line
// (tools/dpl-session prints it).
TEST(DplSession, SampleSessionEndsWithTheGeneratorsTraffic)
{
    const char* source = std::getenv("MISTREL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string text = FileBytes(std::string(source) + "/samples/modem-session.txt");
    SessionBuilder session;
    AddSampleTraffic(session);
    std::string expected;
    for (const std::string& line : SessionLines(session.Entries()))
        expected += line + "\n";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}
