// System::Threading::Mutex: a recursive mutex. The thread that holds it may
// lock it again; it is free once that thread has unlocked it as often as it
// locked it. It is built from two plain platform mutexes:
//
//   main lock   held by the owner for as long as it holds the mutex; other
//               threads block on it
//   guard       protects owner and count, held for a few steps only and
//               never while waiting for the main lock
//   owner       ThisThread::getId() of the holder, 0xFFFFFFFF when free
//   count       the holder's locks not yet unlocked, 0 when free
//
// Owners are told apart by the kernel's thread id, which no two live
// threads share. A failing platform call throws Lang::Exception "Could not
// lock mutex" or "Could not unlock mutex" and leaves the state as it stood.
#pragma once

namespace System::Threading {

class Mutex
{
public:
    Mutex();
    ~Mutex();

    Mutex(Mutex const&) = delete;
    Mutex& operator=(Mutex const&) = delete;

    // Returns when the calling thread holds the mutex.
    void lock();
    // Takes the mutex if it is free or the caller's; false at once when
    // another thread holds it or is taking it.
    bool tryLock();
    // Releases one level of the caller's hold. A thread that does not hold
    // the mutex changes nothing.
    void unlock();

private:
    struct State;
    State* m_state;
};

} // namespace System::Threading
