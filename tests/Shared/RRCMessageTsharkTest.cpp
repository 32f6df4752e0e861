// The test-side RRC message builder checked against Wireshark's UMTS RRC
// dissector: every segment type of both channels, written as raw messages
// into pcap files of link type 147 (user DLT 0), must decode to the segment
// type, SIB types, segment counts, indexes and payload bits the builder was
// asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Support/Bytes.h"
#include "Support/Command.h"
#include "Support/RealTool.h"
#include "tests/Shared/RRCMessageBuilder.h"

namespace {

const char* const kTshark = "/usr/bin/tshark";
constexpr u32 kLinkTypeUser0 = 147;

// A little-endian libpcap file with one record per message.
Bytes PcapFile(const std::vector<Bytes>& messages)
{
    Bytes file(24, 0);
    PutLE32(file.data(), 0xA1B2C3D4);
    PutLE16(file.data() + 4, 2);
    PutLE16(file.data() + 6, 4);
    PutLE32(file.data() + 16, 65535);
    PutLE32(file.data() + 20, kLinkTypeUser0);
    u32 second = 0;
    for (const Bytes& message : messages) {
        u8 header[16] = {};
        PutLE32(header, ++second);
        PutLE32(header + 8, static_cast<u32>(message.size()));
        PutLE32(header + 12, static_cast<u32>(message.size()));
        file.insert(file.end(), header, header + 16);
        file.insert(file.end(), message.begin(), message.end());
    }
    return file;
}

// tshark's fields of every frame, one tab-separated line per frame.
std::vector<std::string> Dissect(const Bytes& pcap, const char* protocol)
{
    TempFile capture("mistrel-rrc", pcap);
    EXPECT_FALSE(capture.Path().empty());
    if (capture.Path().empty())
        return {};
    std::string output = CommandOutput(
        std::string(kTshark) + " -r " + capture.Path() + " -o 'uat:user_dlts:\"User 0 (DLT=147)\",\"" + protocol +
        "\",\"0\",\"\",\"0\",\"\"'"
        " -T fields -E occurrence=a -E aggregator=,"
        " -e rrc.payload -e rrc.sib_Type -e rrc.seg_Count -e rrc.segmentIndex"
        " -e rrc.sib_Data_fixed -e rrc.sib_Data_variable -e _ws.malformed 2>/dev/null");

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

std::string LowerHex(const Bits& bits)
{
    std::string out;
    char cell[3];
    for (u8 byte : PackBits(bits)) {
        snprintf(cell, sizeof cell, "%02x", byte);
        out += cell;
    }
    return out;
}

std::string HexList(const std::vector<Bits>& payloads)
{
    std::string out;
    for (const Bits& bits : payloads)
        out += (out.empty() ? "" : ",") + LowerHex(bits);
    return out;
}

struct sExpected
{
    RRCMessage message;
    // As tshark shows them: counts and indexes are 1-based.
    std::string payload, sibTypes, segCounts, segmentIndexes;
    std::vector<Bits> fixed, variable;
};

TEST(RRCMessageBuilder, MessagesDecodeWithTshark)
{
    REQUIRE_TOOL(IsExecutable(kTshark), "tshark");

    // SIB types 8-10 and 29-31 carry payloads that the dissector does not
    // decode further, so arbitrary payload bits stay well-formed.
    const Bits f1 = PatternBits(222, 61), f2 = PatternBits(222, 62), c = PatternBits(226, 63);
    const Bits v1 = PatternBits(17, 64), v2 = PatternBits(1, 65), v3 = PatternBits(100, 66), v4 = PatternBits(214, 67);
    for (u8 channel : {u8{4}, u8{5}}) {
        auto on = [channel](u32 type) { return RRCMessage::On(channel, type); };
        const std::vector<sExpected> cases = {
            {on(1).First(8, 2, f1), "1", "8", "3", "", {f1}, {}},
            {on(2).Subsequent(9, 0, f2), "2", "9", "", "1", {f2}, {}},
            {on(3).ShortLast(10, 14, v1), "3", "10", "", "15", {}, {v1}},
            {on(4).ShortLast(29, 1, v2).ShortFirst(30, 15, v3), "4", "29,30", "16", "2", {}, {v2, v3}},
            {on(5).ShortLast(31, 2, v1).List({{8, v2}, {9, v3}}), "5", "31,8,9", "", "3", {}, {v1, v2, v3}},
            {on(6).ShortLast(9, 3, v2).List({{10, v1}}).ShortFirst(8, 0, v3), "6", "9,10,8", "1", "4", {},
             {v2, v1, v3}},
            {on(7).List({{29, v4}, {30, v2}, {31, v1}}), "7", "29,30,31", "", "", {}, {v4, v2, v1}},
            {on(8).List({{8, v1}}).ShortFirst(10, 4, v2), "8", "8,10", "5", "", {}, {v1, v2}},
            {on(9).Complete(9, c), "9", "9", "", "", {c}, {}},
            {on(10).Subsequent(31, 5, f1), "10", "31", "", "6", {f1}, {}},
        };
        std::vector<Bytes> messages;
        for (const sExpected& e : cases)
            messages.push_back(e.message.Message());
        std::vector<std::string> lines = Dissect(PcapFile(messages), channel == 4 ? "rrc.bcch.bch" : "rrc.bcch.fach");
        ASSERT_EQ(lines.size(), cases.size()) << "channel " << int(channel);
        for (size_t i = 0; i < cases.size(); ++i) {
            const sExpected& e = cases[i];
            std::string expected = e.payload + "\t" + e.sibTypes + "\t" + e.segCounts + "\t" + e.segmentIndexes +
                                   "\t" + HexList(e.fixed) + "\t" + HexList(e.variable) + "\t";
            EXPECT_EQ(lines[i], expected) << "channel " << int(channel) << ", segment type " << e.payload;
        }
    }
}

} // namespace
