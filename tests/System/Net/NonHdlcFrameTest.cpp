// Unframed frames and the frame stream adapter: the reading table, short
// reads, frames across the end of the read-ahead, header handling of the
// frame, the written layout and its limit, and the adapter's conversions
// and refusals.
#include <gtest/gtest.h>

#include "FrameSupport.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"
#include "System/Net/Hdlc/FrameStream.h"
#include "System/Net/NonHdlc/Frame.h"
#include "System/Net/NonHdlc/FrameStream.h"

namespace {

typedef Rc::Local<System::Net::NonHdlc::Frame> LocalFrame;
typedef System::Net::NonHdlc::FrameStream FrameStream;

// Reads from where the stream stands until a read gives no frame, so the end of the input and a
// refused frame both simply end the list. A stream that has just been written must be rewound
// first. Payloads come back as hex text.
std::vector<std::string> ReadAll(Rc::Pointer<MemoryStream> const& bytes)
{
    Rc::Pointer<FrameStream> frames;
    frames.create(bytes, false);
    LocalFrame frame(nullptr, 0);
    std::vector<std::string> out;
    while (frames->read(&frame, 1) == 1) {
        // The one frame object is reused for every read, so its header fields are checked and its
        // payload copied out before the next read.
        EXPECT_EQ(frame.getVersion(), 1u);
        EXPECT_EQ(frame.getLength(), frame.size());
        out.push_back(ToHex(BytesOf(*frame.get())));
    }
    return out;
}

TEST(NonHdlcFrameStream, ReadingTable)
{
    struct Case
    {
        char const* bytes;
        std::vector<std::string> frames;
    };
    // In 7E 01 03 00 AA BB CC 7E the start marker is followed by version 1, the length 3 with its
    // low byte first, three payload bytes and the end marker. The list ends at the first bad
    // frame, even where a valid one follows it.
    Case const cases[] = {
        {"7E 01 03 00 AA BB CC 7E", {"AA BB CC"}},
        {"7E 01 03 00 AA BB CC 7E 7E 01 01 00 DD 7E", {"AA BB CC", "DD"}},
        {"7E 02 01 00 DD 7E", {}},                        // version 2
        {"7E 01 00 00 7E 7E 01 01 00 DD 7E", {}},         // length 0 stops the reading
        {"7E 01 01 00 DD 00 7E 01 01 00 DD 7E", {}},      // wrong end marker
        {"7E 01 01 00 DD", {}},                           // no end marker
        {"7E 01 03 00 AA BB", {}},                        // ends inside the payload
        {"7E 01 03", {}},                                 // ends inside the header
        {"00 01 01 00 DD 7E", {}},                        // no start marker
        {"7E 01 01 00 DD 7E 7E 01 05 00 11", {"DD"}},     // the frame before a truncated one
        {"", {}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ReadAll(StreamOf(Hex(c.bytes))), c.frames) << c.bytes;
}

TEST(NonHdlcFrameStream, ShortReadsAreReadOn)
{
    Bytes payload(300, 0x5C);
    // The length bytes 2C 01 read as 0x012C, which is 300. With one byte per read, taking a short
    // read for the end of input would lose the frame in its header.
    Bytes raw = Hex("7E 01 2C 01") + payload + Hex("7E");
    std::vector<std::string> const frames = ReadAll(StreamOf<TrickleStream>(raw));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], ToHex(payload));
}

// Builds the layout by hand and escapes nothing, so a 7E inside the payload stays as it is. The
// length field has two bytes, which limits the payload to 65535 bytes.
Bytes Unframed(Bytes const& payload)
{
    Bytes out = Hex("7E 01");
    AppendLE(out, payload.size(), 2);
    out = out + payload;
    out.push_back(0x7E);
    return out;
}

// Reads like ReadAll, but keeps the payloads as bytes and leaves the version and length unchecked.
std::vector<Bytes> Payloads(Rc::Pointer<MemoryStream> const& bytes)
{
    Rc::Pointer<FrameStream> frames;
    frames.create(bytes, false);
    LocalFrame frame(nullptr, 0);
    std::vector<Bytes> out;
    while (frames->read(&frame, 1) == 1)
        out.push_back(BytesOf(*frame.get()));
    return out;
}

