/*
 * Thin wrappers over memcpy and memset, and pointer checks that test for null alone.
 */
#include "System/Memory.h"

#include <cstring>

namespace System {

void Memory::copy(void* destination, void const* source, unsigned long long length)
{
    // The ranges must not overlap.
    std::memcpy(destination, source, length);
}

void Memory::set(void* destination, long long value, unsigned long long length)
{
    // Only the low byte is used: 0x1FF fills with 0xFF.
    std::memset(destination, static_cast<unsigned char>(value), length);
}

bool Memory::isValidReadPtr(void const* pointer, unsigned long long)
{
    return pointer != nullptr;
}

bool Memory::isValidWritePtr(void* pointer, unsigned long long)
{
    return pointer != nullptr;
}

} // namespace System
