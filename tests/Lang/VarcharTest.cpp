// Fixed-width code-page text fields: conversion of UTF-8 into Windows-1252
// bytes with numeric references for characters without one, the field's
// terminator rules, and raw reading.
#include "Lang/Varchar.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <set>
#include <string>

#include "Lang/NullPointerException.h"
#include "Support/LangThrown.h"
#include "Support/Thrown.h"

using Lang::Platform::Windows1252;

namespace {

template <unsigned long long N>
using Field = Lang::Varchar<N, Windows1252>;

// A field laid over bytes the test owns, as a record's field is.
template <unsigned long long N>
struct Over
{
    char bytes[N];
    explicit Over(char const* fill) { std::memcpy(bytes, fill, N); }
    Field<N>& field() { return *reinterpret_cast<Field<N>*>(bytes); }
    std::string str() const { return std::string(bytes, N); }
};

static_assert(sizeof(Field<3>) == 3 && sizeof(Field<16>) == 16, "a field is its bytes and nothing else");

TEST(VarcharTest, FullFieldHasNoTerminator)
{
    Over<8> over("ZZZZZZZZ");
    over.field().assign("+51.5000", 8);
    EXPECT_EQ(over.str(), "+51.5000");
    EXPECT_EQ(over.field().toString(), Lang::String("+51.5000"));
}

TEST(VarcharTest, ShortTextIsTerminatedAndLeavesTheRest)
{
    Over<8> over("ABCDEFGH");
    over.field().assign("12", 2);
    EXPECT_EQ(over.str(), std::string("12\0DEFGH", 8));
    EXPECT_EQ(over.field().toString(), Lang::String("12"));

    Over<8> empty("ABCDEFGH");
    empty.field().assign("xyz", 0);
    EXPECT_EQ(empty.str(), std::string("\0BCDEFGH", 8));
    EXPECT_EQ(empty.field().toString(), Lang::String(""));
}

TEST(VarcharTest, CharactersBecomeBytesOrReferences)
{
    struct Row
    {
        char const* utf8;
        char const* stored; // the bytes before the terminator
        unsigned long long storedLength;
    };
    Row const rows[] = {
        // character      UTF-8                stored
        /* U+00E9 e-acute */ {"\xC3\xA9", "\xE9", 1},
        /* U+20AC euro    */ {"\xE2\x82\xAC", "\x80", 1},
        /* U+0081 (undefined byte's own value) */ {"\xC2\x81", "\x81", 1},
        /* U+0080 (its byte stands for the euro) */ {"\xC2\x80", "&#x80;", 6},
        /* U+4E2D         */ {"\xE4\xB8\xAD", "&#x4E2D;", 8},
        /* U+1F600        */ {"\xF0\x9F\x98\x80", "&#x1F600;", 9},
        /* U+0000 is stored like any other character */ {"\0b", "\0b", 2},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.stored);
        Over<12> over("ZZZZZZZZZZZZ");
        unsigned long long const length = row.utf8[0] == '\0' ? 2 : std::strlen(row.utf8);
        over.field().assign(row.utf8, length);
        std::string const expected = std::string(row.stored, row.storedLength) + '\0' +
                                     std::string(12 - row.storedLength - 1, 'Z');
        EXPECT_EQ(over.str(), expected);
    }
}

TEST(VarcharTest, TextLongerThanTheFieldIsCutAfterTheLastWholeCharacter)
{
    Over<3> over("ZZZ");
    over.field().assign("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 12);
    EXPECT_EQ(over.str(), "\x80\x80\x80");
}

// The text is converted apart from the field, so a failure leaves the field
// as it was (no partial text glued to stale bytes).
TEST(VarcharTest, FailuresLeaveTheFieldUnchanged)
{
    Over<3> tooLong("ZZZ");
    EXPECT_EQ(Thrown([&] { tooLong.field().assign("a\xE4\xB8\xAD", 4); }),
              "range_error: Invalid pointer range passed to toStorage: type=c, required=8, available=2");
    EXPECT_EQ(tooLong.str(), "ZZZ");

    Over<8> badUtf8("ABCDEFGH");
    EXPECT_EQ(Thrown([&] { badUtf8.field().assign("ab\x80x", 4); }), "invalid_argument: illegal UTF-8 sequence");
    EXPECT_EQ(badUtf8.str(), "ABCDEFGH");

    Over<8> cutShort("ABCDEFGH");
    EXPECT_NE(Thrown([&] { cutShort.field().assign("ab\xC3", 3); }), "");
    EXPECT_EQ(cutShort.str(), "ABCDEFGH");

    Over<8> null("ABCDEFGH");
    LangThrown const t = CatchLang([&] { null.field().assign(nullptr, 3); });
    EXPECT_TRUE(t.Is<Lang::NullPointerException>());
    EXPECT_EQ(t.what, "NULL string parameter");
    EXPECT_NE(t.where.find("Lang/Varchar(163) : assign"), std::string::npos) << t.where;
    EXPECT_EQ(null.str(), "ABCDEFGH");
}

TEST(VarcharTest, ToStringReturnsTheStoredBytesRaw)
{
    Over<10> empty("ZZZZZZZZZZ");
    empty.bytes[0] = '\0';
    EXPECT_EQ(empty.field().toString(), Lang::String(""));

    Over<10> full("0123456789");
    EXPECT_EQ(std::string(full.field().toString().c_str()), "0123456789");

    Over<3> latin("ZZZ");
    latin.field().assign("\xC3\xA9", 2);
    Lang::String const text = latin.field().toString();
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(text.c_str()[0]), 0xE9);
}

// glibc's CP1252 leaves the five undefined bytes undefined; the table maps
// them to their own values.
TEST(VarcharTest, TranslateTableAgreesWithIconv)
{
    iconv_t const cd = iconv_open("UTF-32LE", "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::set<unsigned> const undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    std::set<unsigned> seen;
    for (unsigned b = 0; b < Windows1252::TABLE_SIZE; ++b) {
        SCOPED_TRACE(b);
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* inP = &in;
        char* outP = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        bool const converted = iconv(cd, &inP, &inLeft, &outP, &outLeft) != static_cast<size_t>(-1);
        unsigned const expected = converted ? out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24u : b;
        EXPECT_EQ(converted, undefined.count(b) == 0);
        EXPECT_EQ(Windows1252::TRANSLATE[b], expected);
        EXPECT_TRUE(seen.insert(Windows1252::TRANSLATE[b]).second) << "code point twice";
        // Every code point of the table goes back to its byte.
        char stored[12] = {};
        ASSERT_EQ(Windows1252::toStorage(static_cast<wchar_t>(Windows1252::TRANSLATE[b]), stored, stored + 12), stored + 1);
        EXPECT_EQ(static_cast<unsigned char>(stored[0]), b);
    }
    iconv_close(cd);
}

TEST(VarcharTest, ToStorageChecksRoomForOneByte)
{
    char out[2] = {0, 0};
    EXPECT_EQ(Windows1252::toStorage(0x41, out, out + 1), out + 1);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(Thrown([&] { Windows1252::toStorage(0x41, out, out); }),
              "range_error: Invalid pointer range passed to toStorage: type=c, required=1, available=0");
}

TEST(VarcharTest, SprintfSBoundsTheOutputAndReturnsTheFullLength)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(sprintf_s(buffer, sizeof(buffer), "%s-%d", "abc", 42), 6);
    EXPECT_EQ(std::string(buffer), "abc");
}

} // namespace
