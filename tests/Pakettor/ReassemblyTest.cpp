// DPL packet reassembly: complete, incomplete and lost-packet records, the
// sequence window with its stragglers and restarts, record times.
#include "CaptureSupport.h"

#include <map>

#include "Pakettor/dplpacket.h"

namespace {

typedef CaptureTest ReassemblyTest;

const std::string kEpoch = "315964800.000000";

// Bytes that no IP dissector takes: tshark shows them as raw data (from
// about twenty bytes on; shorter ones it calls malformed).
std::string Opaque(unsigned int length, char fill = 'x')
{
    std::string bytes(length, fill);
    if (length != 0)
        bytes[0] = '\0';
    return bytes;
}

TEST_F(ReassemblyTest, CompletePacketsTakeTheirWireLengthFromTheIpHeader)
{
    std::string p160 = Ipv4Packet(160);
    Frame(0, 0, false, p160.substr(0, 100));
    Frame(0, 1, true, p160.substr(100));
    Packet(1, Ipv4Packet(1500, 1400));
    std::string v6 = Ipv6Packet(1280).substr(0, 100);
    Packet(2, v6);
    // IPv4 saying 40 with 60 bytes logged: the wire length is what was captured.
    std::string padded = Ipv4Packet(40) + std::string(20, '\0');
    Packet(3, padded);
    Finish();

    PcapFile file = ReadPcap(Path(kFlowFile));
    ASSERT_TRUE(file.wellFormed);
    ASSERT_EQ(file.records.size(), 4u);
    struct Row
    {
        unsigned int captured;
        unsigned int wire;
        std::string data;
    };
    const Row rows[] = {
        // captured  wire  data
        {160, 160, p160},
        {1400, 1500, Ipv4Packet(1500, 1400)},
        {100, 1320, v6},
        {60, 60, padded},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(file.records[i].capturedLength, rows[i].captured) << i;
        EXPECT_EQ(file.records[i].wireLength, rows[i].wire) << i;
        EXPECT_EQ(file.records[i].data, rows[i].data) << i;
        EXPECT_EQ(file.records[i].seconds, 315964800u);
    }
    EXPECT_EQ(Errors(), "");
    CheckWithTools(Path(kFlowFile), 4, "rawip", kEpoch, kEpoch);
}

TEST_F(ReassemblyTest, FirstSegmentTooShortForItsIpLength)
{
    // A user link type shows the bytes as data; the three bytes hold no length field.
    const std::uint32_t iid = 0x20000106;
    mInterface->setLinkType(iid, 147);
    Frame(0, 0, true, std::string("\x45\x00\x01", 3), 0, DPL_IFACE_DESC_NOT_SEEN, iid);
    Frame(1, 0, true, std::string("\x60\x00\x00\x00\x05", 5), 0, DPL_IFACE_DESC_NOT_SEEN, iid);
    Finish();
    const std::string name = "modem_iface 3_IP_Flow 0x60000106.pcap";
    PcapFile file = ReadPcap(Path(name));
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].capturedLength, 3u);
    EXPECT_EQ(file.records[0].wireLength, 3u);
    EXPECT_EQ(file.records[1].capturedLength, 5u);
    EXPECT_EQ(file.records[1].wireLength, 5u);
    EXPECT_EQ(GetLE(file.header, 20, 4), 147u);
    CheckWithTools(Path(name), 2, "user0", kEpoch, kEpoch);
}

