// Compressed DIAG frames made here with zlib (compress2) and liblz4
// (LZ4_compress_default, LZ4F_compressFrame): the edge table, HDLC and
// marked inner frames, truncated and oversize inputs, a zlib bomb and an
// LZ4 frame passed as a block, each with the warnings it publishes.
#include "Diag/CompressedFrame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Lang/InsufficientBufferException.h"
#include "Lang/NullPointerException.h"
#include "Support/Bytes.h"
#include "Support/Compress.h"
#include "Support/HdlcEncoder.h"
#include "Support/LangThrown.h"
#include "Support/RecordingPublisher.h"

namespace {

typedef Diag::CompressedFrame::Buffer Buffer;

std::string Warning(char const* summary, std::string const& details)
{
    return std::string("1|Compressed Frame|") + summary + "|" + details;
}

constexpr unsigned char kLz4 = 0;
constexpr unsigned char kZlib = 1;
constexpr unsigned char kMarked = 0;
constexpr unsigned char kHdlc = 1;

// The frame after its command byte; the payload length is the payload's
// own unless given.
Bytes Frame(unsigned char algorithm, unsigned char option, Bytes const& payload, long long length = -1)
{
    unsigned long long const n = length < 0 ? payload.size() : static_cast<unsigned long long>(length);
    Bytes frame = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), option, algorithm, 0xAB, 0xCD};
    return frame + payload;
}

struct Result
{
    std::vector<std::string> entries; // "+<hex>" valid, "-<hex>" invalid
    std::vector<std::string> messages;
};

Result Split(Bytes const& bytes)
{
    Rc::Pointer<Buffer> frame;
    frame.create();
    frame->assign(bytes.data(), bytes.size());
    RecordingPublisher publisher;
    Diag::CompressedFrame compressed(frame, &publisher);
    Result result;
    unsigned long long const count = compressed.getDecompressedFrameCount();
    for (unsigned long long i = 0; i < count; ++i) {
        Rc::Pointer<Buffer> const entry = compressed.getDecompressedFrame(i);
        Bytes const content(entry->data(), entry->data() + entry->size());
        result.entries.push_back((compressed.isDecompressedFrameValid(i) ? "+" : "-") + ToHex(content));
    }
    EXPECT_THROW(compressed.getDecompressedFrame(count), std::out_of_range);
    result.messages = publisher.messages;
    return result;
}

Bytes const kMarkedPair = Hex("7E 01 03 00 AA BB CC 7E 7E 01 01 00 DD 7E");

TEST(CompressedFrame, MarkedFramesBothAlgorithms)
{
    for (Bytes const& payload : {Zlib(kMarkedPair), Lz4Block(kMarkedPair)}) {
        unsigned char const algorithm = payload == Zlib(kMarkedPair) ? kZlib : kLz4;
        Result const r = Split(Frame(algorithm, kMarked, payload));
        EXPECT_EQ(r.entries, (std::vector<std::string>{"+AA BB CC", "+DD"}));
        EXPECT_TRUE(r.messages.empty());
    }
}

TEST(CompressedFrame, MarkedFrameFaults)
{
    Bytes badEnd = kMarkedPair;
    badEnd.back() = 0x00;
    Bytes const badEndFrame = Frame(kZlib, kMarked, Zlib(badEnd));
    Result const end = Split(badEndFrame);
    EXPECT_EQ(end.entries, (std::vector<std::string>{"+AA BB CC", "+DD", "-" + ToHex(badEndFrame)}));
    EXPECT_EQ(end.messages, (std::vector<std::string>{Warning("Invalid compressed frame", "Invalid end marker")}));

    Bytes const badStartFrame = Frame(kLz4, kMarked, Lz4Block(Hex("00 01 01 00 DD 7E")));
    Result const start = Split(badStartFrame);
    EXPECT_EQ(start.entries, (std::vector<std::string>{"-" + ToHex(badStartFrame)}));
    EXPECT_EQ(start.messages, (std::vector<std::string>{Warning("Invalid compressed frame", "Invalid start marker")}));

    Bytes const versionFrame = Frame(kZlib, kMarked, Zlib(Hex("7E 02 01 00 DD 7E")));
    EXPECT_EQ(Split(versionFrame).messages,
              (std::vector<std::string>{Warning("Invalid compressed frame", "Unknown payload version")}));

    // A length past the decompressed bytes keeps the bytes that are there,
    // and the splitting ends quietly; so does a cut inside a header.
    Result const cut = Split(Frame(kZlib, kMarked, Zlib(Hex("7E 01 01 00 DD 7E 7E 01 05 00 AA BB"))));
    EXPECT_EQ(cut.entries, (std::vector<std::string>{"+DD", "+AA BB"}));
    EXPECT_TRUE(cut.messages.empty());
    EXPECT_EQ(Split(Frame(kZlib, kMarked, Zlib(Hex("7E 01 01 00 DD 7E 7E 01 05")))).entries,
              (std::vector<std::string>{"+DD"}));
}

TEST(CompressedFrame, HdlcFrames)
{
    // Three frames and bytes after the last flag, which form a fourth; one
    // frame of nothing but its check bytes is skipped with a warning.
    Bytes trailing = HdlcEncode(Hex("44 7E 45"));
    trailing.pop_back();
    Bytes const inner =
        HdlcEncode(Hex("10 01 02")) + HdlcEncode(Bytes{}) + HdlcEncode(Hex("7D 7E")) + HdlcEncode(Hex("33")) + trailing;
    for (bool lz4 : {false, true}) {
        Result const r = Split(Frame(lz4 ? kLz4 : kZlib, kHdlc, lz4 ? Lz4Block(inner) : Zlib(inner)));
        EXPECT_EQ(r.entries, (std::vector<std::string>{"+10 01 02", "+7D 7E", "+33", "+44 7E 45"}));
        EXPECT_EQ(r.messages, (std::vector<std::string>{
                                  Warning("Invalid HDLC frame", "Invalid HDLC frame found.  Skipping frame.")}));
    }
}

