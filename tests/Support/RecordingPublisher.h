// A message publisher that keeps what it is sent, for tests of code that
// reports through an App::IMessagePublisher.
#pragma once

#include <string>
#include <vector>

#include "messaging/IMessagePublisher.h"

// Keeps "<level>|<source>|<summary>|<details>" for every message (the level
// as its number) and "report" for every report.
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

    void report(Lang::Exception const&, Lang::String const&) override { messages.push_back("report"); }
};
