// System::Concurrent::ThisThread: the calling thread's identity, sleeping
// and waiting for an event.
#pragma once

#include "System/Threading/Event.h"
#include "System/Time/Span.h"

namespace System::Concurrent {

class ThisThread
{
public:
    // The kernel's id of the calling thread: 32 bits, never 0xFFFFFFFF, and
    // different for every two threads alive at the same time.
    static unsigned int getId();

    // One nanosleep of the span's seconds and remaining ticks; a signal ends
    // it early, a negative span (null included) returns at once.
    static void sleep(System::Time::Span const& span);

    // Blocks until the event is signalled or the span has passed (the null
    // span: no time limit). A signal given before the wait begins is lost;
    // how the wait ended is not reported.
    static void waitForEvent(System::Threading::Event const* event, System::Time::Span const& span);
};

} // namespace System::Concurrent
