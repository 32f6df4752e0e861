// A byte stream over a vector of bytes that records every call it gets, for
// tests of the layers above a stream. It behaves as a file does: seeks may
// go past the end, and a write there leaves a gap of zeros. It can be told
// to take at most so many bytes per write, or to throw on writes.
//
// The record holds one line per call: "read <n> -> <delivered>",
// "write <n> -> <taken>", "seek <offset> <origin> -> <position>", "flush",
// "close", "setSize <n>".
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/Bytes.h"
#include "System/Io/BasicStream.h"

class RecordingStream : public System::Io::BasicStream<unsigned char>
{
public:
    explicit RecordingStream(Bytes content = {}) : content(std::move(content)) {}

    Bytes content;
    unsigned long long position = 0;
    std::vector<std::string> calls;
    bool closed = false;

    // The most one write takes; writes throw std::runtime_error("disk full")
    // while failWrites is set.
    unsigned long long writeLimit = ~0ull;
    bool failWrites = false;

    void close() override
    {
        calls.push_back("close");
        closed = true;
    }

    unsigned long long read(unsigned char* data, unsigned long long n) override
    {
        unsigned long long const k = position < content.size() ? std::min<unsigned long long>(n, content.size() - position) : 0;
        std::copy_n(content.begin() + static_cast<long>(position), k, data);
        position += k;
        calls.push_back("read " + std::to_string(n) + " -> " + std::to_string(k));
        return k;
    }

    unsigned long long write(unsigned char const* data, unsigned long long n) override
    {
        if (failWrites) {
            calls.push_back("write " + std::to_string(n) + " -> throws");
            throw std::runtime_error("disk full");
        }
        unsigned long long const k = std::min(n, writeLimit);
        if (content.size() < position + k)
            content.resize(position + k, 0);
        std::copy_n(data, k, content.begin() + static_cast<long>(position));
        position += k;
        calls.push_back("write " + std::to_string(n) + " -> " + std::to_string(k));
        return k;
    }

    unsigned long long seek(long long offset, Lang::Enumeration<System::Io::SeekFromEnumerationTraits> origin) override
    {
        long long const base = origin == System::Io::SeekFrom::Begin     ? 0
                               : origin == System::Io::SeekFrom::Current ? static_cast<long long>(position)
                                                                          : static_cast<long long>(content.size());
        if (base + offset < 0)
            throw std::runtime_error("seek before the start");
        position = static_cast<unsigned long long>(base + offset);
        calls.push_back("seek " + std::to_string(offset) + " " + std::to_string(static_cast<int>(origin)) + " -> " +
                        std::to_string(position));
        return position;
    }

    void flush() override { calls.push_back("flush"); }

    void setSize(unsigned long long size) override
    {
        calls.push_back("setSize " + std::to_string(size));
        content.resize(size, 0);
    }

    // The calls so far, which are then forgotten.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

// Bytes 0, 1, 2, ... wrapping at 251, so that every offset of a long run
// reads differently from its neighbours.
inline Bytes Counting(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i % 251);
    return out;
}
