// Trimming, splitting, quoting and lower-casing of platform strings.
#include "Lang/StringAlgorithms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lang/String.h"
#include "Platform/UnitsHex.h"
#include "Support/Bytes.h"
#include "Support/Thrown.h"

using Lang::String;
using Lang::StringUtf16;
using Lang::StringUtf32;
using Lang::Platform::isWhiteSpace;

namespace {

// The length is passed along with the pointer, so a 0x00 unit becomes part of the text.
StringUtf16 U16(std::initializer_list<unsigned> units)
{
    std::vector<unsigned short> v(units.begin(), units.end());
    return StringUtf16(v.data(), v.size());
}

// Unlike U16 this keeps all 32 bits, so values beyond Unicode such as 0xFFFFFFFF can be put into a
// string.
StringUtf32 U32(std::initializer_list<unsigned> units)
{
    std::vector<wchar_t> v;
    for (unsigned u : units)
        v.push_back(static_cast<wchar_t>(u));
    return StringUtf32(v.data(), v.size());
}

// Chooses by unit size: UTF-8 is shown as bytes, "C3 A9", UTF-16 with four digits, "0041", and
// UTF-32 without leading zeros, "41". Expected texts have to follow the same forms.
template <class S>
std::string HexOf(S const& s)
{
    if constexpr (sizeof(typename S::Storage) == 1)
        return ToHex(reinterpret_cast<std::uint8_t const*>(s.data()), s.size());
    else
        return UnitsHex(s.data(), s.size());
}

} // namespace

// Positions count bytes: the spaces are at 0, 3 and 5, the two-byte character at 1 and the x at 4,
// in a string of size 6.
TEST(StringAlgorithms, FindNotOfWalksWholeCharacters)
{
    String const s(" \xC3\xA9 x ");
    EXPECT_EQ(s.find_first_not_of(isWhiteSpace), 1u);
    EXPECT_EQ(s.find_first_not_of(isWhiteSpace, 3), 4u);
    // Starting exactly at the end is allowed and finds nothing; starting beyond it throws, as
    // shown below.
    EXPECT_EQ(s.find_first_not_of(isWhiteSpace, s.size()), String::npos);
    EXPECT_EQ(s.find_last_not_of(isWhiteSpace), 4u);
    // The limit is exclusive: with 4 the x is not considered, and the character at 1 is the last
    // one left.
    EXPECT_EQ(s.find_last_not_of(isWhiteSpace, 4), 1u);
    EXPECT_EQ(s.find_last_not_of(isWhiteSpace, 0), String::npos);
    EXPECT_EQ(String("   ").find_last_not_of(isWhiteSpace), String::npos);
    EXPECT_EQ(String("   ").find_first_not_of(isWhiteSpace), String::npos);
    // A limit inside a character is passed over; the walk then meets the end.
    std::string const atEnd = "range_error: Invalid pointer range passed to toChar: type=c, required=1, available=0";
    EXPECT_EQ(Thrown([&] { s.find_last_not_of(isWhiteSpace, 2); }), atEnd);
    // Starting at 8 in a string of size 6 puts the start two bytes past the end, hence -2.
    EXPECT_EQ(Thrown([&] { s.find_first_not_of(isWhiteSpace, s.size() + 2); }),
              "range_error: Invalid pointer range passed to toChar: type=c, required=1, available=-2");
    EXPECT_EQ(Thrown([] { String("\xC3").find_first_not_of(isWhiteSpace); }),
              "range_error: Invalid pointer range passed to toChar: type=h, required=2, available=1");
}

// Finding the right edge means decoding the text from the front, so a malformed byte makes
// trimming throw even where no white space touches it.
TEST(StringAlgorithms, TrimsWhiteSpaceByCodePoint)
{
    EXPECT_EQ(HexOf(Lang::trimCopyIf(String(" \t\xC3\xA9 \n"), isWhiteSpace)), "C3 A9");
    EXPECT_EQ(HexOf(Lang::trimCopyIf(String("   "), isWhiteSpace)), "");
    EXPECT_EQ(HexOf(Lang::trimCopyIf(String(""), isWhiteSpace)), "");
    EXPECT_EQ(HexOf(Lang::trimCopyIf(String("a b"), isWhiteSpace)), "61 20 62");
    // U+3000 (E3 80 80) at the end goes whole; a lone byte before it is malformed.
    EXPECT_EQ(HexOf(Lang::trimCopyIf(String("x\xE3\x80\x80"), isWhiteSpace)), "78");
    EXPECT_EQ(Thrown([] { Lang::trimCopyIf(String("x\x80 "), isWhiteSpace); }),
              "invalid_argument: illegal UTF-8 sequence");

    struct Case
    {
        StringUtf16 text;
        // What remains after trimming both ends, only the right and only the left.
        std::string both, right, left;
    };
    // U+0085, U+00A0, U+2028 and U+3000 count as white space as well as the ASCII characters. The
    // surrogate pairs check that neither edge falls inside a character.
    Case const cases[] = {
        {U16({0xD83D, 0xDE00, 0x0020}), "D83D DE00", "D83D DE00", "D83D DE00 0020"},
        {U16({0x0085, 0x00A0, 0x0041, 0x3000}), "0041", "0085 00A0 0041", "0041 3000"},
        {U16({0x0020, 0x2028}), "", "", ""},
        {U16({}), "", "", ""},
        {U16({0x0041}), "0041", "0041", "0041"},
        {U16({0x0020, 0xD83D, 0xDE00, 0x0041, 0x0009}), "D83D DE00 0041", "0020 D83D DE00 0041", "D83D DE00 0041 0009"},
    };
    for (Case const& c : cases) {
        // trimIf and trimRightIf change their argument, so each gets its own copy; the returned
        // value and the changed string must agree.
        StringUtf16 both = c.text;
        EXPECT_EQ(HexOf(Lang::trimIf(both, isWhiteSpace)), c.both) << HexOf(c.text);
        EXPECT_EQ(HexOf(both), c.both);
        StringUtf16 right = c.text;
        EXPECT_EQ(HexOf(Lang::trimRightIf(right, isWhiteSpace)), c.right) << HexOf(c.text);
        EXPECT_EQ(HexOf(Lang::trimLeftCopyIf(c.text, isWhiteSpace)), c.left) << HexOf(c.text);
    }
    StringUtf16 lone = U16({0x0020, 0xDC00});
    EXPECT_EQ(Thrown([&] { Lang::trimIf(lone, isWhiteSpace); }), "invalid_argument: Unpaired UTF-16 low-surrogate");
}