TEST(CompressedFrame, UnrecognisedAlgorithmAndOption)
{
    Bytes const payload = Zlib(kMarkedPair);
    // The option is not looked at for an unknown algorithm.
    Result const algorithm = Split(Frame(2, 7, payload));
    EXPECT_EQ(algorithm.entries, (std::vector<std::string>{"-" + ToHex(payload)}));
    EXPECT_EQ(algorithm.messages, (std::vector<std::string>{Warning("Could not decompress compressed frame",
                                                                    "Did not recognize compression algorithm 2")}));
    Result const option = Split(Frame(kZlib, 2, payload));
    EXPECT_EQ(option.entries, (std::vector<std::string>{"-" + ToHex(payload)}));
    EXPECT_EQ(option.messages, (std::vector<std::string>{Warning("Could not HDLC decode compressed frame",
                                                                 "Did not recognize HDLC encoding option2")}));
}

TEST(CompressedFrame, CorruptTruncatedAndOversizeInput)
{
    struct Case
    {
        char const* name;
        Bytes frame;
        std::string details;
    };
    Bytes const lz4Frame = Lz4Frame(kMarkedPair);
    Case const cases[] = {
        {"not zlib", Frame(kZlib, kMarked, Hex("01 02 03 04 05")), "Could not decompress data"},
        {"payload length past the frame", Frame(kZlib, kMarked, Zlib(kMarkedPair), 200),
         "Payload length 200 exceeds the " + std::to_string(Zlib(kMarkedPair).size()) + " bytes after the header"},
        {"zlib bomb", Frame(kZlib, kHdlc, Zlib(Bytes(8 << 20, 0))), "Decompressed data exceeds 2097152 bytes"},
        {"LZ4 past 256 KiB", Frame(kLz4, kMarked, Lz4Block(Bytes(262145, 0))), "Error decompressing LZ4 data"},
        {"LZ4 frame as a block", Frame(kLz4, kMarked, lz4Frame), "Error decompressing LZ4 data"},
    };
    for (Case const& c : cases) {
        ASSERT_LT(c.frame.size(), 70000u) << c.name;
        Result const r = Split(c.frame);
        EXPECT_EQ(r.entries, (std::vector<std::string>{"-" + ToHex(c.frame)})) << c.name;
        EXPECT_EQ(r.messages, (std::vector<std::string>{Warning("Invalid compressed frame", c.details)})) << c.name;
    }
    // Exactly the cap is still taken: one frame too long for a frame
    // stream, delivered empty. With no entry, Split's two requests (the
    // count and the index past it) each decompress anew.
    Result const atCap = Split(Frame(kZlib, kHdlc, Zlib(Bytes(Diag::CompressedFrame::kMaxInflatedSize, 0))));
    EXPECT_TRUE(atCap.entries.empty());
    std::string const skipped = Warning("Invalid HDLC frame", "Invalid HDLC frame found.  Skipping frame.");
    EXPECT_EQ(atCap.messages, (std::vector<std::string>{skipped, skipped}));
}

TEST(CompressedFrame, ShortFramesEmptyOutputAndRequests)
{
    Rc::Pointer<Buffer> frame;
    frame.create();
    Bytes const five = Hex("01 00 01 01 00");
    frame->assign(five.data(), five.size());
    RecordingPublisher publisher;
    Diag::CompressedFrame shortFrame(frame, &publisher);
    EXPECT_THROW(shortFrame.isDecompressedFrameValid(0), std::out_of_range);
    LangThrown const thrown = CatchLang([&] { shortFrame.getDecompressedFrameCount(); });
    EXPECT_TRUE(thrown.Is<Lang::InsufficientBufferException>());
    EXPECT_EQ(thrown.what, "Insufficient bytes (5) for cast to N4Diag21CompressedFrameRecordE (6)");
    EXPECT_TRUE(publisher.messages.empty());

    Diag::CompressedFrame none(Rc::Pointer<Buffer>(), &publisher);
    EXPECT_TRUE(CatchLang([&] { none.getDecompressedFrameCount(); }).Is<Lang::NullPointerException>());

    // No output: no entry and no message, on every request.
    Bytes const empty = Frame(kZlib, kMarked, Zlib(Bytes{}));
    frame->assign(empty.data(), empty.size());
    Diag::CompressedFrame nothing(frame, &publisher);
    EXPECT_EQ(nothing.getDecompressedFrameCount(), 0u);
    EXPECT_EQ(nothing.getDecompressedFrameCount(), 0u);
    EXPECT_THROW(nothing.getDecompressedFrame(0), std::out_of_range);
    EXPECT_TRUE(publisher.messages.empty());

    // Without a publisher the process-wide one takes the warnings.
    Bytes const unknown = Frame(5, 0, Hex("00"));
    frame->assign(unknown.data(), unknown.size());
    Diag::CompressedFrame unpublished(frame, nullptr);
    EXPECT_EQ(unpublished.getDecompressedFrameCount(), 1u);
    EXPECT_FALSE(unpublished.isDecompressedFrameValid(0));
}

} // namespace
