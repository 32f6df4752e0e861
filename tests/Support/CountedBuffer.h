// An sSharedBuffer that counts its destructions, so tests can see exactly
// when the last holder destroys a buffer.
#pragma once

#include "Support/Bytes.h"

struct CountedBuffer : sSharedBuffer
{
    static inline int destroyed = 0;

    CountedBuffer(const Bytes& bytes, u32 type)
        : sSharedBuffer(bytes.data(), static_cast<u32>(bytes.size()), type)
    {
    }
    ~CountedBuffer() override { ++destroyed; }
};
