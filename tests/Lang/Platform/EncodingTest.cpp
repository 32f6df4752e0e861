// The encodings' static functions: decoding with its exact failures,
// encoding, measuring and the pointer-range check.
#include "Lang/Platform/Utf16.h"
#include "Lang/Platform/Utf32.h"
#include "Lang/Platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Support/Bytes.h"
#include "Support/Thrown.h"
#include "UnitsHex.h"

using namespace Lang::Platform;

namespace {

// Failure texts are compared whole, so the cases append the function, the type letter and both
// counts to this. The first test also searches for it to tell which inputs must be cut off at the
// end of the range.
std::string const kRange = "range_error: Invalid pointer range passed to ";

// Takes plain unsigned values so that literals need no cast inside the braces. Each is converted
// to 16 bits, so a value above 0xFFFF would silently lose its upper bits.
std::vector<unsigned short> Units(std::initializer_list<unsigned> list)
{
    return std::vector<unsigned short>(list.begin(), list.end());
}

} // namespace

// Each case is decoded from a range whose end depends on the failure expected. The range check
// runs before the legality check: a lone F8 reports five bytes required, while F8 with its four
// continuation bytes is long enough and is then refused as illegal.
TEST(Utf8, DecodesWellFormedSequencesAndRefusesTheRest)
{
    struct Case
    {
        char const* bytes;
        std::uint32_t codePoint; // when accepted
        // Empty means the bytes must decode. The letters are the compiler's type names: c for char
        // in the check for a first byte, h for unsigned char in the check for the whole sequence.
        std::string failure;     // else what it throws
    };
    std::string const illegal = "invalid_argument: illegal UTF-8 sequence";
    Case const cases[] = {
        {"41", 0x41, ""},
        {"7F", 0x7F, ""},
        {"C2 80", 0x80, ""},
        {"C3 A9", 0xE9, ""},
        {"DF BF", 0x7FF, ""},
        {"E0 A0 80", 0x800, ""},
        {"ED 9F BF", 0xD7FF, ""},
        {"EE 80 80", 0xE000, ""},
        {"EF BF BF", 0xFFFF, ""},
        {"F0 90 80 80", 0x10000, ""},
        {"F0 9F 98 80", 0x1F600, ""},
        {"F4 8F BF BF", 0x10FFFF, ""},
        {"C0 80", 0, illegal},          // overlong NUL
        {"C1 BF", 0, illegal},          // overlong
        {"E0 9F BF", 0, illegal},       // overlong
        {"F0 8F BF BF", 0, illegal},    // overlong
        {"ED A0 80", 0, illegal},       // a surrogate
        {"ED BF BF", 0, illegal},       // a surrogate
        {"F4 90 80 80", 0, illegal},    // above U+10FFFF
        {"F5 80 80 80", 0, illegal},    // lead above F4
        {"80", 0, illegal},             // continuation byte as lead
        {"BF", 0, illegal},
        {"C3 41", 0, illegal},          // bad continuation byte
        {"E2 82 41", 0, illegal},
        {"ED 35 8A", 0, illegal},       // second byte below 80 after ED
        {"F4 35 80 80", 0, illegal},    // and after F4
        {"F0 9F 98 C0", 0, illegal},
        {"F8 80 80 80 80", 0, illegal}, // five-byte sequence
        {"FC 80 80 80 80 80", 0, illegal},
        {"E2 82", 0, kRange + "toChar: type=h, required=3, available=2"},
        {"C3", 0, kRange + "toChar: type=h, required=2, available=1"},
        {"F0 9F 98", 0, kRange + "toChar: type=h, required=4, available=3"},
        {"F8", 0, kRange + "toChar: type=h, required=5, available=1"},
        {"FE", 0, kRange + "toChar: type=h, required=6, available=1"},
        {"", 0, kRange + "toChar: type=c, required=1, available=0"},
    };
    for (Case const& c : cases) {
        Bytes bytes = Hex(c.bytes);
        bytes.push_back('!'); // text after the character must stay unread
        char const* begin = reinterpret_cast<char const*>(bytes.data());
        // For a range failure the end excludes the '!', otherwise the missing byte would be found
        // there. With "E2 82" the vector holds 3 bytes and the range 2, giving required=3,
        // available=2. In the other cases the '!' lies inside the range.
        char const* end = begin + bytes.size() - (c.failure.rfind(kRange, 0) == 0 ? 1 : 0);
        // toChar takes this pointer by reference and moves it past the character, so it has to be
        // a separate variable from begin.
        char const* p = begin;
        wchar_t decoded = 0;
        EXPECT_EQ(Thrown([&] { decoded = Utf8::toChar(p, end); }), c.failure) << c.bytes;
        if (c.failure.empty()) {
            EXPECT_EQ(static_cast<std::uint32_t>(decoded), c.codePoint) << c.bytes;
            // The one byte subtracted is the '!': for "C3 A9" the vector holds 3 bytes and p must
            // stop at offset 2.
            EXPECT_EQ(p, begin + bytes.size() - 1) << c.bytes;
            EXPECT_EQ(Utf8::storageUsed(begin, end), bytes.size() - 1) << c.bytes;
        } else {
            // A refused sequence leaves p where it was, whichever check failed. UTF-16 differs
            // here, as its cases show.
            EXPECT_EQ(p, begin) << c.bytes;
        }
    }
}

