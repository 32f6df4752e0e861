#include "System/Io/BasicStreamBuffer.h"

#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Throw.h"

namespace System::Io::Private {

namespace {

constexpr char kSource[] = "System/Io/BasicStreamBuffer";

// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kZeroSizeLine = 83;
constexpr int kNullReadLine = 139;
constexpr int kNullWriteLine = 223;
constexpr int kNothingWrittenLine = 40;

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
    // An inner stream that takes none of the pending output.
    LANG_THROW_IN(kSource, kNothingWrittenLine, "writePending",
                  Lang::Exception("Stream took none of the buffered output"));
}

} // namespace System::Io::Private
