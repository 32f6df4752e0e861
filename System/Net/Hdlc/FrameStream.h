// System::Net::Hdlc::FrameStream: HDLC frames over a byte stream.
//
//   on the byte stream:  [7E...]  body  FCS-lo  FCS-hi  7E
//                        flags    \____ escaped ____/   closing flag
//
// Reading cuts the unescaped bytes into frames at every flag and moves the
// FCS out of the bytes (snipCrc; a one-byte frame keeps its byte). A run of
// flags yields nothing. A frame that grows past kMaxFrameSize bytes (FCS
// included) is discarded until its closing flag and then delivered empty;
// the frame after it is read as usual. A frame ended by the abort sequence
// (0x7D directly before the flag) is delivered with a crc that fails
// isCrcOk(). When the byte stream ends inside a frame, completeAtEnd
// decides: deliver the frame as if a flag followed, or keep its bytes back
// and go on with them at the next read. An escape byte whose byte has not
// arrived yet applies to the first byte that does, also in a later read.
//
// The bytes are read ahead (Private::ReadAheadFrameStream) and unescaped
// by runs: memchr finds the next flag, then each escape before it, and the
// plain bytes between are copied into the frame in one piece. Where the
// read-ahead ends makes no difference to what is delivered.
//
// Writing sends the escaped bytes (EscapeStreamFilter), the FCS computed
// over them (the frame's own crc is not consulted) and one closing flag;
// no opening flag, and the stream is not flushed.
//
// Each call moves one frame: frames are objects of a class derived from
// Frame, so a pointer to the first of several has no fixed step. A count
// of 0 moves none.
#pragma once

#include "System/Net/Frame.h"
#include "System/Net/Hdlc/EscapeStreamFilter.h"
#include "System/Net/ReadAheadFrameStream.h"

namespace System::Net::Hdlc {

class FrameStream : public System::Net::Private::ReadAheadFrameStream
{
public:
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
    // Unescapes the read-ahead up to end, which holds no flag, into the
    // frame (unless it is being discarded) and hands it out.
    void unescape(System::Net::Frame& frame, unsigned char* end);
    // Appends a run of unescaped bytes; one that would take the frame past
    // kMaxFrameSize empties it and starts discarding.
    void append(System::Net::Frame& frame, unsigned char const* run, unsigned long long n);
    // A frame at its end, its check sum moved out; an aborted one gets a
    // crc that fails.
    static void finish(System::Net::Frame& frame, bool aborted);

    // Escapes what is written.
    Rc::Pointer<EscapeStreamFilter> m_filter;
    // Bytes of a frame whose closing flag has not arrived yet.
    Rc::Pointer<System::Net::Frame::Buffer> m_pending;
    bool m_completeAtEnd;
    // The last byte read was an escape whose byte has not arrived yet.
    bool m_escapePending;
    // An oversize frame is being skipped up to its closing flag.
    bool m_discarding;
};

} // namespace System::Net::Hdlc
