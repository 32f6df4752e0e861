// System::Threading::Mutex: a recursive mutex. The thread that holds it may
// lock it again; it is free once that thread has unlocked it as often as it
// locked it. It is built on one plain platform mutex:
//
//   main lock   held by the owner for as long as it holds the mutex; other
//               threads block on it
//   owner       ThisThread::getId() of the holder, 0xFFFFFFFF when free;
//               read by any thread, written only by the thread that holds
//               the main lock (atomic, so no thread ever needs a lock to
//               tell whether it is the owner)
//   count       the holder's locks not yet unlocked, 0 when free; read and
//               written only by the owner
//
// Locking again and unlocking a level below the last cost no platform call;
// the first lock and the last unlock cost one each. A thread that finds
// itself the owner is the owner: only it sets its own id, and clears it
// before it lets the main lock go.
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

    // Whether the thread of the id holds the mutex.
    bool isOwner(unsigned int id) const;
    // The thread of the id has just taken the main lock.
    void take(unsigned int id);

    State* m_state;
};

} // namespace System::Threading