TEST_F(ReassemblyTest, LostPacketRecordsForEverySkippedNumber)
{
    const unsigned long long second = 52428800; // raw units of one second
    Packet(5, Ipv4Packet(40), 10 * second);
    Packet(9, Ipv4Packet(41), 11 * second);
    Packet(16, Ipv4Packet(42), 12 * second);
    Packet(18, Ipv4Packet(43), 13 * second);
    Finish();
    PcapFile file = ReadPcap(Path(kFlowFile));
    ASSERT_TRUE(file.wellFormed);
    std::vector<std::string> data;
    for (const PcapRecord& record : file.records)
        data.push_back(record.data);
    EXPECT_EQ(data, (std::vector<std::string>{Ipv4Packet(40), LostText(6), LostText(7), LostText(8), Ipv4Packet(41),
                                               LostText(10), LostText(11), LostText(12), LostText(13), LostText(14),
                                               LostText(15), Ipv4Packet(42), LostText(17), Ipv4Packet(43)}));
    // "PACKET 17DROPPED BY DIAG." is 25 characters.
    const PcapRecord& lost17 = file.records[12];
    EXPECT_EQ(lost17.capturedLength, 26u);
    EXPECT_EQ(lost17.wireLength, 27u);
    // A lost packet carries the time of the packet before it (one raw unit on).
    EXPECT_EQ(lost17.seconds, 315964812u);
    EXPECT_EQ(lost17.microseconds, 0u);
    EXPECT_EQ(mLog.Texts()[0], "dplpacket:211:  Writing Malformed packet for Seq no 6\n");
    EXPECT_EQ(Errors().rfind("Warning in dplpacket:211 :  Writing Malformed packet for Seq no 6\n", 0), 0u);
    CheckWithTools(Path(kFlowFile), 14, "rawip", "315964810.000000", "315964813.000000");
}

TEST_F(ReassemblyTest, LostPacketsAcrossTheWrap)
{
    Packet(65534, Ipv4Packet(40));
    Packet(2, Ipv4Packet(40));
    // The same number again once written: a new packet, nothing lost.
    Packet(2, Ipv4Packet(44));
    Finish();
    PcapFile file = ReadPcap(Path(kFlowFile));
    std::vector<std::string> data;
    for (const PcapRecord& record : file.records)
        data.push_back(record.data);
    EXPECT_EQ(data, (std::vector<std::string>{Ipv4Packet(40), LostText(65535), LostText(0), LostText(1),
                                               Ipv4Packet(40), Ipv4Packet(44)}));
    CheckWithTools(Path(kFlowFile), 6, "rawip", kEpoch, kEpoch);
}

TEST_F(ReassemblyTest, IncompletePackets)
{
    // 7: segments 0 and 2 (last), written when 8 arrives.
    Frame(7, 0, false, Opaque(100));
    Frame(7, 2, true, Opaque(50, 'y'));
    Packet(8, Ipv4Packet(40));
    // 9: segment 1 alone (0 missing).
    Frame(9, 1, true, Opaque(30));
    Packet(10, Ipv4Packet(40));
    // 11: segments 0 and 1 without the last flag, written by a reset.
    Frame(11, 0, false, Opaque(10));
    Frame(11, 1, false, Opaque(20, 'z'));
    mInterface->getLogPoint(kFlowIid)->resetThisLogPoint();
    Finish();

    PcapFile file = ReadPcap(Path(kFlowFile));
    ASSERT_TRUE(file.wellFormed);
    ASSERT_EQ(file.records.size(), 5u);
    EXPECT_EQ(file.records[0].capturedLength, 145u);
    EXPECT_EQ(file.records[0].wireLength, 146u);
    EXPECT_EQ(file.records[0].data, Opaque(100) + Placeholder());
    EXPECT_EQ(file.records[2].capturedLength, 45u);
    EXPECT_EQ(file.records[2].wireLength, 46u);
    EXPECT_EQ(file.records[2].data, Placeholder());
    EXPECT_EQ(file.records[4].capturedLength, 75u);
    EXPECT_EQ(file.records[4].wireLength, 76u);
    EXPECT_EQ(file.records[4].data, Opaque(10) + Opaque(20, 'z') + Placeholder());
    EXPECT_EQ(Errors(),
              "Warning in dplpacket:181 : Incomplete packet seq no 7 logging 100 bytes out of 150 Missing 1 Segments, "
              "Final Segment recieved? yes\n"
              "Warning in dplpacket:181 : Incomplete packet seq no 9 logging 0 bytes out of 30 Missing 1 Segments, "
              "Final Segment recieved? yes\n"
              "Warning in dplpacket:181 : Incomplete packet seq no 11 logging 30 bytes out of 30 Missing 0 Segments, "
              "Final Segment recieved? no\n"
              " Error Ensured Expression: \"m_finalSegmentReceived\" not true at line: 195 in file dplpacket\n");
    CheckWithTools(Path(kFlowFile), 5, "rawip", kEpoch, kEpoch);
}

