// What the capture generator makes of the end-to-end session of
// Support/DplTraffic.h, and the checks of its files with the real tools:
// tshark with every checksum check on (no malformed packet, no expert
// error), capinfos (record count, encapsulation), tcpdump -r and pppdump.
//
// The session, title "session", gives:
//   interface 1, flow 0x60010105: the first file holds both directions up
//     to the uplink's restart (13 packets, 2 lost-packet records for 5 and
//     6); the restarted uplink goes on in "_1", which the downlink joins
//     after the interface description and status record has reset both
//     (each log point's name carries its own reset count); the uplink's
//     second reset gives "_2";
//   the twin of interface 1: one packet;
//   interface 2, flow 0x60020101 (Raw IPv6): the QoS flow request moves
//     the downlink to "_1";
//   interface 3, log type 1: no flow part in the name;
//   the L and UM record files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Support/Command.h"
#include "Support/Pppdump.h"
#include "Support/RealTool.h"

namespace CaptureRoad {

struct ExpectedFile
{
    std::string name;
    unsigned records;
    std::string encapsulation; // capinfos' name; empty for a pppd record file
};

inline const std::vector<ExpectedFile> kSessionFiles = {
    {"session-L.ppp", 4, ""},
    {"session-UM.ppp", 3, ""},
    {"session_iface 3_IP.pcap", 6, "rawip"},
    {"session_rmnet_data0_Dropped_packets_IP_Flow 0x60810105.pcap", 1, "rawip"},
    {"session_rmnet_data0_IP_Flow 0x60010105.pcap", 15, "rawip"},
    {"session_rmnet_data0_IP_Flow 0x60010105_1.pcap", 3, "rawip"},
    {"session_rmnet_data0_IP_Flow 0x60010105_2.pcap", 1, "rawip"},
    {"session_rmnet_data1_IP_Flow 0x60020101.pcap", 6, "rawip6"},
    {"session_rmnet_data1_IP_Flow 0x60020101_1.pcap", 1, "rawip6"},
};

// The run log: the warnings of the lost packets and of the packet that
// lost its middle segment.
inline const char kSessionRunLog[] =
    "Warning in dplpacket:211 :  Writing Malformed packet for Seq no 5\n"
    "Warning in dplpacket:211 :  Writing Malformed packet for Seq no 6\n"
    "Warning in dplpacket:181 : Incomplete packet seq no 4 logging 327 bytes out of 653 Missing 1 Segments, "
    "Final Segment recieved? yes\n";

// The same warnings on the Android log, then the run's outcome (each line
// as LogPrint is given it, without its closing line feed).
inline const std::vector<std::string> kSessionAndroidLines = {
    "dplpacket:211:  Writing Malformed packet for Seq no 5",
    "dplpacket:211:  Writing Malformed packet for Seq no 6",
    "dplpacket:181: Incomplete packet seq no 4 logging 327 bytes out of 653 Missing 1 Segments, "
    "Final Segment recieved? yes",
    "Pakettor:242: PCAP Generation Completed Successfully!",
};

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of a directory but `except`, by name, with its bytes.
inline std::map<std::string, std::string> DirectoryFiles(const std::string& directory, const std::string& except)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name != except)
            files[name] = FileBytes(entry.path().string());
    }
    return files;
}

inline std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

inline std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

inline std::string WithoutRootNote(std::string output)
{
    const std::string note = "Running as user \"root\" and group \"root\". This could be dangerous.\n";
    if (output.rfind(note, 0) == 0)
        output.erase(0, note.size());
    return output;
}

// tshark with every checksum check on: a wrong checksum is an expert error.
inline const char kTshark[] = "/usr/bin/tshark -n -o ip.check_checksum:TRUE -o tcp.check_checksum:TRUE "
                              "-o udp.check_checksum:TRUE ";

// The records with a malformed packet or an expert error, and tshark's
// complaints; empty for a clean file.
inline std::string TsharkComplaints(const std::string& path)
{
    CommandResult bad = RunCommand(std::string(kTshark) + "-r " + Quoted(path) +
                                   " -Y '_ws.malformed || _ws.expert.severity >= error' 2>&1");
    std::string output = WithoutRootNote(bad.output);
    return bad.status == 0 ? output : "status " + std::to_string(bad.status) + ": " + output;
}

// tshark's fields of each record, one line per record.
inline std::vector<std::string> TsharkFields(const std::string& path, const std::string& fields)
{
    std::string output =
        CommandOutput(std::string(kTshark) + "-r " + Quoted(path) + " -T fields -e " + fields + " 2>/dev/null");
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A capture file read by tshark, capinfos and tcpdump.
inline void CheckCapture(const std::string& path, unsigned records, const std::string& encapsulation)
{
    SCOPED_TRACE(path);
    REQUIRE_TOOL(IsExecutable("/usr/bin/tshark"), "tshark");
    EXPECT_EQ(TsharkComplaints(path), "");

    REQUIRE_TOOL(IsExecutable("/usr/bin/capinfos"), "capinfos");
    CommandResult info = RunCommand("/usr/bin/capinfos -M -c -E " + Quoted(path) + " 2>&1");
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("\nNumber of packets: +" + std::to_string(records) + "\n")))
        << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("\nFile encapsulation: +" + encapsulation + "\n")))
        << info.output;

    REQUIRE_TOOL(IsExecutable("/usr/bin/tcpdump"), "tcpdump");
    CommandResult dump = RunCommand("/usr/bin/tcpdump -n -r " + Quoted(path) + " 2>&1");
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(dump.output.find("tcpdump: "), std::string::npos) << dump.output;
    EXPECT_EQ(dump.output.find("truncated"), std::string::npos) << dump.output;
    EXPECT_EQ(static_cast<unsigned>(std::count(dump.output.begin(), dump.output.end(), '\n')), records + 1)
        << dump.output;
}

// A pppd record file read by pppdump, every frame's FCS good.
inline void CheckPppRecords(const std::string& path, unsigned frames)
{
    SCOPED_TRACE(path);
    REQUIRE_TOOL(IsExecutable(kPppdump), "pppdump");
    PppdumpOutput parsed = ParsePppdump(CommandOutput(std::string(kPppdump) + " -p " + Quoted(path) + " 2>&1"));
    EXPECT_EQ(parsed.otherLines, std::vector<std::string>{});
    EXPECT_EQ(parsed.packets.size(), frames);
    for (const PppdumpPacket& packet : parsed.packets)
        EXPECT_FALSE(packet.badFcs);
}

// Every file the session's run wrote, with the tools; the run log aside.
inline void CheckSessionFiles(const std::string& directory, const std::map<std::string, std::string>& files)
{
    std::vector<std::string> expected{"session.log"};
    for (const ExpectedFile& file : kSessionFiles)
        expected.push_back(file.name);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Names(files), expected);
    EXPECT_EQ(files.at("session.log"), kSessionRunLog);
    for (const ExpectedFile& file : kSessionFiles) {
        std::string path = directory + "/" + file.name;
        if (file.encapsulation.empty())
            CheckPppRecords(path, file.records);
        else
            CheckCapture(path, file.records, file.encapsulation);
    }
}

} // namespace CaptureRoad
