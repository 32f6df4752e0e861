// System::Io::BasicStreamAdapter<T, U>: a stream of elements T over a stream
// of units U, the base of the frame streams (T = System::Net::Frame, U =
// unsigned char). Positions convert at a fixed ratio of one element to
// sizeof(T) / sizeof(U) units (8 bytes for a frame):
//
//   seek     the unit stream is sought to ratio x offset; the result is its
//            position divided by the ratio, rounded down
//   flush    forwarded
//   setSize  forwarded, unconverted
//   close    closes the unit stream and releases it; later calls that need
//            it throw Lang::NullPointerException
//
// Elements are objects, not bytes: read and write here refuse to move units
// into or out of them. Each derived stream brings its own read and write.
#pragma once

#include <limits>

#include "System/Io/BasicStream.h"

namespace System::Io {

namespace Private {

// The throws of the adapter ("System/Io/BasicStreamAdapter").
[[noreturn]] void throwNoUnitStream();
[[noreturn]] void throwNoElementTransfer(char const* function);
[[noreturn]] void throwSeekOutOfRange(long long offset);

} // namespace Private

template <class T, class U>
class BasicStreamAdapter : public BasicStream<T>
{
public:
    // Units per element.
    static constexpr unsigned long long kRatio = sizeof(T) / sizeof(U);
    static_assert(kRatio != 0, "an element spans at least one unit");

    explicit BasicStreamAdapter(Rc::Pointer<BasicStream<U>> const& stream) : m_stream(stream)
    {
        if (!m_stream)
            Private::throwNoUnitStream();
    }

    void close() override
    {
        if (!m_stream)
            return;
        m_stream->close();
        m_stream.reset();
    }

    unsigned long long read(T*, unsigned long long) override { Private::throwNoElementTransfer("read"); }

    unsigned long long write(T const*, unsigned long long) override { Private::throwNoElementTransfer("write"); }

    unsigned long long seek(long long offset, Lang::Enumeration<SeekFromEnumerationTraits> origin) override
    {
        return convertReportedElementCount(m_stream->seek(toUnits(offset), origin));
    }

    void flush() override { m_stream->flush(); }

    void setSize(unsigned long long size) override { m_stream->setSize(size); }

    ~BasicStreamAdapter() override = default;

protected:
    virtual unsigned long long convertRequestedElementCount(unsigned long long n) const
    {
        return n > std::numeric_limits<unsigned long long>::max() / kRatio ? std::numeric_limits<unsigned long long>::max()
                                                                            : n * kRatio;
    }

    virtual unsigned long long convertReportedElementCount(unsigned long long n) const { return n / kRatio; }

    // A seek offset in elements as units; one whose units overflow throws
    // Lang::OutOfRangeException ("offset").
    static long long toUnits(long long offset)
    {
        long long units;
        if (__builtin_mul_overflow(offset, static_cast<long long>(kRatio), &units))
            Private::throwSeekOutOfRange(offset);
        return units;
    }

    // The unit stream; empty after close().
    Rc::Pointer<BasicStream<U>> const& getStream() const { return m_stream; }

private:
    Rc::Pointer<BasicStream<U>> m_stream;
};

} // namespace System::Io