// Frames where the read-ahead ends: the first `split` bytes of each row end
// the first fill (a frame of padding goes in front), read whole and one
// byte per read of the byte stream.
TEST(NonHdlcFrameStream, FramesAcrossTheEndOfTheReadAhead)
{
    Bytes const payload(300, 0x5C);
    Bytes const frame = Unframed(payload);
    Bytes const next = Hex("AB CD");
    // With a payload of nothing but marker bytes, only the length field can tell where the frame
    // ends.
    Bytes const wide(40000, 0x7E); // longer than the read-ahead
    Bytes cut = Unframed(payload);
    cut.pop_back();
    struct Row
    {
        char const* name;
        Bytes raw;
        size_t split;
        std::vector<Bytes> payloads;
    };
    Row const rows[] = {
        {"marker the fill's last byte", frame + Unframed(next), 1, {payload, next}},
        {"length split", frame + Unframed(next), 3, {payload, next}},
        {"header the fill's last bytes", frame + Unframed(next), 4, {payload, next}},
        {"payload split", frame + Unframed(next), 150, {payload, next}},
        {"end marker the next fill's first byte", frame + Unframed(next), frame.size() - 1, {payload, next}},
        {"end marker the fill's last byte", frame + Unframed(next), frame.size(), {payload, next}},
        {"a frame longer than the read-ahead", Unframed(wide) + Unframed(next), 10, {wide, next}},
        {"a wrong end marker in the next fill", cut + Hex("00") + Unframed(next), frame.size() - 1, {}},
        {"cut by the end in the next fill", cut, 200, {}},
    };
    for (Row const& row : rows) {
        // The padding frame's header and end marker are subtracted too, so the whole frame takes
        // kReadAheadSize - split bytes. With split 150, the first fill then ends with the row's 4
        // header bytes and 146 payload bytes, leaving 154 payload bytes and the end marker for the
        // next fill.
        Bytes const padding(FrameStream::kReadAheadSize - row.split - FrameStream::kHeaderSize - 1, 0x42);
        Bytes const raw = Unframed(padding) + row.raw;
        // The padding frame lies whole in the first fill, so it is delivered even in the rows
        // whose own frame is refused.
        std::vector<Bytes> expected = {padding};
        expected.insert(expected.end(), row.payloads.begin(), row.payloads.end());
        EXPECT_EQ(Payloads(StreamOf(raw)), expected) << row.name;
        EXPECT_EQ(Payloads(StreamOf<TrickleStream>(raw)), expected) << row.name << ", a byte per read";
    }
}

