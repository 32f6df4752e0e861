/*
 * Splits the first bytes given to an empty frame into header and payload, and keeps only the
 * payload in the buffer.
 */
#include "System/Net/NonHdlc/Frame.h"

#include "Lang/BufferCast.h"

namespace System::Net::NonHdlc {

Frame::Frame(unsigned char const* data, unsigned long long n) : m_version(kVersion), m_length(0)
{
    if (data != nullptr && n != 0)
        append(data, n);
}

void Frame::clear(bool release)
{
    m_version = kVersion;
    m_length = 0;
    if (release || !m_buffer->owned())
        m_buffer.create();
    else
        m_buffer->resize(0);
}

void Frame::append(unsigned char const* data, unsigned long long n) const
{
    // An empty buffer means the header is due: 01 02 00 AA BB gives version 1, length 2 and
    // payload AA BB.
    if (m_buffer->size() == 0 && n != 0) {
        FrameHeader const* const header = Lang::buffer_cast<FrameHeader const*>(data, n);
        m_version = header->version;
        m_length = static_cast<std::uint16_t>(header->length[0] | (header->length[1] << 8));
        data += sizeof(FrameHeader);
        n -= sizeof(FrameHeader);
    }
    appendBytes(*m_buffer, data, n);
}

void Frame::attach(Rc::Pointer<Buffer> const& bytes)
{
    // Starting from an empty buffer makes append() take the header from the source.
    m_buffer.create();
    Buffer& source = *bytes;
    append(&source.at(0), source.size());
}

Rc::Pointer<Frame::Buffer> Frame::detach(bool)
{
    Rc::Pointer<Buffer> payload = m_buffer;
    // Version and length stay as they were until the next header or clear().
    m_buffer.create();
    return payload;
}

} // namespace System::Net::NonHdlc
