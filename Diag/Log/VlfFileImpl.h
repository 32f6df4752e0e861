// Diag::Log::VlfFileImpl: VLF log files, read and written.
#pragma once

#include "Diag/Log/FileImpl.h"
#include "Mem/CheckedPointer.h"
#include "System/Io/File.h"
#include "System/Path.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log {

class VlfFileImpl : public FileImpl
{
public:
    static Rc::Pointer<FileImpl> open(System::Path const& path, System::Io::FileAccessMode const& access,
                                      Mem::CheckedPointer<App::ProgressReporter> progress);
};

} // namespace Diag::Log