TEST(NonHdlcFrameStream, WritesTheFullLayoutAndReadsItBack)
{
    Rc::Pointer<MemoryStream> out;
    out.create();
    Rc::Pointer<FrameStream> frames;
    frames.create(out, false);
    // A frame is built from version, length and payload without markers; writing it adds the 7E on
    // both sides.
    Bytes const header = Hex("01 03 00 AA BB CC");
    LocalFrame frame(header.data(), header.size());
    EXPECT_EQ(frames->write(&frame, 1), 1u);
    EXPECT_EQ(ToHex(BytesOf(*out->getBuffer())), "7E 01 03 00 AA BB CC 7E");

    Bytes big(0xFFFF, 0x42);
    big.insert(big.begin(), {0x01, 0xFF, 0xFF});
    LocalFrame largest(big.data(), big.size());
    EXPECT_EQ(frames->write(&largest, 1), 1u);
    out->seek(0, System::Io::SeekFrom::Begin);
    std::vector<std::string> const back = ReadAll(out);
    ASSERT_EQ(back.size(), 2u);
    // Hex text takes two digits per byte and a space between bytes, so n bytes give 3n - 1
    // characters: "AA BB CC" has 8.
    EXPECT_EQ(back[1].size(), 0xFFFFu * 3 - 1);

    // One byte more than a length field holds is refused, nothing written.
    unsigned long long const before = out->getBuffer()->size();
    // The header still says 65535 while the appended byte makes the payload 65536. The message
    // names 65536, so the limit applies to the payload held and not to the length field.
    LocalFrame oversize(big.data(), big.size());
    oversize.append(big.data(), 1);
    LangThrown const refused = CatchLang([&] { frames->write(&oversize, 1); });
    EXPECT_TRUE(refused.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(refused.what, "length (65536) out of range [0, 65535]");
    EXPECT_EQ(out->getBuffer()->size(), before);
}

TEST(NonHdlcFrame, HeaderCrcAndDetach)
{
    Bytes const bytes = Hex("01 02 00 11 22");
    LocalFrame frame(bytes.data(), bytes.size());
    EXPECT_EQ(frame.getVersion(), 1u);
    EXPECT_EQ(frame.getLength(), 2u);
    EXPECT_EQ(ToHex(BytesOf(*frame.get())), "11 22");
    EXPECT_TRUE(frame.isCrcOk());
    // Nothing is cut off here: both payload bytes remain, unlike in an HDLC frame, where the last
    // two bytes are taken as the FCS.
    frame.snipCrc();
    EXPECT_EQ(frame.size(), 2u);
    Rc::Pointer<ByteBuffer> const detached = frame.detach(true);
    EXPECT_EQ(ToHex(BytesOf(*detached)), "11 22");
    EXPECT_TRUE(frame.empty());
    // Detaching takes the payload away but keeps the length read from the header; clear(false)
    // further down sets it to 0.
    EXPECT_EQ(frame.getLength(), 2u);

    // attach copies, the first three bytes read as the header.
    Rc::Pointer<ByteBuffer> source;
    source.create();
    source->assign(bytes.data(), bytes.size());
    frame.attach(source);
    EXPECT_NE(frame.get().get(), source.get());
    EXPECT_EQ(ToHex(BytesOf(*frame.get())), "11 22");
    // After clearing, the next append must begin with a whole three-byte header again, so two
    // bytes throw. The extra byte of the oversize frame above counted as payload because its
    // header had already been taken.
    frame.clear(false);
    EXPECT_EQ(frame.getLength(), 0u);
    EXPECT_TRUE(frame.empty());

    // A first append shorter than the header.
    LangThrown const shortHeader = CatchLang([&] { frame.append(bytes.data(), 2); });
    EXPECT_TRUE(shortHeader.Is<Lang::InsufficientBufferException>());
    EXPECT_TRUE(frame.empty());
    Rc::Pointer<ByteBuffer> empty;
    empty.create();
    EXPECT_TRUE(CatchLang([&] { frame.attach(empty); }).Is<Lang::OutOfRangeException>());
    EXPECT_TRUE(CatchLang([&] { frame.getBytes(); }).Is<Lang::OutOfRangeException>());
}

typedef System::Io::BasicStreamAdapter<System::Net::Frame, unsigned char> Adapter;

TEST(FrameStreamAdapter, SeeksInFrameUnitsAndRefusesRawTransfers)
{
    static_assert(Adapter::kRatio == 8, "a frame element counts as 8 bytes");
    // Positions are counted in elements of 8 bytes and a partial one is dropped: 1000 / 8 is 125,
    // and 1001 bytes also give 125.
    for (size_t size : {size_t(1000), size_t(1001)}) {
        Rc::Pointer<FrameStream> frames;
        frames.create(StreamOf(Bytes(size, 0)), false);
        EXPECT_EQ(frames->seek(0, System::Io::SeekFrom::End), 125u) << size;
        EXPECT_EQ(frames->seek(3, System::Io::SeekFrom::Begin), 3u);
    }
    // Eight bytes are exactly one element's worth, so the refused read cannot be put down to a
    // lack of input.
    Rc::Local<Adapter> adapter(StreamOf(Hex("01 02 03 04 05 06 07 08")));
    Rc::Local<System::Net::NonHdlc::Frame> frame(nullptr, 0);
    LangThrown const read = CatchLang([&] { adapter.read(&frame, 1); });
    EXPECT_EQ(read.what, "Stream adapter does not move raw units into elements");
    EXPECT_TRUE(frame.empty());
    EXPECT_FALSE(CatchLang([&] { adapter.write(&frame, 1); }).what.empty());

    adapter.close();
    // A second close must not throw, while a seek after closing does.
    adapter.close();
    EXPECT_TRUE(CatchLang([&] { adapter.seek(0, System::Io::SeekFrom::End); }).Is<Lang::NullPointerException>());

    // Both frame streams fail with the same message and location, because the null check sits in
    // the constructor of the adapter they share.
    for (bool hdlc : {false, true}) {
        LangThrown const null = CatchLang([&] {
            if (hdlc)
                Rc::Local<System::Net::Hdlc::FrameStream>(Rc::Pointer<System::Io::BasicStream<unsigned char>>(), true);
            else
                Rc::Local<FrameStream>(Rc::Pointer<System::Io::BasicStream<unsigned char>>(), true);
        });
        EXPECT_TRUE(null.Is<Lang::NullPointerException>());
        EXPECT_EQ(null.what, "Output stream pointer is NULL");
        EXPECT_EQ(null.where, "System/Io/BasicStreamAdapter(44) : BasicStreamAdapter");
    }
}

} // namespace
