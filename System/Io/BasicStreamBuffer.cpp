#include "System/Io/BasicStreamBuffer.h"

#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

constexpr char kSource[] = "System/Io/BasicStreamBuffer";

constexpr int kZeroSizeLine = 83;
constexpr int kNullReadLine = 139;
constexpr int kNullWriteLine = 223;

} // namespace

void throwZeroBufferSize(unsigned long long size)
{
    LANG_THROW_IN(kSource, kZeroSizeLine, "BasicStreamBuffer", Lang::OutOfRangeException("Buffer size", size));
}

void throwNullReadData()
{
    LANG_THROW_IN(kSource, kNullReadLine, "read",
                  Lang::NullPointerException(Lang::String("Output data pointer is null")));
}

void throwNullWriteData()
{
    LANG_THROW_IN(kSource, kNullWriteLine, "write",
                  Lang::NullPointerException(Lang::String("Input data pointer is null")));
}

void throwNothingWritten()
{
    // An inner stream that takes none of the pending output; no line is
    // fixed for this site, so it names its own.
    LANG_THROW_IN(kSource, 40, "writePending",
                  Lang::Exception("Stream took none of the buffered output"));
}

} // namespace System::Io::Private
