// System::Io::BasicStream<T>: the reference-counted stream interface that
// files, buffers, filters and memory streams implement. Counts, lengths and
// positions are in elements of T.
//
// The class stays abstract (the counting operations of Rc::IRefCount are
// missing): an object is made as Rc::Heap<X> or Rc::Local<X> around a
// concrete class X and is held as Rc::Pointer<BasicStream<T>>.
//
// A seek with offset 0 from SeekFrom::Current is a position query at every
// layer: it writes no pending output and drops no read-ahead.
#pragma once

#include "Mem/RefCount.h"
#include "System/Io/SeekFrom.h"

namespace System::Io {

template <class T>
class BasicStream : public Rc::IRefCount
{
public:
    virtual void close() = 0;

    // Elements read; 0 at the end of the stream.
    virtual unsigned long long read(T* data, unsigned long long count) = 0;

    // Elements taken.
    virtual unsigned long long write(T const* data, unsigned long long count) = 0;

    // The position after the seek, counted from the start.
    virtual unsigned long long seek(long long offset, Lang::Enumeration<SeekFromEnumerationTraits> origin) = 0;

    virtual void flush() = 0;

    virtual void setSize(unsigned long long size) = 0;

    virtual ~BasicStream() = default;
};

} // namespace System::Io
