// Byte streams the stream-reading targets share: a memory stream over the
// input that hands out at most so many bytes per read, and an output that
// keeps only the count and a hash of what it was given.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "System/Io/BasicMemoryStream.h"

namespace fuzz {

typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;

// A memory stream over a copy of the bytes; a step of 0 reads whole.
class TrickleStream : public MemoryStream
{
public:
    TrickleStream(std::vector<std::uint8_t> const& bytes, unsigned long long step) : mStep(step)
    {
        if (!bytes.empty())
            MemoryStream::write(bytes.data(), bytes.size());
        seek(0, System::Io::SeekFrom::Begin);
    }

    unsigned long long read(unsigned char* data, unsigned long long n) override
    {
        return MemoryStream::read(data, mStep == 0 ? n : std::min(n, mStep));
    }

    bool atEnd() { return seek(0, System::Io::SeekFrom::Current) == getBuffer()->size(); }

private:
    unsigned long long mStep;
};

// Takes every write whole; keeps the count and an FNV-1a hash of the bytes.
class HashStream : public System::Io::BasicStream<unsigned char>
{
public:
    unsigned long long count = 0;
    std::uint64_t hash = 14695981039346656037ull;

    void close() override {}
    void flush() override {}
    void setSize(unsigned long long) override {}
    unsigned long long seek(long long, System::Io::SeekFrom) override { return count; }
    unsigned long long read(unsigned char*, unsigned long long) override { return 0; }
    unsigned long long write(unsigned char const* data, unsigned long long n) override
    {
        for (unsigned long long i = 0; i < n; ++i)
            hash = (hash ^ data[i]) * 1099511628211ull;
        count += n;
        return n;
    }
};

} // namespace fuzz
