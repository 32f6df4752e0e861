// System::Memory::SharedBuffer: a byte buffer whose object and bytes lie in
// one block, the bytes directly after the object:
//
//   +--------------------------+-----------------+
//   | object: vtable, count,   | capacity bytes  |
//   | capacity                 | of data         |
//   +--------------------------+-----------------+
//   ^ block start              ^ data()
//
// The count is plain, not atomic: a buffer stays on one thread. It starts at
// 1; Rc::Pointer<SharedBuffer> adds on copy and releases on reset, and the
// release that takes the count to 0 calls destroy(), which frees the block.
// MallocSharedBuffer takes the block from malloc.
#pragma once

#include "Mem/RefCount.h"
#include "System/Memory.h"

namespace System {

class Memory::SharedBuffer
{
public:
    SharedBuffer(SharedBuffer const&) = delete;
    SharedBuffer& operator=(SharedBuffer const&) = delete;

    // The counting operations that Rc::Pointer uses, each returning the
    // count after it.
    long long addRef() const { return ++m_count; }
    long long getRef() const { return m_count; }
    long long release() const
    {
        unsigned int const count = --m_count;
        if (count == 0)
            destroy();
        return count;
    }

    unsigned long long capacity() const { return m_capacity; }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this) + sizeof(SharedBuffer); }
    unsigned char const* data() const { return reinterpret_cast<unsigned char const*>(this) + sizeof(SharedBuffer); }

    // Ends the object and returns its block.
    virtual void destroy() const = 0;

protected:
    explicit SharedBuffer(unsigned long long capacity) : m_count(1), m_capacity(capacity) {}
    virtual ~SharedBuffer();

private:
    mutable unsigned int m_count;
    unsigned long long m_capacity;
};

class Memory::MallocSharedBuffer final : public Memory::SharedBuffer
{
public:
    // A new buffer of capacity bytes (not cleared), held by the pointer
    // alone. A block whose size does not fit the address space, or a failed
    // malloc, throws std::bad_alloc.
    static Rc::Pointer<SharedBuffer> create(unsigned long long capacity);

    void destroy() const override;

private:
    explicit MallocSharedBuffer(unsigned long long capacity) : SharedBuffer(capacity) {}
    ~MallocSharedBuffer() override;
};

} // namespace System
