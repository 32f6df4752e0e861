// The platform string: one standard string of the code units of an encoding
// (UTF-8, UTF-16 or UTF-32), with value semantics.
//
// Sizes and positions count storage units and a position is always the
// index of a unit, never a character number; only the counts given to
// erase() and replace() count characters. Building from units of the own
// encoding copies them unchanged, well-formed or not: only decoding checks
// them. Building from units of another encoding transcodes them (char text
// is UTF-8, unsigned short text UTF-16, wchar_t text UTF-32).
#pragma once

#include <compare>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Lang/Platform/Transcode.h"

namespace Lang::Platform {

template <class Storage, class Traits, class Alloc>
std::basic_string<Storage, Traits, Alloc>& fill(unsigned long long n, wchar_t c,
                                                std::basic_string<Storage, Traits, Alloc>& out);

template <class Encoding, class Alloc = std::allocator<typename Encoding::Storage>>
class BasicString
{
public:
    typedef Encoding EncodingType;
    typedef typename Encoding::Storage Storage;
    typedef typename Encoding::Traits Traits;
    typedef std::basic_string<Storage, Traits, Alloc> StdString;
    typedef Storage value_type;
    typedef unsigned long long size_type;
    typedef typename StdString::const_iterator const_iterator;

    static constexpr size_type npos = ~0ull;

    // A string and a storage index in it.
    class CharIterator
    {
    public:
        CharIterator(BasicString const& s, size_type index) : mString(&s), mIndex(index) {}

        BasicString const& getString() const { return *mString; }
        size_type getIndex() const { return mIndex; }

        // The character that starts at the index, decoded.
        wchar_t operator*() const
        {
            Storage const* p = mString->data() + mIndex;
            return Encoding::toChar(p, mString->data() + mString->size());
        }

        // Steps past that character (one unit where it is malformed).
        CharIterator& operator++()
        {
            mIndex += mString->stepAt(mIndex);
            return *this;
        }

        bool operator==(CharIterator const& other) const = default;

    private:
        BasicString const* mString;
        size_type mIndex;
    };

    BasicString() = default;

    // NUL-terminated text of any of the three unit types.
    BasicString(char const* s) { initialise(s, std::char_traits<char>::length(s)); }
    BasicString(unsigned short const* s) { initialise(s, Utf16::Traits::length(s)); }
    BasicString(wchar_t const* s) { initialise(s, std::char_traits<wchar_t>::length(s)); }

    // Exactly n units (a NUL unit among them is kept or decoded like any other).
    BasicString(char const* s, size_type n) { initialise(s, n); }
    BasicString(unsigned short const* s, size_type n) { initialise(s, n); }
    BasicString(wchar_t const* s, size_type n) { initialise(s, n); }

    // The units of s from pos to at most n units further; a pos beyond the
    // size throws std::out_of_range.
    BasicString(BasicString const& s, size_type pos, size_type n = npos) : mUnits(s.mUnits, pos, n) {}

    explicit BasicString(StdString units) : mUnits(std::move(units)) {}

    // Transcoding, character by character.
    template <class OtherEncoding, class OtherAlloc>
        requires(!std::is_same_v<OtherEncoding, Encoding>)
    explicit BasicString(BasicString<OtherEncoding, OtherAlloc> const& s)
    {
        initialise(s.data(), s.size());
    }

    BasicString(BasicString const&) = default;
    BasicString(BasicString&&) noexcept = default;
    BasicString& operator=(BasicString const&) = default;
    BasicString& operator=(BasicString&&) noexcept = default;

    // Replaces the content by n units copied unchanged.
    BasicString& assign(Storage const* s, size_type n)
    {
        StdString units(s, n);
        mUnits.swap(units);
        return *this;
    }

    // Replaces the content by s, transcoded; a failure leaves the string
    // as it was.
    template <class OtherEncoding, class OtherAlloc>
    BasicString& assign(BasicString<OtherEncoding, OtherAlloc> const& s)
    {
        BasicString converted(s);
        mUnits.swap(converted.mUnits);
        return *this;
    }

    size_type size() const { return mUnits.size(); }
    size_type length() const { return mUnits.size(); }
    bool empty() const { return mUnits.empty(); }
    Storage const* data() const { return mUnits.data(); }
    Storage const* c_str() const { return mUnits.c_str(); }
    Storage operator[](size_type i) const { return mUnits[i]; }
    const_iterator begin() const { return mUnits.begin(); }
    const_iterator end() const { return mUnits.end(); }
    StdString const& str() const { return mUnits; }

