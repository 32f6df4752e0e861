// HDLC frames against an encoder written here: the FCS-16 check values, the
// escaping of body and FCS, cutting frames at flags, the frame size limit,
// runs of bytes across the end of the read-ahead, the abort sequence, the
// escape filter's own read, the end of input with and without completion,
// round trips, and the item store's framer both ways.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "FrameSupport.h"
#include "Lang/OutOfRangeException.h"
#include "Shared/CRCTable.h"
#include "Shared/HDLC.h"
#include "Support/LangThrown.h"
#include "System/Net/Hdlc/Frame.h"
#include "System/Net/Hdlc/FrameStream.h"

namespace {

using System::Net::Hdlc::Crc16Ccit;
typedef Rc::Local<System::Net::Hdlc::Frame> LocalFrame;
typedef System::Net::Hdlc::FrameStream FrameStream;

Bytes Text(char const* text)
{
    return Bytes(text, text + std::char_traits<char>::length(text));
}

Bytes Random(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

struct Delivered
{
    Bytes body;
    bool crcOk;

    bool operator==(Delivered const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Delivered const& d)
{
    return out << (d.crcOk ? "good " : "bad ") << d.body.size() << " bytes";
}

// Every frame a stream delivers until a read gives none.
std::vector<Delivered> ReadAll(Rc::Pointer<MemoryStream> const& bytes, bool completeAtEnd)
{
    Rc::Pointer<FrameStream> frames;
    frames.create(bytes, completeAtEnd);
    LocalFrame frame(nullptr, 0);
    std::vector<Delivered> out;
    while (frames->read(&frame, 1) == 1)
        out.push_back({BytesOf(*frame.get()), frame.isCrcOk()});
    return out;
}

std::vector<Delivered> ReadAll(Bytes const& bytes, bool completeAtEnd = false)
{
    return ReadAll(StreamOf(bytes), completeAtEnd);
}

Bytes Written(Bytes const& body)
{
    Rc::Pointer<MemoryStream> out;
    out.create();
    Rc::Pointer<FrameStream> frames;
    frames.create(out, false);
    LocalFrame frame(body.data(), body.size());
    EXPECT_EQ(frames->write(&frame, 1), 1u);
    return BytesOf(*out->getBuffer());
}

TEST(HdlcCrc, CheckValuesAndResidue)
{
    Bytes const digits = Text("123456789");
    Crc16Ccit crc;
    EXPECT_EQ(crc.get(), 0u);
    crc.update(digits.data(), digits.size());
    EXPECT_EQ(crc.get(), 0x906Eu);
    EXPECT_FALSE(crc.isOk());
    Crc16Ccit check;
    check.update(digits.data(), digits.data() + digits.size());
    check.update(crc);
    EXPECT_TRUE(check.isOk());
    crc.reset();
    EXPECT_EQ(crc.get(), 0u);
    // The shared table's rows the item store's CRC is known by.
    EXPECT_EQ(kCRCTable[1], 0x1189u);
    EXPECT_EQ(kCRCTable[255], 0x0F78u);
    for (unsigned seed = 0; seed < 20; ++seed) {
        Bytes const body = Random(1 + seed * 37, seed);
        Crc16Ccit c;
        c.update(body.data(), body.size());
        EXPECT_EQ(c.get(), BitwiseFcs(body));
    }
}

// A range cut anywhere, and taken a byte at a time, gives the FCS of the
// whole: a checker goes on from whatever register it holds.
TEST(HdlcCrc, RangesInPiecesMatchTheWhole)
{
    Bytes const body = Random(70, 7);
    std::uint16_t const whole = BitwiseFcs(body);
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        Crc16Ccit c;
        c.update(body.data(), body.data() + cut);
        c.update(body.data() + cut, body.data() + body.size());
        EXPECT_EQ(c.get(), whole) << cut;
    }
    Crc16Ccit bytewise;
    for (unsigned char const byte : body)
        bytewise.update(byte);
    EXPECT_EQ(bytewise.get(), whole);
}

// Long ranges take another road than short ones: every length up to a few
// hundred bytes, from unaligned starts and after a register other than the
// preset, gives the bitwise FCS.
TEST(HdlcCrc, RangesOfEveryLengthMatchTheBitwiseFcs)
{
    Bytes const bytes = Random(400, 11);
    constexpr size_t kPrefix = 5;
    for (size_t start = kPrefix; start < kPrefix + 4; ++start)
        for (size_t n = 0; start + n <= bytes.size(); ++n) {
            Crc16Ccit c;
            c.update(bytes.data(), bytes.data() + start);
            c.update(bytes.data() + start, bytes.data() + start + n);
            EXPECT_EQ(c.get(), BitwiseFcs(Bytes(bytes.begin(), bytes.begin() + start + n))) << start << " " << n;
        }
}

TEST(HdlcCrc, ReversedRangeThrows)
{
    unsigned char bytes[2] = {1, 2};
    Crc16Ccit crc;
    LangThrown const thrown = CatchLang([&] { crc.update(bytes + 1, bytes); });
    EXPECT_TRUE(thrown.Is<Lang::Exception>());
    EXPECT_EQ(thrown.what, "Invalid Pointer Range");
    EXPECT_EQ(thrown.where, "System/Net/Hdlc/Crc16Ccit(126) : update");
    EXPECT_EQ(crc.get(), 0u);
}

TEST(HdlcFrameStream, WritesEscapedBodyFcsAndOneFlag)
{
    EXPECT_EQ(ToHex(Written(Hex("01 02 03"))), "01 02 03 3B 9D 7E");
    EXPECT_EQ(ToHex(Written(Hex("7E"))), "7D 5E 81 6A 7E");
    EXPECT_EQ(ToHex(Written(Hex("7D"))), ToHex(HdlcEncode(Hex("7D"))));
    for (unsigned seed = 0; seed < 50; ++seed) {
        // Bodies dense in flag and escape bytes, so FCS bytes get escaped too.
        Bytes body = Random(1 + seed * 13, seed);
        for (size_t i = 0; i < body.size(); i += 3)
            body[i] = (i & 4) ? 0x7E : 0x7D;
        EXPECT_EQ(Written(body), HdlcEncode(body)) << seed;
    }
    // An FCS byte 0x7D is escaped: look for a body whose FCS holds one.
    for (unsigned i = 0;; ++i) {
        Bytes const body = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        std::uint16_t const fcs = BitwiseFcs(body);
        if ((fcs & 0xFF) == 0x7D || (fcs >> 8) == 0x7D) {
            Bytes const out = Written(body);
            EXPECT_EQ(out, HdlcEncode(body));
            EXPECT_EQ(out.size(), 6u + ((body[0] == 0x7D || body[0] == 0x7E) ? 1 : 0) +
                                      ((body[1] == 0x7D || body[1] == 0x7E) ? 1 : 0));
            break;
        }
    }
    Rc::Pointer<MemoryStream> out;
    out.create();
    Rc::Pointer<FrameStream> frames;
    frames.create(out, false);
    LocalFrame empty(nullptr, 0);
    EXPECT_TRUE(CatchLang([&] { frames->write(&empty, 1); }).Is<Lang::OutOfRangeException>());
}

TEST(HdlcFrameStream, LeadingFlagsAndRunsOfFlagsYieldNothing)
{
    std::vector<Delivered> const frames =
        ReadAll(Hex("7E 7E 7E") + HdlcEncode(Hex("01 02 03")) + Hex("7E 7E") + HdlcEncode(Hex("04")));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(ToHex(frames[0].body), "01 02 03");
    EXPECT_TRUE(frames[0].crcOk);
    EXPECT_EQ(ToHex(frames[1].body), "04");
    EXPECT_TRUE(frames[1].crcOk);
    EXPECT_TRUE(ReadAll(Bytes{}).empty());
    EXPECT_TRUE(ReadAll(Hex("7E 7E 7E")).empty());
}

TEST(HdlcFrameStream, SizeLimit)
{
    Bytes largest = Random(FrameStream::kMaxFrameSize - 2, 11);
    Bytes const oversize = Random(FrameStream::kMaxFrameSize - 1, 12);
    Bytes const next = Hex("44 55");
    for (bool completeAtEnd : {false, true}) {
        std::vector<Delivered> const frames =
            ReadAll(HdlcEncode(largest) + HdlcEncode(oversize) + HdlcEncode(next) + HdlcEncode(oversize),
                    completeAtEnd);
        EXPECT_EQ(frames, (std::vector<Delivered>{{largest, true}, {{}, true}, {next, true}, {{}, true}}));
    }
    // Cut off inside an oversize frame: delivered empty only when the end
    // completes it; otherwise skipping goes on with the bytes that arrive.
    Bytes raw = HdlcEncode(oversize);
    raw.pop_back();
    EXPECT_EQ(ReadAll(raw, true).size(), 1u);
    Rc::Pointer<MemoryStream> stream = StreamOf(raw);
    Rc::Pointer<FrameStream> frames;
    frames.create(stream, false);
    LocalFrame frame(nullptr, 0);
    EXPECT_EQ(frames->read(&frame, 1), 0u);
    Arrive(stream, Hex("66 7E") + HdlcEncode(next));
    ASSERT_EQ(frames->read(&frame, 1), 1u);
    EXPECT_TRUE(frame.empty());
    ASSERT_EQ(frames->read(&frame, 1), 1u);
    EXPECT_EQ(BytesOf(*frame.get()), next);
}

// Runs of bytes where the read-ahead ends. Each row's bytes are placed so
// that the first `split` of them end the first fill of the read-ahead
// (flags go in front: they yield nothing), and are read whole and one
// byte per read of the byte stream, so that every byte also ends a read.
TEST(HdlcFrameStream, RunsAcrossTheEndOfTheReadAhead)
{
    Bytes const plain(100, 0x11);
    Bytes const flagged = plain + Hex("7E 22");
    Bytes const escaped = HdlcEncode(flagged);
    ASSERT_EQ(escaped[100], 0x7D);
    // The escape byte doubled: an escape right after an escape is the one
    // that counts.
    Bytes doubled = escaped;
    doubled.insert(doubled.begin() + 100, 0x7D);
    Bytes aborted = HdlcEncode(plain);
    aborted.back() = 0x7D;
    aborted.push_back(0x7E);
    Bytes const next = Hex("33 44");
    Bytes const tail = HdlcEncode(next);
    Bytes const largest = Random(FrameStream::kMaxFrameSize - 2, 13);
    Bytes const wide(17000, 0x7E);         // twice as many raw bytes: longer than the read-ahead
    Bytes const oversize(17407, 0x7D);
    struct Row
    {
        char const* name;
        Bytes raw;
        size_t split;
        std::vector<Delivered> frames;
    };
    Row const rows[] = {
        {"escape the fill's last byte", escaped + tail, 101, {{flagged, true}, {next, true}}},
        {"escaped byte the next fill's first", escaped + tail, 100, {{flagged, true}, {next, true}}},
        {"first of two escapes the fill's last byte", doubled + tail, 101, {{flagged, true}, {next, true}}},
        {"second of two escapes the fill's last byte", doubled + tail, 102, {{flagged, true}, {next, true}}},
        {"flag the fill's last byte", escaped + tail, escaped.size(), {{flagged, true}, {next, true}}},
        {"flag the next fill's first byte", escaped + tail, escaped.size() - 1, {{flagged, true}, {next, true}}},
        {"check sum split", escaped + tail, escaped.size() - 2, {{flagged, true}, {next, true}}},
        {"abort split", aborted + tail, aborted.size() - 1, {{plain, false}, {next, true}}},
        {"the largest frame's flag the next fill's first byte", HdlcEncode(largest) + tail,
         HdlcEncode(largest).size() - 1, {{largest, true}, {next, true}}},
        {"a frame longer than the read-ahead", HdlcEncode(wide) + tail, 10, {{wide, true}, {next, true}}},
        {"an oversize frame across fills", HdlcEncode(oversize) + tail, 100, {{{}, true}, {next, true}}},
    };
    for (Row const& row : rows) {
        ASSERT_LT(row.split, FrameStream::kReadAheadSize) << row.name;
        Bytes const raw = Bytes(FrameStream::kReadAheadSize - row.split, 0x7E) + row.raw;
        EXPECT_EQ(ReadAll(raw), row.frames) << row.name;
        EXPECT_EQ(ReadAll(StreamOf<TrickleStream>(raw), false), row.frames) << row.name << ", a byte per read";
    }
}

// The filter's own read takes a byte of the raw stream at a time and stops
// right after a flag; an escape at the end applies to the next call.
TEST(HdlcEscapeStreamFilter, ReadsUpToTheFlagAndNoFurther)
{
    Rc::Pointer<MemoryStream> raw = StreamOf(Hex("01 7D 5E 7D 5D 02 7E 03 7D"));
    Rc::Pointer<System::Net::Hdlc::EscapeStreamFilter> filter;
    filter.create(raw);
    unsigned char out[16];
    ASSERT_EQ(filter->read(out, sizeof out), 5u);
    EXPECT_EQ(ToHex(out, 5), "01 7E 7D 02 7E");
    EXPECT_TRUE(filter->wasLastReadFrameComplete());
    EXPECT_FALSE(filter->wasLastReadFrameAborted());
    EXPECT_EQ(raw->seek(0, System::Io::SeekFrom::Current), 7u);
    ASSERT_EQ(filter->read(out, sizeof out), 1u);
    EXPECT_EQ(out[0], 0x03);
    EXPECT_FALSE(filter->wasLastReadFrameComplete());
    Arrive(raw, Hex("5E 7D 7E"));
    ASSERT_EQ(filter->read(out, sizeof out), 2u);
    EXPECT_EQ(ToHex(out, 2), "7E 7E");
    EXPECT_TRUE(filter->wasLastReadFrameAborted());
}

TEST(HdlcFrameStream, EndWithoutFlag)
{
    Bytes const body = Random(700, 3);
    Bytes raw = HdlcEncode(body);
    raw.pop_back();
    // Completed at the end: the FCS is snipped and checks out.
    std::vector<Delivered> const completed = ReadAll(raw, true);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].body, body);
    EXPECT_TRUE(completed[0].crcOk);
    // Held back: nothing now, the whole frame once its flag arrives, even
    // when the cut falls right after an escape byte.
    Bytes escapedBody = {0x01, 0x7D, 0x02};
    Bytes escapedRaw = HdlcEncode(escapedBody);
    for (Bytes const& whole : {HdlcEncode(body), escapedRaw}) {
        for (size_t cut : {size_t(1), size_t(2), whole.size() - 1}) {
            Rc::Pointer<MemoryStream> stream = StreamOf(Bytes(whole.begin(), whole.begin() + cut));
            Rc::Pointer<FrameStream> frames;
            frames.create(stream, false);
            LocalFrame frame(nullptr, 0);
            EXPECT_EQ(frames->read(&frame, 1), 0u);
            EXPECT_EQ(frames->read(&frame, 1), 0u);
            Arrive(stream, Bytes(whole.begin() + cut, whole.end()));
            ASSERT_EQ(frames->read(&frame, 1), 1u) << cut;
            EXPECT_EQ(ToHex(BytesOf(*frame.get())), ToHex(whole == escapedRaw ? escapedBody : body)) << cut;
            EXPECT_TRUE(frame.isCrcOk());
            EXPECT_EQ(frames->read(&frame, 1), 0u);
        }
    }
}

