// sSharedBuffer: the byte container every DIAG item travels in.
//
// A buffer is either empty (data == nullptr, length == 0) or owns a heap
// array of 1..kMaxItemLength bytes; nothing resizes it after construction.
// The reference count starts at 0 and is changed only under the process-wide
// mutex gRefCount: a fresh buffer is destroyed by its first Release, one that
// received n AddRef calls by its n-th Release. Holders that merely pass a
// buffer along delete it directly instead.
#pragma once

#include <pthread.h>

#include "Shared/Types.h"

// The largest item the store accepts, and so the largest buffer.
constexpr u32 kMaxItemLength = 16640;

// Protocol types of DIAG traffic.
constexpr u32 kProtocolFromTarget = 3;
constexpr u32 kProtocolToTarget = 4;

struct sSharedBuffer
{
    u8* data = nullptr;
    u32 length = 0;
    u32 protocolType = 0;
    u32 refCount = 0;

    // Copies length bytes of src; a null src or a length outside
    // 1..kMaxItemLength gives an empty buffer.
    sSharedBuffer(const u8* src, u32 length, u32 protocolType);

    // Takes ownership of src (allocated with new[]). A length outside
    // 1..kMaxItemLength frees src and gives an empty buffer.
    sSharedBuffer(u32 length, u8* src, u32 protocolType);

    virtual ~sSharedBuffer();

    sSharedBuffer(const sSharedBuffer&) = delete;
    sSharedBuffer& operator=(const sSharedBuffer&) = delete;

    // Identity of storage, not equality of content.
    bool operator==(const sSharedBuffer& other) const;
    bool operator!=(const sSharedBuffer& other) const { return !(*this == other); }

    void AddRef();
    // Destroys the buffer when the count was 0 or 1.
    void Release();

    // Non-null data of 1..kMaxItemLength bytes.
    bool HasData() const { return data != nullptr && length >= 1 && length <= kMaxItemLength; }
};

// True when buffer points at a buffer with usable data.
inline bool IsUsable(const sSharedBuffer* buffer)
{
    return buffer != nullptr && buffer->HasData();
}

// The lock object around every reference-count change.
struct sSharedBufferSync
{
    pthread_mutex_t mutex;
    bool initialised;
};

extern sSharedBufferSync gRefCount;
