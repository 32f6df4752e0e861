// App::MessagePublisher: the process-wide publisher of the diagnostic
// library's messages. Sending without any subscriber does nothing; the
// library itself subscribes to nothing, so messages reach only the
// subscribers of the application that loads it.
#pragma once

#include "messaging/IMessagePublisher.h"
#include "messaging/Publisher.h"

namespace App {

class MessagePublisher : public Publisher<Message>, public IMessagePublisher
{
public:
    // Made on first use (thread-safe), destroyed at process exit.
    static MessagePublisher& getInstance();

    MessagePublisher();

    ~MessagePublisher() override;

    void send(Rc::Pointer<Message> const& message) override;

    void send(MessageLevel const& level, Lang::String const& source, Lang::String const& summary,
              Lang::String const& details) override;

    void report(Lang::Exception const& e, Lang::String const& context) override;
};

} // namespace App
