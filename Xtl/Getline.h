// Lang::getline: one line of a char stream into a framework string.
//
// Reads up to the delimiter (its low eight bits as a char) with the standard
// line reading: the delimiter is consumed and not stored, and failbit is set
// when nothing was read. One carriage return at the end of the line is
// dropped (files written elsewhere end lines with CR LF; no stream
// translates on reading), and the line keeps the characters before its
// first NUL. The library reads with the delimiters '\n', '>' and '<'.
#pragma once

#include <istream>
#include <string>

#include "Lang/Platform/BasicString.h"
#include "Lang/Platform/Utf8.h"

namespace Lang {

template <class E, class A>
    requires std::is_same_v<E, Platform::Utf8>
std::basic_istream<char>& getline(std::basic_istream<char>& in, Platform::BasicString<E, A>& line, wchar_t delimiter)
{
    constexpr char kCarriageReturn = 13;
    std::string read;
    std::getline(in, read, static_cast<char>(delimiter & 0xFF));
    if (!read.empty() && read.back() == kCarriageReturn)
        read.pop_back();
    line.assign(read.c_str(), std::char_traits<char>::length(read.c_str()));
    return in;
}

} // namespace Lang
