#include "Diag/Log/FileCreator.h"

#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/FileCreatorMessages";
constexpr int kNotBuiltLine = 14;

[[noreturn]] void throwNotBuilt(char const* function)
{
    LANG_THROW_IN(kSource, kNotBuiltLine, function, Lang::Exception("This response cannot be converted yet"));
}

} // namespace

void FileCreator::writeExtendedMessage(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                                       System::Time::DateTime const&, unsigned char, unsigned short) const
{
    throwNotBuilt("writeExtendedMessage");
}

void FileCreator::writeVShrink3ExtendedMessage(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                                               System::Time::DateTime const&, unsigned char, unsigned short) const
{
    throwNotBuilt("writeVShrink3ExtendedMessage");
}

void FileCreator::writeVShrink4ExtendedMessage(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                                               System::Time::DateTime const&, unsigned char, unsigned short) const
{
    throwNotBuilt("writeVShrink4ExtendedMessage");
}

} // namespace Diag::Log
