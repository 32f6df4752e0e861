// System::Threading::Event: one platform condition variable, with no
// signalled state of its own: a signal wakes one waiter
// (ThisThread::waitForEvent) and is lost when nobody waits.
#pragma once

#include <pthread.h>

namespace System::Threading {

class Event
{
public:
    // The two flags have no effect.
    Event(bool manualReset, bool initialState);
    virtual ~Event();

    Event(Event const&) = delete;
    Event& operator=(Event const&) = delete;

    // Wakes one waiting thread, if any.
    void signal();
    // Replaces the condition variable with a fresh one; not while a thread
    // waits.
    void reset();
    pthread_cond_t* getHandle() const { return m_condition; }

private:
    pthread_cond_t* m_condition;
};

} // namespace System::Threading
