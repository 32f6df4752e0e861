/*
 * Turns a VMDL2 recording into a readable log by converting all its frames up front into a
 * temporary VLF file, which then answers the reads. Both entry points set up a ResponseFile,
 * attach a frame stream to it and run the shared conversion; they differ in whether the framing
 * comes from the file's header or from the caller.
 */
#include "Diag/Log/Vmdl2FileImpl.h"

#include "Diag/Log/ResponseFile.h"
#include "Diag/Log/Vmdl2FileHeader.h"

namespace Diag::Log {

namespace {

// Passed to the base class, which puts it in the location of its "File not open" exception.
constexpr char kSource[] = "Diag/Log/Vmdl2FileImpl";

} // namespace

Vmdl2FileImpl::Vmdl2FileImpl(Rc::Pointer<File> const& inner, System::Path const& temporaryPath,
                             unsigned long long conversion)
    : ConvertedFileImpl(kSource, inner, temporaryPath, conversion)
{
}

Vmdl2FileImpl::~Vmdl2FileImpl() = default;

// The temporary file is made only in the last step, so a failure to open the recording leaves
// nothing to remove. With a header length of 16 and data type 1, conversion starts at byte 16 and
// expects HDLC frames; data type 0 or 2 selects unframed ones.
Rc::Pointer<FileImpl> Vmdl2FileImpl::open(System::Path const& path, Lang::String const& toolName,
                                          unsigned short majorVersion, unsigned short minorVersion,
                                          Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                          Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                          Progress progress)
{
    // The conversion.
    ResponseFile responseFile(toolName, majorVersion, minorVersion, version, hash3, hash4, publisher);
    // The header, which opens the file.
    Vmdl2FileHeader const header(path);
    // The frames after it, of the kind it names.
    responseFile.attach(header.getFilePayload(), header.isHdlcEncoded());
    // Converted into a temporary VLF file, read from there; the file closes
    // with the last reference to its stream.
    return Private::convertRecording<Vmdl2FileImpl>(responseFile, publisher, progress);
}

Rc::Pointer<FileImpl> Vmdl2FileImpl::attach(Rc::Pointer<Stream> const& stream, bool hdlc,
                                            Lang::String const& toolName, unsigned short majorVersion,
                                            unsigned short minorVersion, Lang::String const& version,
                                            Rc::Pointer<VShrink3Hash> const& hash3,
                                            Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                            Progress progress)
{
    ResponseFile responseFile(toolName, majorVersion, minorVersion, version, hash3, hash4, publisher);
    // No seek is made here, so the stream's current position matters.
    responseFile.attach(stream, hdlc);
    // The conversion finishes before this returns, so responseFile can be a local; the reader
    // keeps the VLF file, not this stream.
    return Private::convertRecording<Vmdl2FileImpl>(responseFile, publisher, progress);
}

} // namespace Diag::Log
