// Multi-SIM and compressed frames through the response writer into an
// in-memory file: the ids of both multi-SIM versions, compressed frames made
// here with zlib (compress2) and liblz4 holding HDLC and marked inner
// frames, the raw records of invalid ones, decompression bombs, and the
// bounds on nesting and on decompressions per response.
#include "Diag/Log/FileCreator.h"

#include <gtest/gtest.h>

#include "CompressedFrames.h"
#include "Diag/CompressedFrame.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/Bytes.h"
#include "Support/Compress.h"
#include "Support/HdlcEncoder.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"
#include "Support/RecordingPublisher.h"
#include "FakeFileImpl.h"

namespace {

typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

constexpr long long kDiagEpochTicks = 119604384000000000ll;

struct Writer
{
    FakeLog log;
    RecordingPublisher publisher;
    Rc::Pointer<Diag::Log::FileImpl> file = MakeFake(log);
    Diag::Log::FileCreator creator{Lang::String(), 0, 0, Lang::String(), Rc::Pointer<Diag::VShrink3Hash>(),
                                   Rc::Pointer<Diag::VShrink4Hash>(), &publisher};

    void write(Bytes const& bytes, System::Time::DateTime const& pcTime = System::Time::DateTime(),
               unsigned char subscriptionId = 255, unsigned short processorId = 255)
    {
        Rc::Pointer<Buffer> buffer;
        buffer.create();
        buffer->assign(bytes.data(), bytes.size());
        Rc::Pointer<Diag::Command> command;
        command.create(buffer);
        creator.writeResponse(file, command, pcTime, Diag::Log::LogId::ResponseLogId, subscriptionId, processorId);
    }

    // "<subscription>/<processor>" handed with each packet.
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (FakeLog::Beside const& beside : log.beside)
            out.push_back(std::to_string(beside.subscriptionId) + "/" + std::to_string(beside.processorId));
        return out;
    }

    // "<ids> <record bytes>" for each packet, in file order.
    std::vector<std::string> packets() const
    {
        std::vector<std::string> const idText = ids();
        std::vector<std::string> out;
        for (std::size_t i = 0; i < log.records.size(); ++i)
            out.push_back(idText[i] + " " + ToHex(log.records[i]));
        return out;
    }
};

// A log record: its own code, time stamp 08 07 ... 01, payload.
Bytes Item(unsigned short code, Bytes const& payload)
{
    return LogRecord(code, 0x0102030405060708ull, payload);
}

// The raw 0x1FF0 record of a whole command.
Bytes Raw(Bytes const& command, std::uint64_t stamp = 0)
{
    return LogRecord(0x1FF0, stamp, command);
}

std::string Packet(std::string const& ids, Bytes const& record) { return ids + " " + ToHex(record); }

Bytes MultiSimV1(unsigned short processorId, unsigned subscriptionId, Bytes const& inner)
{
    return Hex("98 01") + LE(processorId, 2) + LE(subscriptionId, 4) + inner;
}

// Name length, time-offset type 3 and offset 0x1122334455667788, the name.
Bytes MultiSimV2(unsigned short processorId, Bytes const& name, Bytes const& inner)
{
    return Hex("98 02") + LE(processorId, 2) + Bytes{static_cast<std::uint8_t>(name.size())} +
           Hex("03 88 77 66 55 44 33 22 11") + name + inner;
}

// A zlib-compressed frame of one marked inner frame.
Bytes ZlibAround(Bytes const& inner) { return Compressed(kZlib, kMarked, Zlib(Marked(inner))); }

std::string const kNoMessages;

std::string Messages(RecordingPublisher const& publisher)
{
    std::string text;
    for (std::string const& line : publisher.messages)
        text += line + "\n";
    return text;
}

