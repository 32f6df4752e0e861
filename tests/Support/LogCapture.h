// Captures the library's log lines for the life of the object.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Shared/Log.h"

// Installs a static sink that appends each line it receives to one process-wide list under a
// mutex. Captures share that list, so creating a nested one empties what the outer had gathered.
struct LogLine
{
    int priority;
    std::string tag;
    std::string text;
};

class LogCapture
{
public:
    LogCapture()
    {
        // Cleared before the sink goes in, so this drops an earlier capture's leftovers but no new
        // line.
        Clear();
        mPrevious = SetLogSink(&LogCapture::Sink);
    }
    ~LogCapture() { SetLogSink(mPrevious); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Store();
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        // Lines() returns a copy, so the mutex is free while this loop runs.
        for (const LogLine& line : Lines())
            out.push_back(line.text);
        return out;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Store().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<LogLine>& Store()
    {
        static std::vector<LogLine> lines;
        return lines;
    }
    static void Sink(int priority, const char* tag, const char* text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Store().push_back({priority, tag, text});
    }

    // Nested captures must end in reverse order, or Sink stays installed after the last.
    tLogSink mPrevious;
};
