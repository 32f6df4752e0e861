#include "System/SharedBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace System {

// The data lies right after the object, so the derived object adds nothing.
static_assert(sizeof(Memory::MallocSharedBuffer) == sizeof(Memory::SharedBuffer));

Memory::SharedBuffer::~SharedBuffer() = default;

Memory::MallocSharedBuffer::~MallocSharedBuffer() = default;

Rc::Pointer<Memory::SharedBuffer> Memory::MallocSharedBuffer::create(unsigned long long capacity)
{
    // The capacity may come from a length read from a file.
    if (capacity > SIZE_MAX - sizeof(MallocSharedBuffer))
        throw std::bad_alloc();
    void* const block = std::malloc(sizeof(MallocSharedBuffer) + static_cast<std::size_t>(capacity));
    if (block == nullptr)
        throw std::bad_alloc();
    MallocSharedBuffer* const buffer = new (block) MallocSharedBuffer(capacity);
    // The pointer takes a second reference; the first, the buffer's own
    // count of 1, is handed over to it.
    Rc::Pointer<SharedBuffer> held(buffer);
    buffer->release();
    return held;
}

void Memory::MallocSharedBuffer::destroy() const
{
    void* const block = const_cast<MallocSharedBuffer*>(this);
    this->~MallocSharedBuffer();
    std::free(block);
}

} // namespace System
