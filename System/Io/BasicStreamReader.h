// System::Io::BasicStreamReader<E>: a counted reader of text lines in the
// encoding E. The library has no reader of its own; callers that hold lines
// elsewhere implement it and hand it to a parser.
#pragma once

#include "Lang/Platform/BasicString.h"
#include "Mem/RefCount.h"

namespace System::Io {

template <class E>
class BasicStreamReader : public Rc::IRefCount
{
public:
    // True once no further line can be read.
    virtual bool isEnd() = 0;
    // The next line, without its line end.
    virtual Lang::Platform::BasicString<E> readLine() = 0;

    virtual ~BasicStreamReader() = default;
};

} // namespace System::Io
