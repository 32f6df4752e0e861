// Helpers of the capture generator's tests: the messages of captured log
// lines, argument vectors, and the process-wide settings put back to their
// values at load.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "Pakettor/FileNameList.h"
#include "Pakettor/Pakettor.h"
#include "Support/LogCapture.h"

// A captured line "<source>:<line>: <message>\n" split into its parts.
struct PakettorLine
{
    std::string source;
    int line = 0;
    std::string message;
};

inline std::vector<PakettorLine> PakettorLines(const LogCapture& log)
{
    static const std::regex form("([A-Za-z]+):([0-9]+): ([\\s\\S]*)\n");
    std::vector<PakettorLine> out;
    for (const LogLine& line : log.Lines()) {
        if (line.tag != kTagPakettor)
            continue;
        std::smatch parts;
        EXPECT_EQ(line.priority, kLogInfo);
        EXPECT_TRUE(std::regex_match(line.text, parts, form)) << line.text;
        if (!parts.empty())
            out.push_back({parts[1], std::stoi(parts[2]), parts[3]});
    }
    return out;
}

// The messages alone, in order.
inline std::vector<std::string> PakettorMessages(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const PakettorLine& line : PakettorLines(log))
        out.push_back(line.message);
    return out;
}

// An argument vector as C strings over the texts, program name first.
class ArgumentVector
{
public:
    explicit ArgumentVector(std::vector<std::string> texts) : mTexts(std::move(texts))
    {
        for (std::string& text : mTexts)
            mPointers.push_back(text.data());
        mPointers.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(mTexts.size()); }
    char** Vector() { return mPointers.data(); }

private:
    std::vector<std::string> mTexts;
    std::vector<char*> mPointers;
};

// The tunables and the launch options as at load; the written files are taken out.
inline void ResetPakettorState()
{
    PKTG_DebugLevel = 2;
    PACKET_LOG_WINDOW_SIZE = 1000;
    MAX_SEQ_NUMBER = 65535;
    MAX_LOGPACKETS_SINCE_GOOD = 0;
    gGUIMode = 0;
    FileNameList& list = FileNameList::getInstance();
    list.setReadOption(false);
    list.setReadValue(Lang::String());
    list.setVerboseOption(false);
    list.setTimeStampValue(Lang::String());
    while (list.getFileNameCount() != 0)
        list.extractFileName();
}

inline std::string Utf8(const System::Path& path)
{
    return path.toString().c_str();
}

// The bytes of a file; empty when it cannot be read.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
