// System::Net::Hdlc::EscapeStreamFilter: the byte escaping of asynchronous
// HDLC (RFC 1662) over a raw byte stream.
//
//   write  every 0x7D or 0x7E goes out as 0x7D, byte ^ 0x20; others as they
//          are, one byte per call to the raw stream
//   read   the reverse, stopping after a flag 0x7E, which is handed out as a
//          0x7E byte and ends the frame
//
// Reading keeps two facts from one call to the next: an escape byte whose
// byte has not arrived yet (so a 0x7D at the end of one read unescapes the
// first byte of the next), and nothing else. Every flag ends the frame and
// clears a pending escape, also a flag right after 0x7D: that is the abort
// sequence of RFC 1662, reported by wasLastReadFrameAborted(), so the frame
// is never merged with the next one and the next one never starts escaped.
//
// The frame stream (FrameStream.h) escapes its writes through this filter
// but reads without it, by runs from a read-ahead of its own, to the same
// rules: this read takes one byte per call from the raw stream and never
// one past the flag, for a reader that must leave the raw stream there.
#pragma once

#include "System/Io/BasicStreamFilter.h"

namespace System::Net::Hdlc {

class EscapeStreamFilter : public System::Io::BasicStreamFilter<unsigned char>
{
public:
    static constexpr unsigned char kFlag = 0x7E;
    static constexpr unsigned char kEscape = 0x7D;
    static constexpr unsigned char kEscapeMask = 0x20;

    // A null stream throws Lang::NullPointerException
    // "Output stream pointer is NULL".
    explicit EscapeStreamFilter(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream);

    // Consumes at most n raw bytes and returns the bytes written to out,
    // a closing flag included.
    unsigned long long read(unsigned char* out, unsigned long long n) override;

    // Returns the raw bytes written, escape bytes included; the raw stream's
    // own counts are not examined.
    unsigned long long write(unsigned char const* data, unsigned long long n) override;

    // The last read stopped at a flag.
    bool wasLastReadFrameComplete() const { return m_frameComplete; }

    // The flag that ended the last read came directly after an escape byte.
    bool wasLastReadFrameAborted() const { return m_frameAborted; }

    ~EscapeStreamFilter() override = default;

private:
    bool m_escapePending;
    bool m_frameComplete;
    bool m_frameAborted;
};

} // namespace System::Net::Hdlc
