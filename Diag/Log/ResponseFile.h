// Diag::ResponseFile: converts a recording of DIAG responses, one frame after
// another, into a log file. It lives with the log formats (Diag/Log) because
// it stands on them and on the response writer, and the recording readers
// of this directory stand on it.
//
// The recording is read as frames, HDLC-framed or unframed (a frame left
// incomplete at the end is never converted). Each frame is checked and,
// when good, handed to the response writer as one response (log code
// 0x1FF0, ids 255 and 255, zero PC time); bad frames are reported and
// skipped, never stopping the conversion:
//
//   frame                     message                               counted
//   failed check sum          Warning "Frame <n> failed CRC check"  yes
//                             (only with the constructor's publisher)
//   empty (an oversize HDLC   none of its own; the summary below    no
//   frame arrives empty)
//   the writer throws         Exception, through report, with the   no
//                             context "Diag/ResponseFile(235) :
//                             convert"; the summary below
//   converted                 none                                  yes
//
// A target that cannot be written (Lang::ErrnoException) is no bad frame:
// it ends the conversion and passes on.
//
// <n> counts the counted frames before it, from 0. The summary Warning
// ("Converting vmdl to isf", "Invalid HDLC frame", ...) goes out once at
// the end of a conversion that met empty frames or frames whose writing
// threw, whatever the target's format.
//
// The compressed frames of one conversion decompress to at most the budget
// of its recording (Log::InflationBudget: 16 bytes for each byte of the
// recording, and 1 MiB); past it they are stored raw, each with the
// writer's warning, and one more Warning ("VMDL Conversion", "Decompression
// budget reached") ends the conversion.
//
// Calling order: construct, attach (or open), then one convert. One thread
// uses a response file at a time.
#pragma once

#include "Diag/Log/File.h"
#include "Diag/Log/FileCreator.h"
#include "Diag/VShrinkHash.h"
#include "Lang/String.h"
#include "Mem/CheckedPointer.h"
#include "Mem/RefCount.h"
#include "System/Io/BasicStream.h"
#include "System/Net/Frame.h"
#include "System/Path.h"
#include "messaging/IMessagePublisher.h"
#include "messaging/ProgressReporter.h"

namespace Diag {

class ResponseFile
{
public:
    typedef System::Io::BasicStream<unsigned char> Stream;
    typedef System::Io::BasicStream<System::Net::Frame> FrameStream;
    typedef Mem::CheckedPointer<App::ProgressReporter> Progress;

    // The format of the file convert creates; any value other than these
    // two means DLF.
    enum CreateFileType : int {
        CreateIsf = 1,
        CreateVlf = 2,
        CreateDlf = 3,
    };

    // The annotation convert writes at the start of the file.
    static constexpr char HEADER_TEXT[] = "Vellicor Memory-Device Log";

    // Empty texts, versions 0, no publisher, no recording, a default writer.
    ResponseFile();
    // The writer is built from the same seven arguments. The publisher may
    // be null: then a failed check sum is not reported.
    ResponseFile(Lang::String const& toolName, unsigned short majorVersion, unsigned short minorVersion,
                 Lang::String const& toolVersion, Rc::Pointer<VShrink3Hash> const& vshrink3,
                 Rc::Pointer<VShrink4Hash> const& vshrink4, App::IMessagePublisher* publisher);
    ~ResponseFile();

    // Attaches a recording by the extension of its path, compared exactly:
    // "vmdl" opens the file as HDLC frames, "vmdl2" reads its header and
    // attaches its frames as the header says; any other extension does
    // nothing. The open's exceptions pass on.
    void open(System::Path const& path);

    // The recording, read as HDLC frames (hdlc true) or unframed frames;
    // an earlier recording is released.
    void attach(Rc::Pointer<Stream> const& stream, bool hdlc);

    // Creates the target file at path (an existing file of that name is
    // deleted first), converts every frame into it with the header and
    // returns it, open for reading and writing.
    Rc::Pointer<Log::File> convert(CreateFileType type, System::Path const& path, App::IMessagePublisher* publisher,
                                   Progress const& progress);

    // Converts every frame into file, after the header annotation when
    // writeHeader is set. Reports and the summary go to publisher (null:
    // the process-wide one). Progress counts frames against the
    // recording's length in bytes / 8. Without a recording it throws
    // Lang::NullPointerException (after the header).
    void convert(Rc::Pointer<Log::File> const& file, bool writeHeader, App::IMessagePublisher* publisher,
                 Progress const& progress);

    // Converts one frame (the table above); the writer's and the file's
    // exceptions pass on.
    void processFrame(Rc::Pointer<Log::File> const& file, Rc::Pointer<System::Net::Frame> const& frame) const;

private:
    ResponseFile(ResponseFile const&) = delete;
    ResponseFile& operator=(ResponseFile const&) = delete;

    unsigned long long m_frameNumber;
    // The recording's length from where it was attached: its budget of
    // decompressed bytes (Log::InflationBudget::forRecording).
    unsigned long long m_recordingBytes;
    App::IMessagePublisher* m_publisher;
    Rc::Pointer<FrameStream> m_frameStream;
    Rc::Pointer<System::Net::Frame> m_frame;
    Log::FileCreator m_creator;
    Lang::String m_toolName;
    unsigned short m_majorVersion;
    unsigned short m_minorVersion;
    Lang::String m_toolVersion;
};

} // namespace Diag
