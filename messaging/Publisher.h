// App::Publisher<App::Message>: delivery of messages to subscribers chosen by
// the message's most-derived type (a message made by App::Message::create is
// an Rc::Heap<App::Message>, and that is the type to subscribe to).
//
//   subscribers          type -> delegate, equal types in subscription order
//   events               the queue of messages waiting for delivery
//   pending (un)subscribes  changes applied after the current delivery
//   mutex                recursive; guards all of the above
//
// One loop delivers at a time, on the thread that finds none running: a
// message sent from inside a subscriber, or from another thread while a
// loop runs, is queued and delivered by that loop after the current one.
// For each message the loop copies the matching delegates under the mutex,
// then calls them without it, holding its own reference to the message.
// Subscribing and unsubscribing are messages too (SubscribeEvent,
// UnsubscribeEvent), handled by the publisher's own two subscriptions; they
// take effect when the delivery that carries them ends.
//
// A subscriber that throws ends the loop: the pending changes are applied,
// the exception reaches the sender, and the messages still queued wait for
// the next send.
#pragma once

#include <deque>
#include <map>

#include "Lang/FastDelegate.h"
#include "Lang/TypeInfo.h"
#include "System/Threading/Mutex.h"
#include "messaging/Message.h"

namespace App {

template <class E>
class Publisher;

template <>
class Publisher<Message>
{
public:
    typedef Lang::FastDelegate<void(Message*)> Delegate;
    typedef std::multimap<Lang::TypeInfo, Delegate> SubscriberMap;

    struct QueueEndEnumerationTraits
    {
        enum Enum
        {
            Back = 0,
            Front = 1
        };
    };
    typedef Lang::Enumeration<QueueEndEnumerationTraits> QueueEnd;

    // A request to deliver messages of the given most-derived type to the
    // delegate. Sent as Rc::Heap<SubscribeEvent>.
    class SubscribeEvent : public Message
    {
    public:
        SubscribeEvent(Lang::TypeInfo const& type, Lang::DelegateMemento const& delegate);
        ~SubscribeEvent() override;

        Lang::TypeInfo const type;
        Lang::DelegateMemento const delegate;
    };

    // The request to end one such subscription. Sent as
    // Rc::Heap<UnsubscribeEvent>.
    class UnsubscribeEvent : public Message
    {
    public:
        UnsubscribeEvent(Lang::TypeInfo const& type, Lang::DelegateMemento const& delegate);
        ~UnsubscribeEvent() override;

        Lang::TypeInfo const type;
        Lang::DelegateMemento const delegate;
    };

    // Starts with the two subscriptions of its own. The flag is kept and
    // not used.
    explicit Publisher(bool flag);

    Publisher(Publisher const&) = delete;
    Publisher& operator=(Publisher const&) = delete;

    // Messages still queued are released undelivered.
    virtual ~Publisher();

    // Queues the message at the back (QueueEnd::Back) or the front.
    void enqueueEvent(Rc::Pointer<Message> const& message, QueueEnd const& end);

    // Removes and returns the front message; the caller holds the mutex.
    Rc::Pointer<Message> dequeueEvent();

    // Delivers the queue unless a loop is already delivering it.
    void doNotify();

    void doSubscribe(SubscribeEvent const* event);
    void doUnsubscribe(UnsubscribeEvent const* event);

    // Applies the pending changes: subscriptions first, then each removal
    // of the first subscription of its type with an equal delegate.
    void updateSubscriberList();

protected:
    // Whether anybody subscribes to anything, read under the mutex.
    bool hasSubscribers() const;

private:
    void onSubscribe(Message* message);
    void onUnsubscribe(Message* message);

    bool m_notifying;
    [[maybe_unused]] bool m_flag;
    SubscriberMap m_subscribers;
    std::deque<Rc::Pointer<Message>> m_events;
    SubscriberMap m_pendingSubscribes;
    SubscriberMap m_pendingUnsubscribes;
    mutable System::Threading::Mutex m_mutex;
};

} // namespace App