// An incomplete packet that begins with an IP header is on the wire as long
// as the header says (never less than its record holds), so the tools read
// it as a capture cut short; other bytes keep the leading run + 46.
TEST_F(ReassemblyTest, IncompleteIpPacketsKeepTheirLengthOnTheWire)
{
    const std::string v4 = Ipv4Packet(1500);
    const std::string v6 = Ipv6Packet(1280);
    struct Row
    {
        std::string first;  // segment 0
        std::string later;  // segment 2, the last; segment 1 is lost
        unsigned int wire;
    };
    const Row rows[] = {
        // segment 0          segment 2 (last)        wire
        {v4.substr(0, 500), v4.substr(1000), 1500},
        {v6.substr(0, 100), v6.substr(1000), 1320},
        {Opaque(100), Opaque(20), 100 + 46},             // no IP header
        {Ipv4Packet(40) + std::string(20, 'p'), Opaque(20), 60 + 46}, // the header says less
    };
    unsigned int sequence = 0;
    for (const Row& row : rows) {
        Frame(sequence, 0, false, row.first);
        Frame(sequence, 2, true, row.later);
        ++sequence;
    }
    Finish();
    PcapFile file = ReadPcap(Path(kFlowFile));
    ASSERT_EQ(file.records.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(file.records[i].data, rows[i].first + Placeholder()) << i;
        EXPECT_EQ(file.records[i].wireLength, rows[i].wire) << i;
    }
}

// No record holds more captured bytes than its file's snap length: a longer
// one holds the first snap-length bytes and keeps its whole length on the
// wire, and the records after it are read as well.
TEST_F(ReassemblyTest, RecordsHoldNoMoreThanTheSnapLength)
{
    std::string large;
    for (unsigned int k = 0; k < 5; ++k) {
        const std::string segment = Opaque(60000, static_cast<char>('a' + k));
        Frame(0, k, k == 4, segment);
        large += segment;
    }
    Packet(1, Ipv4Packet(40));
    // A flow enabled with a snap length of 20: a complete, an incomplete and a lost packet.
    const std::uint32_t small = 0x20000106;
    mInterface->enableBiDirLogging(small, 20);
    auto frame = [&](unsigned int sequence, bool last, const std::string& bytes) {
        Frame(sequence, 0, last, bytes, 0, DPL_IFACE_DESC_NOT_SEEN, small);
    };
    frame(0, true, Ipv4Packet(200));
    frame(1, false, Opaque(10));
    frame(3, true, Ipv4Packet(40));
    Finish();

    struct Row
    {
        std::string file;
        unsigned int captured;
        unsigned int wire;
        std::string data; // the whole packet, of which the record holds the front
    };
    const std::string smallFile = "modem_iface 3_IP_Flow 0x60000106.pcap";
    const Row rows[] = {
        // file       captured  wire    data
        {kFlowFile, 65503, 300000, large},
        {kFlowFile, 40, 40, Ipv4Packet(40)},
        {smallFile, 20, 200, Ipv4Packet(200)},
        {smallFile, 20, 56, Opaque(10) + Placeholder()},
        {smallFile, 20, 26, LostText(2)},
        {smallFile, 20, 40, Ipv4Packet(40)},
    };
    std::map<std::string, PcapFile> files;
    std::map<std::string, std::size_t> next;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + " record " + std::to_string(next[row.file]));
        if (!files.count(row.file))
            files[row.file] = ReadPcap(Path(row.file));
        const PcapFile& file = files[row.file];
        ASSERT_TRUE(file.wellFormed);
        ASSERT_LT(next[row.file], file.records.size());
        const PcapRecord& record = file.records[next[row.file]++];
        EXPECT_EQ(record.capturedLength, row.captured);
        EXPECT_EQ(record.wireLength, row.wire);
        EXPECT_EQ(record.data, row.data.substr(0, row.captured));
    }
    EXPECT_EQ(GetLE(files[kFlowFile].header, kPcapSnapLenOffset, 4), 65503u);
    EXPECT_EQ(GetLE(files[smallFile].header, kPcapSnapLenOffset, 4), 20u);
    CheckWithTools(Path(kFlowFile), 2, "rawip", kEpoch, kEpoch);
    CheckWithTools(Path(smallFile), 4, "rawip", kEpoch, kEpoch);
}

