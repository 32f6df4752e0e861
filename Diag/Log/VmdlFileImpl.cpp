#include "Diag/Log/VmdlFileImpl.h"

#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/VmdlFileImpl";
constexpr int kNotBuiltLine = 20;

} // namespace

// The format is not built yet: opening refuses every file.
Rc::Pointer<FileImpl> VmdlFileImpl::open(System::Path const&, Lang::String const&, unsigned short, unsigned short,
                                         Lang::String const&, Rc::Pointer<VShrink3Hash> const&,
                                         Rc::Pointer<VShrink4Hash> const&, App::IMessagePublisher*,
                                         Mem::CheckedPointer<App::ProgressReporter>)
{
    LANG_THROW(kSource, kNotBuiltLine, Lang::Exception("VMDL log files cannot be opened yet"));
}

} // namespace Diag::Log
