#include "Shared/SharedBuffer.h"

#include <cstdlib>
#include <cstring>

#include "Shared/Log.h"

// Zero-initialised before any constructor runs, so buffers made by other
// static initialisers before ours simply count without locking.
sSharedBufferSync gRefCount;

namespace {

constexpr const char* kSource = "Shared/SharedBuffer";

// Line numbers the log lines of this file name, as the app's log has them:
// the failing call on the reference-count mutex.
// Fixed values of the output: frozen, never to be updated to this source's
// own lines.
constexpr int kLineMutexInit = 43;
constexpr int kLineMutexDestroy = 60;
constexpr int kLineMutexLock = 76;
constexpr int kLineMutexUnlock = 94;

void DestroySync()
{
    gRefCount.initialised = false;
    int error = pthread_mutex_destroy(&gRefCount.mutex);
    if (error != 0)
        LogPrint(kLogInfo, kTagUtils, "%s:%d: SharedBuffer: Unable to destroy sync mutex. Error %d: %s\n",
                 kSource, kLineMutexDestroy, error, ErrorText(error));
}

struct SyncSetup
{
    SyncSetup()
    {
        gRefCount.initialised = false;
        int error = pthread_mutex_init(&gRefCount.mutex, nullptr);
        if (error != 0)
            LogPrint(kLogInfo, kTagUtils, "%s:%d: SharedBuffer: Unable to init sync mutex. Error %d: %s\n",
                     kSource, kLineMutexInit, error, ErrorText(error));
        else
            gRefCount.initialised = true;
        atexit(DestroySync);
    }
};

SyncSetup gSyncSetup;

// Holds gRefCount for one count change. A failed lock is logged and the
// change proceeds unlocked, as does every change while the mutex is not set up.
class cCountLock
{
public:
    cCountLock() : mLocked(false)
    {
        if (!gRefCount.initialised)
            return;
        int error = pthread_mutex_lock(&gRefCount.mutex);
        if (error != 0)
            LogPrint(kLogInfo, kTagUtils, "%s:%d: SharedBuffer: Unable to lock sync mutex. Error %d: %s\n",
                     kSource, kLineMutexLock, error, ErrorText(error));
        else
            mLocked = true;
    }

    ~cCountLock()
    {
        if (!gRefCount.initialised || !mLocked)
            return;
        int error = pthread_mutex_unlock(&gRefCount.mutex);
        if (error != 0)
            LogPrint(kLogInfo, kTagUtils, "%s:%d: SharedBuffer: Unable to unlock sync mutex. Error %d: %s\n",
                     kSource, kLineMutexUnlock, error, ErrorText(error));
    }

    cCountLock(const cCountLock&) = delete;
    cCountLock& operator=(const cCountLock&) = delete;

private:
    bool mLocked;
};

bool LengthInRange(u32 length)
{
    return length >= 1 && length <= kMaxItemLength;
}

} // namespace

sSharedBuffer::sSharedBuffer(const u8* src, u32 length, u32 protocolType) : protocolType(protocolType)
{
    if (src == nullptr || !LengthInRange(length))
        return;
    data = new u8[length];
    memcpy(data, src, length);
    this->length = length;
}

sSharedBuffer::sSharedBuffer(u32 length, u8* src, u32 protocolType) : protocolType(protocolType)
{
    if (src == nullptr)
        return;
    if (!LengthInRange(length)) {
        delete[] src;
        return;
    }
    data = src;
    this->length = length;
}

sSharedBuffer::~sSharedBuffer()
{
    if (data != nullptr) {
        data[0] = 0;
        delete[] data;
        data = nullptr;
    }
}

bool sSharedBuffer::operator==(const sSharedBuffer& other) const
{
    return data == other.data && length == other.length && refCount == other.refCount &&
           protocolType == other.protocolType;
}

void sSharedBuffer::AddRef()
{
    cCountLock lock;
    ++refCount;
}

void sSharedBuffer::Release()
{
    cCountLock lock;
    if (refCount > 1) {
        --refCount;
        return;
    }
    // The count was 0 or 1: the last holder destroys the buffer, still under the lock.
    delete this;
}
