/*
 * Keeps an unescaped HDLC body and its check sum as two parts. Bytes are appended with the FCS
 * still at their end; snipCrc() moves it into m_crc, and isCrcOk() is meaningful only after that.
 * detach(true) puts the check sum back behind the body.
 */
#include "System/Net/Hdlc/Frame.h"

#include "Lang/Throw.h"

namespace System::Net::Hdlc {

namespace {

// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
constexpr int kShortCrcLine = 145;

} // namespace

Frame::Frame(unsigned char const* data, unsigned long long n)
{
    append(data, n);
}

void Frame::clear(bool release)
{
    m_crc.reset();
    // attach() may have left the pointer empty, so it is tested before owned() is asked.
    if (release || !m_buffer || !m_buffer->owned())
        m_buffer.create();
    else
        m_buffer->resize(0);
}

void Frame::append(unsigned char const* data, unsigned long long n) const
{
    appendBytes(*m_buffer, data, n);
}

void Frame::attach(Rc::Pointer<Buffer> const& bytes)
{
    m_buffer = bytes;
    m_crc.reset();
}

Rc::Pointer<Frame::Buffer> Frame::detach(bool withCrc)
{
    if (withCrc) {
        unsigned char const fcs[kCrcSize] = {static_cast<unsigned char>(m_crc.get()),
                                             static_cast<unsigned char>(m_crc.get() >> 8)};
        appendBytes(*m_buffer, fcs, kCrcSize);
    }
    Rc::Pointer<Buffer> bytes = m_buffer;
    m_buffer.create();
    return bytes;
}

void Frame::snipCrc()
{
    Buffer& buffer = *m_buffer;
    unsigned long long const size = buffer.size();
    if (size < kCrcSize)
        LANG_THROW_IN("System/Net/Hdlc/Frame_Hdlc", kShortCrcLine, "snipCrc", Lang::Exception("Not enough bits for CRC"));
    unsigned char const* const fcs = buffer.data() + size - kCrcSize;
    // Trailing bytes 34 12 give the value 0x1234.
    m_crc = Crc16Ccit(static_cast<std::uint16_t>(fcs[0] | (fcs[1] << 8)));
    buffer.resize(size - kCrcSize);
}

bool Frame::isCrcOk() const
{
    Crc16Ccit check;
    Buffer const& buffer = *m_buffer;
    check.update(buffer.data(), buffer.size());
    // The stored FCS must follow the body to reach the residue; a new empty frame passes, 0 being
    // the FCS of no bytes.
    check.update(m_crc);
    return check.isOk();
}

} // namespace System::Net::Hdlc
