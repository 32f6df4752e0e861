#include "System/Net/NonHdlc/FrameStream.h"

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "System/Io/ReadFully.h"
#include "System/Net/NonHdlc/Frame.h"

namespace System::Net::NonHdlc {

namespace {

// No line is fixed for this throw site: it names its own.
constexpr int kOversizeLine = 67;

constexpr unsigned long long kFieldsSize = sizeof(FrameHeader);

} // namespace

FrameStream::FrameStream(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream, bool)
    : BasicStreamAdapter(stream), m_input(stream)
{
}

FrameStream::~FrameStream()
{
    m_input.reset();
}

unsigned long long FrameStream::read(System::Net::Frame* frames, unsigned long long count)
{
    // 1.
    if (count == 0)
        return 0;
    System::Net::Frame& frame = frames[0];
    // 2.
    frame.clear(false);
    // 3. Marker, version, length.
    unsigned char header[kHeaderSize];
    if (System::Io::readFully(*m_input, header, kHeaderSize) != kHeaderSize)
        return 0;
    if (header[0] != kMarker || header[1] != Frame::kVersion)
        return 0;
    unsigned long long const length = static_cast<unsigned long long>(header[2] | (header[3] << 8));
    // 4. All L payload bytes; a frame with none ends the reading too.
    m_work.resize(kFieldsSize + length);
    m_work[0] = header[1];
    m_work[1] = header[2];
    m_work[2] = header[3];
    if (length == 0 || System::Io::readFully(*m_input, m_work.data() + kFieldsSize, length) != length)
        return 0;
    // 5.
    unsigned char end;
    if (System::Io::readFully(*m_input, &end, 1) != 1 || end != kMarker)
        return 0;
    // 6.
    frame.append(m_work.data(), m_work.size());
    return 1;
}

unsigned long long FrameStream::write(System::Net::Frame const* frames, unsigned long long count)
{
    if (count == 0)
        return 0;
    System::Net::Frame const& frame = frames[0];
    unsigned long long const length = frame.size();
    if (length > kMaxPayload)
        LANG_THROW_IN("System/Net/NonHdlc/FrameStream", kOversizeLine, "write",
                      Lang::OutOfRangeException("length", length, 0ull, kMaxPayload));
    unsigned char const header[kHeaderSize] = {kMarker, Frame::kVersion, static_cast<unsigned char>(length),
                                               static_cast<unsigned char>(length >> 8)};
    System::Io::BasicStream<unsigned char>& out = *getStream();
    out.write(header, kHeaderSize);
    if (length != 0)
        out.write(frame.getBytes(), length);
    out.write(&kMarker, 1);
    return 1;
}

} // namespace System::Net::NonHdlc