// The packets in hand of all log points together hold at most the run's
// limit: past it the oldest is written out as the incomplete packet it is,
// and later segments of its number start a packet of their own.
TEST_F(ReassemblyTest, HeldPacketsStayWithinTheirBound)
{
    const std::uint32_t older = kFlowIid;
    const std::uint32_t newer = 0x20000106;
    const std::string segment = Opaque(60000);
    // 700 and 500 segments of 60,000 bytes: 72 MB, past the 64 MiB limit.
    for (unsigned int k = 0; k < 700; ++k)
        Frame(1, k, false, segment, 0, DPL_IFACE_DESC_NOT_SEEN, older);
    for (unsigned int k = 0; k < 500; ++k)
        Frame(1, k, false, segment, 0, DPL_IFACE_DESC_NOT_SEEN, newer);
    Frame(1, 700, true, Opaque(10), 0, DPL_IFACE_DESC_NOT_SEEN, older);
    Finish();

    PcapFile first = ReadPcap(Path(kFlowFile));
    ASSERT_EQ(first.records.size(), 2u);
    EXPECT_EQ(first.records[0].wireLength, 700u * 60000 + 46);
    EXPECT_EQ(first.records[1].data, Placeholder()); // segment 700 alone: segment 0 missing
    PcapFile second = ReadPcap(Path("modem_iface 3_IP_Flow 0x60000106.pcap"));
    ASSERT_EQ(second.records.size(), 1u);
    EXPECT_EQ(second.records[0].wireLength, 500u * 60000 + 46);
}

TEST_F(ReassemblyTest, DuplicateAndLateSegments)
{
    const unsigned long long t = 1000ull << 16;
    Frame(0, 1, false, Opaque(10, 'a'), t);
    Frame(0, 1, false, Opaque(10, 'b'), t);
    Frame(0, 0, false, Opaque(20), t - 1);
    Frame(0, 2, true, Opaque(5, 'c'), t + (800ull << 16));
    // A segment extending the packet with an earlier time keeps the packet's time.
    Frame(1, 0, false, Opaque(20), 2 * t);
    Frame(1, 1, true, Opaque(20), t);
    // A frame without bytes is a segment.
    Frame(2, 0, false, "", 0);
    Frame(2, 1, true, Opaque(30), 0);
    Finish();
    PcapFile file = ReadPcap(Path(kFlowFile));
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_EQ(file.records[0].data, Opaque(20) + Opaque(10, 'b') + Opaque(5, 'c'));
    EXPECT_EQ(file.records[0].seconds, 315964802u); // 1800 units of 1.25 ms
    EXPECT_EQ(file.records[0].microseconds, 250000u);
    EXPECT_EQ(file.records[1].seconds, 315964802u); // 2000 units
    EXPECT_EQ(file.records[1].microseconds, 500000u);
    EXPECT_EQ(file.records[2].data, Opaque(30));
    EXPECT_EQ(Errors(), " Error Ensured Expression: \"!m_segments[ segmentNumber ]\" not true at line: 131 in file "
                        "dplpacket\n"
                        "Error in dplpacket:122 : Segment numbers out of order\n"
                        "Warning in dpllogpoint:142 : Timestamps not in order\n");
    CheckWithTools(Path(kFlowFile), 3, "rawip", kEpoch, "315964802.500000");
}

