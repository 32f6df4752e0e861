// System::Net::Hdlc::Frame: an HDLC frame with flags and escapes removed.
//
//   buffer  body, then the two FCS bytes until snipCrc() takes them out
//   crc     the received FCS once snipped or set; 0 when new, cleared or
//           attached
//
// A frame is reused from one read to the next: clear(false) empties the
// same buffer in place, so bytes kept beyond the next read are taken with
// detach().
#pragma once

#include "System/Net/Frame.h"
#include "System/Net/Hdlc/Crc16Ccit.h"

namespace System::Net::Hdlc {

class Frame : public System::Net::Private::BufferFrame
{
public:
    // The bytes of the FCS.
    static constexpr unsigned long long kCrcSize = 2;

    // A new owned buffer holding a copy of the n bytes at data.
    Frame(unsigned char const* data, unsigned long long n);

    // Size 0 and crc 0. A borrowed buffer, or any buffer with release set,
    // is replaced by a new empty owned one; otherwise the storage stays.
    void clear(bool release) override;
    void append(unsigned char const* data, unsigned long long n) const override;
    // Shares the buffer without copying; crc 0. An empty pointer leaves the
    // frame without bytes: what needs them throws Lang::NullPointerException.
    void attach(Rc::Pointer<Buffer> const& bytes) override;
    // With withCrc, crc is first appended low byte first; crc stays.
    Rc::Pointer<Buffer> detach(bool withCrc) override;
    // Moves the last two bytes into crc (little-endian). Fewer than two
    // throw Lang::Exception "Not enough bits for CRC".
    void snipCrc() override;
    // The bytes checked against crc.
    bool isCrcOk() const override;

    void setCrc(Crc16Ccit const& crc) { m_crc = crc; }

    ~Frame() override = default;

private:
    Crc16Ccit m_crc;
};

} // namespace System::Net::Hdlc
