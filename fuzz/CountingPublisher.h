// A publisher for the targets of code that reports problems: it counts the
// messages it is sent and drops them, so nothing reaches the process-wide
// publisher.
#pragma once

#include "messaging/IMessagePublisher.h"

namespace fuzz {

class CountingPublisher : public App::IMessagePublisher
{
public:
    unsigned long long count = 0;

    void send(Rc::Pointer<App::Message> const&) override { ++count; }
    void send(App::MessageLevel const&, Lang::String const&, Lang::String const&, Lang::String const&) override
    {
        ++count;
    }
    void report(Lang::Exception const&, Lang::String const&) override { ++count; }
};

} // namespace fuzz
