#include "Diag/Log/VlfFileImpl.h"

#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/VlfFileImpl";
constexpr int kNotBuiltLine = 18;

} // namespace

// The format is not built yet: opening refuses every file.
Rc::Pointer<FileImpl> VlfFileImpl::open(System::Path const&, System::Io::FileAccessMode const&,
                                        Mem::CheckedPointer<App::ProgressReporter>)
{
    LANG_THROW(kSource, kNotBuiltLine, Lang::Exception("VLF log files cannot be opened yet"));
}

} // namespace Diag::Log
