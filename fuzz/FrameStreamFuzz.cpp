// The HDLC and the unframed frame streams (System::Net::Hdlc::FrameStream,
// System::Net::NonHdlc::FrameStream) reading every frame of arbitrary bytes
// from a memory stream that hands out a few bytes per read or all at once.
// Each frame delivered fits the stream's limits and the frames hold no more
// bytes than came in; the frames with bytes, written by the same kind of
// stream and read back, come back the same (HDLC ones with a good FCS).
//
// Input: a byte of options (bit 0 unframed, bit 1 completeAtEnd, bit 2 the
// byte stream across the end of the read-ahead), a byte giving the bytes
// per read (0 reads whole), with bit 2 a byte s, then the byte stream. With
// bit 2 and whole reads the byte stream's first s bytes end the first fill
// of the read-ahead: padding goes in front (flags, which yield no frame, or
// one unframed frame of padding).
#include <vector>

#include "FuzzSupport.h"
#include "StreamSupport.h"
#include "System/Net/Hdlc/Frame.h"
#include "System/Net/Hdlc/FrameStream.h"
#include "System/Net/NonHdlc/Frame.h"
#include "System/Net/NonHdlc/FrameStream.h"

namespace {

typedef std::vector<unsigned char> Bytes;

struct Read
{
    std::vector<Bytes> frames; // those with bytes
    std::vector<bool> crcOk;
    unsigned long long delivered = 0;
};

template <class Stream, class Frame>
Read ReadAll(Rc::Pointer<fuzz::TrickleStream> const& input, bool completeAtEnd, std::size_t size)
{
    Rc::Pointer<Stream> stream;
    stream.create(input, completeAtEnd);
    Rc::Local<Frame> frame(nullptr, 0);
    Read read;
    // A read of 0 is "nothing now": go on while the bytes last. Each frame
    // takes at least one byte, but for the one the end completes.
    for (std::size_t calls = 0; calls <= 2 * size + 2; ++calls) {
        if (stream->read(&frame, 1) == 0) {
            if (input->atEnd())
                return read;
            continue;
        }
        ++read.delivered;
        FUZZ_CHECK(read.delivered <= size + 1);
        if (frame.empty())
            continue;
        read.frames.emplace_back(frame.getBytes(), frame.getBytes() + frame.size());
        read.crcOk.push_back(frame.isCrcOk());
    }
    fuzz::fail("the stream goes on reading without using up its bytes");
}

// The bytes a frame is made from: an HDLC frame's are its bytes, an
// unframed one's begin with its version and length.
Bytes MadeFrom(System::Net::Hdlc::Frame const*, Bytes const& payload)
{
    return payload;
}

Bytes MadeFrom(System::Net::NonHdlc::Frame const*, Bytes const& payload)
{
    Bytes bytes = {System::Net::NonHdlc::Frame::kVersion, static_cast<unsigned char>(payload.size()),
                   static_cast<unsigned char>(payload.size() >> 8)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

template <class Stream, class Frame>
Bytes WriteAll(std::vector<Bytes> const& frames)
{
    Rc::Pointer<fuzz::TrickleStream> output;
    output.create(Bytes{}, 0);
    Rc::Pointer<Stream> stream;
    stream.create(output, true);
    for (Bytes const& bytes : frames) {
        Bytes const made = MadeFrom(static_cast<Frame const*>(nullptr), bytes);
        Rc::Local<Frame> frame(made.data(), made.size());
        FUZZ_CHECK(Bytes(frame.getBytes(), frame.getBytes() + frame.size()) == bytes);
        FUZZ_CHECK(stream->write(&frame, 1) == 1);
    }
    System::Net::Frame::Buffer const& written = *output->getBuffer();
    return Bytes(written.data(), written.data() + written.size());
}

template <class Stream, class Frame>
void Check(Bytes const& bytes, bool completeAtEnd, unsigned long long step, unsigned long long maxFrame)
{
    Rc::Pointer<fuzz::TrickleStream> input;
    input.create(bytes, step);
    Read const read = ReadAll<Stream, Frame>(input, completeAtEnd, bytes.size());
    unsigned long long total = 0;
    for (Bytes const& frame : read.frames) {
        FUZZ_CHECK(frame.size() <= maxFrame);
        total += frame.size();
    }
    FUZZ_CHECK(total <= bytes.size());

    Bytes const written = WriteAll<Stream, Frame>(read.frames);
    Rc::Pointer<fuzz::TrickleStream> again;
    again.create(written, 0);
    Read const back = ReadAll<Stream, Frame>(again, true, written.size());
    FUZZ_CHECK(back.frames == read.frames);
    FUZZ_CHECK(back.delivered == read.frames.size());
    for (bool ok : back.crcOk)
        FUZZ_CHECK(ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    std::uint8_t const options = in.byte();
    unsigned long long const step = in.byte();
    bool const unframed = (options & 1) != 0;
    bool const completeAtEnd = (options & 2) != 0;
    Bytes bytes;
    if ((options & 4) != 0) {
        std::size_t const padding = System::Net::Private::ReadAheadFrameStream::kReadAheadSize - in.byte();
        if (unframed) {
            // 7E, version 1, the u16 payload length, the payload, 7E.
            std::size_t const payload = padding - System::Net::NonHdlc::FrameStream::kHeaderSize - 1;
            bytes = {System::Net::NonHdlc::FrameStream::kMarker, System::Net::NonHdlc::Frame::kVersion,
                     static_cast<unsigned char>(payload), static_cast<unsigned char>(payload >> 8)};
            bytes.resize(padding - 1, 0x5A);
            bytes.push_back(System::Net::NonHdlc::FrameStream::kMarker);
        } else {
            bytes.assign(padding, System::Net::Hdlc::EscapeStreamFilter::kFlag);
        }
    }
    Bytes const rest = in.rest();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    if (unframed)
        Check<System::Net::NonHdlc::FrameStream, System::Net::NonHdlc::Frame>(
            bytes, completeAtEnd, step, System::Net::NonHdlc::FrameStream::kMaxPayload);
    else
        Check<System::Net::Hdlc::FrameStream, System::Net::Hdlc::Frame>(
            bytes, completeAtEnd, step, System::Net::Hdlc::FrameStream::kMaxFrameSize);
    return 0;
}
