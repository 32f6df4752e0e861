// Diag::Log::DlfFileImpl: DLF log files, read and written; the format of
// every path whose extension names no other.
#pragma once

#include "Diag/Log/FileImpl.h"
#include "Mem/CheckedPointer.h"
#include "System/Io/BasicStream.h"
#include "System/Io/File.h"
#include "System/Path.h"
#include "messaging/ProgressReporter.h"

namespace Diag::Log {

class DlfFileImpl : public FileImpl
{
public:
    static Rc::Pointer<FileImpl> open(System::Path const& path, System::Io::FileAccessMode const& access,
                                      Mem::CheckedPointer<App::ProgressReporter> progress);
    // Reads a byte stream the caller opened.
    static Rc::Pointer<FileImpl> attach(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream,
                                        Mem::CheckedPointer<App::ProgressReporter> progress);
};

} // namespace Diag::Log
