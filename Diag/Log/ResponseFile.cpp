#include "Diag/Log/ResponseFile.h"

#include <exception>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/IsfFileImpl.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Diag/Log/Vmdl2FileHeader.h"
#include "Lang/ErrnoException.h"
#include "Lang/Throw.h"
#include "System/Io/File.h"
#include "System/Net/Hdlc/Frame.h"
#include "System/Net/Hdlc/FrameStream.h"
#include "System/Net/NonHdlc/Frame.h"
#include "System/Net/NonHdlc/FrameStream.h"
#include "Xtl/Format.h"
#include "messaging/MessagePublisher.h"

namespace Diag {

namespace {

// The source, lines and operations that the messages name as their place.
// The lines are fixed values of the output, frozen, never to be updated to
// this source's own lines.
constexpr char kSource[] = "Diag/ResponseFile";
constexpr int kConvertLine = 235;
constexpr int kCrcFailedLine = 307;
constexpr int kEmptyFrameLine = 323;

// The recording extensions open knows.
constexpr wchar_t kVmdlExtension[] = L"vmdl";
constexpr wchar_t kVmdl2Extension[] = L"vmdl2";

// Every frame is written as a response of the recording: no PC time, no
// multi-SIM source.
constexpr Log::LogId::Enum kFrameLogId = Log::LogId::ResponseLogId;
constexpr unsigned char kNoSubscription = 255;
constexpr unsigned short kNoProcessor = 255;

constexpr char kProgressText[] = "Reading...%p%";

// The summary of a conversion that met invalid frames (the source names the
// ISF target whatever the format).
constexpr char kInvalidSource[] = "Converting vmdl to isf";
constexpr char kInvalidSummary[] = "Invalid HDLC frame";
constexpr char kInvalidDetails[] =
    "One or more invalid HDLC frames were found in the VMDL file.  These frames have been skipped";

constexpr char kUnknownException[] = "Unknown Exception";

// The summary of a conversion whose compressed frames spent its budget.
constexpr char kBudgetSource[] = "VMDL Conversion";
constexpr char kBudgetSummary[] = "Decompression budget reached";

// The location text of the throw convention for a place in this source.
Lang::String location(int line, char const* function)
{
    char buffer[Lang::Private::kLocationSize];
    return Lang::String(Lang::Private::buildLocation(buffer, kSource, line, function));
}

} // namespace

ResponseFile::ResponseFile()
    : m_frameNumber(0), m_recordingBytes(0), m_publisher(nullptr), m_majorVersion(0), m_minorVersion(0)
{
}

ResponseFile::ResponseFile(Lang::String const& toolName, unsigned short majorVersion, unsigned short minorVersion,
                           Lang::String const& toolVersion, Rc::Pointer<VShrink3Hash> const& vshrink3,
                           Rc::Pointer<VShrink4Hash> const& vshrink4, App::IMessagePublisher* publisher)
    : m_frameNumber(0), m_recordingBytes(0), m_publisher(publisher),
      m_creator(toolName, majorVersion, minorVersion, toolVersion, vshrink3, vshrink4, publisher),
      m_toolName(toolName), m_majorVersion(majorVersion), m_minorVersion(minorVersion), m_toolVersion(toolVersion)
{
}

ResponseFile::~ResponseFile() = default;

void ResponseFile::open(System::Path const& path)
{
    Lang::StringUtf16 const extension = path.getExtension().str();
    if (extension == Lang::StringUtf16(kVmdlExtension)) {
        Rc::Pointer<System::Io::File> file;
        file.create();
        file->open(path, System::Io::FileOpenMode::OpenExisting, System::Io::FileAccessMode::Read,
                   static_cast<System::Io::FileAccessMode::Enum>(0), System::Io::File::Flags::Enum(0));
        attach(file, true);
    } else if (extension == Lang::StringUtf16(kVmdl2Extension)) {
        Log::Vmdl2FileHeader const header(path);
        attach(header.getFilePayload(), header.isHdlcEncoded());
    }
}

namespace {

// A new frame stream of one kind over the recording, and its frame.
template <class KindStream, class KindFrame>
void makeFrameStream(Rc::Pointer<ResponseFile::Stream> const& stream, Rc::Pointer<ResponseFile::FrameStream>& frames,
                     Rc::Pointer<System::Net::Frame>& frame)
{
    // A frame cut off by the end of the recording is never converted.
    constexpr bool completeAtEnd = false;
    Rc::Pointer<KindStream> newFrames;
    newFrames.create(stream, completeAtEnd);
    Rc::Pointer<KindFrame> newFrame;
    newFrame.create(nullptr, 0);
    frames = newFrames;
    frame = newFrame;
}

// The bytes from where the stream stands to its end; the stream is put
// back where it stood (by a seek from there, since a VMDL2 payload stream
// counts seeks from the beginning from its first frame).
unsigned long long remainingBytes(ResponseFile::Stream& stream)
{
    unsigned long long const here = stream.seek(0, System::Io::SeekFrom::Current);
    unsigned long long const end = stream.seek(0, System::Io::SeekFrom::End);
    stream.seek(static_cast<long long>(here) - static_cast<long long>(end), System::Io::SeekFrom::Current);
    return end > here ? end - here : 0;
}

} // namespace

void ResponseFile::attach(Rc::Pointer<Stream> const& stream, bool hdlc)
{
    // A null stream is the frame stream's to refuse.
    m_recordingBytes = stream ? remainingBytes(*stream) : 0;
    if (hdlc)
        makeFrameStream<System::Net::Hdlc::FrameStream, System::Net::Hdlc::Frame>(stream, m_frameStream, m_frame);
    else
        makeFrameStream<System::Net::NonHdlc::FrameStream, System::Net::NonHdlc::Frame>(stream, m_frameStream,
                                                                                         m_frame);
}

Rc::Pointer<Log::File> ResponseFile::convert(CreateFileType type, System::Path const& path,
                                             App::IMessagePublisher* publisher, Progress const& progress)
{
    // The target, created anew for reading and writing.
    constexpr System::Io::FileAccessMode::Enum access = System::Io::FileAccessMode::ReadWrite;
    Rc::Pointer<Log::FileImpl> impl;
    if (type == CreateVlf)
        impl = Log::VlfFileImpl::open(path, access, progress);
    else if (type == CreateIsf)
        impl = Log::IsfFileImpl::open(path, m_toolName, m_majorVersion, m_minorVersion, m_toolVersion, access);
    else
        impl = Log::DlfFileImpl::open(path, access, progress);
    // Its facade, without progress.
    Rc::Pointer<Log::File> const file = Log::File::attach(impl, Progress());
    // Every frame, after the header.
    convert(file, true, publisher, progress);
    return file;
}

void ResponseFile::convert(Rc::Pointer<Log::File> const& file, bool writeHeader, App::IMessagePublisher* publisher,
                           Progress const& progress)
{
    // The header annotation.
    if (writeHeader)
        m_creator.writeHeader(file->getImpl(), Lang::String(HEADER_TEXT), System::Time::DateTime());
    // Progress over the recording, in units of 8 bytes.
    if (progress) {
        progress->setRange(0, m_frameStream->seek(0, System::Io::SeekFrom::End));
        m_frameStream->seek(0, System::Io::SeekFrom::Begin);
        progress->setText(Lang::String(kProgressText));
        progress->start();
    }
    // Reports go to the process-wide publisher when none is given.
    App::IMessagePublisher* const reports = publisher != nullptr ? publisher : &App::MessagePublisher::getInstance();
    // Frame by frame until the recording delivers none, the
    // decompressions within the recording's budget.
    Log::InflationBudget budget(Log::InflationBudget::forRecording(m_recordingBytes));
    m_frameNumber = 0;
    bool invalidFrames = false;
    Lang::String const context = location(kConvertLine, "convert");
    while (m_frameStream->read(m_frame.get(), 1) == 1) {
        if (m_frame->empty()) {
            invalidFrames = true;
        } else {
            try {
                processFrame(file, m_frame);
                ++m_frameNumber;
            } catch (Lang::ErrnoException const&) {
                // The target could not be written: that is no fault of the
                // frame's, and the conversion cannot go on without loss.
                throw;
            } catch (Lang::Exception const& e) {
                reports->report(e, context);
                invalidFrames = true;
            } catch (std::exception const& e) {
                reports->report(Lang::Exception(e, Lang::Exception::defaultLocation()), context);
                invalidFrames = true;
            } catch (...) {
                reports->report(Lang::Exception(Lang::String(kUnknownException), Lang::Exception::defaultLocation()),
                                context);
                invalidFrames = true;
            }
        }
        if (progress)
            progress->advance(1);
    }
    // One summary for all invalid frames.
    if (invalidFrames)
        reports->send(App::MessageLevel::Warning, Lang::String(kInvalidSource), Lang::String(kInvalidSummary),
                      Lang::String(kInvalidDetails));
    if (budget.reached())
        reports->send(App::MessageLevel::Warning, Lang::String(kBudgetSource), Lang::String(kBudgetSummary),
                      Xtl::format("The compressed frames of the %llu-byte recording reached %llu decompressed bytes; "
                                  "the compressed frames after that were stored unconverted",
                                  m_recordingBytes, budget.getBytes()));
    if (progress)
        progress->finish();
}

void ResponseFile::processFrame(Rc::Pointer<Log::File> const& file, Rc::Pointer<System::Net::Frame> const& frame) const
{
    // A failed check sum: reported only to the constructor's publisher.
    if (!frame->isCrcOk()) {
        if (m_publisher != nullptr) {
            Lang::String const text = Xtl::format("Frame %llu failed CRC check", m_frameNumber);
            m_publisher->send(App::MessageLevel::Warning, text, text, location(kCrcFailedLine, "processFrame"));
        }
        return;
    }
    // An empty frame, likewise.
    if (frame->empty()) {
        if (m_publisher != nullptr) {
            Lang::String const text = Xtl::format("Frame %llu is Empty", m_frameNumber);
            m_publisher->send(App::MessageLevel::Warning, text, text, location(kEmptyFrameLine, "processFrame"));
        }
        return;
    }
    // One response, sharing the frame's bytes.
    Rc::Local<Command> command(frame->get());
    m_creator.writeResponse(file->getImpl(), Rc::Pointer<Command>(&command), System::Time::DateTime(),
                            Log::LogId(kFrameLogId), kNoSubscription, kNoProcessor);
}

} // namespace Diag
