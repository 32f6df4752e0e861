// The recursive mutex between real threads, the event and the current
// thread's operations. Times are measured against std::chrono::steady_clock
// with generous bounds only.
#include "System/Threading/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "System/Threading/Event.h"
#include "System/Threading/ThisThread.h"

using System::Concurrent::ThisThread;
using System::Threading::Event;
using System::Threading::Mutex;
using System::Time::Span;

namespace {

typedef std::chrono::steady_clock Clock;

// tryLock from a thread of its own; it unlocks again what it took.
bool otherThreadTakes(Mutex& mutex)
{
    bool taken = false;
    std::thread([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.unlock();
    }).join();
    return taken;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(MutexConcurrency, FreeAfterAsManyUnlocksAsLocks)
{
    Mutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.lock();
    EXPECT_FALSE(otherThreadTakes(mutex));
    mutex.unlock();
    EXPECT_FALSE(otherThreadTakes(mutex));
    mutex.unlock();
    EXPECT_FALSE(otherThreadTakes(mutex));
    mutex.unlock();
    EXPECT_TRUE(otherThreadTakes(mutex));

    // tryLock by the holder re-enters and needs its own unlock.
    EXPECT_TRUE(mutex.tryLock());
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
    EXPECT_FALSE(otherThreadTakes(mutex));
    mutex.unlock();
    EXPECT_TRUE(otherThreadTakes(mutex));
}

TEST(MutexConcurrency, BlockedLockProceedsAfterTheLastUnlock)
{
    Mutex mutex;
    mutex.lock();
    mutex.lock();
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread waiter([&] {
        mutex.lock();
        holding = true;
        while (!release.load())
            std::this_thread::yield();
        mutex.unlock(); // count 1: this one unlock frees it
    });
    mutex.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(holding.load());
    mutex.unlock();
    while (!holding.load())
        std::this_thread::yield();
    // The waiter holds it now; we are the other thread.
    EXPECT_FALSE(mutex.tryLock());
    release = true;
    waiter.join();
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
}

TEST(MutexConcurrency, UnlockByAThreadThatDoesNotHoldItChangesNothing)
{
    Mutex mutex;
    mutex.unlock(); // free
    EXPECT_TRUE(otherThreadTakes(mutex));
    mutex.lock();
    std::thread([&] { mutex.unlock(); }).join();
    EXPECT_FALSE(otherThreadTakes(mutex));
    mutex.unlock();
    EXPECT_TRUE(otherThreadTakes(mutex));
}

// Threads that re-enter while they count keep the count exact.
TEST(MutexConcurrency, MutualExclusionWithReentry)
{
    Mutex mutex;
    long long counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                if ((i + t) % 3 == 0) {
                    while (!mutex.tryLock())
                        std::this_thread::yield();
                } else {
                    mutex.lock();
                }
                mutex.lock();
                ++counter;
                mutex.unlock();
                ++counter;
                mutex.unlock();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 2LL * kThreads * kRounds);
}

TEST(MutexConcurrency, ThreadIdsAreTheKernelsAndDistinct)
{
    EXPECT_EQ(ThisThread::getId(), static_cast<unsigned>(gettid()));
    constexpr int kThreads = 16;
    std::vector<unsigned> ids(kThreads);
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ids[t] = ThisThread::getId();
            ++started;
            // All alive at once.
            while (started.load() < kThreads)
                std::this_thread::yield();
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<unsigned> distinct(ids.begin(), ids.end());
    distinct.insert(ThisThread::getId());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads + 1));
    EXPECT_EQ(distinct.count(0xFFFFFFFFu), 0u);
}

// The id is kept per thread once asked; the child of a fork is a thread of
// its own and must not inherit its parent's.
TEST(MutexConcurrency, AForkedChildHasAnIdOfItsOwn)
{
    unsigned const parent = ThisThread::getId();
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsigned const id = ThisThread::getId();
        _exit(id == static_cast<unsigned>(gettid()) && id != parent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ThisThread::getId(), parent);
}

TEST(ThisThreadTiming, SleepTakesSecondsAndTicks)
{
    Clock::time_point const start = Clock::now();
    ThisThread::sleep(Span::fromMilliseconds(1050));
    double const slept = secondsSince(start);
    EXPECT_GE(slept, 1.0);
    EXPECT_LT(slept, 10.0);

    Clock::time_point const quick = Clock::now();
    ThisThread::sleep(Span::fromMilliseconds(-500));
    ThisThread::sleep(Span::null());
    EXPECT_LT(secondsSince(quick), 0.5);
}

TEST(ThisThreadTiming, WaitForEventTimesOut)
{
    Event event(false, false);
    Clock::time_point const start = Clock::now();
    ThisThread::waitForEvent(&event, Span::fromMilliseconds(100));
    double const waited = secondsSince(start);
    EXPECT_GE(waited, 0.08);
    EXPECT_LT(waited, 10.0);

    Clock::time_point const quick = Clock::now();
    ThisThread::waitForEvent(&event, Span::fromMilliseconds(-100));
    EXPECT_LT(secondsSince(quick), 0.5);
}

// A signal given before the wait begins is lost, so the signaller repeats
// until the waiter has returned.
TEST(ThisThreadTiming, WaitForEventWithoutLimitEndsWithASignal)
{
    Event event(true, true);
    event.reset();
    EXPECT_NE(event.getHandle(), nullptr);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        ThisThread::waitForEvent(&event, Span::null());
        returned = true;
    });
    Clock::time_point const start = Clock::now();
    while (!returned.load() && secondsSince(start) < 10.0) {
        event.signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(returned.load());
    waiter.join();

    // A long limit ends early with a signal too.
    returned = false;
    std::thread limited([&] {
        ThisThread::waitForEvent(&event, Span::fromSeconds(30));
        returned = true;
    });
    Clock::time_point const signalled = Clock::now();
    while (!returned.load() && secondsSince(signalled) < 10.0) {
        event.signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    limited.join();
    EXPECT_LT(secondsSince(signalled), 10.0);
}

} // namespace
