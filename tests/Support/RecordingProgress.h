// A progress reporter that keeps its calls, for tests of code that reports
// progress through an App::ProgressReporter.
#pragma once

#include <string>
#include <vector>

#include "messaging/ProgressReporter.h"

// One line per call: "range <lower> <upper>", "text <text>", "start",
// "at <position>", "advance <step>", "finish".
class RecordingProgress : public App::ProgressReporter
{
public:
    std::vector<std::string> calls;

    void setRange(unsigned long long lower, unsigned long long upper) override
    {
        calls.push_back("range " + std::to_string(lower) + " " + std::to_string(upper));
    }
    void setText(Lang::String const& text) override { calls.push_back("text " + text.str()); }
    void start() override { calls.push_back("start"); }
    void setPosition(unsigned long long position) override { calls.push_back("at " + std::to_string(position)); }
    void advance(unsigned long long step) override { calls.push_back("advance " + std::to_string(step)); }
    void finish() override { calls.push_back("finish"); }
};
