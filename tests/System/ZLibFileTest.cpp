// The zlib reader over streams, with fixtures made by the system's zlib:
// large outputs in pieces of at most 256 KiB, large inputs in reads of at
// most 256 KiB, empty and truncated input, refused data (corrupt, raw
// deflate, gzip, a preset dictionary) and bytes after the stream's end.
#include "System/ZLibFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>

#include "Support/LangThrown.h"
#include "Support/RecordingStream.h"

namespace {

// The longest read and write the tests allow. The expected read calls below spell the same number
// as text, so both must change together.
constexpr unsigned long long kPiece = 262144;
// zlib takes the wrapper from windowBits: 15 gives a zlib header and an Adler-32 check, a negative
// value gives neither, and 15 + 16 asks for a gzip wrapper.
constexpr int kZlibWindow = 15;
constexpr int kRawDeflateWindow = -15;
constexpr int kGzipWindow = 31;

// Compresses in a single deflate call, so the output buffer must have room for the whole stream. A
// dictionary has to be set after deflateInit2 and before that call.
Bytes Deflate(Bytes const& data, int windowBits, Bytes const& dictionary = {})
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (!dictionary.empty()) {
        EXPECT_EQ(deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())), Z_OK);
    }
    Bytes out(deflateBound(&stream, data.size()) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The fixed seed repeats the same bytes on each run, and random bytes hardly shrink: 400000 of
// them still compress to more than one piece.
Bytes RandomBytes(size_t n)
{
    std::mt19937 random(11);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<unsigned char>(random());
    return out;
}

struct Streams
{
    Rc::Pointer<RecordingStream> in;
    Rc::Pointer<RecordingStream> out;
};

Streams Decompress(Bytes const& input)
{
    Streams run;
    run.in.create(input);
    run.out.create();
    System::ZLibFile::decompress(run.in, run.out);
    return run;
}

TEST(ZLibFile, LargeOutputArrivesInPiecesInOrder)
{
    Bytes const original = Counting(600000);
    Streams const run = Decompress(Deflate(original, kZlibWindow));
    EXPECT_EQ(run.out->content, original);
    // 600000 bytes in pieces of at most 262144 need at least three writes: 262144 + 262144 +
    // 75712.
    ASSERT_GE(run.out->calls.size(), 3u);
    for (std::string const& call : run.out->calls) {
        unsigned long long const n = std::stoull(call.substr(6));
        EXPECT_LE(n, kPiece) << call;
    }
}

TEST(ZLibFile, LargeInputIsReadInPieces)
{
    Bytes const original = RandomBytes(400000);
    Bytes const compressed = Deflate(original, kZlibWindow);
    ASSERT_GT(compressed.size(), kPiece);
    Streams const run = Decompress(compressed);
    EXPECT_EQ(run.out->content, original);
    // The second read asks for a whole piece and gets the rest. No third read follows, since the
    // stream has ended by then.
    EXPECT_EQ(run.in->calls, (std::vector<std::string>{"read 262144 -> 262144",
                                                       "read 262144 -> " + std::to_string(compressed.size() - kPiece)}));
}

TEST(ZLibFile, BytesAfterTheEndAreNeitherWrittenNorRead)
{
    Bytes const original = Counting(1000);
    // The extra bytes make the input longer than one piece, so a reader that went on would show a
    // second read.
    Streams const run = Decompress(Deflate(original, kZlibWindow) + RandomBytes(300000));
    EXPECT_EQ(run.out->content, original);
    EXPECT_EQ(run.in->calls, (std::vector<std::string>{"read 262144 -> 262144"}));
}

TEST(ZLibFile, EmptyAndTruncatedInputAreNoError)
{
    Streams const empty = Decompress({});
    EXPECT_TRUE(empty.out->content.empty());
    EXPECT_TRUE(empty.out->calls.empty());

    // A stream cut short gives what it holds so far.
    Bytes const original = Counting(600000);
    Bytes compressed = Deflate(original, kZlibWindow);
    compressed.resize(compressed.size() / 2);
    Streams const cut = Decompress(compressed);
    ASSERT_GT(cut.out->content.size(), 1000u);
    // std::equal gets no end for the original, so the cut output has to be the shorter of the two.
    ASSERT_LT(cut.out->content.size(), original.size());
    EXPECT_TRUE(std::equal(cut.out->content.begin(), cut.out->content.end(), original.begin()));
}

TEST(ZLibFile, RefusesWhatIsNotAWholeZlibStream)
{
    Bytes const original = Counting(5000);
    Bytes badCheck = Deflate(original, kZlibWindow);
    badCheck.back() ^= 0x01;
    Bytes badHeader = Deflate(original, kZlibWindow);
    // The two header bytes, read as one big-endian number, must be a multiple of 31. A change of 1
    // breaks that: 0x789C is 30876 = 31 * 996, and 0x789D is not a multiple.
    badHeader[1] ^= 0x01;
    struct Case
    {
        char const* name;
        Bytes input;
    } const cases[] = {
        {"Adler-32 check", badCheck},
        {"header check", badHeader},
        {"raw deflate", Deflate(original, kRawDeflateWindow)},
        {"gzip", Deflate(original, kGzipWindow)},
        {"preset dictionary", Deflate(original, kZlibWindow, Counting(300))},
    };
    for (Case const& c : cases) {
        LangThrown const thrown = CatchLang([&] { Decompress(c.input); });
        EXPECT_TRUE(thrown.Is<Lang::Exception>()) << c.name;
        EXPECT_EQ(thrown.what, "Could not decompress data") << c.name;
    }
}

TEST(ZLibFile, AnOutputThatTakesLessIsAnError)
{
    Rc::Pointer<RecordingStream> in;
    in.create(Deflate(Counting(5000), kZlibWindow));
    Rc::Pointer<RecordingStream> out;
    out.create();
    out->writeLimit = 100;
    EXPECT_EQ(CatchLang([&] { System::ZLibFile::decompress(in, out); }).what, "Did not write all bytes");

    // The streams' own failures pass through.
    in->position = 0;
    // The first run consumed the input, hence the rewind: with nothing to read there would be no
    // write to fail.
    out->failWrites = true;
    EXPECT_THROW(System::ZLibFile::decompress(in, out), std::runtime_error);
}

} // namespace