// toStorage returns the position after the last byte written, so the distance from out is the
// length. It must agree with storageRequired as well as with the expected bytes.
TEST(Utf8, EncodesFromTheLastByteToTheFirst)
{
    struct Case
    {
        std::uint32_t codePoint;
        std::string bytes; // or the failure
    };
    Case const cases[] = {
        {0x00, "00"},
        {0x41, "41"},
        {0x80, "C2 80"},
        {0x7FF, "DF BF"},
        {0x800, "E0 A0 80"},
        {0x20AC, "E2 82 AC"},
        {0xD800, "ED A0 80"}, // surrogates are not refused
        {0xFFFF, "EF BF BF"},
        {0x10000, "F0 90 80 80"},
        {0x10FFFF, "F4 8F BF BF"},
        {0x110000, "invalid_argument: code point exceeds valid UTF-32 range"},
        {0xFFFFFFFF, "invalid_argument: code point exceeds valid UTF-32 range"},
    };
    for (Case const& c : cases) {
        // Where wchar_t is signed, 0xFFFFFFFF becomes -1 here. It must still be refused as too
        // large and not pass as a small value.
        wchar_t const codePoint = static_cast<wchar_t>(c.codePoint);
        // Four bytes hold the longest accepted form, F4 8F BF BF for U+10FFFF.
        char out[4];
        std::string result;
        std::string failure = Thrown([&] {
            char* end = Utf8::toStorage(codePoint, out, out + sizeof out);
            EXPECT_EQ(static_cast<unsigned long long>(end - out), Utf8::storageRequired(codePoint));
            result = ToHex(reinterpret_cast<std::uint8_t const*>(out), end - out);
        });
        // When toStorage throws, result is still empty, so the failure text is compared in its
        // place.
        EXPECT_EQ(failure.empty() ? result : failure, c.bytes) << std::hex << c.codePoint;
    }
    char out[4];
    // U+20AC takes three bytes and gets two. This encoder reports the shortage as an invalid
    // argument, whereas the UTF-16 one reports a pointer range.
    EXPECT_EQ(Thrown([&] { Utf8::toStorage(0x20AC, out, out + 2); }),
              "invalid_argument: insufficient space for UTF-32 to UTF-8 conversion");
}

// storageUsed gives the length of the first character only. Malformed input yields 0, which no
// real character can have, and only a range that is too short throws.
TEST(Utf8, MeasuresWithoutDecoding)
{
    char const* good = "\xC3\xA9x";
    EXPECT_EQ(Utf8::storageUsed(good, good + 3), 2u);
    // None of these strings contains a NUL, so strlen gives their full length.
    for (char const* bad : {"\xED\xA0\x80", "\x80", "\xC0\x80", "\xF8\x80\x80\x80\x80"})
        EXPECT_EQ(Utf8::storageUsed(bad, bad + strlen(bad)), 0u) << ToHex(reinterpret_cast<std::uint8_t const*>(bad), strlen(bad));
    // The lead E2 announces three bytes. With two present the sequence check fails; with an empty
    // range the earlier check for one char fails, hence the different type letter.
    char const* cut = "\xE2\x82";
    EXPECT_EQ(Thrown([&] { Utf8::storageUsed(cut, cut + 2); }), kRange + "storageUsed: type=h, required=3, available=2");
    EXPECT_EQ(Thrown([&] { Utf8::storageUsed(cut, cut); }), kRange + "storageUsed: type=c, required=1, available=0");
}

