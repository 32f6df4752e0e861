// System::Io::BasicMemoryStream<T>: a stream over a growable shared buffer
// (Lang::Containers::BasicSharedBuffer<T>) whose size is the length of the
// stream. The buffer may be shared with whoever passed it in: what is
// written through the stream is seen by every holder.
//
//   read   from the position, at most to the size; 0 at or past the size
//   write  overwrites from the position up to the size and appends the
//          rest; the capacity grows by doubling (the first growth of an
//          empty buffer takes exactly what is needed)
//   seek   Begin: offset; Current: position + offset; End: size - offset
//          (a positive offset counts back from the end); a target outside
//          [0, size] throws
//
// Only setSize can leave the position past the size; a write there lands at
// the position, the gap in between reading back as zeros.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>

#include "Lang/Containers/BasicSharedBuffer.h"
#include "System/Io/BasicStream.h"

namespace System::Io {

namespace Private {

// The throw of a seek outside the stream ("System/Io/BasicMemoryStream").
[[noreturn]] void throwInvalidSeek();

} // namespace Private

template <class T>
class BasicMemoryStream : public BasicStream<T>
{
public:
    typedef Lang::Containers::BasicSharedBuffer<T> Buffer;

    // Over a new, empty, owned buffer.
    BasicMemoryStream() : m_position(0) { m_buffer.create(); }

    // Over the given buffer (a new empty one for an empty pointer), from its
    // start: a first write overwrites it.
    explicit BasicMemoryStream(Rc::Pointer<Buffer> const& buffer) : m_buffer(buffer), m_position(0)
    {
        if (!m_buffer)
            m_buffer.create();
    }

    void close() override {}

    void flush() override {}

    unsigned long long read(T* data, unsigned long long n) override
    {
        unsigned long long const size = m_buffer->size();
        if (m_position >= size)
            return 0;
        unsigned long long const k = std::min(size - m_position, n);
        copy(data, m_buffer->data() + m_position, k);
        m_position += k;
        return k;
    }

    unsigned long long write(T const* data, unsigned long long n) override
    {
        Buffer& buffer = *m_buffer;
        unsigned long long k = 0;
        if (m_position < buffer.size()) {
            k = std::min(buffer.size() - m_position, n);
            copy(buffer.data() + m_position, data, k);
            m_position += k;
        }
        unsigned long long const rest = n - k;
        if (rest == 0)
            return n;
        // Here the position is at the size, or past it after a setSize.
        unsigned long long const size = buffer.size();
        unsigned long long const end =
            rest > std::numeric_limits<unsigned long long>::max() - m_position ? std::numeric_limits<unsigned long long>::max()
                                                                                 : m_position + rest;
        if (end > buffer.capacity())
            buffer.reserve(grownCapacity(buffer.capacity(), end));
        if (m_position > size)
            std::memset(buffer.data() + size, 0, (m_position - size) * sizeof(T));
        copy(buffer.data() + m_position, data + k, rest);
        buffer.resize(end);
        m_position = end;
        return n;
    }

    unsigned long long seek(long long offset, Lang::Enumeration<SeekFromEnumerationTraits> origin) override
    {
        // The position query answers even for a position past the size.
        if (offset == 0 && origin == SeekFrom::Current)
            return m_position;
        long long const size = static_cast<long long>(m_buffer->size());
        long long const position = static_cast<long long>(m_position);
        long long target = position;
        bool overflow = false;
        switch (origin) {
        case SeekFrom::Begin:
            target = offset;
            break;
        case SeekFrom::Current:
            overflow = __builtin_add_overflow(position, offset, &target);
            break;
        case SeekFrom::End:
            overflow = __builtin_sub_overflow(size, offset, &target);
            break;
        }
        if (overflow || target < 0 || target > size)
            Private::throwInvalidSeek();
        m_position = static_cast<unsigned long long>(target);
        return m_position;
    }

    // Resizes the buffer (a borrowed one refuses); the position stays.
    void setSize(unsigned long long size) override { m_buffer->resize(size); }

    // The buffer, shared.
    Rc::Pointer<Buffer> const& getBuffer() const { return m_buffer; }

    ~BasicMemoryStream() override = default;

private:
    // n elements when there is no storage yet, else the capacity doubled
    // until it holds n.
    static unsigned long long grownCapacity(unsigned long long capacity, unsigned long long n)
    {
        if (capacity == 0)
            return n;
        while (capacity < n) {
            if (capacity > std::numeric_limits<unsigned long long>::max() / 2)
                return n;
            capacity *= 2;
        }
        return capacity;
    }

    static void copy(T* destination, T const* source, unsigned long long n)
    {
        if (n != 0)
            std::memmove(destination, source, n * sizeof(T));
    }

    Rc::Pointer<Buffer> m_buffer;
    unsigned long long m_position;
};

} // namespace System::Io
