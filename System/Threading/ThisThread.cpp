#include "System/Threading/ThisThread.h"

#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace System::Concurrent {

namespace {

constexpr long kNanosecondsPerTick = 100;
constexpr long kNanosecondsPerSecond = 1000000000;

// The span as a platform time value: its seconds truncated toward zero and
// the remaining ticks (with the span's sign) in nanoseconds.
timespec toTimespec(System::Time::Span const& span)
{
    timespec value{};
    value.tv_sec = static_cast<std::time_t>(span.toSeconds());
    value.tv_nsec =
        static_cast<long>(span.toTicks() % System::Time::Span::TICKS_PER_SECOND) * kNanosecondsPerTick;
    return value;
}

// The calling thread's kernel id once asked; no thread has id 0.
constexpr unsigned int kIdNotAsked = 0;
thread_local unsigned int t_id = kIdNotAsked;

void forgetId()
{
    t_id = kIdNotAsked;
}

} // namespace

unsigned int ThisThread::getId()
{
    // pthread_self is an address whose low 32 bits two live threads may
    // share; the kernel id is unique among them and fits 32 bits. It is
    // asked once per thread (every lock of a mutex wants it) and kept; the
    // child of a fork is a thread of its own and asks again.
    if (t_id == kIdNotAsked) {
        static int const registered = pthread_atfork(nullptr, nullptr, forgetId);
        static_cast<void>(registered);
        t_id = static_cast<unsigned int>(gettid());
    }
    return t_id;
}

void ThisThread::sleep(System::Time::Span const& span)
{
    timespec const value = toTimespec(span);
    nanosleep(&value, nullptr);
}

void ThisThread::waitForEvent(System::Threading::Event const* event, System::Time::Span const& span)
{
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, nullptr);
    pthread_mutex_lock(&mutex);
    if (span.isNull()) {
        pthread_cond_wait(event->getHandle(), &mutex);
    } else {
        // The timed wait measures the real-time clock.
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        timespec const length = toTimespec(span);
        deadline.tv_sec += length.tv_sec;
        deadline.tv_nsec += length.tv_nsec;
        if (deadline.tv_nsec >= kNanosecondsPerSecond) {
            deadline.tv_nsec -= kNanosecondsPerSecond;
            ++deadline.tv_sec;
        } else if (deadline.tv_nsec < 0) {
            deadline.tv_nsec += kNanosecondsPerSecond;
            --deadline.tv_sec;
        }
        pthread_cond_timedwait(event->getHandle(), &mutex, &deadline);
    }
    pthread_mutex_unlock(&mutex);
    pthread_mutex_destroy(&mutex);
}

} // namespace System::Concurrent