TEST(Utf8, TablesFollowTheConvertUtfScheme)
{
    // The index is the lead byte and the value the number of bytes after it. Continuation bytes
    // give 0 and C0 gives 1, so the table tells lengths and does not decide what is legal.
    EXPECT_EQ(Utf8::TRAILING_BYTES[0x00], 0);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xBF], 0);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xC0], 1);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xDF], 1);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xE0], 2);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xEF], 2);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xF0], 3);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xF7], 3);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xF8], 4);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xFB], 4);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xFC], 5);
    EXPECT_EQ(Utf8::TRAILING_BYTES[0xFF], 5);
    EXPECT_EQ(Utf8::OFFSETS_FROM_UTF8[0], 0u);
    // The index is the length of the sequence. The offset removes the marker bits left in after
    // shifting and adding: for C3 A9, (0xC3 << 6) + 0xA9 is 0x3169, and less 0x3080 that is 0xE9.
    EXPECT_EQ(Utf8::OFFSETS_FROM_UTF8[2], 0x3080u);
    EXPECT_EQ(Utf8::OFFSETS_FROM_UTF8[6], 0x82082080u);
    EXPECT_EQ(Utf8::FIRST_BYTE_MARK[4], 0xF0);
}

// The first unit decides the outcome: DFFF D800 fails on its low surrogate before p moves. After a
// high surrogate p has already advanced by one when the second unit is found missing or wrong.
TEST(Utf16, DecodesPairsAndRefusesLoneSurrogates)
{
    struct Case
    {
        std::vector<unsigned short> units;
        std::uint32_t codePoint;
        std::string failure;
        long advanced; // units p moved, also on failure
    };
    Case const cases[] = {
        {Units({0x0041}), 0x41, "", 1},
        {Units({0x0000}), 0x0, "", 1},
        {Units({0xFFFF}), 0xFFFF, "", 1},
        {Units({0xD83D, 0xDE00}), 0x1F600, "", 2},
        {Units({0xD800, 0xDC00}), 0x10000, "", 2},
        {Units({0xDBFF, 0xDFFF}), 0x10FFFF, "", 2},
        {Units({0xDC00}), 0, "invalid_argument: Unpaired UTF-16 low-surrogate", 0},
        {Units({0xDFFF, 0xD800}), 0, "invalid_argument: Unpaired UTF-16 low-surrogate", 0},
        {Units({0xD800}), 0, "invalid_argument: Incomplete UTF-16 surrogate pair", 1},
        {Units({0xD800, 0x0041}), 0, "invalid_argument: Unpaired UTF-16 high-surrogate", 1},
        {Units({0xDBFF, 0xD800}), 0, "invalid_argument: Unpaired UTF-16 high-surrogate", 1},
        {Units({}), 0, kRange + "toChar: type=t, required=1, available=0", 0},
    };
    for (Case const& c : cases) {
        unsigned short const* begin = c.units.data();
        unsigned short const* p = begin;
        wchar_t decoded = 0;
        EXPECT_EQ(Thrown([&] { decoded = Utf16::toChar(p, begin + c.units.size()); }), c.failure)
            << UnitsHex(begin, c.units.size());
        // Checked on failure too, since a caller that catches the exception sees how far p moved.
        EXPECT_EQ(p - begin, c.advanced) << UnitsHex(begin, c.units.size());
        if (c.failure.empty()) {
            EXPECT_EQ(static_cast<std::uint32_t>(decoded), c.codePoint);
        }
    }
}

