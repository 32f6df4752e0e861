// UTF-8, UTF-16 and UTF-32 decoding and transcoding over arbitrary units,
// and the string operations that walk characters over text that may be
// malformed. A text that decodes must come back unchanged from the other
// two encodings; a malformed one throws one of the string layer's errors.
//
// Input: one byte choosing the source encoding (0 UTF-8, 1 UTF-16, 2
// UTF-32, by its value modulo 3), one byte for a position, then the units
// (little-endian for 16 and 32 bits).
#include <cstring>
#include <stdexcept>
#include <vector>

#include "FuzzSupport.h"
#include "Lang/String.h"

namespace {

template <class S>
void Walk(S const& s, std::size_t position)
{
    // Character iteration treats a malformed unit as one character; decoding
    // the character there throws.
    // A character cut off by the end of the text throws a range error.
    std::size_t steps = 0;
    typename S::CharIterator end(s, s.size());
    try {
        for (typename S::CharIterator it(s, 0); it != end; ++it) {
            FUZZ_CHECK(++steps <= s.size());
            FUZZ_CHECK(it.getIndex() < s.size());
            try {
                (void)*it;
            } catch (std::invalid_argument const&) {
            }
        }
    } catch (std::range_error const&) {
    }
    (void)s.find(L'/', 0);
    (void)s.find(0x1F600, 0);
    // The searches by predicate decode each character: malformed text throws.
    try {
        (void)s.find_first_not_of([](wchar_t c) { return c == L' '; });
        (void)s.find_last_not_of([](wchar_t c) { return c == L' '; });
    } catch (std::invalid_argument const&) {
    } catch (std::range_error const&) {
    }
    if (s.empty())
        return;
    position %= s.size();
    try {
        S erased(s);
        erased.erase(position, 2);
        FUZZ_CHECK(erased.size() <= s.size());
        S replaced(s);
        replaced.replace(position, 1, 2, L'x');
    } catch (std::range_error const&) {
    }
}

// Decoding either succeeds or throws the errors the encodings document.
template <class To, class From>
bool Convert(From const& from, To& to)
{
    try {
        to = To(from);
        return true;
    } catch (std::invalid_argument const&) {
    } catch (std::range_error const&) {
    }
    return false;
}

template <class To, class From>
To As(From const& from)
{
    if constexpr (std::is_same_v<To, From>)
        return from;
    else
        return To(from);
}

template <class S>
void RoundTrips(S const& source)
{
    constexpr bool fromUtf32 = std::is_same_v<S, Lang::StringUtf32>;
    Lang::StringUtf32 utf32;
    Lang::String utf8;
    Lang::StringUtf16 utf16;
    if (!Convert(source, utf32))
        return; // malformed UTF-8 or UTF-16
    // Only UTF-32 holds values past U+10FFFF (no UTF-8 form) and surrogate
    // code points (a UTF-8 form that does not decode).
    if (!Convert(utf32, utf8) || !Convert(utf8, utf16)) {
        FUZZ_CHECK(fromUtf32);
        return;
    }
    FUZZ_CHECK(As<Lang::StringUtf32>(utf16) == utf32);
    FUZZ_CHECK(As<Lang::String>(utf16) == utf8);
    FUZZ_CHECK(As<Lang::StringUtf16>(utf32) == utf16);
    FUZZ_CHECK(As<S>(utf8) == source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    unsigned encoding = in.byte() % 3;
    std::size_t position = in.byte();
    std::vector<std::uint8_t> bytes = in.rest();
    if (encoding == 0) {
        Lang::String s(reinterpret_cast<char const*>(bytes.data()), bytes.size());
        Walk(s, position);
        RoundTrips(s);
    } else if (encoding == 1) {
        std::vector<unsigned short> units(bytes.size() / 2);
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<unsigned short>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        Lang::StringUtf16 s(units.data(), units.size());
        Walk(s, position);
        RoundTrips(s);
    } else {
        std::vector<wchar_t> units(bytes.size() / 4);
        for (std::size_t i = 0; i < units.size(); ++i) {
            std::uint32_t u = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
                              (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
            units[i] = static_cast<wchar_t>(u);
        }
        Lang::StringUtf32 s(units.data(), units.size());
        Walk(s, position);
        RoundTrips(s);
    }
    return 0;
}
