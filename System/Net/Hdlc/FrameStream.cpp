#include "System/Net/Hdlc/FrameStream.h"

#include "System/Net/Hdlc/Crc16Ccit.h"
#include "System/Net/Hdlc/Frame.h"

namespace System::Net::Hdlc {

namespace {

constexpr unsigned long long kCrcSize = Frame::kCrcSize;

} // namespace

FrameStream::FrameStream(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream, bool completeAtEnd)
    : BasicStreamAdapter(stream), m_completeAtEnd(completeAtEnd), m_discarding(false)
{
    m_filter.create(stream);
}

FrameStream::~FrameStream()
{
    m_pending.reset();
    m_filter.reset();
}

unsigned long long FrameStream::read(System::Net::Frame* frames, unsigned long long count)
{
    if (count == 0)
        return 0;
    System::Net::Frame& frame = frames[0];
    // The frame starts empty, or with what an earlier call left pending.
    frame.clear(false);
    if (m_pending) {
        frame.attach(m_pending);
        m_pending.reset();
    }
    unsigned char chunk[kChunkSize];
    for (;;) {
        // The next piece of the frame, up to its flag.
        unsigned long long k = m_filter->read(chunk, kChunkSize);
        bool ended = m_filter->wasLastReadFrameComplete();
        if (k == 0) {
            // The byte stream has nothing more now.
            if (m_discarding) {
                if (!m_completeAtEnd)
                    return 0;
                m_discarding = false;
                return 1;
            }
            if (frame.empty())
                return 0;
            if (!m_completeAtEnd) {
                m_pending = frame.detach(false);
                return 0;
            }
            ended = true;
        } else if (ended) {
            // Without the flag; a flag on its own only separates.
            --k;
            if (k == 0 && frame.empty() && !m_discarding)
                continue;
        }
        // An oversize frame is emptied and the rest of it discarded.
        if (!m_discarding) {
            frame.append(chunk, k);
            if (frame.size() > kMaxFrameSize) {
                frame.clear(true);
                m_discarding = true;
            }
        }
        // At the frame's end: a discarded frame is handed out empty, any other
        // without its check sum.
        if (!ended)
            continue;
        if (m_discarding) {
            m_discarding = false;
            return 1;
        }
        if (frame.size() >= kCrcSize) {
            frame.snipCrc();
            if (m_filter->wasLastReadFrameAborted()) {
                // A crc other than the bytes' own FCS never passes.
                System::Net::Frame::Buffer const& bytes = *frame.get();
                Crc16Ccit fcs;
                fcs.update(bytes.data(), bytes.size());
                if (Frame* const hdlc = dynamic_cast<Frame*>(&frame))
                    hdlc->setCrc(Crc16Ccit(static_cast<std::uint16_t>(~fcs.get())));
            }
        }
        return 1;
    }
}

unsigned long long FrameStream::write(System::Net::Frame const* frames, unsigned long long count)
{
    if (count == 0)
        return 0;
    System::Net::Frame const& frame = frames[0];
    // The check sum of the bytes as they are.
    unsigned char const* const bytes = frame.getBytes();
    unsigned long long const size = frame.size();
    Crc16Ccit fcs;
    fcs.update(bytes, size);
    // The bytes, escaped by the filter.
    m_filter->write(bytes, size);
    // The check sum, low byte first, escaped too.
    unsigned char const sum[kCrcSize] = {static_cast<unsigned char>(fcs.get()),
                                         static_cast<unsigned char>(fcs.get() >> 8)};
    m_filter->write(sum, kCrcSize);
    // The closing flag goes to the byte stream itself, unescaped.
    unsigned char const flag = EscapeStreamFilter::kFlag;
    getStream()->write(&flag, 1);
    return 1;
}

} // namespace System::Net::Hdlc
