// Runs Xtl::format in any of its three widths on an ASCII format.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Xtl/Format.h"

// The units of an ASCII text in width C, with a terminating zero.
template <class C>
std::vector<C> Widen(std::string_view text)
{
    std::vector<C> units;
    for (char c : text)
        units.push_back(static_cast<C>(static_cast<unsigned char>(c)));
    units.push_back(0);
    return units;
}

// The units of the result of Xtl::format.
template <class C, class... A>
std::vector<C> Units(C const* format, A... args)
{
    auto text = Xtl::format(format, args...);
    return std::vector<C>(text.data(), text.data() + text.size());
}

template <class C, class... A>
std::vector<C> Formatted(std::string_view format, A... args)
{
    std::vector<C> units = Widen<C>(format);
    return Units<C>(units.data(), args...);
}

// Printable form of units: ASCII as it stands, others as \x{...}.
template <class C>
std::string Show(std::vector<C> const& units)
{
    std::string out;
    for (C c : units) {
        unsigned long u = static_cast<unsigned long>(c) & (sizeof(C) == 1 ? 0xFF : sizeof(C) == 2 ? 0xFFFF : 0xFFFFFFFF);
        if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\x{%lX}", u);
            out += hex;
        }
    }
    return out;
}

// The text in all three widths, shown as ASCII; "<differs>" when the widths
// do not agree.
template <class... A>
std::string AllWidths(std::string_view format, A... args)
{
    std::string narrow = Show(Formatted<char>(format, args...));
    std::string utf16 = Show(Formatted<unsigned short>(format, args...));
    std::string utf32 = Show(Formatted<wchar_t>(format, args...));
    if (narrow != utf16 || narrow != utf32)
        return "<differs> " + narrow + " | " + utf16 + " | " + utf32;
    return narrow;
}
