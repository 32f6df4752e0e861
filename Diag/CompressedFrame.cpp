#include "Diag/CompressedFrame.h"

#include <exception>

#include "Lang/BufferCast.h"
#include "System/Io/BasicStreamFilter.h"
#include "System/Io/ReadFully.h"
#include "Lang/Throw.h"
#include "System/Lz4File.h"
#include "System/Net/Hdlc/Frame.h"
#include "System/Net/Hdlc/FrameStream.h"
#include "System/ZLibFile.h"
#include "Xtl/Format.h"
#include "messaging/MessagePublisher.h"

namespace Diag {

namespace {

constexpr char kSource[] = "Diag/CompressedFrame";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kPayloadLengthLine = 105;
constexpr int kOutputCapLine = 48;
constexpr int kStartMarkerLine = 197;
constexpr int kVersionLine = 202;
constexpr int kEndMarkerLine = 218;

constexpr char kMessageSource[] = "Compressed Frame";

constexpr unsigned char kMarker = 0x7E;
constexpr unsigned char kMarkedVersion = 1;
// Start marker, version, length, end marker.
constexpr unsigned long long kMarkedOverhead = 5;

// Passes at most cap bytes in all to the inner stream; a write past the cap
// throws and passes nothing.
class CappedStream : public System::Io::BasicStreamFilter<unsigned char>
{
public:
    CappedStream(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream, unsigned long long cap)
        : BasicStreamFilter(stream), m_cap(cap), m_written(0)
    {
    }

