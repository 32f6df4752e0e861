// Helpers for the item-store tests: items, times and the block base time of
// a file that is still open.
#pragma once

#include <string>

#include "Support/Bytes.h"
#include "Support/ISFReader.h"
#include "Support/LogRecords.h"
#include "jni/ISFStore.h"

constexpr u64 kTicksPerMs = 10000;

inline FILETIME AtMs(u64 ms, u64 ticks = 0)
{
    return ms * kTicksPerMs + ticks;
}

// Writes bytes as an item from Java.
inline u32 Write(cISFStore& store, u32 type, const Bytes& bytes, FILETIME time)
{
    return store.WriteItem(static_cast<eProtocolType>(type), static_cast<u32>(bytes.size()), bytes.data(), time);
}

// A log packet of the given total length (at least 16): the log response
// of a record of the code with a zero time stamp, whose payload bytes are
// their offsets in the packet.
inline Bytes LogPacket(u16 code, size_t length = 16)
{
    Bytes payload;
    for (size_t i = 16; i < length; ++i)
        payload.push_back(static_cast<u8>(i));
    return LogResponse(LogRecord(code, 0, payload));
}

// n bytes that differ from item to item; the first byte is a plain command
// (kind 1 when written with protocol type 3).
inline Bytes Numbered(u32 number, size_t n = 8)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<u8>((number >> (8 * (i % 4))) + i);
    b[0] = 0x01;
    return b;
}

// The base time of the first block of a file the store has open now.
inline u64 FirstBlockBase(const std::string& path)
{
    Bytes raw = ReadFileBytes(path);
    return raw.size() < 4 + 57360 ? 0 : GetLE(raw, 4 + 57352, 8);
}
