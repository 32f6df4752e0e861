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
// To's units), re-encoded in To. The characters are encoded into a small
// buffer that is appended whenever it fills, so that out grows by one copy
// per buffer rather than per character. On a failure out is left with an
// unspecified part of the text: callers discard it.
template <class To, class From, class Out>
void transcode(typename From::Storage const* p, typename From::Storage const* end, Out& out)
{
    // Units gathered before they are appended.
    constexpr unsigned BATCH = 256;
    typename To::Storage buffer[BATCH + To::MAX_STORAGE];
    typename To::Storage* put = buffer;
    while (p != end) {
        wchar_t const c = From::toChar(p, end);
        put = To::toStorage(c, put, put + To::MAX_STORAGE);
        if (put >= buffer + BATCH) {
            out.append(buffer, static_cast<typename Out::size_type>(put - buffer));
            put = buffer;
        }
    }
    out.append(buffer, static_cast<typename Out::size_type>(put - buffer));
}

} // namespace Lang::Platform
