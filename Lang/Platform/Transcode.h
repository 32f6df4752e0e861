// Conversion of text between the three encodings, one code point at a time:
// decode a character with the source encoding, encode it with the target
// encoding into a small buffer and append the buffer. Decoding is strict, so
// malformed UTF-8 or UTF-16 throws the source encoding's error.
#pragma once

#include "Lang/Platform/Utf16.h"
#include "Lang/Platform/Utf32.h"
#include "Lang/Platform/Utf8.h"

namespace Lang::Platform {

// The encoding whose code unit is Unit: char text is UTF-8, unsigned short
// text UTF-16 and wchar_t text UTF-32.
template <class Unit>
struct EncodingOf;
template <>
struct EncodingOf<char>
{
    typedef Utf8 Type;
};
template <>
struct EncodingOf<unsigned short>
{
    typedef Utf16 Type;
};
template <>
struct EncodingOf<wchar_t>
{
    typedef Utf32 Type;
};

// Appends the text [p, end) of encoding From to out (a standard string of
// To's units), re-encoded in To. On a failure out keeps what was appended
// before the failing character.
template <class To, class From, class Out>
void transcode(typename From::Storage const* p, typename From::Storage const* end, Out& out)
{
    typename To::Storage unit[To::MAX_STORAGE];
    while (p != end) {
        wchar_t const c = From::toChar(p, end);
        typename To::Storage const* const last = To::toStorage(c, unit, unit + To::MAX_STORAGE);
        if (last == unit + 1)
            out.push_back(unit[0]); // the common case of one unit, without a copy loop
        else
            out.append(unit, static_cast<typename Out::size_type>(last - unit));
    }
}

} // namespace Lang::Platform