TEST(FileCreatorFrames, MultiSimIdsReachTheInnerPackets)
{
    Bytes const item = Item(0x1234, Hex("AA BB CC"));
    Bytes const raw = Hex("4B 01 02 03");
    struct Case
    {
        char const* name;
        Bytes frame;
        std::vector<std::string> packets;
    };
    Case const cases[] = {
        {"v1", MultiSimV1(2, 5, LogResponse(item)), {Packet("5/2", item)}},
        {"v1, subscription cut to 8 bits", MultiSimV1(0x0302, 0x105, raw), {Packet("5/770", Raw(raw))}},
        {"v2, name of 4", MultiSimV2(0x1234, Hex("41 42 43 44"), raw), {Packet("255/4660", Raw(raw))}},
        {"v2, no name", MultiSimV2(9, Bytes{}, LogResponse(item)), {Packet("255/9", item)}},
        {"v1 in v1", MultiSimV1(1, 1, MultiSimV1(7, 9, raw)), {Packet("9/7", Raw(raw))}},
        {"v2 in v1", MultiSimV1(1, 1, MultiSimV2(7, Hex("41"), raw)), {Packet("255/7", Raw(raw))}},
    };
    for (Case const& c : cases) {
        Writer w;
        w.write(c.frame, System::Time::DateTime(), 3, 4);
        EXPECT_EQ(w.packets(), c.packets) << c.name;
        EXPECT_EQ(Messages(w.publisher), kNoMessages) << c.name;
    }
}

TEST(FileCreatorFrames, MultiSimVersionsAndShortFrames)
{
    Writer unknown;
    unknown.write(Hex("98 03 02 00 05 00 00 00 4B"));
    EXPECT_TRUE(unknown.packets().empty());
    EXPECT_EQ(Messages(unknown.publisher),
              "1|VMDL Conversion|Unknown Version|Unknown version for command code 152, version: 3\n");

    // Too short for what the frame announces: nothing is written and nothing
    // read past the end.
    Bytes nameCut = MultiSimV2(2, Hex("41 42 43 44"), Bytes{});
    nameCut.pop_back();
    struct Case
    {
        char const* name;
        Bytes frame;
        std::string what;
    };
    Case const cases[] = {
        {"no version", Hex("98"), "Insufficient bytes (0) for cast to h (1)"},
        {"v1 header cut", Hex("98 01 02 00 05 00 00"),
         "Insufficient bytes (6) for cast to N4Diag18MultiSimResponseV1E (7)"},
        {"v1 without an inner frame", Hex("98 01 02 00 05 00 00 00"),
         "Insufficient bytes (0) for cast to N4Diag13CommandRecordE (1)"},
        {"v2 header cut", Hex("98 02 02 00 00 03 88 77 66 55 44 33 22"),
         "Insufficient bytes (12) for cast to N4Diag18MultiSimResponseV2E (13)"},
        {"v2 name past the end", nameCut, "Insufficient bytes (3) for the ulog name (4)"},
    };
    for (Case const& c : cases) {
        Writer w;
        LangThrown const thrown = CatchLang([&] { w.write(c.frame); });
        EXPECT_TRUE(thrown.Is<Lang::InsufficientBufferException>()) << c.name;
        EXPECT_EQ(thrown.what, c.what) << c.name;
        EXPECT_TRUE(w.packets().empty()) << c.name;
        EXPECT_EQ(Messages(w.publisher), kNoMessages) << c.name;
    }
}

TEST(FileCreatorFrames, CompressedFramesWithHdlcAndMarkedInsides)
{
    // A log response, a raw response holding flag and escape bytes, and a
    // multi-SIM frame around a log response: the first two take the
    // caller's ids, the third the multi-SIM ones.
    Bytes const first = Item(0x1234, Hex("AA BB"));
    Bytes const second = Item(0x4321, Hex("7E 7D"));
    Bytes const raw = Hex("4B 7E 7D 01");
    std::vector<Bytes> const inner = {LogResponse(first), raw, MultiSimV1(2, 5, LogResponse(second))};
    Bytes hdlc, marked;
    for (Bytes const& frame : inner) {
        hdlc = hdlc + HdlcEncode(frame);
        marked = marked + Marked(frame);
    }
    std::vector<std::string> const expected = {Packet("3/4", first), Packet("3/4", Raw(raw)), Packet("5/2", second)};
    struct Case
    {
        char const* name;
        Bytes frame;
    };
    Case const cases[] = {
        {"zlib, HDLC", Compressed(kZlib, kHdlc, Zlib(hdlc))},
        {"LZ4, HDLC", Compressed(kLz4, kHdlc, Lz4Block(hdlc))},
        {"zlib, marked", Compressed(kZlib, kMarked, Zlib(marked))},
        {"LZ4, marked", Compressed(kLz4, kMarked, Lz4Block(marked))},
    };
    for (Case const& c : cases) {
        Writer w;
        w.write(c.frame, System::Time::DateTime(), 3, 4);
        EXPECT_EQ(w.packets(), expected) << c.name;
        EXPECT_EQ(Messages(w.publisher), kNoMessages) << c.name;
    }

    // A multi-SIM frame around a compressed frame: its ids are the caller's
    // of the compressed frame.
    Writer w;
    w.write(MultiSimV1(6, 8, Compressed(kZlib, kMarked, Zlib(Marked(raw)))));
    EXPECT_EQ(w.packets(), (std::vector<std::string>{Packet("8/6", Raw(raw))}));
}