TEST(HdlcFrameStream, AbortEndsTheFrame)
{
    Bytes const good = Hex("01 02 03");
    // Body bytes, then an escape directly before the flag.
    for (size_t length : {size_t(0), size_t(1), size_t(5), size_t(511), size_t(510)}) {
        Bytes aborted(length, 0x5A);
        aborted.push_back(0x7D);
        aborted.push_back(0x7E);
        std::vector<Delivered> const frames = ReadAll(aborted + HdlcEncode(good));
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().body, good) << length;
        EXPECT_TRUE(frames.back().crcOk) << length;
        // An abort with nothing before it is only a separator.
        ASSERT_EQ(frames.size(), length == 0 ? 1u : 2u) << length;
        if (length != 0) {
            EXPECT_FALSE(frames[0].crcOk) << length;
        }
    }
    // The aborted frame fails even when its bytes end in their own FCS.
    Bytes body = Random(20, 9);
    Bytes raw = HdlcEncode(body);
    raw.back() = 0x7D;
    raw.push_back(0x7E);
    std::vector<Delivered> const frames = ReadAll(raw);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body, body);
    EXPECT_FALSE(frames[0].crcOk);
}

TEST(HdlcFrameStream, ShortFramesAndCrcEdges)
{
    // A one-byte frame keeps its byte and crc 0, and never checks out.
    for (unsigned value = 0; value < 256; ++value) {
        if (value == 0x7D || value == 0x7E)
            continue;
        std::vector<Delivered> const frames = ReadAll(Bytes{static_cast<std::uint8_t>(value), 0x7E});
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].body.size(), 1u);
        EXPECT_FALSE(frames[0].crcOk) << value;
    }
    // A frame of nothing but its FCS is delivered empty and checks out.
    std::vector<Delivered> const fcsOnly = ReadAll(HdlcEncode(Bytes{}));
    ASSERT_EQ(fcsOnly.size(), 1u);
    EXPECT_TRUE(fcsOnly[0].body.empty());
    EXPECT_TRUE(fcsOnly[0].crcOk);
    LocalFrame empty(nullptr, 0);
    EXPECT_TRUE(empty.isCrcOk());
}

