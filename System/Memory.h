// Byte copy and fill over the C library, and two pointer tests. The
// operations assume valid arguments and report nothing.
#pragma once

namespace System {

class Memory
{
public:
    // Copies length bytes from source to destination; the ranges must not
    // overlap.
    static void copy(void* destination, void const* source, unsigned long long length);

    // Fills length bytes with the low byte of value.
    static void set(void* destination, long long value, unsigned long long length);

    // True for any pointer but null; the length is not examined.
    static bool isValidReadPtr(void const* pointer, unsigned long long length);
    static bool isValidWritePtr(void* pointer, unsigned long long length);

    // Byte buffers whose object and bytes lie in one block (System/SharedBuffer.h).
    class SharedBuffer;
    class MallocSharedBuffer;
};

} // namespace System
