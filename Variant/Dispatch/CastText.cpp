// The casts of numbers and characters into the three text kinds: the
// value is written into a new string stream of the target's width
// (Xtl/StringStream.h) in the default format with bools as words, and the
// result is a copy of the stream's text up to its first NUL.
//
//   value                  String8               String16            String32
//   Bool                   "true" / "false"      the same            the same
//   Int8 .. Int64          signed decimal        the same            the same
//   Uint8 .. Uint64,
//     Char16               unsigned decimal      the same            the same
//   Char8                  the byte itself       decimal code        the byte widened
//   Char32                 the code in UTF-8     decimal code        decimal code
//   Float32, Float64       the stream's double text (a Float32 widened first)
//
// Null values are written like any other ("-128", "4294967295", "inf"); the
// character 0 gives the empty text where it is written as a character and
// "0" where it is written as a number.
//
// The streams are binary: a character cast to text is that character, so
// a line feed is not widened to CR LF and a carriage return is not dropped.
#include <type_traits>

#include "Variant/Dispatch/CastRules.h"
#include "Xtl/StringStream.h"

namespace Lang {

namespace {

template <class C>
using StreamOf = Xtl::BasicStringStream<typename Platform::EncodingOf<C>::Type>;

// Writes the value (operand type T) the way its kind is written as text.
template <class C, class T>
void writeValue(StreamOf<C>& stream, Atom const& value)
{
    auto const v = value.get<T>();
    if constexpr (std::is_same_v<T, bool>) {
        stream << v;
    } else if constexpr (std::is_same_v<T, char>) {
        if constexpr (std::is_same_v<C, unsigned short>)
            stream << static_cast<unsigned long>(v); // the code as a number
        else
            stream << static_cast<char>(v); // the character, widened by the stream
    } else if constexpr (std::is_same_v<T, wchar_t>) {
        stream << static_cast<unsigned long>(v); // 16- and 32-bit: the code as a number
    } else if constexpr (std::is_floating_point_v<T>) {
        stream << static_cast<double>(v);
    } else if constexpr (std::is_signed_v<T>) {
        // 8-bit values as short, so that they are numbers and not characters.
        if constexpr (sizeof(T) < sizeof(short))
            stream << static_cast<short>(v);
        else
            stream << v;
    } else if constexpr (sizeof(T) < sizeof(unsigned long long)) {
        stream << static_cast<unsigned long>(v);
    } else {
        stream << static_cast<unsigned long long>(v);
    }
}

} // namespace

template <class C, class T>
Atom castToText(Atom const& value)
{
    if constexpr (std::is_same_v<C, char> && std::is_same_v<T, wchar_t>) {
        // The code point encoded in UTF-8, without a stream.
        String text;
        text.append(1, static_cast<wchar_t>(value.get<wchar_t>()));
        return Atom(text.c_str());
    } else {
        StreamOf<C> stream(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
        stream.setf(std::ios_base::boolalpha);
        writeValue<C, T>(stream, value);
        return Atom(stream.str().c_str());
    }
}

#define LANG_CAST_TO_TEXT(T)                                                                                   \
    template Atom castToText<char, T>(Atom const&);                                                            \
    template Atom castToText<unsigned short, T>(Atom const&);                                                  \
    template Atom castToText<wchar_t, T>(Atom const&)
LANG_CAST_TO_TEXT(bool);
LANG_CAST_TO_TEXT(signed char);
LANG_CAST_TO_TEXT(short);
LANG_CAST_TO_TEXT(int);
LANG_CAST_TO_TEXT(long long);
LANG_CAST_TO_TEXT(unsigned char);
LANG_CAST_TO_TEXT(unsigned short);
LANG_CAST_TO_TEXT(unsigned int);
LANG_CAST_TO_TEXT(unsigned long long);
LANG_CAST_TO_TEXT(char);
LANG_CAST_TO_TEXT(wchar_t);
LANG_CAST_TO_TEXT(float);
LANG_CAST_TO_TEXT(double);
#undef LANG_CAST_TO_TEXT

} // namespace Lang
