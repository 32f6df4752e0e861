// pppdump, the reader of pppd record files, run over a file and its output
// taken apart. With -h it prints each record's bytes as they stand; with -p
// it collects the async-HDLC frames, undoes the escapes and checks each
// frame's FCS. Either way a "start" line (the reset-time record, as ctime
// gives it in the zone TZ names) and a "time" line come before the bytes of
// each record, and each run of bytes opens with "sent" or "rcvd".
#pragma once

#include <string>
#include <vector>

#include "Support/Bytes.h"
#include "Support/Command.h"

inline const char* const kPppdump = "/usr/sbin/pppdump";

struct PppdumpPacket
{
    std::string start;     // "Fri May 17 12:34:56 2024"
    std::string time;      // "12:34:56.7"
    std::string direction; // "sent" or "rcvd"
    Bytes bytes;
    bool badFcs = false;
};

struct PppdumpOutput
{
    int status = -1;
    std::vector<PppdumpPacket> packets;
    std::vector<std::string> otherLines; // anything not understood
};

// Byte lines: a six-character lead, up to 16 hex cells in 48 columns, then
// the bytes as characters.
inline PppdumpOutput ParsePppdump(const std::string& output)
{
    const std::string startLead = "start ";
    const std::string timeLead = "time  ";
    const std::string continuation = "      ";
    const size_t leadWidth = 6;
    const size_t cellColumns = 48;

    PppdumpOutput parsed;
    std::string start;
    std::string time;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        if (line.rfind(startLead, 0) == 0) {
            start = line.substr(startLead.size());
        } else if (line.rfind(timeLead, 0) == 0) {
            std::string rest = line.substr(timeLead.size());
            time = rest.substr(0, rest.find(' '));
        } else if (line.rfind("sent  ", 0) == 0 || line.rfind("rcvd  ", 0) == 0) {
            PppdumpPacket packet;
            packet.start = start;
            packet.time = time;
            packet.direction = line.substr(0, 4);
            packet.bytes = Hex(line.substr(leadWidth, cellColumns));
            parsed.packets.push_back(packet);
        } else if (line.rfind(continuation, 0) == 0 && !parsed.packets.empty()) {
            Bytes more = Hex(line.substr(leadWidth, cellColumns));
            parsed.packets.back().bytes.insert(parsed.packets.back().bytes.end(), more.begin(), more.end());
        } else if (line.find("BAD FCS") != std::string::npos && !parsed.packets.empty()) {
            parsed.packets.back().badFcs = true;
        } else {
            parsed.otherLines.push_back(line);
        }
    }
    return parsed;
}

// pppdump with the given options over the file, times in UTC.
inline PppdumpOutput RunPppdump(const std::string& options, const std::string& path)
{
    CommandResult result =
        RunCommand("TZ=UTC " + std::string(kPppdump) + " " + options + " '" + path + "' 2>&1");
    PppdumpOutput parsed = ParsePppdump(result.output);
    parsed.status = result.status;
    return parsed;
}