TEST(HdlcFrame, SnipDetachAttachAndClear)
{
    Bytes const body = Hex("10 20 30");
    Bytes received = body;
    std::uint16_t const fcs = BitwiseFcs(body);
    received.push_back(static_cast<std::uint8_t>(fcs));
    received.push_back(static_cast<std::uint8_t>(fcs >> 8));
    LocalFrame frame(received.data(), received.size());
    EXPECT_FALSE(frame.isCrcOk());
    frame.snipCrc();
    EXPECT_EQ(BytesOf(*frame.get()), body);
    EXPECT_TRUE(frame.isCrcOk());
    Rc::Pointer<ByteBuffer> const detached = frame.detach(true);
    EXPECT_EQ(BytesOf(*detached), received);
    EXPECT_TRUE(frame.empty());

    // An attached buffer is shared, with crc 0 until set.
    frame.attach(detached);
    EXPECT_EQ(frame.get().get(), detached.get());
    EXPECT_FALSE(frame.isCrcOk());
    frame.snipCrc();
    EXPECT_TRUE(frame.isCrcOk());
    frame.setCrc(Crc16Ccit(static_cast<std::uint16_t>(fcs ^ 1)));
    EXPECT_FALSE(frame.isCrcOk());

    // clear(false) keeps the storage, clear(true) gives it up.
    frame.clear(false);
    EXPECT_EQ(frame.get().get(), detached.get());
    EXPECT_EQ(frame.size(), 0u);
    EXPECT_NE(detached->capacity(), 0u);
    frame.clear(true);
    EXPECT_NE(frame.get().get(), detached.get());
    EXPECT_EQ(frame.get()->capacity(), 0u);

    EXPECT_TRUE(CatchLang([&] { frame.getBytes(); }).Is<Lang::OutOfRangeException>());
    frame.append(body.data(), 1);
    LangThrown const shortCrc = CatchLang([&] { frame.snipCrc(); });
    EXPECT_EQ(shortCrc.what, "Not enough bits for CRC");
    EXPECT_EQ(shortCrc.where, "System/Net/Hdlc/Frame_Hdlc(145) : snipCrc");

    // Growth: exactly n from no storage, then doubling.
    LocalFrame grown(nullptr, 0);
    Bytes const ten(10, 1);
    grown.append(ten.data(), ten.size());
    EXPECT_EQ(grown.get()->capacity(), 10u);
    grown.append(ten.data(), 1);
    EXPECT_EQ(grown.get()->capacity(), 20u);
    grown.append(ten.data(), 10);
    EXPECT_EQ(grown.get()->capacity(), 40u);
}