TEST(FileCreatorFrames, InvalidCompressedFramesAreStoredAsTheWholeCommand)
{
    Bytes const raw = Hex("4B 01");
    Bytes badEnd = Marked(raw) + Marked(raw);
    badEnd.back() = 0x00;
    struct Case
    {
        char const* name;
        Bytes frame;
        std::string message;
        std::size_t converted; // raw inner packets before the whole frame
    };
    Case const cases[] = {
        {"bad end marker", Compressed(kZlib, kMarked, Zlib(badEnd)), "Invalid compressed frame|Invalid end marker", 2},
        {"unknown algorithm", Compressed(2, kMarked, Hex("01 02 03")),
         "Could not decompress compressed frame|Did not recognize compression algorithm 2", 0},
        {"unknown option", Compressed(kZlib, 5, Zlib(raw)),
         "Could not HDLC decode compressed frame|Did not recognize HDLC encoding option5", 0},
        {"zlib bomb", Compressed(kZlib, kHdlc, Zlib(Bytes(8 << 20, 0x4B))),
         "Invalid compressed frame|Decompressed data exceeds 2097152 bytes", 0},
        {"LZ4 bomb", Compressed(kLz4, kHdlc, Lz4Block(Bytes(262145, 0x4B))),
         "Invalid compressed frame|Error decompressing LZ4 data", 0},
    };
    for (Case const& c : cases) {
        ASSERT_LT(c.frame.size(), 40000u) << c.name;
        Writer w;
        w.write(c.frame, System::Time::DateTime(), 3, 4);
        std::vector<std::string> expected(c.converted, Packet("3/4", Raw(raw)));
        expected.push_back(Packet("3/4", Raw(c.frame)));
        EXPECT_EQ(w.packets(), expected) << c.name;
        EXPECT_EQ(Messages(w.publisher), "1|Compressed Frame|" + c.message + "\n") << c.name;
        // Zero PC time: time stamp 0, handed on as the DIAG epoch.
        EXPECT_EQ(w.log.beside.back().pcTicks, kDiagEpochTicks) << c.name;
    }

    // A PC time stamps the raw record: the epoch plus one unit of 1.25 ms.
    Writer timed;
    Bytes const unknown = Compressed(7, kMarked, Hex("00"));
    timed.write(unknown, System::Time::DateTime::fromTicks(kDiagEpochTicks + 12500), 3, 4);
    EXPECT_EQ(timed.packets(), (std::vector<std::string>{Packet("3/4", Raw(unknown, 0x10000))}));
    ASSERT_EQ(timed.log.beside.size(), 1u);
    EXPECT_EQ(timed.log.beside[0].pcTicks, kDiagEpochTicks + 12500);
}

