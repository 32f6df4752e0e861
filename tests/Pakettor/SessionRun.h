// A capture run through PCAP_main over a log written from a session of
// Support/DplTraffic.h, and what it leaves: the result, the generator's
// Android lines ("source:line: message") and the run log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pakettor/PCAPMain.h"
#include "PakettorSupport.h"
#include "Support/DplTraffic.h"
#include "Support/LogCapture.h"
#include "Support/LogWriters.h"

struct SessionRun
{
    int result = -1;
    std::vector<std::string> lines;
    std::string runLog;
};

// Runs PCAP_main over the log at input into the directory output, with
// the options after them.
inline SessionRun RunPakettorOn(const std::string& input, const std::string& output,
                                const std::vector<std::string>& options = {})
{
    SessionRun run;
    LogCapture log;
    std::vector<std::string> texts = {"Pakettor", input, output};
    texts.insert(texts.end(), options.begin(), options.end());
    ArgumentVector argv(texts);
    run.result = PCAP_main(argv.Count(), argv.Vector());
    for (const PakettorLine& line : PakettorLines(log))
        run.lines.push_back(line.source + ":" + std::to_string(line.line) + ": " + line.message);
    const std::string title = input.substr(input.rfind('/') + 1, input.rfind('.') - input.rfind('/') - 1);
    run.runLog = ReadText(output + "/" + title + ".log");
    return run;
}

// Writes the session as the log `name` (its extension names the format)
// in the directory and runs PCAP_main over it, into the same directory.
inline SessionRun RunPakettorOnSession(const std::string& directory, const std::string& name,
                                       const std::vector<DplTraffic::SessionEntry>& entries)
{
    const std::string input = directory + "/" + name;
    const std::string written = DplTraffic::WriteLog(input, entries);
    EXPECT_EQ(written, "");
    return written.empty() ? RunPakettorOn(input, directory) : SessionRun();
}
