/*
 * Narrows three ways of reporting to one path: report() turns an exception into texts, the text
 * overload makes a Message of them, and the pointer overload queues it and runs the delivery loop.
 */
#include "messaging/MessagePublisher.h"

namespace App {

MessagePublisher& MessagePublisher::getInstance()
{
    static MessagePublisher instance;
    return instance;
}

MessagePublisher::MessagePublisher() : Publisher<Message>(true) {}

MessagePublisher::~MessagePublisher() = default;

void MessagePublisher::send(Rc::Pointer<Message> const& message)
{
    if (!hasSubscribers())
        return;
    // Queued before doNotify, which returns at once while another loop runs and leaves the
    // delivery to that loop.
    enqueueEvent(message, QueueEnd::Back);
    doNotify();
}

void MessagePublisher::send(MessageLevel const& level, Lang::String const& source, Lang::String const& summary,
                            Lang::String const& details)
{
    if (!hasSubscribers())
        return;
    send(Message::create(level, source, summary, details));
}

void MessagePublisher::report(Lang::Exception const& e, Lang::String const& context)
{
    if (!hasSubscribers())
        return;
    char const* const what = e.what();
    char const* const where = e.where();
    // A null text becomes an empty string before Lang::String sees it.
    send(MessageLevel::Exception, Lang::String(where != nullptr ? where : ""), Lang::String(what != nullptr ? what : ""),
         "Caught at: " + context);
}

} // namespace App
