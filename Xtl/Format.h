// The framework's printf-style text builder, for 8-bit (UTF-8), 16-bit
// (UTF-16) and 32-bit (UTF-32) code units. It reads the format itself and
// never calls the C library's printf family. Its grammar is C's, except:
//   - 'l' and 'w' take 32-bit integers; only "ll", 'L', 'j', 't' and 'z'
//     take 64-bit ones ('L' also a long double for a, e, f, g);
//   - "%ls" takes a wchar_t string; there is no 'S' or 'C' conversion;
//   - "%p" prints the pointer's low 32 bits as eight upper-case hex digits;
//   - exponents have at least three digits ("e+005"), "%e" without a
//     precision shows six significant digits, infinity is "inf" and NaN
//     "NaN", ties round up;
//   - a null "%s" is empty, "%c" of 0 stores nothing, "%.0d" of 0 is "0",
//     zero gets no '+', '0' fills also under a precision;
//   - an unknown conversion keeps the text before it and drops itself
//     ("%y" gives "%"), and takes no argument.
// No width converts between encodings: a narrow string's bytes are widened,
// a wide string's units cut to the width, and a unit that comes out zero is
// not stored.
#pragma once

#include <cstdarg>
#include <vector>

#include "Lang/String.h"

namespace Xtl {

// The formatted text; each overload reads its arguments by the format, as
// the formatv of its width does (its own list needs no copy).
Lang::String format(char const* format, ...);
Lang::StringUtf16 format(unsigned short const* format, ...);
Lang::StringUtf32 format(wchar_t const* format, ...);

// The same over an argument list, which is copied: the caller's list is not
// advanced. The text gathers in a working array of 256 units on the stack
// and a longer one goes on in the result itself; the result holds exactly
// the units written, unchanged.
Lang::String formatv(char const* format, std::va_list args);
Lang::StringUtf16 formatv(unsigned short const* format, std::va_list args);
Lang::StringUtf32 formatv(wchar_t const* format, std::va_list args);

namespace Private {

// The engine: writes the text into buffer from position 0, doubling the
// buffer while the next unit would leave no zero after it, so the text is
// always followed by a zero unit. buffer must be non-empty and zero-filled.
template <class C>
void formatv(std::vector<C>& buffer, C const* format, std::va_list args);

extern template void formatv<char>(std::vector<char>&, char const*, std::va_list);
extern template void formatv<unsigned short>(std::vector<unsigned short>&, unsigned short const*, std::va_list);
extern template void formatv<wchar_t>(std::vector<wchar_t>&, wchar_t const*, std::va_list);

} // namespace Private
} // namespace Xtl
