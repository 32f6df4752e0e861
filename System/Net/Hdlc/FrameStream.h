// System::Net::Hdlc::FrameStream: HDLC frames over a byte stream.
//
//   on the byte stream:  [7E...]  body  FCS-lo  FCS-hi  7E
//                        flags    \____ escaped ____/   closing flag
//
// Reading cuts the unescaped bytes into frames at every flag, in chunks of
// kChunkSize bytes of output, and moves the FCS out of the bytes (snipCrc;
// a one-byte frame keeps its byte). A run of flags yields nothing. A frame
// that grows past kMaxFrameSize bytes (FCS included) is discarded until its
// closing flag and then delivered empty; the frame after it is read as
// usual wherever that flag falls. A frame ended by the abort sequence
// (0x7D directly before the flag) is delivered with a crc that fails
// isCrcOk(). When the byte stream ends inside a frame, completeAtEnd
// decides: deliver the frame as if a flag followed, or keep its bytes back
// and go on with them at the next read.
//
// Writing sends the escaped bytes, the FCS computed over them (the frame's
// own crc is not consulted) and one closing flag; no opening flag, and the
// stream is not flushed.
//
// Each call moves one frame: frames are objects of a class derived from
// Frame, so a pointer to the first of several has no fixed step. A count
// of 0 moves none.
#pragma once

#include "System/Io/BasicStreamAdapter.h"
#include "System/Net/Frame.h"
#include "System/Net/Hdlc/EscapeStreamFilter.h"

namespace System::Net::Hdlc {

class FrameStream : public System::Io::BasicStreamAdapter<System::Net::Frame, unsigned char>
{
public:
    // Unescaped output per read of the filter.
    static constexpr unsigned long long kChunkSize = 512;
    // The most bytes a delivered frame holds, FCS included.
    static constexpr unsigned long long kMaxFrameSize = 17408;

    // A null stream throws Lang::NullPointerException
    // "Output stream pointer is NULL".
    FrameStream(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream, bool completeAtEnd);

    // 1 when a frame was delivered into frames[0], 0 when none is available
    // now.
    unsigned long long read(System::Net::Frame* frames, unsigned long long count) override;

    // Writes frames[0] and returns 1. An empty frame throws
    // Lang::OutOfRangeException.
    unsigned long long write(System::Net::Frame const* frames, unsigned long long count) override;

    ~FrameStream() override;

private:
    Rc::Pointer<EscapeStreamFilter> m_filter;
    // Bytes of a frame whose closing flag has not arrived yet.
    Rc::Pointer<System::Net::Frame::Buffer> m_pending;
    bool m_completeAtEnd;
    // An oversize frame is being skipped up to its closing flag.
    bool m_discarding;
};

} // namespace System::Net::Hdlc
