// App::IMessagePublisher: where the diagnostic library sends its messages.
// Users hold it as a plain pointer that may be null; each user says what a
// null pointer means for it (no report, or the process-wide publisher).
#pragma once

#include "Lang/Exception.h"
#include "messaging/Message.h"

namespace App {

class IMessagePublisher
{
public:
    virtual ~IMessagePublisher() = default;

    virtual void send(Rc::Pointer<Message> const& message) = 0;

    virtual void send(MessageLevel const& level, Lang::String const& source, Lang::String const& summary,
                      Lang::String const& details) = 0;

    // An Exception message: source the exception's where(), summary its
    // what(), details "Caught at: " and the context.
    virtual void report(Lang::Exception const& e, Lang::String const& context) = 0;
};

} // namespace App
