/*
 * Keeps a buffer between the byte stream and its reader, with two pointers bounding the bytes not
 * yet handed out. fill() calls the byte stream only once those pointers meet; readBytes() copies
 * from between them and moves the first one on. Since the byte stream stands past the unread
 * bytes, seek() has to count them out.
 */
#include "System/Net/ReadAheadFrameStream.h"

#include <algorithm>
#include <cstring>

namespace System::Net::Private {

ReadAheadFrameStream::ReadAheadFrameStream(Rc::Pointer<ByteStream> const& stream)
    : BasicStreamAdapter(stream), m_input(stream), m_buffer(new unsigned char[kReadAheadSize]),
      m_position(m_buffer.get()), m_end(m_buffer.get())
{
}

ReadAheadFrameStream::~ReadAheadFrameStream()
{
    m_input.reset();
}

void ReadAheadFrameStream::close()
{
    m_position = m_end = m_buffer.get();
    BasicStreamAdapter::close();
}

unsigned long long ReadAheadFrameStream::seek(long long offset,
                                              Lang::Enumeration<System::Io::SeekFromEnumerationTraits> origin)
{
    // An offset out of range throws before anything is dropped.
    long long const units = toUnits(offset);
    Rc::Pointer<ByteStream> const& bytes = getStream();
    unsigned long long const unread = static_cast<unsigned long long>(m_end - m_position);
    // With the byte stream at 32768 and 32000 bytes unread, the position before conversion is 768.
    if (units == 0 && origin == System::Io::SeekFrom::Current)
        return convertReportedElementCount(bytes->seek(0, System::Io::SeekFrom::Current) - unread);
    m_position = m_end = m_buffer.get();
    if (origin != System::Io::SeekFrom::Current || unread == 0)
        return convertReportedElementCount(bytes->seek(units, origin));
    // The byte stream stands past the read-ahead just dropped.
    long long const back = static_cast<long long>(unread);
    long long adjusted;
    // Moving 10 units on with 100 unread becomes one seek by -90. Only a units value near the
    // type's minimum overflows here, and then two seeks make the move.
    if (!__builtin_sub_overflow(units, back, &adjusted))
        return convertReportedElementCount(bytes->seek(adjusted, System::Io::SeekFrom::Current));
    bytes->seek(-back, System::Io::SeekFrom::Current);
    return convertReportedElementCount(bytes->seek(units, System::Io::SeekFrom::Current));
}

bool ReadAheadFrameStream::fill()
{
    if (m_position != m_end)
        return true;
    // The clamp keeps m_end inside the buffer whatever count the read reports.
    unsigned long long const count = std::min(m_input->read(m_buffer.get(), kReadAheadSize), kReadAheadSize);
    m_position = m_buffer.get();
    m_end = m_position + count;
    return count != 0;
}

unsigned long long ReadAheadFrameStream::readBytes(unsigned char* data, unsigned long long n)
{
    unsigned long long done = 0;
    // Testing done first means a satisfied request, or n of 0, never triggers another read.
    while (done < n && fill()) {
        unsigned long long const count = std::min(n - done, static_cast<unsigned long long>(m_end - m_position));
        std::memcpy(data + done, m_position, count);
        m_position += count;
        done += count;
    }
    return done;
}

} // namespace System::Net::Private
