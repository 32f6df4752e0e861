// A message publisher that keeps what it is sent, for tests of code that
// reports through an App::IMessagePublisher.
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "messaging/IMessagePublisher.h"

// Keeps "<level>|<source>|<summary>|<details>" for every message (the level
// as its number) and "report" for every report; each report also in full.
class RecordingPublisher : public App::IMessagePublisher
{
public:
    struct Report
    {
        std::type_info const* type; // the exception's own class
        std::string what;
        std::string where;
        std::string context;
    };

    std::vector<std::string> messages;
    std::vector<Report> reports;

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
        messages.push_back("report");
        reports.push_back({&typeid(e), e.what(), e.where(), context.str()});
    }
};