    unsigned long long write(unsigned char const* data, unsigned long long n) override
    {
        if (n > m_cap - m_written)
            LANG_THROW_IN(kSource, kOutputCapLine, "write",
                          Lang::Exception(Xtl::format("Decompressed data exceeds %llu bytes", m_cap)));
        unsigned long long const taken = BasicStreamFilter::write(data, n);
        m_written += taken;
        return taken;
    }

private:
    unsigned long long const m_cap;
    unsigned long long m_written;
};

} // namespace

CompressedFrame::CompressedFrame(Rc::Pointer<Buffer> const& frame, App::IMessagePublisher* publisher)
    : m_frame(frame), m_publisher(publisher != nullptr ? publisher : &App::MessagePublisher::getInstance())
{
}

CompressedFrame::~CompressedFrame() = default;

unsigned long long CompressedFrame::getDecompressedFrameCount()
{
    if (m_frames.empty())
        decompress();
    return m_frames.size();
}

Rc::Pointer<CompressedFrame::Buffer> CompressedFrame::getDecompressedFrame(unsigned long long index)
{
    if (m_frames.empty())
        decompress();
    return m_frames.at(index).second;
}

bool CompressedFrame::isDecompressedFrameValid(unsigned long long index) const
{
    return m_frames.at(index).first;
}

void CompressedFrame::warn(Lang::String const& summary, Lang::String const& details)
{
    m_publisher->send(App::MessageLevel::Warning, kMessageSource, summary, details);
}

void CompressedFrame::decompress()
{
    // The header; a frame too short for it throws out of here.
    Buffer& frame = *m_frame;
    CompressedFrameRecord const* const record =
        Lang::buffer_cast<CompressedFrameRecord const*>(frame.data(), frame.size());
    // From here on a failure makes the whole frame one invalid entry.
    try {
        // The payload is read where it lies, never past the frame.
        unsigned long long const available = frame.size() - sizeof(CompressedFrameRecord);
        unsigned long long const length = record->getPayloadLength();
        if (length > available)
            LANG_THROW_IN(kSource, kPayloadLengthLine, "decompress",
                          Lang::Exception(Xtl::format("Payload length %llu exceeds the %llu bytes after the header",
                                                      length, available)));
        Rc::Pointer<Buffer> payload;
        payload.create(frame.data() + sizeof(CompressedFrameRecord), length);
        Rc::Pointer<MemoryStream> input;
        input.create(payload);
        // Decompressed into memory by the frame's algorithm; an unknown one keeps
        // the payload as an invalid entry.
        Rc::Pointer<MemoryStream> output;
        output.create();
        switch (record->compressionAlgorithm) {
        case Lz4:
            System::Lz4File::decompress(input, output, length);
            break;
        case Zlib: {
            Rc::Pointer<CappedStream> capped;
            capped.create(output, kMaxInflatedSize);
            System::ZLibFile::decompress(input, capped);
            break;
        }
        default:
            warn("Could not decompress compressed frame",
                 Xtl::format("Did not recognize compression algorithm %u",
                             static_cast<unsigned>(record->compressionAlgorithm)));
            m_frames.emplace_back(false, payload);
            return;
        }
        output->seek(0, System::Io::SeekFrom::Begin);
        // Split by the frame's encoding; an unknown one keeps the payload as an
        // invalid entry.
        switch (record->hdlcEncoding) {
        case Hdlc:
            readEncoded(output);
            break;
        case Marked:
            readUnencoded(output);
            break;
        default:
            warn("Could not HDLC decode compressed frame",
                 Xtl::format("Did not recognize HDLC encoding option%u", static_cast<unsigned>(record->hdlcEncoding)));
            m_frames.emplace_back(false, payload);
            return;
        }
    } catch (...) {
        Lang::String details;
        try {
            throw;
        } catch (Lang::Exception const& e) {
            details = e.what();
        } catch (std::exception const& e) {
            details = Lang::Exception(e, Lang::Exception::defaultLocation()).what();
        } catch (...) {
            details = Lang::Exception::defaultMessage();
        }
        warn("Invalid compressed frame", details);
        m_frames.emplace_back(false, m_frame);
    }
}

void CompressedFrame::readEncoded(Rc::Pointer<MemoryStream> const& bytes)
{
    // The decompressed bytes, read as HDLC frames.
    Rc::Pointer<System::Net::Hdlc::FrameStream> frames;
    frames.create(bytes, true);
    Rc::Local<System::Net::Hdlc::Frame> frame(nullptr, 0);
    while (frames->read(&frame, 1) == 1) {
        if (frame.empty()) {
            warn("Invalid HDLC frame", "Invalid HDLC frame found.  Skipping frame.");
            continue;
        }
        // Each frame copied out of the stream's buffer.
        Rc::Pointer<Buffer> own;
        own.create();
        own->assign(frame.getBytes(), frame.size());
        m_frames.emplace_back(true, own);
    }
}

void CompressedFrame::readUnencoded(Rc::Pointer<MemoryStream> const& bytes)
{
    System::Io::BasicStream<unsigned char>& in = *bytes;
    unsigned long long const total = bytes->getBuffer()->size();
    unsigned long long consumed = 0;
    // Marked frames, one after another, until the bytes are used up.
    while (consumed < total) {
        // The start marker, the version and the length; a short read ends the
        // reading.
        unsigned char byte;
        if (System::Io::readFully(in, &byte, 1) != 1)
            return;
        if (byte != kMarker)
            LANG_THROW_IN(kSource, kStartMarkerLine, "readUnencoded", Lang::Exception("Invalid start marker"));
        if (System::Io::readFully(in, &byte, 1) != 1)
            return;
        if (byte != kMarkedVersion)
            LANG_THROW_IN(kSource, kVersionLine, "readUnencoded", Lang::Exception("Unknown payload version"));
        unsigned char length[2];
        if (System::Io::readFully(in, length, 2) != 2)
            return;
        unsigned long long const n = static_cast<unsigned long long>(length[0] | (length[1] << 8));
        // A frame cut off by the end keeps the bytes that are there.
        Rc::Pointer<Buffer> inner;
        inner.create();
        inner->resize(n);
        inner->resize(System::Io::readFully(in, inner->data(), n));
        m_frames.emplace_back(true, inner);
        // The end marker.
        if (System::Io::readFully(in, &byte, 1) != 1)
            return;
        if (byte != kMarker)
            LANG_THROW_IN(kSource, kEndMarkerLine, "readUnencoded", Lang::Exception("Invalid end marker"));
        consumed += n + kMarkedOverhead;
    }
}

} // namespace Diag
