#include "System/Threading/Mutex.h"

#include <pthread.h>

#include <atomic>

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
constexpr int kLockMainLine = 196;
constexpr int kUnlockMainLine = 260;

constexpr unsigned int kNoOwner = 0xFFFFFFFF;

} // namespace

struct Mutex::State
{
    pthread_mutex_t main;
    std::atomic<unsigned int> owner;
    unsigned long long count;
};

Mutex::Mutex() : m_state(new State)
{
    pthread_mutex_init(&m_state->main, nullptr);
    m_state->owner.store(kNoOwner, std::memory_order_relaxed);
    m_state->count = 0;
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_state->main);
    delete m_state;
}

bool Mutex::isOwner(unsigned int id) const
{
    return m_state->owner.load(std::memory_order_relaxed) == id;
}

void Mutex::take(unsigned int id)
{
    m_state->owner.store(id, std::memory_order_relaxed);
    m_state->count = 1;
}

bool Mutex::tryLock()
{
    unsigned int const id = Concurrent::ThisThread::getId();
    if (isOwner(id)) {
        ++m_state->count;
        return true;
    }
    // A thread inside lock() that has the main lock but not yet set the
    // owner makes this try fail, as one that holds the mutex does.
    if (pthread_mutex_trylock(&m_state->main) != 0)
        return false;
    take(id);
    return true;
}

void Mutex::lock()
{
    unsigned int const id = Concurrent::ThisThread::getId();
    if (isOwner(id)) {
        ++m_state->count;
        return;
    }
    if (pthread_mutex_lock(&m_state->main) != 0)
        LANG_THROW(kSource, kLockMainLine, Lang::Exception(kCouldNotLock));
    take(id);
}

void Mutex::unlock()
{
    // Free, or held by another thread: nothing of ours to release.
    if (!isOwner(Concurrent::ThisThread::getId()) || m_state->count == 0)
        return;
    if (m_state->count >= 2) {
        --m_state->count;
        return;
    }
    m_state->count = 0;
    m_state->owner.store(kNoOwner, std::memory_order_relaxed);
    if (pthread_mutex_unlock(&m_state->main) != 0) {
        // Still held: the state stands as it stood.
        m_state->owner.store(Concurrent::ThisThread::getId(), std::memory_order_relaxed);
        m_state->count = 1;
        LANG_THROW(kSource, kUnlockMainLine, Lang::Exception(kCouldNotUnlock));
    }
}

} // namespace System::Threading
