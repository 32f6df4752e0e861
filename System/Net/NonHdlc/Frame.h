// System::Net::NonHdlc::Frame: an unframed DIAG frame, its payload in the
// buffer and its header apart.
//
//   on the byte stream:  7E  version  length (u16 LE)  payload  7E
//   the frame:           version, length; buffer = payload only
//
// The first bytes appended to an empty frame are the header: version, then
// the length low byte first; the rest is payload. There is no check sum:
// snipCrc() does nothing and isCrcOk() is always true.
#pragma once

#include <cstdint>

#include "System/Net/Frame.h"

namespace System::Net::NonHdlc {

// The header bytes a first append brings (version and length).
struct FrameHeader
{
    unsigned char version;
    unsigned char length[2];
};

static_assert(sizeof(FrameHeader) == 3, "the header is packed");

class Frame : public System::Net::Private::BufferFrame
{
public:
    static constexpr std::uint8_t kVersion = 1;

    // Version 1, length 0, an empty owned buffer; then the n bytes at data
    // appended when there are any.
    Frame(unsigned char const* data, unsigned long long n);

    void clear(bool release) override;
    // On an empty frame fewer than three bytes throw
    // Lang::InsufficientBufferException.
    void append(unsigned char const* data, unsigned long long n) const override;
    // A copy of the bytes, header first, in a new buffer of the frame's own.
    void attach(Rc::Pointer<Buffer> const& bytes) override;
    Rc::Pointer<Buffer> detach(bool withCrc) override;
    void snipCrc() override {}
    bool isCrcOk() const override { return true; }

    std::uint16_t getLength() const { return m_length; }
    std::uint8_t getVersion() const { return m_version; }

    ~Frame() override = default;

private:
    // The header fields change in the const append, as the buffer does.
    mutable std::uint8_t m_version;
    mutable std::uint16_t m_length;
};

} // namespace System::Net::NonHdlc