// Packets are reassembled in what earlier packets left: each holds only its
// own segments, of their own lengths, counted with only its own bytes, while
// another flow holds a packet of its own throughout.
TEST_F(ReassemblyTest, EachPacketHoldsOnlyItsOwnSegments)
{
    const std::uint32_t other = 0x20000106;
    Frame(0, 0, false, Opaque(60, 'u'), 0, DPL_IFACE_DESC_NOT_SEEN, other);
    struct Piece
    {
        unsigned int segment;
        bool last;
        std::string bytes;
    };
    struct Row
    {
        const char* what;
        std::vector<Piece> pieces;
        std::string data; // the record's
    };
    std::vector<Piece> six;
    std::string sixData;
    for (unsigned int k = 0; k < 6; ++k) {
        six.push_back({k, k == 5, Opaque(100 + 10 * k, static_cast<char>('a' + k))});
        sixData += six.back().bytes;
    }
    const Row rows[] = {
        {"six segments", six, sixData},
        {"four, shorter and longer than before",
         {{0, false, Opaque(300, 'g')}, {1, false, Opaque(5, 'h')}, {2, false, Opaque(120, 'i')},
          {3, true, Opaque(1, 'j')}},
         Opaque(300, 'g') + Opaque(5, 'h') + Opaque(120, 'i') + Opaque(1, 'j')},
        {"segment 1 missing", {{0, false, Opaque(30, 'k')}, {2, true, Opaque(40, 'l')}}, Opaque(30, 'k') + Placeholder()},
        {"segment 0 missing", {{1, true, Opaque(7, 'm')}}, Placeholder()},
        {"segment 0 replaced by a shorter one, then by longer ones",
         {{0, false, Opaque(50, 'n')},
          {0, false, Opaque(20, 'o')},
          {0, false, Opaque(40, 'p')},
          {0, false, Opaque(40, 'q')},
          {1, true, Opaque(10, 'r')}},
         Opaque(40, 'q') + Opaque(10, 'r')},
        {"two segments", {{0, false, Opaque(200, 's')}, {1, true, Opaque(200, 't')}}, Opaque(200, 's') + Opaque(200, 't')},
    };
    unsigned int sequence = 0;
    for (const Row& row : rows) {
        for (const Piece& piece : row.pieces)
            Frame(sequence, piece.segment, piece.last, piece.bytes);
        ++sequence;
    }
    Frame(0, 1, true, Opaque(70, 'v'), 0, DPL_IFACE_DESC_NOT_SEEN, other);
    Finish();
    PcapFile file = ReadPcap(Path(kFlowFile));
    ASSERT_TRUE(file.wellFormed);
    ASSERT_EQ(file.records.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(file.records[i].data, rows[i].data) << rows[i].what;
    PcapFile held = ReadPcap(Path("modem_iface 3_IP_Flow 0x60000106.pcap"));
    ASSERT_EQ(held.records.size(), 1u);
    EXPECT_EQ(held.records[0].data, Opaque(60, 'u') + Opaque(70, 'v'));
    const std::string duplicate =
        " Error Ensured Expression: \"!m_segments[ segmentNumber ]\" not true at line: 131 in file dplpacket\n";
    EXPECT_EQ(Errors(), "Warning in dplpacket:181 : Incomplete packet seq no 2 logging 30 bytes out of 70 Missing 1 "
                        "Segments, Final Segment recieved? yes\n"
                        "Warning in dplpacket:181 : Incomplete packet seq no 3 logging 0 bytes out of 7 Missing 1 "
                        "Segments, Final Segment recieved? yes\n" +
                            duplicate + duplicate + duplicate);
    CheckWithTools(Path(kFlowFile), std::size(rows), "rawip", kEpoch, kEpoch);
}

TEST_F(ReassemblyTest, WindowStragglersAndRestarts)
{
    enum Outcome { Taken, Joined, Dropped, Restart };
    struct Step
    {
        unsigned int q;
        Outcome outcome;
        const char* window; // the window a drop names
    };
    struct Row
    {
        const char* what;
        long long tolerance;
        dpl_iface_desc_status status;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"1101 and 99 dropped, 100 joins, 1100 inside", 0, DPL_IFACE_DESC_NOT_SEEN,
         {{100, Taken, ""}, {1101, Dropped, "100 to 1100"}, {100, Joined, ""}, {99, Dropped, "100 to 1100"},
          {1100, Taken, ""}}},
        {"tolerance 0: the second straggler restarts", 0, DPL_IFACE_DESC_NOT_SEEN,
         {{100, Taken, ""}, {1101, Dropped, "100 to 1100"}, {99, Restart, ""}}},
        {"465 inside and 466 outside of 65000", 0, DPL_IFACE_DESC_NOT_SEEN,
         {{65000, Taken, ""}, {466, Dropped, "65000 to 465"}, {465, Taken, ""}}},
        {"65535 inside of 65000", 0, DPL_IFACE_DESC_NOT_SEEN, {{65000, Taken, ""}, {65535, Taken, ""}}},
        {"tolerance 2: three dropped, the fourth restarts", 2, DPL_IFACE_DESC_NOT_SEEN,
         {{100, Taken, ""}, {1101, Dropped, "100 to 1100"}, {99, Dropped, "100 to 1100"},
          {5000, Dropped, "100 to 1100"}, {6000, Restart, ""}}},
        {"tolerance 2: 0 and 1 always restart", 2, DPL_IFACE_DESC_NOT_SEEN,
         {{5000, Taken, ""}, {1, Restart, ""}, {4000, Dropped, "1 to 1001"}, {0, Restart, ""}}},
        {"status 1: a restart resets nothing", 0, DPL_IFACE_DESC_SEEN,
         {{100, Taken, ""}, {5000, Dropped, "100 to 1100"}, {6000, Restart, ""}}},
    };
    unsigned char id = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAX_LOGPACKETS_SINCE_GOOD = row.tolerance;
        mInterface = std::make_unique<Interface>(id++);
        std::size_t mark = Errors().size();
        std::string expected;
        unsigned int resets = 0;
        bool first = true;
        for (const Step& step : row.steps) {
            // Each frame starts a packet and leaves it open (a first segment of two).
            Frame(step.q, 0, false, Opaque(2), 0, row.status);
            if (step.outcome == Dropped) {
                expected += " Dropped Segment from packet with sequence Number: " + std::to_string(step.q) +
                            "Window from : " + step.window + "\n";
                continue;
            }
            if (step.outcome == Joined)
                continue;
            if (!first)
                expected += "incomplete\n";
            first = false;
            if (step.outcome == Restart && row.status == DPL_IFACE_DESC_NOT_SEEN)
                ++resets;
        }
        LogPoint* point = mInterface->getLogPoint(kFlowIid);
        EXPECT_EQ(point->getNumberOfResets(), resets);
        EXPECT_EQ(point->getOtherDirection()->getNumberOfResets(), 0u);
        // The drops in order, each leaving an empty line; every packet but
        // the open one was written, incomplete.
        std::string errors = Errors().substr(mark);
        std::string seen;
        const std::string dropForm = "Warning in dpllogpoint:89 : ";
        for (std::size_t at = 0; at < errors.size();) {
            std::size_t end = errors.find('\n', at);
            std::string line = errors.substr(at, end - at);
            if (line.rfind(dropForm, 0) == 0) {
                seen += line.substr(dropForm.size()) + "\n";
                EXPECT_EQ(errors.substr(end, 2), "\n\n");
                ++end;
            } else if (line.find("Incomplete packet") != std::string::npos) {
                seen += "incomplete\n";
            }
            at = end + 1;
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(ReassemblyTest, RestartWithStatus0StartsANewFile)
{
    Packet(100, Ipv4Packet(40));
    Frame(101, 0, false, Opaque(3));
    Frame(5000, 0, true, Ipv4Packet(41)); // dropped
    Frame(6000, 0, true, Ipv4Packet(42)); // restart: 101 written first, nothing lost recorded
    Packet(6003, Ipv4Packet(43));
    Finish();
    PcapFile before = ReadPcap(Path(kFlowFile));
    ASSERT_EQ(before.records.size(), 2u);
    EXPECT_EQ(before.records[0].data, Ipv4Packet(40));
    EXPECT_EQ(before.records[1].data, Opaque(3) + Placeholder());
    const std::string after = "modem_iface 3_IP_Flow 0x60000105_1.pcap";
    PcapFile restarted = ReadPcap(Path(after));
    std::vector<std::string> data;
    for (const PcapRecord& record : restarted.records)
        data.push_back(record.data);
    EXPECT_EQ(data, (std::vector<std::string>{Ipv4Packet(42), LostText(6001), LostText(6002), Ipv4Packet(43)}));
    CheckWithTools(Path(kFlowFile), 2, "rawip", kEpoch, kEpoch);
    CheckWithTools(Path(after), 4, "rawip", kEpoch, kEpoch);
}

TEST_F(ReassemblyTest, FlowResetsSplitTheDirections)
{
    const std::uint32_t down = kFlowIid | kIidDirectionBit;
    Frame(1, 0, false, Opaque(4));
    Frame(1, 0, true, Ipv4Packet(40), 0, DPL_IFACE_DESC_NOT_SEEN, down);
    // Ten calls of a QoS state record: only the first writes the packet in hand.
    for (int i = 0; i < 10; ++i)
        mInterface->setFlowLogging(kFlowIid);
    EXPECT_EQ(mInterface->getLogPoint(kFlowIid)->getNumberOfResets(), 10u);
    Packet(2, Ipv4Packet(41));
    Frame(2, 0, true, Ipv4Packet(42), 0, DPL_IFACE_DESC_NOT_SEEN, down);
    Finish();
    PcapFile shared = ReadPcap(Path(kFlowFile));
    ASSERT_EQ(shared.records.size(), 3u);
    EXPECT_EQ(shared.records[0].data, Ipv4Packet(40));
    EXPECT_EQ(shared.records[1].data, Opaque(4) + Placeholder());
    EXPECT_EQ(shared.records[2].data, Ipv4Packet(42));
    const std::string up = "modem_iface 3_IP_Flow 0x60000105_10.pcap";
    PcapFile alone = ReadPcap(Path(up));
    ASSERT_EQ(alone.records.size(), 1u);
    EXPECT_EQ(alone.records[0].data, Ipv4Packet(41));
    CheckWithTools(Path(kFlowFile), 3, "rawip", kEpoch, kEpoch);
    CheckWithTools(Path(up), 1, "rawip", kEpoch, kEpoch);
}

TEST(RecordTime, FromDiagTimeStamps)
{
    struct Row
    {
        unsigned long long timeStamp;
        unsigned int seconds;
        unsigned int microseconds;
    };
    const Row rows[] = {
        // raw time stamp               seconds     microseconds
        {0, 315964800, 0},
        {(800ull << 16) | (63ull << 10), 315964801, 1968},
        {52428799, 315964800, 999968},
        {(1ull << 16) | 0x3FF, 315964800, 1000},                    // bits 0-9 unused
        {52428800ull * 4000000000ull, 315964800u + 4000000000u, 0}, // seconds kept to 32 bits
    };
    for (const Row& row : rows) {
        unsigned int seconds = 1;
        unsigned int microseconds = 1;
        gps_to_local_time(row.timeStamp, &seconds, &microseconds);
        EXPECT_EQ(seconds, row.seconds) << row.timeStamp;
        EXPECT_EQ(microseconds, row.microseconds) << row.timeStamp;
    }
}

} // namespace
