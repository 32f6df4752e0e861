// Diag::Log::VmdlFileImpl: VMDL memory-device recordings, read only,
// through a temporary VLF file they are converted into.
#pragma once

#include "Diag/Log/FileImpl.h"
#include "Diag/VShrinkHash.h"
#include "Lang/String.h"
#include "Mem/CheckedPointer.h"
#include "System/Path.h"
#include "messaging/IMessagePublisher.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log {

class VmdlFileImpl : public FileImpl
{
public:
    static Rc::Pointer<FileImpl> open(System::Path const& path, Lang::String const& toolName,
                                      unsigned short majorVersion, unsigned short minorVersion,
                                      Lang::String const& version, Rc::Pointer<VShrink3Hash> const& hash3,
                                      Rc::Pointer<VShrink4Hash> const& hash4, App::IMessagePublisher* publisher,
                                      Mem::CheckedPointer<App::ProgressReporter> progress);
};

} // namespace Diag::Log
