// The table of Lang::Add, with its entries and execute bodies. The entries
// follow DispatchRules<Add> (Variant/Dispatch/ArithmeticRules.h); execute
// joins the texts of a pair with a string operand, left operand first:
//
//   left \ right   numeric          String8          String16         String32
//   numeric        -                String8, joined  String32, wide   String32, wide
//   String8        String8, joined  String8, text    String16, joined String32, joined
//   String16       String32, wide   String16, joined String32, wide   String32, joined
//   String32       String32, wide   String32, joined String32, joined String32, wide
//
// joined  the operands' texts (asString8/16/32) joined as strings; a number
//         beside a String8 is its 8-bit text, the String8 bytes are taken as
//         they are, and an absent text adds nothing.
// text    an 8-bit string stream in text mode: a CR is dropped and an LF
//         becomes CR LF; an absent text fails the stream, which then writes
//         nothing more (an absent left text gives "").
// wide    a wide-character string stream: a String32 writes its characters
//         (an absent one fails the stream as above); a String16, and a
//         number beside it, go through the UTF-16 text (decoded into code
//         points, so a surrogate pair is one character and an unpaired
//         surrogate throws); a number beside a String32 through its UTF-32
//         text.
//
// Conversion failures (std::invalid_argument of the strings) pass out; no
// result is made and the operands are unchanged.
#include <sstream>
#include <type_traits>

#include "Variant/Dispatch/ArithmeticRules.h"
#include "Variant/DispatchTable.h"
#include "Xtl/StringStream.h"

namespace Lang {

namespace {

template <class T>
inline constexpr bool isText8 = std::is_same_v<T, char*>;
template <class T>
inline constexpr bool isText16 = std::is_same_v<T, unsigned short*>;
template <class T>
inline constexpr bool isText32 = std::is_same_v<T, wchar_t*>;
template <class T>
inline constexpr bool isText = isText8<T> || isText16<T> || isText32<T>;

// The 8-bit text of a String8 operand's bytes or of a number.
template <class T>
String joinedText8(Atom const& atom)
{
    if constexpr (isText8<T>) {
        char const* const text = atom.get<char*>();
        return text != nullptr ? String(text) : String();
    } else {
        return atom.asString8();
    }
}

// Writes one operand to the wide stream; Other is the other operand's type.
template <class T, class Other>
void writeWide(std::basic_ostringstream<wchar_t>& stream, Atom const& atom)
{
    if constexpr (isText32<T>) {
        wchar_t const* const text = atom.get<wchar_t*>();
        if (text == nullptr)
            stream.setstate(std::ios_base::failbit);
        else
            stream << text;
    } else if constexpr (isText16<T> || isText16<Other>) {
        stream << atom.asString16();
    } else {
        stream << atom.asString32();
    }
}

// Writes one String8 operand to the 8-bit text stream.
void writeText8(Xtl::OstringStream& stream, Atom const& atom)
{
    char const* const text = atom.get<char*>();
    if (text == nullptr)
        stream.setstate(std::ios_base::failbit);
    else
        stream << text;
}

} // namespace

template <class T1, class T2>
Atom DispatchRules<Add>::execute(Atom const& a, Atom const& b)
{
    constexpr bool only8 = (isText8<T1> || !isText<T1>) && (isText8<T2> || !isText<T2>);
    constexpr bool textPair = isText<T1> && isText<T2>;
    constexpr bool sameKind = std::is_same_v<T1, T2>;
    if constexpr (only8 && textPair) {
        Xtl::OstringStream stream(std::ios_base::out); // text mode
        writeText8(stream, a);
        writeText8(stream, b);
        return Atom(stream.str().c_str());
    } else if constexpr (only8) {
        return Atom((joinedText8<T1>(a) + joinedText8<T2>(b)).c_str());
    } else if constexpr (textPair && !sameKind && !isText32<T1> && !isText32<T2>) {
        return Atom((a.asString16() + b.asString16()).c_str()); // String8 with String16
    } else if constexpr (textPair && !sameKind) {
        return Atom((a.asString32() + b.asString32()).c_str()); // a String32 with another width
    } else {
        std::basic_ostringstream<wchar_t> stream(std::ios_base::out);
        writeWide<T1, T2>(stream, a);
        writeWide<T2, T1>(stream, b);
        return Atom(stream.str().c_str());
    }
}

template struct BinaryDispatch<Add>;

} // namespace Lang