TEST(FileCreatorFrames, CompressedFramesThatCannotBeStored)
{
    // Too short for the header after the command code.
    Writer shortFrame;
    LangThrown const cut = CatchLang([&] { shortFrame.write(Hex("9B 01 00 01 01 00")); });
    EXPECT_TRUE(cut.Is<Lang::InsufficientBufferException>());
    EXPECT_EQ(cut.what, "Insufficient bytes (5) for cast to N4Diag21CompressedFrameRecordE (6)");
    EXPECT_TRUE(shortFrame.packets().empty());

    // An invalid frame too long for one record is refused, not cut.
    Writer longFrame;
    Bytes const frame = Compressed(7, kMarked, Hex("00")) + Bytes(65600, 0);
    LangThrown const tooLong = CatchLang([&] { longFrame.write(frame); });
    EXPECT_TRUE(tooLong.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(tooLong.what, "length (65620) out of range [0, 65535]");
    EXPECT_TRUE(longFrame.packets().empty());
}

// k wrappers around the bytes, wrap(0, ...) the innermost.
template <class Wrap>
Bytes Nest(unsigned k, Bytes bytes, Wrap wrap)
{
    for (unsigned i = 0; i < k; ++i)
        bytes = wrap(i, bytes);
    return bytes;
}

TEST(FileCreatorFrames, WrappersNestedPastTheDepthAreStoredRaw)
{
    unsigned const depth = Diag::CompressedFrame::kMaxNestingDepth;
    ASSERT_EQ(depth, 16u);
    Bytes const raw = Hex("4B 01 02");
    // The innermost multi-SIM frame carries 9/7, the others 1/1.
    auto const multiSim = [](unsigned i, Bytes const& inner) {
        return i == 0 ? MultiSimV1(7, 9, inner) : MultiSimV1(1, 1, inner);
    };
    auto const compressed = [](unsigned, Bytes const& inner) { return ZlibAround(inner); };
    auto const mixed = [](unsigned i, Bytes const& inner) {
        return i % 2 == 0 ? ZlibAround(inner) : MultiSimV1(1, 1, inner);
    };

    // Seventeen wrappers, at depths 0 to 16, are all opened.
    Writer deepest;
    deepest.write(Nest(depth + 1, raw, multiSim));
    EXPECT_EQ(deepest.packets(), (std::vector<std::string>{Packet("9/7", Raw(raw))}));
    Writer deepestCompressed;
    deepestCompressed.write(Nest(depth + 1, raw, compressed), System::Time::DateTime(), 3, 4);
    EXPECT_EQ(deepestCompressed.packets(), (std::vector<std::string>{Packet("3/4", Raw(raw))}));
    EXPECT_EQ(Messages(deepest.publisher) + Messages(deepestCompressed.publisher), kNoMessages);

    // An eighteenth, at depth 17, is stored whole: a multi-SIM frame without
    // ids of its own, a compressed frame with the ids it was given.
    auto const tooDeep = [](char const* code) {
        return std::string("1|VMDL Conversion|Frame nested too deep|Frame with command code ") + code +
               " stored unconverted: nested 17 deep, at most 16 levels are opened\n";
    };
    Writer multiSimPast;
    multiSimPast.write(Nest(depth + 2, raw, multiSim));
    EXPECT_EQ(multiSimPast.packets(), (std::vector<std::string>{Packet("255/255", Raw(MultiSimV1(7, 9, raw)))}));
    EXPECT_EQ(Messages(multiSimPast.publisher), tooDeep("152"));
    Writer compressedPast;
    compressedPast.write(Nest(depth + 2, raw, compressed), System::Time::DateTime(), 3, 4);
    EXPECT_EQ(compressedPast.packets(), (std::vector<std::string>{Packet("3/4", Raw(ZlibAround(raw)))}));
    EXPECT_EQ(Messages(compressedPast.publisher), tooDeep("155"));
    // Both kinds count alike: the wrapper at depth 17 is the innermost
    // compressed frame (made at step 0), which the multi-SIM frame at depth
    // 16 hands on with 1/1.
    Writer mixedPast;
    mixedPast.write(Nest(depth + 2, raw, mixed));
    EXPECT_EQ(mixedPast.packets(), (std::vector<std::string>{Packet("1/1", Raw(ZlibAround(raw)))}));
    EXPECT_EQ(Messages(mixedPast.publisher), tooDeep("155"));
}

TEST(FileCreatorFrames, DecompressionsPerResponseAreBounded)
{
    // An outer frame of seventeen compressed frames, each around a raw
    // response of its own: with the outer one, seventeen decompressions are
    // allowed, so the last inner frame is stored whole.
    unsigned const allowed = Diag::CompressedFrame::kMaxNestingDepth + 1;
    Bytes marked;
    std::vector<std::string> expected;
    for (unsigned i = 0; i < allowed; ++i) {
        Bytes const raw = Hex("4B") + Bytes{static_cast<std::uint8_t>(i)};
        marked = marked + Marked(ZlibAround(raw));
        expected.push_back(Packet("3/4", Raw(i + 1 < allowed ? raw : ZlibAround(raw))));
    }
    Bytes const outer = Compressed(kZlib, kMarked, Zlib(marked));
    std::string const warning = "1|VMDL Conversion|Too many compressed frames|Frame with command code 155 stored "
                                "unconverted: more than 17 compressed frames inside one response\n";
    // Each response counts afresh.
    for (int round = 0; round < 2; ++round) {
        Writer w;
        w.write(outer, System::Time::DateTime(), 3, 4);
        EXPECT_EQ(w.packets(), expected) << round;
        EXPECT_EQ(Messages(w.publisher), warning) << round;
    }
}

TEST(FileCreatorFrames, DecompressedBytesPerResponseAreBounded)
{
    // Inner frames of 32 raw responses of 65,523 bytes each (the most a
    // record holds), just under one decompression's cap. With those of two
    // opened the response's entries pass twice the cap, so the third inner
    // frame is stored whole.
    Bytes big(65523, 0x5A);
    big[0] = 0x4B;
    Bytes bigs;
    for (int i = 0; i < 32; ++i)
        bigs = bigs + Marked(big);
    ASSERT_LE(bigs.size(), Diag::CompressedFrame::kMaxInflatedSize);
    Bytes const inner = Compressed(kZlib, kMarked, Zlib(bigs));
    Bytes const outer = Compressed(kZlib, kMarked, Zlib(Marked(inner) + Marked(inner) + Marked(inner)));
    // The outer entries make up the rest of twice the cap.
    ASSERT_GE(3 * inner.size() + 2 * 32 * big.size(), 2 * Diag::CompressedFrame::kMaxInflatedSize);

    Writer w;
    w.write(outer, System::Time::DateTime(), 3, 4);
    // Compared as bytes: the hexadecimal text of 4 MiB takes long to make.
    std::vector<Bytes> expected(64, Raw(big));
    expected.push_back(Raw(inner));
    EXPECT_TRUE(w.log.records == expected);
    EXPECT_EQ(w.ids(), std::vector<std::string>(65, "3/4"));
    EXPECT_EQ(Messages(w.publisher), "1|VMDL Conversion|Too many compressed frames|Frame with command code 155 stored "
                                     "unconverted: more than 4194304 decompressed bytes inside one response\n");
}

TEST(FileCreatorFrames, AConversionsBudgetBoundsItsCompressedFrames)
{
    // A budget of 10 bytes: two frames of 8 decompressed bytes spend it,
    // so the third, and the one nested in the fourth, are stored whole.
    Bytes const raw = Hex("4B 01 02 03 04 05 06 07");
    Bytes const nested = MultiSimV1(6, 8, ZlibAround(raw));
    std::string const spent = "1|VMDL Conversion|Too many compressed frames|Frame with command code 155 stored "
                              "unconverted: the conversion's 10 decompressed bytes are spent\n";
    Writer w;
    {
        Diag::Log::InflationBudget const budget(10);
        for (int i = 0; i < 3; ++i)
            w.write(ZlibAround(raw), System::Time::DateTime(), 3, 4);
        w.write(nested, System::Time::DateTime(), 3, 4);
        EXPECT_TRUE(budget.reached());
        EXPECT_EQ(budget.getBytes(), 10u);
    }
    EXPECT_EQ(w.packets(), (std::vector<std::string>{Packet("3/4", Raw(raw)), Packet("3/4", Raw(raw)),
                                                     Packet("3/4", Raw(ZlibAround(raw))),
                                                     Packet("8/6", Raw(ZlibAround(raw)))}));
    EXPECT_EQ(Messages(w.publisher), spent + spent);
    // Once the budget is gone the writer decompresses again; an inner budget
    // counts while it is open, and the outer one afterwards.
    Diag::Log::InflationBudget const outer(~0ull);
    {
        Diag::Log::InflationBudget const inner(0);
        w.write(ZlibAround(raw));
        EXPECT_TRUE(inner.reached());
    }
    w.write(ZlibAround(raw));
    EXPECT_FALSE(outer.reached());
    EXPECT_EQ(w.log.records.back(), Raw(raw));
    EXPECT_EQ(w.log.records.size(), 6u);
}

TEST(FileCreatorFrames, TheBudgetOfARecording)
{
    // 16 bytes for each byte of the recording and 1 MiB, saturating.
    EXPECT_EQ(Diag::Log::InflationBudget::forRecording(0), 1048576u);
    EXPECT_EQ(Diag::Log::InflationBudget::forRecording(3954), 3954u * 16 + 1048576);
    EXPECT_EQ(Diag::Log::InflationBudget::forRecording(~0ull / 16), ~0ull);
}

} // namespace
