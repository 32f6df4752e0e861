// Little-endian field access for DIAG packets and item-store files, and the
// big-endian writers of the pppd record files.
//
// DIAG packets put multi-byte fields at arbitrary byte offsets, so every
// field is assembled byte by byte; nothing is read through a typed pointer.
#pragma once

#include "Shared/Types.h"

inline u16 GetLE16(const u8* p)
{
    return static_cast<u16>(p[0] | (p[1] << 8));
}

inline u32 GetLE32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) |
           (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}

inline u64 GetLE64(const u8* p)
{
    return static_cast<u64>(GetLE32(p)) | (static_cast<u64>(GetLE32(p + 4)) << 32);
}

inline void PutLE16(u8* p, u16 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

inline void PutLE32(u8* p, u32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<u8>(v >> (8 * i));
}

inline void PutLE64(u8* p, u64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<u8>(v >> (8 * i));
}

// Most significant byte first.
inline void PutBE16(u8* p, u16 v)
{
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
}

inline void PutBE32(u8* p, u32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<u8>(v >> (8 * (3 - i)));
}
