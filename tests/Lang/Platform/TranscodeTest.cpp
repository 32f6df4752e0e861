// Conversions take runs of ASCII units a word at a time and the common
// two- and three-byte sequences in line: each unusual piece at every
// position around those words and around the append batches gives the same
// units, or the same failure, as the encodings' own character functions.
#include "Lang/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Thrown.h"

namespace {

using namespace Lang::Platform;

// The conversion as the encodings define it: toChar, then toStorage, one
// character at a time.
template <class To, class From>
std::basic_string<typename To::Storage, typename To::Traits> CharacterByCharacter(
    std::basic_string<typename From::Storage, typename From::Traits> const& text)
{
    std::basic_string<typename To::Storage, typename To::Traits> out;
    typename From::Storage const* p = text.data();
    typename From::Storage const* const end = p + text.size();
    while (p != end) {
        typename To::Storage units[To::MAX_STORAGE];
        wchar_t const c = From::toChar(p, end);
        out.append(units, static_cast<std::size_t>(To::toStorage(c, units, units + To::MAX_STORAGE) - units));
    }
    return out;
}

// Converts text with the string class and with the character functions:
// both give the same units or the same failure.
template <class To, class From>
void ExpectSameConversion(std::basic_string<typename From::Storage, typename From::Traits> const& text)
{
    typedef BasicString<From> Source;
    typedef BasicString<To> Target;
    Source const source{typename Source::StdString(text)};
    std::basic_string<typename To::Storage, typename To::Traits> ours;
    std::basic_string<typename To::Storage, typename To::Traits> theirs;
    std::string const ourFailure = Thrown([&] { ours = Target(source).str(); });
    std::string const theirFailure = Thrown([&] { theirs = CharacterByCharacter<To, From>(text); });
    EXPECT_EQ(ourFailure, theirFailure) << testing::PrintToString(std::vector<long>(text.begin(), text.end()));
    EXPECT_TRUE(ours == theirs) << testing::PrintToString(std::vector<long>(text.begin(), text.end()));
}

// Prefix lengths around the 8-byte words and the 256-unit batches.
std::vector<std::size_t> PrefixLengths()
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 17; ++n)
        lengths.push_back(n);
    for (std::size_t n = 250; n <= 260; ++n)
        lengths.push_back(n);
    return lengths;
}

TEST(Transcode, Utf8PiecesAtEveryPosition)
{
    // Boundaries of the in-line forms, sequences they leave to the decoder
    // and malformed ones; some cut short at the end of the text.
    std::vector<std::string> const pieces = {
        "\x7F", "\xC2\x80", "\xDF\xBF", "\xC1\xBF", "\xC2", "\xC2\x41", "\xE0\xA0\x80", "\xE0\x9F\xBF",
        "\xE1\x80\x80", "\xEC\xBF\xBF", "\xED\x9F\xBF", "\xED\xA0\x80", "\xEF\xBF\xBF", "\xE4\xB8", "\xE4\xB8\x41",
        "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\x80", "\xFF",
    };
    for (std::size_t prefix : PrefixLengths())
        for (std::string const& piece : pieces)
            for (std::string const& suffix : {std::string(), std::string("abcdefghij")}) {
                std::string const text = std::string(prefix, 'a') + piece + suffix;
                ExpectSameConversion<Utf16, Utf8>(text);
                ExpectSameConversion<Utf32, Utf8>(text);
            }
}

TEST(Transcode, Utf16AndUtf32PiecesAtEveryPosition)
{
    typedef std::basic_string<unsigned short, Utf16::Traits> Units16;
    std::vector<std::vector<unsigned short>> const pieces = {
        {0x7F}, {0x80}, {0x7FF}, {0x800}, {0xD7FF}, {0xE000}, {0xFFFF}, {0xD800, 0xDC00},
        {0xDBFF, 0xDFFF}, {0xD800}, {0xDC00}, {0xD800, 'a'},
    };
    for (std::size_t prefix : PrefixLengths())
        for (auto const& piece : pieces)
            for (bool suffix : {false, true}) {
                Units16 text(prefix, 'a');
                text.append(piece.data(), piece.size());
                if (suffix)
                    text.append(10, 'z');
                ExpectSameConversion<Utf8, Utf16>(text);
            }
    for (std::size_t prefix : PrefixLengths())
        for (wchar_t c : {0x7F, 0x80, 0x7FF, 0x800, 0xD800, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, -1})
            ExpectSameConversion<Utf8, Utf32>(std::wstring(prefix, L'a') + c + L"abcdefghij");
}

} // namespace
