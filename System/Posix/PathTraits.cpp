/*
 * Tells whether a character may stand in a path by searching one shared list of refused
 * characters, built on first use.
 */
#include "System/Posix/PathTraits.h"

namespace System::Posix {

bool PathTraits::isValid(wchar_t c)
{
    Lang::StringUtf16 const& invalid = invalidChars();
    for (unsigned long long i = 0; i < invalid.size(); ++i)
        if (static_cast<wchar_t>(invalid[i]) == c)
            return false;
    return true;
}

Lang::StringUtf16 const& PathTraits::invalidChars()
{
    static unsigned short const UNITS[] = {u'\r', u'\n', u'\b', u'\0'};
    // The length is passed explicitly because the last unit is NUL, which a search for a
    // terminator would drop.
    static Lang::StringUtf16 const INVALID_CHARS(UNITS, sizeof UNITS / sizeof UNITS[0]);
    return INVALID_CHARS;
}

Lang::String const& PathTraits::invalidCharsMsg()
{
    static Lang::String const INVALID_CHARS_MSG("paths may not contain any of the following: \\r\\n\\b\\0");
    return INVALID_CHARS_MSG;
}

} // namespace System::Posix
