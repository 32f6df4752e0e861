// What a conversion reports, recorded as text: the messages a publisher
// receives and the calls a progress reporter gets.
#pragma once

#include <string>
#include <vector>

#include "messaging/IMessagePublisher.h"
#include "messaging/ProgressReporter.h"

// One line per message: "<level>|<source>|<summary>|<details>"; a report
// is recorded as the Exception message it stands for.
class RecordingPublisher : public App::IMessagePublisher
{
public:
    std::vector<std::string> messages;

    void send(Rc::Pointer<App::Message> const& message) override
    {
        messages.push_back(std::to_string(message->getLevel()) + "|" + message->getSource().str() + "|" +
                           message->getSummary().str() + "|" + message->getDetails().str());
    }

    void send(App::MessageLevel const& level, Lang::String const& source, Lang::String const& summary,
              Lang::String const& details) override
    {
        send(App::Message::create(level, source, summary, details));
    }

    void report(Lang::Exception const& e, Lang::String const& context) override
    {
        send(App::MessageLevel::Exception, Lang::String(e.where()), Lang::String(e.what()),
             Lang::String("Caught at: ") + context);
    }
};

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
