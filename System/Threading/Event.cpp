/*
 * Ties a heap-allocated platform condition variable to the life of one object.
 */
#include "System/Threading/Event.h"

namespace System::Threading {

Event::Event(bool, bool) : m_condition(new pthread_cond_t)
{
    pthread_cond_init(m_condition, nullptr);
}

Event::~Event()
{
    pthread_cond_destroy(m_condition);
    delete m_condition;
    m_condition = nullptr;
}

void Event::signal()
{
    pthread_cond_signal(m_condition);
}

void Event::reset()
{
    // The allocation is reused, so a pointer obtained from getHandle stays valid.
    pthread_cond_destroy(m_condition);
    pthread_cond_init(m_condition, nullptr);
}

} // namespace System::Threading
