#include "Diag/Log/DlfFileImpl.h"

#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/DlfFileImpl";
constexpr int kNotBuiltLine = 19;
constexpr int kNotBuiltAttachLine = 25;

} // namespace

// The format is not built yet: opening refuses every file.
Rc::Pointer<FileImpl> DlfFileImpl::open(System::Path const&, System::Io::FileAccessMode const&,
                                        Mem::CheckedPointer<App::ProgressReporter>)
{
    LANG_THROW(kSource, kNotBuiltLine, Lang::Exception("DLF log files cannot be opened yet"));
}

Rc::Pointer<FileImpl> DlfFileImpl::attach(Rc::Pointer<System::Io::BasicStream<unsigned char>> const&,
                                          Mem::CheckedPointer<App::ProgressReporter>)
{
    LANG_THROW(kSource, kNotBuiltAttachLine, Lang::Exception("DLF log files cannot be opened yet"));
}

} // namespace Diag::Log
