#include "Diag/Log/FileCreator.h"

#include "Lang/Throw.h"

namespace Diag::Log {

namespace {

constexpr char kSource[] = "Diag/Log/FileCreatorFrames";
constexpr int kNotBuiltLine = 14;

[[noreturn]] void throwNotBuilt(char const* function)
{
    LANG_THROW_IN(kSource, kNotBuiltLine, function, Lang::Exception("This response cannot be converted yet"));
}

} // namespace

void FileCreator::writeMultiSimFrame(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                     System::Time::DateTime const& pcTime) const
{
    writeMultiSimFrameAt(file, command, pcTime, 0);
}

void FileCreator::writeCompressedFrame(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                       System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                       unsigned short processorId) const
{
    writeCompressedFrameAt(file, command, pcTime, subscriptionId, processorId, 0);
}

void FileCreator::writeMultiSimFrameAt(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                                       System::Time::DateTime const&, unsigned) const
{
    throwNotBuilt("writeMultiSimFrame");
}

void FileCreator::writeCompressedFrameAt(Rc::Pointer<FileImpl> const&, Rc::Pointer<Command> const&,
                                         System::Time::DateTime const&, unsigned char, unsigned short,
                                         unsigned) const
{
    throwNotBuilt("writeCompressedFrame");
}

} // namespace Diag::Log
