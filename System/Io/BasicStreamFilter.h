// System::Io::BasicStreamFilter<T>: a stream that hands every operation to
// an inner stream, the base of streams that change what passes through. It
// holds one reference to the inner stream, none after close(). Destroying
// a filter releases the inner stream without closing it.
#pragma once

#include "System/Io/BasicStream.h"

namespace System::Io {

namespace Private {

// The throw of a filter made without an inner stream.
[[noreturn]] void throwNoInnerStream();

} // namespace Private

template <class T>
class BasicStreamFilter : public BasicStream<T>
{
public:
    explicit BasicStreamFilter(Rc::Pointer<BasicStream<T>> const& stream) : m_stream(stream)
    {
        if (!m_stream)
            Private::throwNoInnerStream();
    }

    // Closes the inner stream and releases it. A failing close reaches the
    // caller with the reference still held.
    void close() override
    {
        if (!m_stream)
            return;
        m_stream->close();
        m_stream.reset();
    }

    // After close() these throw Lang::NullPointerException.
    unsigned long long read(T* data, unsigned long long count) override { return m_stream->read(data, count); }

    unsigned long long write(T const* data, unsigned long long count) override
    {
        return m_stream->write(data, count);
    }

    unsigned long long seek(long long offset, Lang::Enumeration<SeekFromEnumerationTraits> origin) override
    {
        return m_stream->seek(offset, origin);
    }

    void flush() override { m_stream->flush(); }

    void setSize(unsigned long long size) override { m_stream->setSize(size); }

    ~BasicStreamFilter() override = default;

protected:
    // The inner stream; empty after close().
    Rc::Pointer<BasicStream<T>> const& getStream() const { return m_stream; }

private:
    Rc::Pointer<BasicStream<T>> m_stream;
};

} // namespace System::Io
