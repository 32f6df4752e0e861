// Diag::CompressedFrame: the inner frames of one compressed DIAG response
// (command 0x9B), given without its command byte:
//
//   offset  0                2           3              4            6
//           payload length   HDLC        compression    (not read)   payload
//           (u16 LE)         option      algorithm
//
//   algorithm  0: one raw LZ4 block (at most 262,144 bytes out)
//              1: a zlib stream (at most kMaxInflatedSize bytes out)
//   option     1: HDLC frames, the last one possibly without its flag
//              0: marked frames: 7E, version 1, length n (u16 LE), n bytes, 7E
//
// The frame is decompressed on the first request and split into entries:
// a valid entry is one inner DIAG response (its own bytes); an invalid one
// holds bytes handed on unsplit. Problems are published as Warnings under
// "Compressed Frame" and end up as invalid entries:
//
//   algorithm neither 0 nor 1      (invalid, the payload)
//   option neither 0 nor 1         (invalid, the payload)
//   an empty HDLC frame            no entry
//   anything thrown while decompressing or splitting, a payload length
//   past the frame's bytes and output past the caps included
//                                  (invalid, the whole frame)
//
// Only a frame too short for its 6-byte header (Lang::InsufficientBuffer-
// Exception) or an empty frame pointer (Lang::NullPointerException) fails
// a request. A frame that yields no entry is decompressed again on each
// request. The frame's bytes are read where they lie and must outlive the
// object.
#pragma once

#include <utility>
#include <vector>

#include "Lang/Containers/BasicSharedBuffer.h"
#include "System/Io/BasicMemoryStream.h"
#include "messaging/IMessagePublisher.h"

namespace Diag {

// The header of a compressed frame after its command byte; packed bytes,
// read one by one.
struct CompressedFrameRecord
{
    unsigned char payloadLength[2];
    unsigned char hdlcEncoding;
    unsigned char compressionAlgorithm;
    unsigned char reserved[2];

    unsigned long long getPayloadLength() const
    {
        return static_cast<unsigned long long>(payloadLength[0] | (payloadLength[1] << 8));
    }
};

static_assert(sizeof(CompressedFrameRecord) == 6, "the record is packed");

class CompressedFrame
{
public:
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;
    typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;

    // The most a zlib payload may inflate to; past it the decompression
    // fails. LZ4's own limit is 262,144 bytes.
    static constexpr unsigned long long kMaxInflatedSize = 2ull * 1024 * 1024;
    // How deep compressed and multi-SIM frames may nest inside each other
    // when the response writer unwraps them; deeper ones are stored raw.
    static constexpr unsigned kMaxNestingDepth = 16;

    enum CompressionAlgorithm : unsigned char
    {
        Lz4 = 0,
        Zlib = 1
    };

    enum HdlcEncoding : unsigned char
    {
        Marked = 0,
        Hdlc = 1
    };

    // A null publisher selects the process-wide App::MessagePublisher.
    CompressedFrame(Rc::Pointer<Buffer> const& frame, App::IMessagePublisher* publisher);

    virtual ~CompressedFrame();

    unsigned long long getDecompressedFrameCount();

    // An index at or past the count throws std::out_of_range.
    Rc::Pointer<Buffer> getDecompressedFrame(unsigned long long index);

    // Does not decompress; an index at or past the count throws
    // std::out_of_range.
    bool isDecompressedFrameValid(unsigned long long index) const;

private:
    void decompress();
    void readEncoded(Rc::Pointer<MemoryStream> const& bytes);
    void readUnencoded(Rc::Pointer<MemoryStream> const& bytes);

    void warn(Lang::String const& summary, Lang::String const& details);

    Rc::Pointer<Buffer> m_frame;
    std::vector<std::pair<bool, Rc::Pointer<Buffer>>> m_frames;
    App::IMessagePublisher* m_publisher;
};

} // namespace Diag
