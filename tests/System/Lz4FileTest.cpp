// The LZ4 block reader, with blocks made by LZ4_compress_default: blocks of
// exactly 256 KiB and one byte more, malformed blocks, fewer bytes than
// asked for, a size beyond the library's, and an output that takes less.
#include "System/Lz4File.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "Support/Compress.h"
#include "Support/LangThrown.h"
#include "Support/RecordingStream.h"

namespace {

constexpr size_t kLimit = 262144;

struct Streams
{
    Rc::Pointer<RecordingStream> in;
    Rc::Pointer<RecordingStream> out;
    LangThrown thrown;
};

Streams Decompress(Bytes const& input, unsigned long long n)
{
    Streams run;
    run.in.create(input);
    run.out.create();
    run.thrown = CatchLang([&] { System::Lz4File::decompress(run.in, run.out, n); });
    return run;
}

TEST(Lz4File, DecodesOneBlockOfUpTo256KiB)
{
    Bytes const original = Counting(kLimit);
    Bytes const block = Lz4Block(original);
    // Reading starts at the stream's position and takes exactly n bytes.
    Streams const run = Decompress(block + Hex("EE EE"), block.size());
    EXPECT_EQ(run.thrown.type, nullptr) << run.thrown.what;
    EXPECT_EQ(run.out->content, original);
    EXPECT_EQ(run.out->calls, (std::vector<std::string>{"write 262144 -> 262144"}));
    EXPECT_EQ(run.in->calls, (std::vector<std::string>{"read " + std::to_string(block.size()) + " -> " +
                                                       std::to_string(block.size())}));
}

TEST(Lz4File, RefusesBadBlocksAndSizes)
{
    Bytes const tooLong = Lz4Block(Counting(kLimit + 1));
    Bytes const block = Lz4Block(Counting(1000));
    Bytes truncated(block.begin(), block.end() - 5);
    struct Case
    {
        char const* name;
        Bytes input;
        unsigned long long n;
    } const cases[] = {
        {"decodes to 262145 bytes", tooLong, tooLong.size()},
        {"n past the bytes available", block, block.size() + 1},
        {"truncated block", truncated, truncated.size()},
        {"no bytes", {}, 0},
        {"n beyond a 32-bit size", block, static_cast<unsigned long long>(INT_MAX) + 1},
    };
    for (Case const& c : cases) {
        Streams const run = Decompress(c.input, c.n);
        EXPECT_TRUE(run.thrown.Is<Lang::Exception>()) << c.name;
        EXPECT_EQ(run.thrown.what, "Error decompressing LZ4 data") << c.name;
        EXPECT_TRUE(run.out->calls.empty()) << c.name;
    }
    // A size the library cannot take is refused before anything is read.
    EXPECT_TRUE(Decompress(block, ~0ull).in->calls.empty());
}

TEST(Lz4File, AnOutputThatTakesLessIsAnError)
{
    Bytes const block = Lz4Block(Counting(1000));
    Rc::Pointer<RecordingStream> in;
    in.create(block);
    Rc::Pointer<RecordingStream> out;
    out.create();
    out->writeLimit = 999;
    EXPECT_EQ(CatchLang([&] { System::Lz4File::decompress(in, out, block.size()); }).what, "Did not write all bytes");
    in->position = 0;
    out->failWrites = true;
    EXPECT_THROW(System::Lz4File::decompress(in, out, block.size()), std::runtime_error);
}

} // namespace
