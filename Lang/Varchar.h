// Lang::Varchar<N, Codepage>: a text field of exactly N bytes inside a record
// laid over a byte buffer, in a single-byte code page (N bytes of storage and
// nothing else; the record's owner zeroes or fills them first).
//
//   byte  0 ............ k    k+1 ........ N-1
//         text (k+1 bytes)    0   no meaning        text shorter than N
//         text (N bytes, no terminator)             a full field
//
// assign converts UTF-8 text through Codepage::toStorage, character after
// character, as far as whole characters fit; a zero byte follows when fewer
// than N bytes were written, and the bytes after it are not touched. The
// text is converted into a buffer of N bytes first and copied into the
// field only when the whole conversion succeeded, so a bad UTF-8 sequence
// (std::invalid_argument) or a character reference that does not fit
// (std::range_error) leaves the field as it was.
//
// toString returns the stored bytes up to the first zero byte (all N when
// there is none) as they are, not translated back from the code page.
#pragma once

#include <cstring>

#include "Lang/Platform/Utf8.h"
#include "Lang/Platform/Windows1252.h"
#include "Lang/String.h"

namespace Lang {

namespace Private {

// Lang::NullPointerException "NULL string parameter" from assign.
[[noreturn]] void throwVarcharNullText();

} // namespace Private

template <unsigned long long N, class Codepage>
class Varchar
{
public:
    Varchar& assign(char const* text, unsigned long long length)
    {
        if (text == nullptr)
            Private::throwVarcharNullText();
        char converted[N];
        char* out = converted;
        char* const end = converted + N;
        char const* in = text;
        char const* const textEnd = text + length;
        while (in != textEnd && out != end) {
            wchar_t const codePoint = Platform::Utf8::toChar(in, textEnd);
            out = Codepage::toStorage(codePoint, out, end);
        }
        unsigned long long const written = static_cast<unsigned long long>(out - converted);
        std::memcpy(m_bytes, converted, written);
        if (written < N)
            m_bytes[written] = 0;
        return *this;
    }

    String toString() const
    {
        void const* const zero = std::memchr(m_bytes, 0, N);
        unsigned long long const length = zero == nullptr ? N : static_cast<unsigned long long>(static_cast<char const*>(zero) - m_bytes);
        return String(m_bytes, length);
    }

private:
    char m_bytes[N];
};

} // namespace Lang
