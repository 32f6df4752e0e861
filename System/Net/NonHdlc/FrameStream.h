// System::Net::NonHdlc::FrameStream: unframed DIAG frames over a byte
// stream, back to back, without escaping or check sum:
//
//   offset  0    1        2            4         4 + L
//           7E   version  L (u16 LE)   payload   7E
//
// A frame is delivered only whole: a start marker, version 1, a length of
// at least 1, all L payload bytes (short reads are read on until L bytes or
// the end) and the end marker. Anything else stops the reading without a
// message; the bytes consumed by the rejected frame are not given back.
// Writing sends the same layout with version 1.
//
// The bytes are read ahead (Private::ReadAheadFrameStream), so that the
// fields of a frame are copies in memory, not reads of the byte stream.
//
// Each call moves one frame (see Hdlc::FrameStream). completeAtEnd has no
// effect: a frame cut short by the end of the stream is never delivered.
#pragma once

#include <vector>

#include "System/Net/Frame.h"
#include "System/Net/ReadAheadFrameStream.h"

namespace System::Net::NonHdlc {

class FrameStream : public System::Net::Private::ReadAheadFrameStream
{
public:
    static constexpr unsigned char kMarker = 0x7E;
    // Marker, version and length.
    static constexpr unsigned long long kHeaderSize = 4;
    static constexpr unsigned long long kMaxPayload = 0xFFFF;

    // A null stream throws Lang::NullPointerException
    // "Output stream pointer is NULL".
    FrameStream(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream, bool completeAtEnd);

    // 1 when a whole frame was read into frames[0], else 0.
    unsigned long long read(System::Net::Frame* frames, unsigned long long count) override;

    // Writes frames[0] and returns 1; a payload over kMaxPayload bytes
    // throws Lang::OutOfRangeException and writes nothing.
    unsigned long long write(System::Net::Frame const* frames, unsigned long long count) override;

    ~FrameStream() override;

private:
    // Version, length and payload of the frame being read.
    std::vector<unsigned char> m_work;
};

} // namespace System::Net::NonHdlc
