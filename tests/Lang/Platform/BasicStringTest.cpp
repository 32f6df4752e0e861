// The platform string: building and transcoding, the character walks of
// erase and replace, find, front, append and concatenation.
#include "Lang/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Support/Bytes.h"
#include "Support/Thrown.h"
#include "UnitsHex.h"

using Lang::String;
using Lang::StringUtf16;
using Lang::StringUtf32;

namespace {

// Common start of the expected range failures. What follows names the function, the mangled unit
// type (h is unsigned char, t is unsigned short), the units required and the units available.
std::string const kRange = "range_error: Invalid pointer range passed to ";
auto const npos = StringUtf16::npos;

// Builds a string from raw units. Passing a count instead of relying on a terminator lets the list
// contain 0x0000 and lone surrogates.
StringUtf16 U16(std::initializer_list<unsigned> units)
{
    std::vector<unsigned short> v(units.begin(), units.end());
    return StringUtf16(v.data(), v.size());
}

// The overloads print data() over size() units, so embedded NULs show up. UTF-16 units are padded
// to four digits ("0041"), UTF-32 units are not ("41").
std::string HexOf(StringUtf16 const& s)
{
    return UnitsHex(s.data(), s.size());
}

std::string HexOf(StringUtf32 const& s)
{
    return UnitsHex(s.data(), s.size());
}

std::string HexOf(String const& s)
{
    return ToHex(reinterpret_cast<std::uint8_t const*>(s.data()), s.size());
}

} // namespace

