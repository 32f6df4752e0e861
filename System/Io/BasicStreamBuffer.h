// System::Io::BasicStreamBuffer<T>: a stream filter that gathers small reads
// and writes into blocks of one array of s elements:
//
//   begin             write end                      end
//   |  pending output  |                              |
//   begin   read position        read end             end
//   |  (handed out)  |  read-ahead  |                 |
//
// Pending output and read-ahead share the array and so exist one at a time,
// as long as callers keep the usage rule: reading after writing needs
// nothing (a read writes pending output first); writing after reading needs
// a seek in between (only a seek other than the position query drops the
// read-ahead).
//
// Every part of a transfer that is at least one array long goes straight to
// the inner stream, in whole multiples of s; the rest passes through the
// array. Pending output goes down whole: a short write of the inner stream
// is repeated with the rest, and one that takes nothing throws.
//
// Positions are those of the buffered stream itself: the position query and
// seeks from SeekFrom::Current count the pending output in and the unread
// read-ahead out.
#pragma once

#include <algorithm>
#include <cstring>
#include <exception>

#include "System/Io/BasicStreamFilter.h"

namespace System::Io {

namespace Private {

// The throws of the buffer ("System/Io/BasicStreamBuffer").
[[noreturn]] void throwZeroBufferSize(unsigned long long size);
[[noreturn]] void throwNullReadData();
[[noreturn]] void throwNullWriteData();
[[noreturn]] void throwNothingWritten();

} // namespace Private

template <class T>
class BasicStreamBuffer : public BasicStreamFilter<T>
{
public:
    // A size of 0 throws Lang::OutOfRangeException ("Buffer size").
    BasicStreamBuffer(Rc::Pointer<BasicStream<T>> const& stream, unsigned long long size)
        : BasicStreamFilter<T>(stream), m_begin(allocate(size)), m_end(m_begin + size), m_writeEnd(m_begin),
          m_readPosition(m_begin), m_readEnd(m_begin)
    {
    }

    BasicStreamBuffer(BasicStreamBuffer const&) = delete;
    BasicStreamBuffer& operator=(BasicStreamBuffer const&) = delete;

    unsigned long long read(T* data, unsigned long long n) override
    {
        if (data == nullptr)
            Private::throwNullReadData();
        if (m_writeEnd != m_begin)
            writePending();
        unsigned long long done = 0;
        if (m_readPosition != m_readEnd) {
            done = std::min(n, static_cast<unsigned long long>(m_readEnd - m_readPosition));
            std::memcpy(data, m_readPosition, done * sizeof(T));
            m_readPosition += done;
            if (done == n)
                return n;
        }
        m_readPosition = m_readEnd = m_begin;
        unsigned long long const s = size();
        unsigned long long const wanted = n - done;
        if (wanted >= s) {
            unsigned long long const direct = wanted / s * s;
            done += std::min(BasicStreamFilter<T>::read(data + done, direct), direct);
            if (done == n)
                return n;
        }
        unsigned long long const filled = std::min(BasicStreamFilter<T>::read(m_begin, s), s);
        m_readEnd = m_begin + filled;
        unsigned long long const handed = std::min(n - done, filled);
        std::memcpy(data + done, m_begin, handed * sizeof(T));
        m_readPosition += handed;
        return done + handed;
    }

    unsigned long long write(T const* data, unsigned long long n) override
    {
        if (data == nullptr)
            Private::throwNullWriteData();
        if (n == 0)
            return 0;
        unsigned long long done = 0;
        if (m_writeEnd != m_end) {
            done = std::min(static_cast<unsigned long long>(m_end - m_writeEnd), n);
            std::memcpy(m_writeEnd, data, done * sizeof(T));
            m_writeEnd += done;
            if (done == n)
                return n;
        }
        if (m_writeEnd != m_begin)
            writePending();
        unsigned long long const s = size();
        unsigned long long const remaining = n - done;
        if (remaining >= s) {
            unsigned long long const direct = remaining / s * s;
            done += std::min(BasicStreamFilter<T>::write(data + done, direct), direct);
            if (done == n)
                return n;
        }
        unsigned long long const copied = std::min(static_cast<unsigned long long>(m_end - m_writeEnd), n - done);
        std::memcpy(m_writeEnd, data + done, copied * sizeof(T));
        m_writeEnd += copied;
        return done + copied;
    }

    unsigned long long seek(long long offset, Lang::Enumeration<SeekFromEnumerationTraits> origin) override
    {
        unsigned long long const pending = static_cast<unsigned long long>(m_writeEnd - m_begin);
        unsigned long long const unread = static_cast<unsigned long long>(m_readEnd - m_readPosition);
        if (offset == 0 && origin == SeekFrom::Current)
            return BasicStreamFilter<T>::seek(0, SeekFrom::Current) + pending - unread;
        if (pending != 0)
            writePending();
        m_readPosition = m_readEnd = m_begin;
        if (origin != SeekFrom::Current || unread == 0)
            return BasicStreamFilter<T>::seek(offset, origin);
        // The inner stream stands past the read-ahead just dropped.
        long long const back = static_cast<long long>(unread);
        long long adjusted;
        if (!__builtin_sub_overflow(offset, back, &adjusted))
            return BasicStreamFilter<T>::seek(adjusted, SeekFrom::Current);
        BasicStreamFilter<T>::seek(-back, SeekFrom::Current);
        return BasicStreamFilter<T>::seek(offset, SeekFrom::Current);
    }

    void flush() override
    {
        if (m_writeEnd != m_begin)
            writePending();
        BasicStreamFilter<T>::flush();
    }

    // Writes the pending output and closes the inner stream. Both happen
    // even when the write fails, and the failure then reaches the caller
    // (after a failing close of the inner stream, that failure does).
    void close() override
    {
        std::exception_ptr failure;
        if (m_writeEnd != m_begin) {
            try {
                writePending();
            } catch (...) {
                failure = std::current_exception();
                m_writeEnd = m_begin;
            }
        }
        BasicStreamFilter<T>::close();
        if (failure)
            std::rethrow_exception(failure);
    }

    // Closes as close() does, but lets no failure out.
    ~BasicStreamBuffer() override
    {
        try {
            close();
        } catch (...) {
        }
        delete[] m_begin;
    }

private:
    static T* allocate(unsigned long long size)
    {
        if (size == 0)
            Private::throwZeroBufferSize(size);
        return new T[size];
    }

    unsigned long long size() const { return static_cast<unsigned long long>(m_end - m_begin); }

    // Hands [begin, write end) to the inner stream until all of it is taken.
    // On a failure the elements not taken stay pending, from begin.
    void writePending()
    {
        T* taken = m_begin;
        try {
            while (taken != m_writeEnd) {
                unsigned long long const left = static_cast<unsigned long long>(m_writeEnd - taken);
                unsigned long long const count = BasicStreamFilter<T>::write(taken, left);
                if (count == 0)
                    Private::throwNothingWritten();
                taken += std::min(count, left);
            }
        } catch (...) {
            unsigned long long const left = static_cast<unsigned long long>(m_writeEnd - taken);
            std::memmove(m_begin, taken, left * sizeof(T));
            m_writeEnd = m_begin + left;
            throw;
        }
        m_writeEnd = m_begin;
    }

    T* m_begin;
    T* m_end;
    T* m_writeEnd;
    T* m_readPosition;
    T* m_readEnd;
};

} // namespace System::Io
