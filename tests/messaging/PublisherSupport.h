// Subscribing in the publisher tests: an application subscribes by sending
// a SubscribeEvent for the type of the messages it wants.
#pragma once

#include <string>
#include <vector>

#include "messaging/MessagePublisher.h"

typedef App::Publisher<App::Message> Publisher;

// The type of every message App::Message::create makes.
inline Lang::TypeInfo MessageType()
{
    return Lang::TypeInfo(typeid(Rc::Heap<App::Message>));
}

template <class Event>
void Request(App::MessagePublisher& publisher, Publisher::Delegate const& delegate)
{
    Rc::Pointer<Event> event;
    event.create(MessageType(), delegate.getMemento());
    publisher.send(Rc::Pointer<App::Message>(event));
}

inline void Subscribe(App::MessagePublisher& publisher, Publisher::Delegate const& delegate)
{
    Request<Publisher::SubscribeEvent>(publisher, delegate);
}

inline void Unsubscribe(App::MessagePublisher& publisher, Publisher::Delegate const& delegate)
{
    Request<Publisher::UnsubscribeEvent>(publisher, delegate);
}

inline void Send(App::MessagePublisher& publisher, char const* summary)
{
    publisher.send(App::MessageLevel::Info, "test", summary, "");
}
