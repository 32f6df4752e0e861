// The entries of the Equal and Less tables (Variant/BinaryDispatch.h).
//
// Numbers (Bool and every numeric kind) compare as numbers in their common
// kind (Variant/CommonKind.h), floats as IEEE 754 does (NaN is neither
// equal nor less, -0.0 equals 0.0). A pair with a text compares as texts in
// text order: unit by unit as unsigned numbers, the first difference
// deciding, else the shorter text first. An absent text is the empty text.
//
//   first \ second   numeric   String8   String16   String32
//   numeric          numeric   UTF-8     UTF-16     UTF-32
//   String8          UTF-8     bytes     UTF-16     UTF-32
//   String16         UTF-16    UTF-16    via UTF-8  UTF-32
//   String32         UTF-32    UTF-32    UTF-32     via UTF-8
//
//   bytes       the two stored texts, in place
//   UTF-n       both operands made UTF-n texts by asString8, asString16 or
//               asString32 (the first operand first): a number compares
//               through the text of its cast, so Int32 10 equals "10" and is
//               less than "9"
//   via UTF-8   both stored texts transcoded to UTF-8, which orders them by
//               code point
//
// The temporary texts are values: a transcoding failure (std::invalid_argument
// of the strings) leaves the comparison with both of them released. Empty and
// BitBuffer operands never reach these entries (Variant/Dispatch/Equal.cpp
// has the three cells where Empty meets Empty or Bool).
#pragma once

#include <cstddef>
#include <type_traits>

#include "Lang/String.h"
#include "Variant/BinaryDispatch.h"
#include "Variant/CommonKind.h"

namespace Lang {

// The hook of Variant/DispatchTable.h, declared here so that the rules below
// come before the table builder that reads them (the table source includes
// that header after this one).
template <template <class, class> class Op>
struct DispatchRules;

namespace ComparisonDetail {

// Text order of a[0, na) and b[0, nb): negative, 0 or positive.
template <class C>
int compareUnits(C const* a, std::size_t na, C const* b, std::size_t nb)
{
    using U = std::make_unsigned_t<C>;
    std::size_t const common = na < nb ? na : nb;
    for (std::size_t i = 0; i < common; ++i) {
        U const x = static_cast<U>(a[i]);
        U const y = static_cast<U>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (na == nb)
        return 0;
    return na < nb ? -1 : 1;
}

template <class S>
int compareTexts(S const& a, S const& b)
{
    return compareUnits(a.data(), static_cast<std::size_t>(a.size()), b.data(), static_cast<std::size_t>(b.size()));
}

// The text of a text Atom with unit C, transcoded to UTF-8.
template <class C>
String utf8Of(Atom const& atom)
{
    C const* text = atom.get<C*>();
    return text == nullptr ? String() : String(text);
}

template <class T>
inline constexpr bool isText = std::is_pointer_v<T>;

template <class T1, class T2, class Unit>
inline constexpr bool either = std::is_same_v<T1, Unit*> || std::is_same_v<T2, Unit*>;

// The text order of two operands of which at least one is a text.
template <class T1, class T2>
int compareAsText(Atom const& a, Atom const& b)
{
    if constexpr (std::is_same_v<T1, char*> && std::is_same_v<T2, char*>) {
        char const* x = a.get<char*>();
        char const* y = b.get<char*>();
        x = x == nullptr ? "" : x;
        y = y == nullptr ? "" : y;
        return compareUnits(x, std::char_traits<char>::length(x), y, std::char_traits<char>::length(y));
    } else if constexpr (std::is_same_v<T1, T2>) {
        String const x = utf8Of<std::remove_pointer_t<T1>>(a);
        String const y = utf8Of<std::remove_pointer_t<T2>>(b);
        return compareTexts(x, y);
    } else if constexpr (either<T1, T2, wchar_t>) {
        StringUtf32 const x = a.asString32();
        StringUtf32 const y = b.asString32();
        return compareTexts(x, y);
    } else if constexpr (either<T1, T2, unsigned short>) {
        StringUtf16 const x = a.asString16();
        StringUtf16 const y = b.asString16();
        return compareTexts(x, y);
    } else {
        String const x = a.asString8();
        String const y = b.asString8();
        return compareTexts(x, y);
    }
}

} // namespace ComparisonDetail

template <>
struct DispatchRules<Equal>
{
    template <class T1, class T2>
    static Atom numeric(Atom const& a, Atom const& b)
    {
        using R = CommonType<T1, T2>;
        return Atom(static_cast<R>(a.get<T1>()) == static_cast<R>(b.get<T2>()));
    }

    template <class T1, class T2>
    static Atom execute(Atom const& a, Atom const& b)
    {
        return Atom(ComparisonDetail::compareAsText<T1, T2>(a, b) == 0);
    }
};

template <>
struct DispatchRules<Less>
{
    template <class T1, class T2>
    static Atom numeric(Atom const& a, Atom const& b)
    {
        using R = CommonType<T1, T2>;
        return Atom(static_cast<R>(a.get<T1>()) < static_cast<R>(b.get<T2>()));
    }

    template <class T1, class T2>
    static Atom execute(Atom const& a, Atom const& b)
    {
        return Atom(ComparisonDetail::compareAsText<T1, T2>(a, b) < 0);
    }
};

} // namespace Lang
