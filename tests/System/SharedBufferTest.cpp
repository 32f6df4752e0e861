// The one-block shared buffer: its data lies right after the object, the
// pointer counts it, the last release frees the block, and a capacity whose
// block cannot exist is refused before malloc.
#include "System/SharedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// A refused allocation answers null here, as the C library's malloc does.
extern "C" char const* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

using System::Memory;

TEST(MallocSharedBuffer, OneBlockCountedByThePointer)
{
    Rc::Pointer<Memory::SharedBuffer> buffer = Memory::MallocSharedBuffer::create(4096);
    EXPECT_EQ(buffer->getRef(), 1);
    EXPECT_EQ(buffer->capacity(), 4096u);
    EXPECT_EQ(buffer->data(), reinterpret_cast<unsigned char*>(buffer.get()) + sizeof(Memory::SharedBuffer));
    // Every byte can be written (AddressSanitizer watches the block's end).
    for (unsigned long long i = 0; i < buffer->capacity(); ++i)
        buffer->data()[i] = static_cast<unsigned char>(i);
    {
        Rc::Pointer<Memory::SharedBuffer> copy(buffer);
        EXPECT_EQ(buffer->getRef(), 2);
    }
    EXPECT_EQ(buffer->getRef(), 1);
    EXPECT_EQ(buffer->data()[4095], 4095 % 256);

    Rc::Pointer<Memory::SharedBuffer> empty = Memory::MallocSharedBuffer::create(0);
    EXPECT_EQ(empty->capacity(), 0u);
    // The last release frees the blocks; the leak check would see them otherwise.
}

TEST(MallocSharedBuffer, ImpossibleCapacitiesThrowBadAlloc)
{
    EXPECT_THROW(Memory::MallocSharedBuffer::create(~0ull), std::bad_alloc);
    EXPECT_THROW(Memory::MallocSharedBuffer::create(~0ull - sizeof(Memory::SharedBuffer) + 1), std::bad_alloc);
    EXPECT_THROW(Memory::MallocSharedBuffer::create(SIZE_MAX - sizeof(Memory::SharedBuffer)), std::bad_alloc);
}

} // namespace