// The number of fields is the number of separators plus one, so a single space gives two empty
// fields. Empty text is the exception and gives none.
TEST(StringAlgorithms, SplitCountsEmptyFields)
{
    struct Case
    {
        char const* text;
        std::vector<std::string> fields;
    };
    Case const cases[] = {
        {"a b", {"a", "b"}},
        {"a  b", {"a", "", "b"}},
        {" a", {"", "a"}},
        {"a ", {"a", ""}},
        {" ", {"", ""}},
        {"ab", {"ab"}},
        {"", {}},
    };
    for (Case const& c : cases) {
        // The returned count covers only the fields added, although the vector already holds one
        // element; the loop below therefore starts at 1.
        std::vector<String> out8{String("kept")};
        EXPECT_EQ(Lang::split(out8, String(c.text), L' '), c.fields.size()) << '"' << c.text << '"';
        std::vector<std::string> got8;
        for (size_t i = 1; i < out8.size(); ++i)
            got8.push_back(out8[i].str());
        EXPECT_EQ(out8[0], String("kept")); // appended to, never cleared
        EXPECT_EQ(got8, c.fields) << '"' << c.text << '"';

        std::vector<StringUtf16> out16;
        EXPECT_EQ(Lang::split(out16, StringUtf16(String(c.text)), L' '), c.fields.size());
        std::vector<StringUtf32> out32;
        EXPECT_EQ(Lang::split(out32, StringUtf32(c.text), L' '), c.fields.size());
        // Bounded by all three sizes, so that a wrong count is reported by the checks above
        // without an index past the end here.
        for (size_t i = 0; i < c.fields.size() && i < out16.size() && i < out32.size(); ++i) {
            EXPECT_EQ(String(out16[i]).str(), c.fields[i]);
            EXPECT_EQ(String(out32[i]).str(), c.fields[i]);
        }
    }
}

TEST(StringAlgorithms, SplitAtMultiUnitSeparatorsAndAroundNul)
{
    std::vector<String> out;
    // The separator is a code point. U+00E9 takes two bytes in UTF-8, and both must be gone from
    // the fields on either side.
    EXPECT_EQ(Lang::split(out, String("x\xC3\xA9y"), 0xE9), 2u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], String("x"));
    EXPECT_EQ(out[1], String("y"));

    std::vector<StringUtf16> out16;
    EXPECT_EQ(Lang::split(out16, U16({0x41, 0xD83D, 0xDE00, 0x42}), 0x1F600), 2u);
    // at() throws if the second field is missing, where an index would read out of bounds.
    EXPECT_EQ(HexOf(out16.at(1)), "0042");

    // UTF-16 does not look for a one-unit separator beyond a NUL unit; UTF-8
    // and UTF-32 search every unit.
    std::vector<StringUtf16> nul16;
    EXPECT_EQ(Lang::split(nul16, U16({0x41, 0x00, 0x20, 0x42}), L' '), 1u);
    std::vector<String> nul8;
    // The explicit length of 4 takes in the NUL and the " b" after it.
    EXPECT_EQ(Lang::split(nul8, String("a\0 b", 4), L' '), 2u);
    std::vector<StringUtf32> nul32;
    EXPECT_EQ(Lang::split(nul32, U32({0x41, 0x00, 0x20, 0x42}), L' '), 2u);
}

// One quote character is added at each end and the inner ones stay as they are, so quoted text
// cannot always be taken apart again.
TEST(StringAlgorithms, QuoteEscapesNothing)
{
    EXPECT_EQ(Lang::quote(String("a"), '"'), String("\"a\""));
    EXPECT_EQ(Lang::quote(String("say \"hi\""), '"'), String("\"say \"hi\"\""));
    EXPECT_EQ(Lang::quote(String(), '"'), String("\"\""));
}

// Each code point maps to at most one other, so the length stays the same: U+2160 becomes U+2170,
// while U+0130 and the titlecase U+01C5 are left alone.
TEST(StringAlgorithms, ToLowerCopyLowersUpperCaseCodePoints)
{
    EXPECT_EQ(HexOf(Lang::toLowerCopy(U32({0x41, 0x42, 0x43}))), "61 62 63");
    EXPECT_EQ(HexOf(Lang::toLowerCopy(U32({0x0130, 0x01C5, 0x2160, 0x1D400, 0x3000}))), "130 1C5 2170 1D400 3000");
    // Values outside Unicode pass through unchanged and do not throw, in contrast to conversion to
    // UTF-8 or UTF-16.
    EXPECT_EQ(HexOf(Lang::toLowerCopy(U32({0x10400, 0xFFFFFFFF, 0x110000, 0x00}))), "10428 FFFFFFFF 110000 0");
    EXPECT_EQ(Lang::toLowerCopy(StringUtf32(L"TRUE")), StringUtf32(L"true"));
}
