// The character rules of POSIX paths: every character may stand in a path
// except CR, LF, BS and NUL, which the normaliser refuses after the root.
#pragma once

#include "Lang/String.h"

namespace System::Posix {

class PathTraits
{
public:
    // False for the four characters of invalidChars(), true for every other
    // code point (white space and the other control characters included).
    static bool isValid(wchar_t c);

    // CR, LF, BS and NUL, in that order: four units.
    static Lang::StringUtf16 const& invalidChars();

    // "paths may not contain any of the following: \r\n\b\0", the four
    // escapes written out as backslash and letter (52 characters).
    static Lang::String const& invalidCharsMsg();
};

} // namespace System::Posix
