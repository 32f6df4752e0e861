// Diag::Log::Vmdl2FileImpl: VMDL2 memory-device recordings, read only. A
// VMDL2 file is a VMDL recording behind a small header (Vmdl2FileHeader)
// that says where the frames begin and whether they are HDLC-framed or
// unframed. The reader converts it like a VMDL file (VmdlFileImpl): into
// the same temporary VLF file, with the same forwarding of reads and the
// same silence towards appends.
#pragma once

#include "Diag/Log/FileImpl.h"
#include "Diag/Log/VmdlFileImpl.h"
#include "Diag/VShrinkHash.h"
#include "Lang/String.h"
#include "Mem/CheckedPointer.h"
#include "System/Io/BasicStream.h"
#include "System/Path.h"
#include "messaging/IMessagePublisher.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log {

class Vmdl2FileImpl : public Private::ConvertedFileImpl
{
public:
    typedef System::Io::BasicStream<unsigned char> Stream;
    typedef Mem::CheckedPointer<App::ProgressReporter> Progress;

    // The header is read, then the frames after it converted as the header
    // says (the arguments as for VmdlFileImpl::open). The header is never
    // refused; a missing file throws "File: <path> does not exist." before
    // any temporary file is made.
    static Rc::Pointer<FileImpl> open(System::Path const& path, Lang::String const& toolName,
                                      unsigned short majorVersion, unsigned short minorVersion,
                                      Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                      Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                      Progress progress);
    // The frames of a stream the caller opened, standing at the first
    // frame (no header is read), HDLC-framed when hdlc is set.
    static Rc::Pointer<FileImpl> attach(Rc::Pointer<Stream> const& stream, bool hdlc, Lang::String const& toolName,
                                        unsigned short majorVersion, unsigned short minorVersion,
                                        Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                        Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                        Progress progress);

    Vmdl2FileImpl(Rc::Pointer<File> const& inner, System::Path const& temporaryPath, unsigned long long conversion);
    ~Vmdl2FileImpl() override;
};

} // namespace Diag::Log