    void clear() { mUnits.clear(); }
    void reserve(size_type n) { mUnits.reserve(n); }
    void swap(BasicString& other) noexcept { mUnits.swap(other.mUnits); }

    BasicString substr(size_type pos, size_type n = npos) const { return BasicString(*this, pos, n); }

    BasicString& operator+=(BasicString const& s)
    {
        mUnits += s.mUnits;
        return *this;
    }
    BasicString& operator+=(Storage const* s)
    {
        mUnits += s;
        return *this;
    }
    BasicString& append(BasicString const& s) { return *this += s; }
    BasicString& append(Storage const* s, size_type n)
    {
        mUnits.append(s, n);
        return *this;
    }

    // Appends count copies of the encoding of c; an invalid c throws even
    // when count is 0.
    BasicString& append(size_type count, wchar_t c);

    // The first code point, decoded; an empty string throws
    // std::logic_error "Empty string".
    wchar_t front() const
    {
        if (mUnits.empty())
            throw std::logic_error("Empty string");
        Storage const* p = data();
        return Encoding::toChar(p, p + size());
    }

    // Index of the first occurrence of c at or after pos, or npos. A
    // character of one unit is not searched for beyond the first NUL unit,
    // so a NUL is never found.
    size_type find(wchar_t c, size_type pos = 0) const;

    // Index of the first character at or after pos for which pred is false.
    template <class Pred>
    size_type find_first_not_of(Pred pred, size_type pos = 0) const;

    // Index of the last character that starts before pos (npos: anywhere)
    // for which pred is false.
    template <class Pred>
    size_type find_last_not_of(Pred pred, size_type pos = npos) const;

    // Removes n characters starting at the unit index pos (npos: to the end).
    BasicString& erase(size_type pos = 0, size_type n = npos)
    {
        mUnits.erase(pos, affectedUnits(pos, n));
        return *this;
    }

    // Replaces n characters at pos by count copies of c.
    BasicString& replace(size_type pos, size_type n, size_type count, wchar_t c)
    {
        size_type const units = affectedUnits(pos, n);
        StdString replacement;
        fill(count, c, replacement);
        mUnits.replace(pos, units, replacement);
        return *this;
    }

    // Replaces n characters at pos by the units of s.
    BasicString& replace(size_type pos, size_type n, BasicString const& s)
    {
        mUnits.replace(pos, affectedUnits(pos, n), s.mUnits);
        return *this;
    }

    friend bool operator==(BasicString const& a, BasicString const& b) { return a.mUnits == b.mUnits; }
    // Unit by unit, as the traits compare them. Built on compare(), since
    // not every standard library orders its strings with <=> (libc++ 14
    // does not).
    friend std::strong_ordering operator<=>(BasicString const& a, BasicString const& b)
    {
        return a.mUnits.compare(b.mUnits) <=> 0;
    }

private:
    template <class Unit>
    void initialise(Unit const* s, size_type n)
    {
        if constexpr (std::is_same_v<Unit, Storage>) {
            mUnits.assign(s, n);
        } else {
            mUnits.reserve(n);
            transcode<Encoding, typename EncodingOf<Unit>::Type>(s, s + n, mUnits);
        }
    }

    // Throws the range error of the check `label` makes where index is not
    // the index of a unit, without forming a pointer beyond the end.
    void checkIndex(size_type index, char const* label) const
    {
        if (index >= size())
            throwPointerRangeError(label, typeid(Storage).name(), 1, static_cast<long long>(size() - index));
    }

    // Units of the character at index, a malformed one counting as 1.
    size_type stepAt(size_type index) const
    {
        checkIndex(index, "storageUsed");
        size_type const n = Encoding::storageUsed(data() + index, data() + size());
        return n != 0 ? n : 1;
    }

    // Units taken by n characters from pos. The walk stops at the end and at
    // a character that is not well-formed.
    size_type affectedUnits(size_type pos, size_type n) const
    {
        if (n == npos)
            return npos;
        checkIndex(pos, "getIndex");
        Storage const* const start = data() + pos;
        Storage const* const end = data() + size();
        Storage const* walk = start;
        for (size_type i = 0; i < n && walk < end; ++i) {
            size_type const used = Encoding::storageUsed(walk, end);
            if (used == 0)
                break;
            walk += used;
        }
        return static_cast<size_type>(walk - start);
    }

