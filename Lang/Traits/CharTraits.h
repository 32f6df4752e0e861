// Character traits for code units that the standard library gives no
// traits for: the 16-bit units (unsigned short) of UTF-16 strings and
// streams. std::char_traits<unsigned short> is not part of the standard and
// one of the standard libraries of Android builds has removed it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <ios>

namespace Lang::Traits {

template <class Unit>
struct CharTraits
{
    typedef Unit char_type;
    // Wide enough for every unit value and for eof() beside them.
    typedef int int_type;
    typedef std::streamoff off_type;
    typedef std::streampos pos_type;
    typedef std::mbstate_t state_type;
    typedef std::strong_ordering comparison_category;

    static_assert(sizeof(Unit) < sizeof(int_type), "every unit value must fit beside eof()");

    static constexpr void assign(char_type& to, char_type const& from) noexcept { to = from; }
    static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
    static constexpr bool lt(char_type a, char_type b) noexcept { return a < b; }

    static constexpr int compare(char_type const* a, char_type const* b, std::size_t n) noexcept
    {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        return 0;
    }

    static constexpr std::size_t length(char_type const* s) noexcept
    {
        std::size_t n = 0;
        while (s[n] != char_type())
            ++n;
        return n;
    }

    static constexpr char_type const* find(char_type const* s, std::size_t n, char_type const& c) noexcept
    {
        for (std::size_t i = 0; i < n; ++i)
            if (s[i] == c)
                return s + i;
        return nullptr;
    }

    static char_type* move(char_type* to, char_type const* from, std::size_t n) noexcept
    {
        if (n != 0)
            std::memmove(to, from, n * sizeof(char_type));
        return to;
    }

    static char_type* copy(char_type* to, char_type const* from, std::size_t n) noexcept
    {
        if (n != 0)
            std::memcpy(to, from, n * sizeof(char_type));
        return to;
    }

    static constexpr char_type* assign(char_type* s, std::size_t n, char_type c) noexcept
    {
        for (std::size_t i = 0; i < n; ++i)
            s[i] = c;
        return s;
    }

    static constexpr char_type to_char_type(int_type i) noexcept { return static_cast<char_type>(i); }
    static constexpr int_type to_int_type(char_type c) noexcept { return static_cast<int_type>(c); }
    static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
    static constexpr int_type eof() noexcept { return -1; }
    static constexpr int_type not_eof(int_type i) noexcept { return i == eof() ? 0 : i; }
};

} // namespace Lang::Traits
