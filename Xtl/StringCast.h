// string_cast: a NUL-terminated C string, or a platform string of another
// encoding, converted into a platform string. char text is read as UTF-8,
// wchar_t text as UTF-32 and unsigned short text as UTF-16.
#pragma once

#include <type_traits>

#include "Lang/Platform/BasicString.h"

namespace Xtl {

// A null pointer gives the empty string.
template <class To, class Unit>
    requires(std::is_same_v<std::remove_const_t<Unit>, char> || std::is_same_v<std::remove_const_t<Unit>, wchar_t> ||
             std::is_same_v<std::remove_const_t<Unit>, unsigned short>)
To string_cast(Unit* p)
{
    if (p == nullptr)
        return To();
    return To(static_cast<Unit const*>(p));
}

template <class To, class Encoding, class Alloc>
To string_cast(Lang::Platform::BasicString<Encoding, Alloc> const& s)
{
    return To(s);
}

} // namespace Xtl
