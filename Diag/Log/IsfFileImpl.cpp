#include "Diag/Log/IsfFileImpl.h"

#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/IsfFileImpl";
constexpr int kNotBuiltLine = 18;

} // namespace

// The format is not built yet: opening refuses every file.
Rc::Pointer<FileImpl> IsfFileImpl::open(System::Path const&, Lang::String const&, unsigned short, unsigned short,
                                        Lang::String const&, System::Io::FileAccessMode const&)
{
    LANG_THROW(kSource, kNotBuiltLine, Lang::Exception("ISF log files cannot be opened yet"));
}

} // namespace Diag::Log
