// Lang::Containers::BasicSharedBuffer<T>: a reference-counted array with a
// size and a capacity, made as Rc::Heap<BasicSharedBuffer<T>> and held
// through Rc::Pointer. It comes in two forms:
//   owned     storage from malloc, freed by the buffer; it grows on demand
//             (reserve allocates exactly what it is asked for: callers that
//             append choose their own growth);
//   borrowed  a fixed window over somebody else's elements: size equals
//             capacity, and nothing changes the storage, size or capacity.
// Size is at most capacity. Elements between the size and the capacity, and
// those a resize adds, are not cleared.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Mem/RefCount.h"

namespace Lang::Containers {

namespace Private {

// The throws of the buffer ("Lang/Containers/BasicSharedBuffer").
[[noreturn]] void throwUnownedExpansion();
[[noreturn]] void throwAllocationFailed(char const* function);
[[noreturn]] void throwUnownedResize();
[[noreturn]] void throwBorrowedAssign();
[[noreturn]] void throwIndexOutOfRange(unsigned long long index);

} // namespace Private

template <class T>
class BasicSharedBuffer : public Rc::IRefCount
{
public:
    // Empty and owned: no storage, size 0, capacity 0.
    BasicSharedBuffer() : m_data(nullptr), m_size(0), m_capacity(0), m_owned(true) {}

    // A borrowed window over the length elements at data; their owner keeps
    // them alive while the window is used.
    BasicSharedBuffer(T* data, unsigned long long length)
        : m_data(data), m_size(length), m_capacity(length), m_owned(false)
    {
    }

    BasicSharedBuffer(BasicSharedBuffer const&) = delete;
    BasicSharedBuffer& operator=(BasicSharedBuffer const&) = delete;

    // Makes the capacity at least n, keeping size and contents. Growth of a
    // borrowed buffer, or a failed allocation, throws and changes nothing.
    void reserve(unsigned long long n)
    {
        if (m_capacity >= n)
            return;
        if (!m_owned)
            Private::throwUnownedExpansion();
        T* const storage = allocate(n);
        if (storage == nullptr)
            Private::throwAllocationFailed("reserve");
        if (m_size != 0)
            std::memcpy(storage, m_data, m_size * sizeof(T));
        std::free(m_data);
        m_data = storage;
        m_capacity = n;
    }

    // Sets the size to n, growing the storage when needed. Shrinking keeps
    // the storage; the elements past the size keep what they hold.
    void resize(unsigned long long n)
    {
        if (m_size == n)
            return;
        if (!m_owned)
            Private::throwUnownedResize();
        if (m_capacity < n)
            reserve(n);
        m_size = n;
    }

    T& at(unsigned long long i)
    {
        if (i >= m_size)
            Private::throwIndexOutOfRange(i);
        return m_data[i];
    }

    T const& at(unsigned long long i) const
    {
        if (i >= m_size)
            Private::throwIndexOutOfRange(i);
        return m_data[i];
    }

    // Replaces the contents with the n elements at src. An owned buffer
    // takes new storage of exactly n elements when its capacity is short (a
    // failed allocation leaves it empty, without storage); a borrowed one
    // takes only exactly its length, copied over the window.
    void assign(T const* src, unsigned long long n)
    {
        if (!m_owned) {
            if (n != m_capacity)
                Private::throwBorrowedAssign();
            copyIn(src, n);
            return;
        }
        m_size = 0;
        if (m_capacity < n) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            m_data = allocate(n);
            if (m_data == nullptr)
                Private::throwAllocationFailed("assign");
            m_capacity = n;
        }
        copyIn(src, n);
        m_size = n;
    }

    T* data() { return m_data; }
    T const* data() const { return m_data; }
    unsigned long long size() const { return m_size; }
    unsigned long long capacity() const { return m_capacity; }
    bool owned() const { return m_owned; }

    // An owned buffer frees its storage; a borrowed one leaves it alone.
    virtual ~BasicSharedBuffer()
    {
        if (m_owned)
            std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

private:
    // Null when the memory cannot be had (also for more bytes than any
    // object may have).
    static T* allocate(unsigned long long n)
    {
        if (n > static_cast<unsigned long long>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T))
            return nullptr;
        return static_cast<T*>(std::malloc(n * sizeof(T)));
    }

    // The source may lie inside the buffer's own storage.
    void copyIn(T const* src, unsigned long long n)
    {
        if (n != 0)
            std::memmove(m_data, src, n * sizeof(T));
    }

    T* m_data;
    unsigned long long m_size;
    unsigned long long m_capacity;
    bool m_owned;
};

} // namespace Lang::Containers
