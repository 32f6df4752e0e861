#include "Diag/Log/FileCreator.h"

#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/FileCreatorToolHeader";
constexpr int kNotBuiltLine = 14;

[[noreturn]] void throwNotBuilt(char const* function)
{
    LANG_THROW_IN(kSource, kNotBuiltLine, function, Lang::Exception("This response cannot be converted yet"));
}

} // namespace

void FileCreator::writeHeader(Rc::Pointer<FileImpl> const&, Lang::String const&, System::Time::DateTime const&) const
{
    throwNotBuilt("writeHeader");
}

void FileCreator::writeAnnotationPacket(Rc::Pointer<FileImpl> const&, Lang::String const&,
                                        System::Time::DateTime const&, unsigned char, unsigned short) const
{
    throwNotBuilt("writeAnnotationPacket");
}

void FileCreator::writeDiagVersionPacket(Rc::Pointer<FileImpl> const&, System::Time::DateTime const&,
                                         System::Time::DateTime const&) const
{
    throwNotBuilt("writeDiagVersionPacket");
}

} // namespace Diag::Log
