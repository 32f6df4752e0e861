// What every fuzz target shares: the check that ends a run with a finding,
// and a reader that takes the fields a target needs from the front of its
// input (an exhausted input reads as zeros, so every input is usable).
//
// A target is one function, LLVMFuzzerTestOneInput, over one input. It runs
// under libFuzzer in the fuzz configuration, and over the seeds and the
// regression inputs in the normal test suite (fuzz/Replay.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A property of the reader that the input broke: reported, then the
// process aborts so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* condition)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", condition);
    std::fflush(stderr);
    std::abort();
}

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    bool empty() const { return mPos == mSize; }
    std::size_t remaining() const { return mSize - mPos; }

    std::uint8_t byte() { return empty() ? 0 : mData[mPos++]; }

    // Little-endian.
    std::uint16_t u16()
    {
        std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::uint32_t u32()
    {
        std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }
    std::uint64_t u64()
    {
        std::uint64_t low = u32();
        return low | (static_cast<std::uint64_t>(u32()) << 32);
    }

    // The next n bytes, fewer at the end of the input.
    std::vector<std::uint8_t> bytes(std::size_t n)
    {
        if (n > remaining())
            n = remaining();
        std::vector<std::uint8_t> out(mData + mPos, mData + mPos + n);
        mPos += n;
        return out;
    }
    std::vector<std::uint8_t> rest() { return bytes(remaining()); }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

// Writes size bytes to a new file at path (an old one is replaced); false
// when the file cannot be written whole.
inline bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* const out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool const written = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

// A directory of the target's files for the life of the process; its
// path is empty when none could be made.
class WorkDir
{
public:
    WorkDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mistrel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            mPath = pattern;
    }
    ~WorkDir()
    {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// The whole file in one read (a stream iterator would take most of a run's
// time under instrumentation); empty when it cannot be read.
inline std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        if (std::fseek(f, 0, SEEK_END) == 0) {
            long size = std::ftell(f);
            if (size > 0) {
                bytes.resize(static_cast<std::size_t>(size));
                std::rewind(f);
                bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
            }
        }
        std::fclose(f);
    }
    return bytes;
}

} // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::fuzz::fail(#condition))
