// Diag::Log::IsfFileImpl: ISF item-store files, read and written.
#pragma once

#include "Diag/Log/FileImpl.h"
#include "Lang/String.h"
#include "System/Io/File.h"
#include "System/Path.h"

namespace Diag::Log {

class IsfFileImpl : public FileImpl
{
public:
    // The tool name, version numbers and version text are accepted and not
    // used.
    static Rc::Pointer<FileImpl> open(System::Path const& path, Lang::String const& toolName,
                                      unsigned short majorVersion, unsigned short minorVersion,
                                      Lang::String const& version, System::Io::FileAccessMode const& access);
};

} // namespace Diag::Log
