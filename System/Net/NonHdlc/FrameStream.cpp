#include "System/Net/NonHdlc/FrameStream.h"

#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"
#include "System/Io/ReadFully.h"
#include "System/Net/NonHdlc/Frame.h"

namespace System::Net::NonHdlc {

namespace {

// The fixed line number that the location text of this file's throw
// carries: a frozen value, never to be updated to this source's own line.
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
    if (count == 0)
        return 0;
    System::Net::Frame& frame = frames[0];
    frame.clear(false);
    // The marker, the version and the length; any other start ends the reading.
    unsigned char header[kHeaderSize];
    if (System::Io::readFully(*m_input, header, kHeaderSize) != kHeaderSize)
        return 0;
    if (header[0] != kMarker || header[1] != Frame::kVersion)
        return 0;
    unsigned long long const length = static_cast<unsigned long long>(header[2] | (header[3] << 8));
    // All the payload bytes the length gives; a frame with none ends the
    // reading too.
    m_work.resize(kFieldsSize + length);
    m_work[0] = header[1];
    m_work[1] = header[2];
    m_work[2] = header[3];
    if (length == 0 || System::Io::readFully(*m_input, m_work.data() + kFieldsSize, length) != length)
        return 0;
    // The closing marker.
    unsigned char end;
    if (System::Io::readFully(*m_input, &end, 1) != 1 || end != kMarker)
        return 0;
    // The frame holds the version and length fields and the payload.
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
