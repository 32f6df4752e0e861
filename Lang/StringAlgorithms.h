// Trimming by a predicate on code points, splitting at a separator,
// quoting and lower-casing of platform strings.
//
// The walks decode every character with the encoding's toChar, so malformed
// text throws the decoding errors of the encodings; nothing here catches.
// Callers pass Lang::Platform::isWhiteSpace as the predicate.
#pragma once

#include <type_traits>

#include "Lang/Platform/BasicString.h"
#include "Lang/Platform/CharacterClass.h"

namespace Lang {

namespace Private {

// The unit index after the character that starts at index.
template <class Encoding, class Alloc>
unsigned long long characterEnd(Platform::BasicString<Encoding, Alloc> const& s, unsigned long long index)
{
    typename Encoding::Storage const* p = s.data() + index;
    Encoding::toChar(p, s.data() + s.size());
    return static_cast<unsigned long long>(p - s.data());
}

} // namespace Private

// Removes the trailing characters for which pred holds, in place; the last
// character kept stays whole.
template <class Encoding, class Alloc, class Pred>
Platform::BasicString<Encoding, Alloc>& trimRightIf(Platform::BasicString<Encoding, Alloc>& s, Pred const& pred)
{
    if (s.empty())
        return s;
    unsigned long long const last = s.find_last_not_of(pred);
    if (last == s.npos)
        s.clear();
    else
        s.erase(Private::characterEnd(s, last), s.npos);
    return s;
}

// Removes the leading and trailing characters for which pred holds, in place.
template <class Encoding, class Alloc, class Pred>
Platform::BasicString<Encoding, Alloc>& trimIf(Platform::BasicString<Encoding, Alloc>& s, Pred const& pred)
{
    if (!s.empty()) {
        unsigned long long const first = s.find_first_not_of(pred, 0);
        if (first == s.npos)
            s.clear();
        else if (first != 0)
            s = Platform::BasicString<Encoding, Alloc>(s, first);
    }
    return trimRightIf(s, pred);
}

// s without its leading and trailing characters for which pred holds.
template <class Encoding, class Alloc, class Pred>
Platform::BasicString<Encoding, Alloc> trimCopyIf(Platform::BasicString<Encoding, Alloc> const& s, Pred const& pred)
{
    unsigned long long const start = s.find_first_not_of(pred, 0);
    if (start == s.npos)
        return Platform::BasicString<Encoding, Alloc>();
    Platform::BasicString<Encoding, Alloc> copy(s, start);
    unsigned long long const last = copy.find_last_not_of(pred);
    return Platform::BasicString<Encoding, Alloc>(copy, 0, Private::characterEnd(copy, last));
}

// s without its leading characters for which pred holds.
template <class Encoding, class Alloc, class Pred>
Platform::BasicString<Encoding, Alloc> trimLeftCopyIf(Platform::BasicString<Encoding, Alloc> const& s, Pred const& pred)
{
    unsigned long long const start = s.empty() ? s.npos : s.find_first_not_of(pred, 0);
    if (start == s.npos)
        return Platform::BasicString<Encoding, Alloc>();
    return Platform::BasicString<Encoding, Alloc>(s, start);
}

// Appends the fields of s between separators to out and returns how many it
// appended. Empty fields count: between adjacent separators, before a
// leading one and after a trailing one. An empty s appends nothing.
template <class Container, class Encoding, class Alloc>
unsigned long long split(Container& out, Platform::BasicString<Encoding, Alloc> const& s, wchar_t separator)
{
    typedef Platform::BasicString<Encoding, Alloc> String;
    typedef typename String::StdString StdString;
    if (s.empty())
        return 0;

    typename Encoding::Storage units[Encoding::MAX_STORAGE];
    unsigned long long const length = Encoding::toStorage(separator, units, units + Encoding::MAX_STORAGE) - units;
    // UTF-16 searches with its find (a separator of one unit is not looked
    // for beyond a NUL unit); UTF-8 and UTF-32 search the units plainly.
    auto search = [&](unsigned long long from) -> unsigned long long {
        if constexpr (std::is_same_v<Encoding, Platform::Utf16>) {
            return s.find(separator, from);
        } else {
            typename StdString::size_type const i = s.str().find(units, from, length);
            return i == StdString::npos ? s.npos : i;
        }
    };

    unsigned long long count = 0;
    unsigned long long start = 0;
    for (unsigned long long i = search(0); i != s.npos; i = search(start)) {
        out.push_back(String(s, start, i - start));
        ++count;
        start = i + length;
        if (start >= s.size())
            break;
    }
    out.push_back(String(s, start));
    return count + 1;
}

// q, the units of s, and q again; nothing inside s is escaped.
template <class StringT>
StringT quote(StringT const& s, char q)
{
    typedef typename StringT::Storage Storage;
    Storage const unit = static_cast<Storage>(static_cast<unsigned char>(q));
    StringT result(&unit, 1);
    result += s;
    result += StringT(&unit, 1);
    return result;
}

// A copy of the UTF-32 text s with every upper-case code point within the
// casing table replaced by its lower-case form.
template <class Encoding, class Alloc>
    requires std::is_same_v<Encoding, Platform::Utf32>
Platform::BasicString<Encoding, Alloc> toLowerCopy(Platform::BasicString<Encoding, Alloc> const& s)
{
    typename Platform::BasicString<Encoding, Alloc>::StdString lowered(s.size(), L'\0');
    for (unsigned long long i = 0; i < s.size(); ++i)
        lowered[i] = Platform::toLower(s[i]);
    return Platform::BasicString<Encoding, Alloc>(std::move(lowered));
}

} // namespace Lang