TEST(HdlcFrameStream, RoundTrips)
{
    Rc::Pointer<MemoryStream> bytes;
    bytes.create();
    Rc::Pointer<FrameStream> writer;
    writer.create(bytes, false);
    std::vector<Bytes> bodies;
    for (unsigned seed = 0; seed < 40; ++seed) {
        bodies.push_back(Random(1 + (seed * 389) % 3000, seed));
        LocalFrame frame(bodies.back().data(), bodies.back().size());
        writer->write(&frame, 1);
    }
    bytes->seek(0, System::Io::SeekFrom::Begin);
    std::vector<Delivered> const frames = ReadAll(bytes, false);
    ASSERT_EQ(frames.size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(frames[i].body, bodies[i]) << i;
        EXPECT_TRUE(frames[i].crcOk) << i;
    }
    // The same through a stream that hands out single bytes.
    EXPECT_EQ(ReadAll(StreamOf<TrickleStream>(BytesOf(*bytes->getBuffer())), false).size(), bodies.size());
}

std::unique_ptr<sSharedBuffer> StoreBuffer(Bytes const& bytes)
{
    return std::make_unique<sSharedBuffer>(bytes.data(), static_cast<u32>(bytes.size()), 3u);
}

TEST(HdlcFrameStream, AgreesWithTheItemStoreFramer)
{
    for (unsigned seed = 0; seed < 60; ++seed) {
        Bytes body = Random(1 + (seed * 277) % 4000, seed);
        for (size_t i = seed % 5; i < body.size(); i += 7)
            body[i] = (i & 1) ? 0x7E : 0x7D;
        bool const leadingFlag = (seed & 1) != 0;
        // The store encodes, the frame stream reads.
        std::unique_ptr<sSharedBuffer> const encoded(HDLCEncode(StoreBuffer(body).get(), leadingFlag));
        ASSERT_TRUE(encoded && encoded->data);
        Bytes const stored(encoded->data, encoded->data + encoded->length);
        std::vector<Delivered> const frames = ReadAll(stored);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].body, body);
        EXPECT_TRUE(frames[0].crcOk);
        // The frame stream writes, the store decodes, byte for byte the same.
        Bytes const written = Written(body);
        EXPECT_EQ(written, leadingFlag ? Bytes(stored.begin() + 1, stored.end()) : stored);
        u32 consumed = 0;
        std::unique_ptr<sSharedBuffer> const decoded(HDLCDecode(StoreBuffer(written).get(), &consumed));
        ASSERT_TRUE(decoded && decoded->data) << seed;
        EXPECT_EQ(Bytes(decoded->data, decoded->data + decoded->length), body);
        EXPECT_EQ(consumed, written.size());
    }
}

} // namespace
