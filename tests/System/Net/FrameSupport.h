// Helpers of the frame stream tests: memory streams over byte strings, and a
// stream that hands out one byte per read.
#pragma once

#include <algorithm>

#include "Support/Bytes.h"
#include "Support/HdlcEncoder.h"
#include "System/Io/BasicMemoryStream.h"

typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;
typedef Lang::Containers::BasicSharedBuffer<unsigned char> ByteBuffer;

// Appends at the end of a memory stream without moving its read position.
inline void Arrive(Rc::Pointer<MemoryStream> const& stream, Bytes const& bytes)
{
    unsigned long long const position = stream->seek(0, System::Io::SeekFrom::Current);
    stream->seek(0, System::Io::SeekFrom::End);
    stream->write(bytes.data(), bytes.size());
    stream->seek(static_cast<long long>(position), System::Io::SeekFrom::Begin);
}

inline Bytes BytesOf(ByteBuffer const& buffer)
{
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Hands out at most one byte per read.
class TrickleStream : public MemoryStream
{
public:
    unsigned long long read(unsigned char* data, unsigned long long n) override
    {
        return MemoryStream::read(data, std::min<unsigned long long>(n, 1));
    }
};

// A memory stream over the bytes, standing at their start; one of a class
// derived from it when asked (StreamOf<TrickleStream>).
template <class Stream = MemoryStream>
Rc::Pointer<MemoryStream> StreamOf(Bytes const& bytes)
{
    Rc::Pointer<Stream> stream;
    stream.create();
    if (!bytes.empty())
        stream->write(bytes.data(), bytes.size());
    stream->seek(0, System::Io::SeekFrom::Begin);
    return stream;
}
