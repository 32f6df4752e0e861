#include "messaging/Publisher.h"

#include <vector>

namespace App {

namespace {

// Holds the mutex from construction to destruction, with room to let it go
// and take it again in between.
class Hold
{
public:
    explicit Hold(System::Threading::Mutex& mutex) : m_mutex(mutex), m_held(false) { lock(); }

    Hold(Hold const&) = delete;
    Hold& operator=(Hold const&) = delete;

    ~Hold()
    {
        if (m_held)
            m_mutex.unlock();
    }

    void lock()
    {
        m_mutex.lock();
        m_held = true;
    }

    void unlock()
    {
        m_held = false;
        m_mutex.unlock();
    }

    bool held() const { return m_held; }

private:
    System::Threading::Mutex& m_mutex;
    bool m_held;
};

} // namespace

Publisher<Message>::SubscribeEvent::SubscribeEvent(Lang::TypeInfo const& type, Lang::DelegateMemento const& delegate)
    : Message(MessageLevel::Info, Lang::String(), Lang::String(), Lang::String()), type(type), delegate(delegate)
{
}

Publisher<Message>::SubscribeEvent::~SubscribeEvent() = default;

Publisher<Message>::UnsubscribeEvent::UnsubscribeEvent(Lang::TypeInfo const& type,
                                                       Lang::DelegateMemento const& delegate)
    : Message(MessageLevel::Info, Lang::String(), Lang::String(), Lang::String()), type(type), delegate(delegate)
{
}

Publisher<Message>::UnsubscribeEvent::~UnsubscribeEvent() = default;

Publisher<Message>::Publisher(bool flag) : m_notifying(false), m_flag(flag)
{
    Hold hold(m_mutex);
    m_pendingSubscribes.emplace(Lang::TypeInfo(typeid(Rc::Heap<SubscribeEvent>)),
                                Delegate(this, &Publisher::onSubscribe));
    m_pendingSubscribes.emplace(Lang::TypeInfo(typeid(Rc::Heap<UnsubscribeEvent>)),
                                Delegate(this, &Publisher::onUnsubscribe));
    updateSubscriberList();
}

Publisher<Message>::~Publisher() = default;

void Publisher<Message>::enqueueEvent(Rc::Pointer<Message> const& message, QueueEnd const& end)
{
    Hold hold(m_mutex);
    if (end == QueueEnd::Back)
        m_events.push_back(message);
    else
        m_events.push_front(message);
}

Rc::Pointer<Message> Publisher<Message>::dequeueEvent()
{
    Rc::Pointer<Message> message = m_events.front();
    m_events.pop_front();
    return message;
}

void Publisher<Message>::doNotify()
{
    // A call while one runs returns at once: the running loop delivers what is
    // queued.
    Hold hold(m_mutex);
    if (m_notifying)
        return;
    m_notifying = true;
    try {
        while (!m_events.empty()) {
            // The message stays alive through this reference until its
            // subscribers have returned.
            Rc::Pointer<Message> message = dequeueEvent();
            std::vector<Delegate> targets;
            Message const& delivered = *message;
            auto const range = m_subscribers.equal_range(Lang::TypeInfo(typeid(delivered)));
            for (auto it = range.first; it != range.second; ++it)
                targets.push_back(it->second);
            // The subscribers are called without the lock, so that they may publish,
            // subscribe and unsubscribe.
            hold.unlock();
            for (Delegate const& target : targets)
                target(message.get());
            // Subscriptions changed meanwhile take effect before the next message.
            hold.lock();
            updateSubscriberList();
        }
    } catch (...) {
        // A subscriber that threw: the lock taken back, the loop ended and the
        // changes applied, the exception passed on.
        if (!hold.held())
            hold.lock();
        m_notifying = false;
        updateSubscriberList();
        throw;
    }
    m_notifying = false;
}

void Publisher<Message>::doSubscribe(SubscribeEvent const* event)
{
    Hold hold(m_mutex);
    m_pendingSubscribes.emplace(event->type, Delegate(event->delegate));
}

void Publisher<Message>::doUnsubscribe(UnsubscribeEvent const* event)
{
    Hold hold(m_mutex);
    m_pendingUnsubscribes.emplace(event->type, Delegate(event->delegate));
}

void Publisher<Message>::updateSubscriberList()
{
    Hold hold(m_mutex);
    // The pending subscriptions first; a multimap puts a new entry after
    // those with an equal key.
    while (!m_pendingSubscribes.empty()) {
        auto const first = m_pendingSubscribes.begin();
        m_subscribers.insert(*first);
        m_pendingSubscribes.erase(first);
    }
    // Then the pending unsubscriptions, one matching entry each.
    while (!m_pendingUnsubscribes.empty()) {
        auto const first = m_pendingUnsubscribes.begin();
        auto const range = m_subscribers.equal_range(first->first);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == first->second) {
                m_subscribers.erase(it);
                break;
            }
        }
        m_pendingUnsubscribes.erase(first);
    }
}

bool Publisher<Message>::hasSubscribers() const
{
    Hold hold(m_mutex);
    return !m_subscribers.empty();
}

void Publisher<Message>::onSubscribe(Message* message)
{
    doSubscribe(static_cast<SubscribeEvent const*>(message));
}

void Publisher<Message>::onUnsubscribe(Message* message)
{
    doUnsubscribe(static_cast<UnsubscribeEvent const*>(message));
}

} // namespace App
