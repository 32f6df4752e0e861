#include "System/Threading/Mutex.h"

#include <memory>
#include <pthread.h>

#include "Lang/Throw.h"
#include "System/Threading/ThisThread.h"

namespace System::Threading {

namespace {

constexpr char const* kSource = "System/Threading/Mutex";
constexpr char const* kCouldNotLock = "Could not lock mutex";
constexpr char const* kCouldNotUnlock = "Could not unlock mutex";

// Lines of the throw sites, by the call that failed: the fixed line numbers
// that their location texts carry, frozen values never to be updated to
// this source's own lines.
constexpr int kTryLockGuardLine = 113;
constexpr int kTryLockFreeUnlockLine = 130;
constexpr int kTryLockReentryUnlockLine = 140;
constexpr int kTryLockHeldUnlockLine = 148;
constexpr int kLockGuardLine = 172;
constexpr int kLockReentryUnlockLine = 182;
constexpr int kLockWaitUnlockLine = 190;
constexpr int kLockMainLine = 196;
constexpr int kLockGuardAgainLine = 202;
constexpr int kLockTakenUnlockLine = 211;
constexpr int kUnlockGuardLine = 234;
constexpr int kUnlockLowerUnlockLine = 245;
constexpr int kUnlockNotHeldUnlockLine = 249;
constexpr int kUnlockReleaseUnlockLine = 254;
constexpr int kUnlockMainLine = 260;

constexpr unsigned int kNoOwner = 0xFFFFFFFF;

} // namespace

struct Mutex::State
{
    pthread_mutex_t* main;
    pthread_mutex_t* guard;
    unsigned int owner;
    unsigned long long count;
};

Mutex::Mutex() : m_state(nullptr)
{
    std::unique_ptr<pthread_mutex_t> main(new pthread_mutex_t);
    pthread_mutex_init(main.get(), nullptr);
    std::unique_ptr<pthread_mutex_t> guard(new pthread_mutex_t);
    pthread_mutex_init(guard.get(), nullptr);
    m_state = new State{main.release(), guard.release(), kNoOwner, 0};
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(m_state->main);
    pthread_mutex_destroy(m_state->guard);
    delete m_state->main;
    delete m_state->guard;
    delete m_state;
}

bool Mutex::tryLock()
{
    if (pthread_mutex_lock(m_state->guard) != 0)
        LANG_THROW(kSource, kTryLockGuardLine, Lang::Exception(kCouldNotLock));
    unsigned int const id = Concurrent::ThisThread::getId();
    if (m_state->count == 0) {
        // A thread inside lock() that has the main lock but not yet owner
        // and count makes this try fail.
        bool const taken = pthread_mutex_trylock(m_state->main) == 0;
        if (taken) {
            m_state->owner = id;
            m_state->count = 1;
        }
        if (pthread_mutex_unlock(m_state->guard) != 0)
            LANG_THROW(kSource, kTryLockFreeUnlockLine, Lang::Exception(kCouldNotUnlock));
        return taken;
    }
    if (id == m_state->owner) {
        ++m_state->count;
        if (pthread_mutex_unlock(m_state->guard) != 0)
            LANG_THROW(kSource, kTryLockReentryUnlockLine, Lang::Exception(kCouldNotUnlock));
        return true;
    }
    if (pthread_mutex_unlock(m_state->guard) != 0)
        LANG_THROW(kSource, kTryLockHeldUnlockLine, Lang::Exception(kCouldNotUnlock));
    return false;
}

void Mutex::lock()
{
    if (pthread_mutex_lock(m_state->guard) != 0)
        LANG_THROW(kSource, kLockGuardLine, Lang::Exception(kCouldNotLock));
    unsigned int const id = Concurrent::ThisThread::getId();
    if (id == m_state->owner) {
        ++m_state->count;
        if (pthread_mutex_unlock(m_state->guard) != 0)
            LANG_THROW(kSource, kLockReentryUnlockLine, Lang::Exception(kCouldNotUnlock));
        return;
    }
    // Never wait for the main lock while holding the guard: the holder
    // needs the guard to unlock.
    if (pthread_mutex_unlock(m_state->guard) != 0)
        LANG_THROW(kSource, kLockWaitUnlockLine, Lang::Exception(kCouldNotUnlock));
    if (pthread_mutex_lock(m_state->main) != 0)
        LANG_THROW(kSource, kLockMainLine, Lang::Exception(kCouldNotLock));
    if (pthread_mutex_lock(m_state->guard) != 0)
        LANG_THROW(kSource, kLockGuardAgainLine, Lang::Exception(kCouldNotLock));
    m_state->owner = id;
    m_state->count = 1;
    if (pthread_mutex_unlock(m_state->guard) != 0)
        LANG_THROW(kSource, kLockTakenUnlockLine, Lang::Exception(kCouldNotUnlock));
}

void Mutex::unlock()
{
    if (pthread_mutex_lock(m_state->guard) != 0)
        LANG_THROW(kSource, kUnlockGuardLine, Lang::Exception(kCouldNotLock));
    if (m_state->count == 0 || m_state->owner != Concurrent::ThisThread::getId()) {
        // Free, or held by another thread: nothing of ours to release.
        if (pthread_mutex_unlock(m_state->guard) != 0)
            LANG_THROW(kSource, kUnlockNotHeldUnlockLine, Lang::Exception(kCouldNotUnlock));
        return;
    }
    if (m_state->count >= 2) {
        --m_state->count;
        if (pthread_mutex_unlock(m_state->guard) != 0)
            LANG_THROW(kSource, kUnlockLowerUnlockLine, Lang::Exception(kCouldNotUnlock));
        return;
    }
    m_state->owner = kNoOwner;
    m_state->count = 0;
    if (pthread_mutex_unlock(m_state->guard) != 0)
        LANG_THROW(kSource, kUnlockReleaseUnlockLine, Lang::Exception(kCouldNotUnlock));
    if (pthread_mutex_unlock(m_state->main) != 0)
        LANG_THROW(kSource, kUnlockMainLine, Lang::Exception(kCouldNotUnlock));
}

} // namespace System::Threading
