// What the read-ahead of both frame streams must not show: positions count
// the bytes of the frames read, not those read ahead; a seek drops the
// read-ahead; and a byte stream that cannot seek is read all the same.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "FrameSupport.h"
#include "System/Net/Hdlc/Frame.h"
#include "System/Net/Hdlc/FrameStream.h"
#include "System/Net/NonHdlc/Frame.h"
#include "System/Net/NonHdlc/FrameStream.h"

namespace {

using System::Io::SeekFrom;

// A frame of each kind whose bytes on the byte stream number exactly n,
// and the bytes it delivers.
struct Sized
{
    Bytes raw;
    Bytes delivered;
};

Sized HdlcOfSize(size_t n, std::uint8_t firstFill)
{
    for (std::uint8_t fill = firstFill;; ++fill) {
        Bytes const body(n - 3, fill);
        Bytes const raw = HdlcEncode(body);
        if (raw.size() == n && fill != 0x7D && fill != 0x7E)
            return {raw, body};
    }
}

Sized UnframedOfSize(size_t n, std::uint8_t fill)
{
    Bytes const payload(n - 5, fill);
    Bytes raw = Hex("7E 01");
    AppendLE(raw, payload.size(), 2);
    raw = raw + payload + Hex("7E");
    return {raw, payload};
}

// Refuses to seek once reading has begun.
class UnseekableStream : public MemoryStream
{
public:
    explicit UnseekableStream(Bytes const& bytes)
    {
        write(bytes.data(), bytes.size());
        MemoryStream::seek(0, SeekFrom::Begin);
    }

    unsigned long long seek(long long, System::Io::SeekFrom) override { throw std::logic_error("cannot seek"); }
};

template <class Stream, class Frame>
void CheckPositions(std::vector<Sized> const& frames)
{
    Bytes raw;
    for (Sized const& frame : frames)
        raw = raw + frame.raw;
    Rc::Pointer<Stream> stream;
    stream.create(StreamOf(raw), false);
    Rc::Local<Frame> frame(nullptr, 0);
    // The next frame's bytes; none when no frame comes.
    auto const next = [&] { return stream->read(&frame, 1) == 1 ? BytesOf(*frame.get()) : Bytes{}; };
    EXPECT_EQ(stream->seek(0, SeekFrom::Current), 0u);
    EXPECT_EQ(next(), frames[0].delivered);
    EXPECT_EQ(stream->seek(0, SeekFrom::Current), 3u);
    // From the frame stream's position: past the second frame.
    EXPECT_EQ(stream->seek(1, SeekFrom::Current), 4u);
    EXPECT_EQ(next(), frames[2].delivered);
    EXPECT_EQ(stream->seek(0, SeekFrom::Current), 6u);
    // Back to the start: what was read ahead is read again.
    EXPECT_EQ(stream->seek(0, SeekFrom::Begin), 0u);
    EXPECT_EQ(next(), frames[0].delivered);
    EXPECT_EQ(stream->seek(6, SeekFrom::Begin), 6u);
    EXPECT_EQ(next(), frames[3].delivered);
    EXPECT_EQ(stream->seek(0, SeekFrom::End), 8u);
    EXPECT_EQ(stream->read(&frame, 1), 0u);

    Rc::Pointer<UnseekableStream> unseekable;
    unseekable.create(raw);
    Rc::Pointer<Stream> reader;
    reader.create(unseekable, false);
    for (Sized const& expected : frames) {
        ASSERT_EQ(reader->read(&frame, 1), 1u);
        EXPECT_EQ(BytesOf(*frame.get()), expected.delivered);
    }
    EXPECT_EQ(reader->read(&frame, 1), 0u);
}

// Frames of 24, 8, 16 and 16 bytes: positions 0, 3, 4, 6 and 8 in frame
// units of 8 bytes.
TEST(ReadAheadFrameStream, PositionsCountTheFramesReadAndSeeksDropTheReadAhead)
{
    CheckPositions<System::Net::Hdlc::FrameStream, System::Net::Hdlc::Frame>(
        {HdlcOfSize(24, 0x01), HdlcOfSize(8, 0x21), HdlcOfSize(16, 0x41), HdlcOfSize(16, 0x61)});
    CheckPositions<System::Net::NonHdlc::FrameStream, System::Net::NonHdlc::Frame>(
        {UnframedOfSize(24, 1), UnframedOfSize(8, 2), UnframedOfSize(16, 3), UnframedOfSize(16, 4)});
}

} // namespace