// A code point above 0xFFFF is split after subtracting 0x10000: 0x1F600 leaves 0xF600, whose upper
// ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
TEST(Utf16, EncodesPairsAndRefusesCodePointsBeyondUnicode)
{
    struct Case
    {
        std::uint32_t codePoint;
        std::string units; // or the failure
    };
    Case const cases[] = {
        {0x41, "0041"},
        {0xFFFF, "FFFF"},
        {0xD800, "D800"}, // a lone unit, which decoding refuses
        {0x10000, "D800 DC00"},
        {0x1F600, "D83D DE00"},
        {0x10FFFF, "DBFF DFFF"},
        {0x110000, "invalid_argument: code point exceeds valid UTF-32 range"},
        {0x7FFFFFFF, "invalid_argument: code point exceeds valid UTF-32 range"},
        {0xFFFFFFFF, "invalid_argument: code point exceeds valid UTF-32 range"},
    };
    for (Case const& c : cases) {
        unsigned short out[2];
        std::string result;
        std::string failure = Thrown([&] {
            unsigned short* end = Utf16::toStorage(static_cast<wchar_t>(c.codePoint), out, out + 2);
            result = UnitsHex(out, end - out);
        });
        EXPECT_EQ(failure.empty() ? result : failure, c.units) << std::hex << c.codePoint;
    }
    unsigned short out[2];
    EXPECT_EQ(Thrown([&] { Utf16::toStorage(0x1F600, out, out + 1); }),
              kRange + "toStorage: type=t, required=2, available=1");
}

// A pair cut off after its high surrogate measures 0 here, whereas a cut UTF-8 sequence makes
// storageUsed throw.
TEST(Utf16, MeasuresWithoutDecoding)
{
    struct Case
    {
        std::vector<unsigned short> units;
        unsigned long long used;
    };
    Case const cases[] = {
        {Units({0x0041}), 1},
        {Units({0xD83D, 0xDE00}), 2},
        {Units({0xDC00, 0xDC00}), 0},
        {Units({0xD800}), 0},
        {Units({0xD800, 0x0041}), 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Utf16::storageUsed(c.units.data(), c.units.data() + c.units.size()), c.used)
            << UnitsHex(c.units.data(), c.units.size());
}

// Nothing is validated: surrogates and values beyond U+10FFFF come back unchanged, one unit each.
// The calls share p, so their order matters; storageUsed in between must leave p in place.
TEST(Utf32, TakesEveryUnitAsACodePoint)
{
    wchar_t const units[] = {static_cast<wchar_t>(0xFFFFFFFF), 0x110000, 0xD800};
    wchar_t const* p = units;
    EXPECT_EQ(static_cast<std::uint32_t>(Utf32::toChar(p, units + 3)), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<std::uint32_t>(Utf32::toChar(p, units + 3)), 0x110000u);
    EXPECT_EQ(Utf32::storageUsed(p, units + 3), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(Utf32::toChar(p, units + 3)), 0xD800u);
    // The three calls above have brought p to the end.
    EXPECT_EQ(Thrown([&] { Utf32::toChar(p, units + 3); }), kRange + "toChar: type=w, required=1, available=0");
}

// The count available is the signed distance from begin to end. An exact fit passes, and a
// reversed range fails even when nothing is required.
TEST(PointerRange, NamesTheTypeAndCountsReversedRangesAsNegative)
{
    char const text[4] = "abc";
    EXPECT_EQ(Thrown([&] { checkPointerRange<char>(text, text + 3, 3, "x"); }), "");
    EXPECT_EQ(Thrown([&] { checkPointerRange<char>(text, text + 3, 4, "f"); }),
              kRange + "f: type=c, required=4, available=3");
    EXPECT_EQ(Thrown([&] { checkPointerRange<char>(text + 3, text + 1, 0, "f"); }),
              kRange + "f: type=c, required=0, available=-2");
    unsigned char const bytes[2] = {};
    EXPECT_EQ(Thrown([&] { checkPointerRange(bytes, bytes + 1, 2, "g"); }), kRange + "g: type=h, required=2, available=1");
    wchar_t const wide[2] = {};
    EXPECT_EQ(Thrown([&] { checkPointerRange(wide, wide, 1, "h"); }), kRange + "h: type=w, required=1, available=0");
}
