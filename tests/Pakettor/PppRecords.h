// The tests' own reader of pppd record files as the PPP loggers write them,
// and the check that pppdump reads such a file record for record.
//
//   offset  size  content
//   0       1     0x07
//   1       4     seconds since 1970, big-endian
//   5       1     0x06
//   6       1     tenths of a second
//   7       1     direction: 1 sent, 2 received
//   8       2     n, big-endian
//   10      n     data
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "Support/Bytes.h"
#include "Support/Pppdump.h"
#include "Support/RealTool.h"

struct PppRecord
{
    unsigned seconds = 0;
    unsigned tenths = 0;
    unsigned direction = 0;
    Bytes data;

    bool operator==(const PppRecord&) const = default;
};

inline void PrintTo(const PppRecord& record, std::ostream* out)
{
    *out << "{" << record.seconds << "." << record.tenths << " dir " << record.direction << ": "
         << ToHex(record.data.data(), record.data.size()) << "}";
}

// The records of a file; a file that does not split into whole records
// fails the test.
inline std::vector<PppRecord> ReadPppRecords(const std::string& path)
{
    const size_t headSize = 10;
    Bytes file = ReadFileBytes(path);
    std::vector<PppRecord> records;
    size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < headSize) {
            ADD_FAILURE() << path << ": a partial record head at " << at;
            break;
        }
        const std::uint8_t* head = file.data() + at;
        EXPECT_EQ(head[0], 0x07) << "at " << at;
        EXPECT_EQ(head[5], 0x06) << "at " << at;
        PppRecord record;
        record.seconds = (unsigned(head[1]) << 24) | (unsigned(head[2]) << 16) | (unsigned(head[3]) << 8) | head[4];
        record.tenths = head[6];
        record.direction = head[7];
        size_t n = (size_t(head[8]) << 8) | head[9];
        if (file.size() - at - headSize < n) {
            ADD_FAILURE() << path << ": record at " << at << " runs past the end";
            break;
        }
        record.data.assign(head + headSize, head + headSize + n);
        records.push_back(record);
        at += headSize + n;
    }
    return records;
}

// The record as pppdump -h prints it in UTC: ctime's date, hh:mm:ss.t, "sent"/"rcvd".
inline PppdumpPacket PppdumpView(const PppRecord& record)
{
    std::time_t seconds = static_cast<std::time_t>(record.seconds);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char start[64];
    char time[32];
    strftime(start, sizeof start, "%a %b %e %H:%M:%S %Y", &fields);
    strftime(time, sizeof time, "%H:%M:%S", &fields);
    PppdumpPacket packet;
    packet.start = start;
    packet.time = std::string(time) + "." + std::to_string(record.tenths);
    packet.direction = record.direction == 1 ? "sent" : "rcvd";
    packet.bytes = record.data;
    return packet;
}

// pppdump reads the file as exactly its records: times, directions, bytes.
inline void ExpectPppdumpReadsRecords(const std::string& path)
{
    REQUIRE_TOOL(IsExecutable(kPppdump), "pppdump");
    std::vector<PppRecord> records = ReadPppRecords(path);
    PppdumpOutput dumped = RunPppdump("-h -a", path);
    EXPECT_EQ(dumped.status, 0) << path;
    EXPECT_TRUE(dumped.otherLines.empty()) << path << ": " << dumped.otherLines.front();
    ASSERT_EQ(dumped.packets.size(), records.size()) << path;
    for (size_t i = 0; i < records.size(); ++i) {
        PppdumpPacket expected = PppdumpView(records[i]);
        EXPECT_EQ(dumped.packets[i].start, expected.start) << path << " record " << i;
        EXPECT_EQ(dumped.packets[i].time, expected.time) << path << " record " << i;
        EXPECT_EQ(dumped.packets[i].direction, expected.direction) << path << " record " << i;
        EXPECT_EQ(dumped.packets[i].bytes, records[i].data) << path << " record " << i;
    }
}