TEST(BasicString, TranscodesASupplementaryCharacterThroughAllThreeEncodings)
{
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, give the high surrogate D83D and its
    // lower ten bits, 0x200, give the low surrogate DE00.
    StringUtf16 const u16(L"\U0001F600");
    EXPECT_EQ(HexOf(u16), "D83D DE00");
    EXPECT_EQ(static_cast<unsigned>(u16.front()), 0x1F600u);
    EXPECT_EQ(HexOf(String(u16)), "F0 9F 98 80");
    EXPECT_EQ(HexOf(StringUtf32(u16)), "1F600");
    EXPECT_EQ(HexOf(StringUtf16(String("\xF0\x9F\x98\x80"))), "D83D DE00");
    // A narrow C string is decoded as UTF-8: C3 A9 carries the bits 00011 and 101001, which join
    // to 0xE9.
    EXPECT_EQ(HexOf(StringUtf32("a\xC3\xA9")), "61 E9");
    EXPECT_EQ(HexOf(String(L"a\u00E9\U0001F600")), "61 C3 A9 F0 9F 98 80");
    unsigned short const text[] = {0x41, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(HexOf(String(text)), "41 F0 9F 98 80");
    EXPECT_EQ(HexOf(StringUtf32(text)), "41 1F600");
}

TEST(BasicString, CopiesItsOwnUnitsUnchangedAndDecodesOthersStrictly)
{
    // Own units, well-formed or not, are kept as they are.
    EXPECT_EQ(HexOf(String("\xFF\xC3")), "FF C3");
    EXPECT_EQ(HexOf(U16({0xDC00, 0x0041})), "DC00 0041");
    // One past the last Unicode code point, 0x10FFFF. UTF-32 keeps it as its own unit, while
    // conversion to another encoding rejects it below.
    wchar_t const beyond[] = {0x110000, 0};
    EXPECT_EQ(HexOf(StringUtf32(beyond)), "110000");

    // A counted range decodes a NUL unit like any other.
    unsigned short const units[] = {0x41, 0x0, 0x42};
    EXPECT_EQ(HexOf(StringUtf32(units, 3)), "41 0 42");

    // C3 announces a two-byte sequence but is the last byte, hence required=2 and available=1.
    EXPECT_EQ(Thrown([] { StringUtf32("a\xC3"); }), kRange + "toChar: type=h, required=2, available=1");
    EXPECT_EQ(Thrown([] { String(U16({0x41, 0xDC00})); }), "invalid_argument: Unpaired UTF-16 low-surrogate");
    // The braces matter: StringUtf16(beyond); would declare a local variable named beyond, and
    // nothing would be converted or thrown.
    EXPECT_EQ(Thrown([&] { StringUtf16{beyond}; }), "invalid_argument: code point exceeds valid UTF-32 range");
    EXPECT_EQ(Thrown([&] { String{beyond}; }), "invalid_argument: code point exceeds valid UTF-32 range");
    // A surrogate code point from UTF-32 becomes a lone unit in UTF-16 and
    // three bytes in UTF-8; neither decodes again.
    wchar_t const surrogate[] = {0xD800, 0};
    EXPECT_EQ(HexOf(StringUtf16(surrogate)), "D800");
    EXPECT_EQ(HexOf(String(surrogate)), "ED A0 80");
    EXPECT_EQ(Thrown([&] { StringUtf32(String(surrogate)); }), "invalid_argument: illegal UTF-8 sequence");
}

TEST(BasicString, FailedAssignLeavesTheTargetAlone)
{
    StringUtf16 target(L"keep");
    // "ok" decodes before the bad sequence is met, yet the target still holds "keep" afterwards,
    // so no partial result may reach it.
    EXPECT_EQ(Thrown([&] { target.assign<Lang::Platform::Utf8>(String("ok\xED\xA0\x80")); }),
              "invalid_argument: illegal UTF-8 sequence");
    EXPECT_EQ(HexOf(target), "006B 0065 0065 0070");
    target.assign<Lang::Platform::Utf8>(String("\xC3\xA9"));
    EXPECT_EQ(HexOf(target), "00E9");
    unsigned short const units[] = {0xDC00, 0x41};
    // These units are already UTF-16, so assign() takes them without decoding and the lone DC00 is
    // accepted.
    EXPECT_EQ(HexOf(target.assign(units, 2)), "DC00 0041");
}

TEST(BasicString, SubstringFromAPosition)
{
    String const s("abcdef");
    EXPECT_EQ(String(s, 2), String("cdef"));
    // A position equal to the size is valid and gives an empty string; 7, one further, throws.
    EXPECT_EQ(String(s, 6), String());
    EXPECT_EQ(String(s, 1, 2), String("bc"));
    EXPECT_EQ(Thrown([&] { String(s, 7); }), "out_of_range");
}

TEST(BasicString, EraseAndReplaceWalkByCharacters)
{
    struct Case
    {
        // Each row starts from this text. Positions passed to the change count units, while
        // lengths count characters: in mixed, erase(1, 1) removes the two units D83D DE00.
        StringUtf16 text;
        std::function<void(StringUtf16&)> change;
        std::string result; // the units after, or what it throws
    };
    StringUtf16 const pair = U16({0xD83D, 0xDE00, 0x0041});
    StringUtf16 const three = U16({0x0041, 0x0042, 0x0043});
    StringUtf16 const mixed = U16({0x0041, 0xD83D, 0xDE00, 0x0042});
    StringUtf16 const lone = U16({0x0041, 0xDC00, 0x0042});
    // npos and a counted length differ at the end. On three, position 3 with npos changes nothing,
    // but position 3 with length 0 throws, since getIndex requires one unit. The available figure
    // is size minus position, so position 5 gives 3 - 5 = -2. A counted length that is too large,
    // as in erase(0, 100), just stops at the end. The four-argument replace() takes position,
    // length, repeat count and character.
    Case const cases[] = {
        {pair, [](StringUtf16& s) { s.erase(0, 1); }, "0041"},
        {pair, [](StringUtf16& s) { s.erase(0, 0); }, "D83D DE00 0041"},
        {pair, [](StringUtf16& s) { s.erase(0, 100); }, ""},
        {mixed, [](StringUtf16& s) { s.erase(1, 1); }, "0041 0042"},
        {mixed, [](StringUtf16& s) { s.erase(1, 2); }, "0041"},
        {mixed, [](StringUtf16& s) { s.erase(1); }, "0041"},
        {three, [](StringUtf16& s) { s.erase(3, npos); }, "0041 0042 0043"},
        {three, [](StringUtf16& s) { s.erase(3, 0); }, kRange + "getIndex: type=t, required=1, available=0"},
        {three, [](StringUtf16& s) { s.erase(5, 1); }, kRange + "getIndex: type=t, required=1, available=-2"},
        {three, [](StringUtf16& s) { s.erase(4, npos); }, "out_of_range"},
        // The walk does not pass a lone surrogate.
        {lone, [](StringUtf16& s) { s.erase(0, 5); }, "DC00 0042"},
        {lone, [](StringUtf16& s) { s.erase(1, 1); }, "0041 DC00 0042"},
        // In the middle of a pair the low unit is a lone surrogate.
        {mixed, [](StringUtf16& s) { s.erase(2, 1); }, "0041 D83D DE00 0042"},
        {mixed, [](StringUtf16& s) { s.replace(1, 1, 2, 0x43); }, "0041 0043 0043 0042"},
        {mixed, [](StringUtf16& s) { s.replace(0, 1, 1, 0x1F600); }, "D83D DE00 D83D DE00 0042"},
        {mixed, [](StringUtf16& s) { s.replace(3, npos, 0, 0x43); }, "0041 D83D DE00"},
        {mixed, [](StringUtf16& s) { s.replace(1, 2, U16({0x0058})); }, "0041 0058"},
        {mixed, [](StringUtf16& s) { s.replace(0, npos, U16({0x0058})); }, "0058"},
        {mixed, [](StringUtf16& s) { s.replace(1, 0, U16({0x0058})); }, "0041 0058 D83D DE00 0042"},
        {mixed, [](StringUtf16& s) { s.replace(4, 0, U16({0x0058})); }, kRange + "getIndex: type=t, required=1, available=0"},
        {mixed, [](StringUtf16& s) { s.replace(0, 1, 1, 0x110000); }, "invalid_argument: code point exceeds valid UTF-32 range"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A fresh copy per row, because the rows share pair, three, mixed and lone.
        StringUtf16 s = cases[i].text;
        std::string failure = Thrown([&] { cases[i].change(s); });
        // An empty failure text means that nothing was thrown, and then the units are compared.
        // After a throw the state of the string is not examined.
        EXPECT_EQ(failure.empty() ? HexOf(s) : failure, cases[i].result) << "case " << i;
    }
}

TEST(BasicString, EraseCountsCharactersInUtf8Too)
{
    // Characters of 1, 2, 4 and 1 bytes. Erasing two from byte 1 removes 2 + 4 = 6 bytes and
    // leaves "az"; both changes work on copies, so s stays intact.
    String s("a\xC3\xA9\xF0\x9F\x98\x80z");
    EXPECT_EQ(HexOf(String(s).erase(1, 2)), "61 7A");
    EXPECT_EQ(HexOf(String(s).replace(1, 1, 1, 0x41)), "61 41 F0 9F 98 80 7A");
}

TEST(BasicString, FindStopsAtANulForSingleUnits)
{
    // The search for a single unit ends at the NUL in position 0 and does not reach the 0x41
    // behind it. Searching for NUL itself therefore finds nothing either.
    EXPECT_EQ(U16({0x0000, 0x0041}).find(0x41, 0), npos);
    EXPECT_EQ(U16({0x0041, 0x0000}).find(0x0, 0), npos);
    EXPECT_EQ(U16({0x0041, 0xD83D, 0xDE00}).find(0x1F600, 0), 1u);
    // Position 2 is the low half of the pair, so the match starting at unit 1 is already behind
    // the search.
    EXPECT_EQ(U16({0x0041, 0xD83D, 0xDE00}).find(0x1F600, 2), npos);
    // A pair is searched for beyond a NUL unit; a high unit in the last place does not match.
    EXPECT_EQ(U16({0x0000, 0xD83D, 0xDE00}).find(0x1F600, 0), 1u);
    EXPECT_EQ(U16({0x0041, 0xD83D}).find(0x1F600, 0), npos);
    // The start position skips the match at 0, and the result is counted from the beginning of the
    // string, not from the start position.
    EXPECT_EQ(U16({0x0041, 0x0042, 0x0041}).find(0x41, 1), 2u);
    EXPECT_EQ(U16({0x0041}).find(0x41, 1), npos);
    EXPECT_EQ(U16({0x0041}).find(0x41, npos), npos);
    EXPECT_EQ(StringUtf16().find(0x41, 0), npos);
}

TEST(BasicString, FrontDecodesTheFirstCharacter)
{
    EXPECT_EQ(Thrown([] { String().front(); }), "logic_error: Empty string");
    EXPECT_EQ(Thrown([] { StringUtf16().front(); }), "logic_error: Empty string");
    EXPECT_EQ(Thrown([] { StringUtf32().front(); }), "logic_error: Empty string");
    EXPECT_EQ(static_cast<unsigned>(String("\xC3\xA9x").front()), 0xE9u);
    EXPECT_EQ(static_cast<unsigned>(U16({0xD83D, 0xDE00}).front()), 0x1F600u);
    EXPECT_EQ(Thrown([] { U16({0xDC00}).front(); }), "invalid_argument: Unpaired UTF-16 low-surrogate");
    // E2 announces three bytes and two are present. Decoding must check the remaining length
    // before it reads the continuation bytes.
    EXPECT_EQ(Thrown([] { String("\xE2\x82").front(); }), kRange + "toChar: type=h, required=3, available=2");
}

TEST(BasicString, AppendEncodesTheCharacterFirst)
{
    EXPECT_EQ(HexOf(String("x").append(3, 0x20AC)), "78 E2 82 AC E2 82 AC E2 82 AC");
    EXPECT_EQ(HexOf(String().append(2, 'a')), "61 61");
    // A literal 0 would also convert to a pointer; a variable of this type does not, so it can be
    // meant only as a count.
    unsigned long long const none = 0;
    EXPECT_EQ(HexOf(String("x").append(none, 0x20AC)), "78");
    // The character is encoded even when it is to be repeated zero times, so an invalid one still
    // throws.
    EXPECT_EQ(Thrown([&] { String().append(none, 0x110000); }), "invalid_argument: code point exceeds valid UTF-32 range");
    EXPECT_EQ(HexOf(StringUtf16().append(2, 0x1F600)), "D83D DE00 D83D DE00");

    // fill() adds to what the string already holds, here one 0x41. 0x10000 is the first code point
    // that needs a pair, D800 DC00, so two repeats add four units.
    std::basic_string<unsigned short, Lang::Platform::Utf16::Traits> out(1, 0x41);
    EXPECT_EQ(HexOf(StringUtf16(Lang::Platform::fill(2, 0x10000, out))), "0041 D800 DC00 D800 DC00");
}

TEST(BasicString, ConcatenatesUnitsAndEncodedCharacters)
{
    EXPECT_EQ(String("ab") + "c", String("abc"));
    EXPECT_EQ("ab" + String("c"), String("abc"));
    // The cast makes the operand a character, which is encoded as UTF-8 before it is added: 0xE9
    // becomes C3 A9.
    EXPECT_EQ(HexOf(String("a") + wchar_t(0xE9)), "61 C3 A9");
    unsigned short const text[] = {0x41, 0};
    EXPECT_EQ(HexOf(U16({0x42}) + text), "0042 0041");
    EXPECT_EQ(HexOf(text + U16({0x42})), "0041 0042");
    EXPECT_EQ(HexOf(U16({0x41}) + U16({0x42})), "0041 0042");
    EXPECT_EQ(HexOf(wchar_t(0x1F600) + U16({0x41})), "D83D DE00 0041");
    // A C string contributes its units up to its first NUL.
    EXPECT_EQ(String("a") + "b\0c", String("ab"));
    String s("a");
    s += String("b");
    s += "c";
    EXPECT_EQ(s, String("abc"));
    EXPECT_LT(String("ab"), String("b"));
    // With an explicit length the NUL is an ordinary unit, in contrast to the C string above,
    // which ends there.
    EXPECT_EQ(String("a\0b", 3).size(), 3u);
}

TEST(BasicString, WritesToAWideStreamUpToTheFirstNul)
{
    wchar_t const units[] = {0x41, 0x0, 0x42};
    std::wostringstream wide;
    // Each string is cut at its own first NUL: the first contributes A without B, the second the
    // decoded pair without C. The NUL itself is not written.
    wide << StringUtf32(units, 3) << U16({0xD83D, 0xDE00, 0x0000, 0x0043});
    EXPECT_EQ(wide.str(), std::wstring(L"A\U0001F600"));

    std::wostringstream none;
    EXPECT_EQ(Thrown([&] { none << U16({0x41, 0xD800}); }), "invalid_argument: Incomplete UTF-16 surrogate pair");
    // The 0x41 before the incomplete pair is not written either, so the whole text must be
    // converted before any output.
    EXPECT_TRUE(none.str().empty());
}

TEST(BasicString, CharIteratorStepsByCharacters)
{
    String const s("a\xC3\xA9\xF0\x9F\x98\x80");
    String::CharIterator it(s, 0);
    std::vector<unsigned> seen;
    std::vector<unsigned long long> starts;
    // The index moves by the length of the character just passed: 0, 1, 3, then 7, which equals
    // the size and ends the loop before anything is decoded there.
    for (; it.getIndex() < s.size(); ++it) {
        starts.push_back(it.getIndex());
        seen.push_back(static_cast<unsigned>(*it));
    }
    EXPECT_EQ(seen, (std::vector<unsigned>{0x61, 0xE9, 0x1F600}));
    EXPECT_EQ(starts, (std::vector<unsigned long long>{0, 1, 3}));
    // The iterator refers to the string it was given and holds no copy, so the string must outlive
    // it.
    EXPECT_EQ(&it.getString(), &s);
}