    StdString mUnits;
};

// Appends n copies of the encoding of c to out and returns out.
template <class Storage, class Traits, class Alloc>
std::basic_string<Storage, Traits, Alloc>& fill(unsigned long long n, wchar_t c,
                                                std::basic_string<Storage, Traits, Alloc>& out)
{
    typedef typename EncodingOf<Storage>::Type Encoding;
    Storage units[Encoding::MAX_STORAGE];
    unsigned long long const length = Encoding::toStorage(c, units, units + Encoding::MAX_STORAGE) - units;
    if (length == 1) {
        out.append(n, units[0]);
        return out;
    }
    unsigned long long const old = out.size();
    if (n > (out.max_size() - old) / length)
        throw std::length_error("fill: string too long");
    out.resize(old + n * length);
    for (unsigned long long i = 0; i < n; ++i)
        Traits::copy(&out[old + i * length], units, length);
    return out;
}

template <class Encoding, class Alloc>
BasicString<Encoding, Alloc>& BasicString<Encoding, Alloc>::append(size_type count, wchar_t c)
{
    fill(count, c, mUnits);
    return *this;
}

template <class Encoding, class Alloc>
typename BasicString<Encoding, Alloc>::size_type BasicString<Encoding, Alloc>::find(wchar_t c, size_type pos) const
{
    size_type const n = size();
    if (pos >= n)
        return npos;
    Storage units[Encoding::MAX_STORAGE];
    size_type const length = Encoding::toStorage(c, units, units + Encoding::MAX_STORAGE) - units;
    Storage const* const d = data();
    if (length == 1) {
        for (size_type i = pos; i < n && d[i] != Storage(); ++i)
            if (d[i] == units[0])
                return i;
        return npos;
    }
    for (size_type i = pos; i + length <= n; ++i)
        if (Traits::compare(d + i, units, length) == 0)
            return i;
    return npos;
}

template <class Encoding, class Alloc>
template <class Pred>
typename BasicString<Encoding, Alloc>::size_type BasicString<Encoding, Alloc>::find_first_not_of(Pred pred,
                                                                                                 size_type pos) const
{
    size_type const n = size();
    if (pos == n)
        return npos;
    checkIndex(pos, "toChar");
    Storage const* const d = data();
    Storage const* p = d + pos;
    while (true) {
        Storage const* const start = p;
        if (!pred(Encoding::toChar(p, d + n)))
            return static_cast<size_type>(start - d);
        if (p == d + n)
            return npos;
    }
}

template <class Encoding, class Alloc>
template <class Pred>
typename BasicString<Encoding, Alloc>::size_type BasicString<Encoding, Alloc>::find_last_not_of(Pred pred,
                                                                                                size_type pos) const
{
    size_type const limit = pos == npos ? size() : pos;
    if (limit == 0)
        return npos;
    Storage const* const d = data();
    Storage const* const end = d + size();
    Storage const* p = d;
    size_type found = npos;
    // A limit that is no character start is passed over: the walk then fails
    // at the end of the text with the decoder's range error.
    while (static_cast<size_type>(p - d) != limit) {
        Storage const* const start = p;
        if (!pred(Encoding::toChar(p, end)))
            found = static_cast<size_type>(start - d);
    }
    return found;
}

// Concatenation; C strings contribute their units up to the first NUL and
// a character its encoding.
template <class E, class A>
BasicString<E, A> operator+(BasicString<E, A> const& a, BasicString<E, A> const& b)
{
    BasicString<E, A> result(a);
    result += b;
    return result;
}

template <class E, class A>
BasicString<E, A> operator+(BasicString<E, A> const& a, typename E::Storage const* s)
{
    BasicString<E, A> result(a);
    result += s;
    return result;
}

template <class E, class A>
BasicString<E, A> operator+(typename E::Storage const* s, BasicString<E, A> const& b)
{
    BasicString<E, A> result(s, E::Traits::length(s));
    result += b;
    return result;
}

template <class E, class A>
BasicString<E, A> operator+(wchar_t const& c, BasicString<E, A> const& b)
{
    BasicString<E, A> result;
    result.append(1, c);
    result += b;
    return result;
}

template <class E, class A>
BasicString<E, A> operator+(BasicString<E, A> const& a, wchar_t const& c)
{
    BasicString<E, A> result(a);
    result.append(1, c);
    return result;
}

// Writes s to a wide stream as UTF-32, up to its first NUL character. The
// whole string is decoded before anything is written, so a malformed one
// throws with nothing of it written.
template <class E, class A>
std::basic_ostream<wchar_t>& operator<<(std::basic_ostream<wchar_t>& os, BasicString<E, A> const& s)
{
    if constexpr (std::is_same_v<E, Utf32>) {
        return os << s.c_str();
    } else {
        std::wstring wide;
        transcode<Utf32, E>(s.data(), s.data() + s.size(), wide);
        return os << wide.c_str();
    }
}

} // namespace Lang::Platform
