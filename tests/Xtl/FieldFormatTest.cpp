// Text::BasicFieldFormat over its three encodings: one table of values and
// field settings run through every instance (the texts compared as UTF-8),
// the target stream's settings checked after every path, and the digits of
// hexadecimal, octal and binary checked against Python's format().
#include "Xtl/FieldFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "Support/Command.h"
#include "Support/RealTool.h"
#include "Support/Thrown.h"
#include "Lang/String.h"
#include "Xtl/StringStream.h"

namespace {

using Flags = std::ios_base::fmtflags;
using Value = std::variant<bool, signed char, short, int, long long, unsigned char, unsigned short, unsigned int,
                           unsigned long long, char, wchar_t, double, std::string, std::nullptr_t>;

constexpr Flags kNone{};
constexpr Flags kHex = std::ios_base::hex;
constexpr Flags kOct = std::ios_base::oct;
constexpr Flags kShowbase = std::ios_base::showbase;
constexpr Flags kUpper = std::ios_base::uppercase;
constexpr Flags kLeft = std::ios_base::left;
constexpr Flags kRight = std::ios_base::right;
constexpr Flags kInternal = std::ios_base::internal;
constexpr Flags kShowpos = std::ios_base::showpos;
constexpr Flags kFixed = std::ios_base::fixed;
constexpr Flags kScientific = std::ios_base::scientific;
constexpr Flags kShowpoint = std::ios_base::showpoint;
constexpr Flags kBoolalpha = std::ios_base::boolalpha;

// The defaults describe a plain decimal print without padding, so a row names only what it
// changes. Designated initializers must follow the order of the fields, which makes that order
// part of how the rows are written.
struct Settings
{
    Flags flags = kNone;
    int width = 0;
    // A negative value is meaningful: it changes how many leading zeros hexadecimal, octal and
    // binary show, and stands for 6 with a double. The unsigned char 5 in binary with leadingZeros
    // is 00000101 at 0 but 0101 at -4.
    int precision = 0;
    // A code point, not a unit of the target's encoding: U+1F641 is one fill character, though it
    // takes four bytes in UTF-8 and two units in UTF-16.
    std::uint32_t fill = ' ';
    // Hexadecimal in the flags goes before this, and this goes before octal. The wchar_t rows
    // expect it to be ignored.
    bool binary = false;
    // Goes before the left flag. An odd fill character lands on the right: "abc" in width 6 has
    // three to place and becomes "-abc--".
    bool center = false;
    // Fills up to the size of the value's type, so an int of 10 is 0000000a in hexadecimal and a
    // bool of true is 00000001 in binary.
    bool leadingZeros = false;
};

// The target's own settings before a print; they must be there after it.
constexpr std::streamsize kTargetPrecision = 3;
// The target's values differ from a new stream's, so a print that put back defaults instead of
// what it found would be noticed.
constexpr char kTargetFill = '*';
// Hexadecimal with a base prefix and left adjustment would also show in the text if it leaked into
// a print: a decimal 42 would come out as 0x2a.
constexpr Flags kTargetFlags = std::ios_base::hex | std::ios_base::showbase | std::ios_base::left;

template <class E>
using Unit = typename E::Storage;

// Turns each byte into one unit, which is right for ASCII only; a two-byte UTF-8 character would
// become two separate characters in the wider encodings.
template <class E>
std::vector<Unit<E>> Units(std::string const& ascii)
{
    std::vector<Unit<E>> units(ascii.begin(), ascii.end());
    // print receives a bare pointer without a length, so the text has to end in a zero unit. An
    // empty string still gives a valid pointer to that zero.
    units.push_back(0);
    return units;
}

// Brings the texts of all three instances to one form, so that one expected string serves them
// all. The 8-bit text is already UTF-8 and is not converted.
template <class E>
std::string Utf8(Lang::Platform::BasicString<E> const& text)
{
    if constexpr (std::is_same_v<E, Lang::Platform::Utf8>)
        return text.str();
    else
        return Lang::String(text).str();
}

template <class E>
Text::BasicFieldFormat<E> Record(Settings const& s)
{
    // The record keeps only pointers to these two texts, so they have to outlive it. Being static
    // in a template, they exist once for each encoding.
    static std::vector<Unit<E>> const infinity = Units<E>("INF");
    // The spellings are unusual on purpose of the comparison: a row that expects "INF" or "nan!"
    // fails if the number formatting's own words are written instead of the record's.
    static std::vector<Unit<E>> const nan = Units<E>("nan!");
    Text::BasicFieldFormat<E> f{};
    f.binary = s.binary;
    f.center = s.center;
    f.leadingZeros = s.leadingZeros;
    f.width = s.width;
    f.precision = s.precision;
    f.fill = s.fill;
    f.flags = s.flags;
    f.infinityText = infinity.data();
    f.nanText = nan.data();
    return f;
}

// Hands the value over in its own static type, so that overload resolution picks the print under
// test. A signed char must not arrive as an int, because its hexadecimal text is ff and not
// ffffffff.
template <class E>
void Write(Text::BasicFieldFormat<E> const& f, Xtl::BasicOstream<Unit<E>>& target, Value const& value)
{
    std::visit(
        [&](auto const& v) {
            using T = std::decay_t<decltype(v)>;
            // The units are a temporary that lives to the end of the call, long enough for print
            // to read them.
            if constexpr (std::is_same_v<T, std::string>)
                f.print(target, Units<E>(v).data());
            else if constexpr (std::is_same_v<T, std::nullptr_t>)
                f.print(target, static_cast<Unit<E> const*>(nullptr));
            else
                f.print(target, v);
        },
        value);
}

// The text one instance writes, as UTF-8; fails the test where the target's
// settings are not what they were.
template <class E>
std::string Print(Value const& value, Settings const& s, std::string const& name)
{
    // The record is const, and one record serves one print here, so no state passes from row to
    // row.
    Text::BasicFieldFormat<E> const f = Record<E>(s);
    Xtl::BasicOstringStream<E> target;
    target.precision(kTargetPrecision);
    target.fill(static_cast<Unit<E>>(kTargetFill));
    // The target is set up before the print and compared after it. Set later, the settings would
    // say nothing about what print restores.
    target.flags(kTargetFlags);
    Write(f, target, value);
    EXPECT_EQ(target.precision(), kTargetPrecision) << name;
    // The width was never set and has to be 0 afterwards; a width left behind would pad whatever
    // the caller writes next.
    EXPECT_EQ(target.width(), 0) << name;
    EXPECT_EQ(target.fill(), static_cast<Unit<E>>(kTargetFill)) << name;
    EXPECT_EQ(target.flags(), kTargetFlags) << name;
    EXPECT_TRUE(target.good()) << name;
    return Utf8(target.str());
}

// One value with its settings, run through all three instances. The name is what a failed check
// prints, so it should tell the rows apart.
struct Row
{
    char const* name;
    Value value;
    Settings settings;
    std::string expected;
    // Needed for char: the 8-bit instance writes 'A' as a character, the wider ones as the number
    // 65, or 41 in hexadecimal. Null means that all three agree.
    char const* wider = nullptr; // what the 16- and 32-bit instances write, where it differs
};

TEST(FieldFormat, EdgeCasesInEveryInstance)
{
    double const inf = std::numeric_limits<double>::infinity();
    // Several rows pin results that are easy to break. A signed char of -1 is ff in hexadecimal
    // but 37777777777 in octal, where it is widened to an int. Negative infinity gives the
    // record's text without a sign. The double nearest 2.675 lies just below it, yet two fixed
    // digits must give 2.68. Exponents have three digits.
    Row const rows[] = {
        // Hexadecimal.
        {"int 255 hex", 255, {.flags = kHex}, "ff"},
        {"int 255 hex showbase", 255, {.flags = kHex | kShowbase}, "0xff"},
        {"int 255 hex uppercase", 255, {.flags = kHex | kUpper}, "FF"},
        {"int 255 hex showbase uppercase", 255, {.flags = kHex | kShowbase | kUpper}, "0xFF"},
        {"int 0 hex", 0, {.flags = kHex}, "0"},
        {"int 0 hex leadingZeros", 0, {.flags = kHex, .leadingZeros = true}, "00000000"},
        {"int 10 hex leadingZeros", 10, {.flags = kHex, .leadingZeros = true}, "0000000a"},
        {"int 10 hex precision -12 leadingZeros", 10, {.flags = kHex, .precision = -12, .leadingZeros = true}, "000a"},
        {"int 0x1234 hex", 0x1234, {.flags = kHex}, "1234"},
        {"int 0x10000 hex", 0x10000, {.flags = kHex}, "10000"},
        {"hex before binary and oct", 255, {.flags = kHex | kOct, .binary = true}, "ff"},
        {"ull 2^63 hex precision -4", 1ULL << 63, {.flags = kHex, .precision = -4}, "8000000000000000"},
        {"long long min hex", std::numeric_limits<long long>::min(), {.flags = kHex}, "8000000000000000"},
        {"short -1 hex", static_cast<short>(-1), {.flags = kHex}, "ffff"},
        {"hex padded right", 255, {.flags = kHex, .width = 6, .fill = '0'}, "0000ff"},
        {"hex padded left", 255, {.flags = kHex | kLeft, .width = 6, .fill = '.'}, "ff...."},
        // signed char -1 in every base.
        {"signed char -1 hex", static_cast<signed char>(-1), {.flags = kHex}, "ff"},
        {"signed char -1 binary", static_cast<signed char>(-1), {.binary = true}, "11111111"},
        {"signed char -1 oct", static_cast<signed char>(-1), {.flags = kOct}, "37777777777"},
        {"signed char -1 decimal", static_cast<signed char>(-1), {}, "-1"},
        {"signed char 65 is a number", static_cast<signed char>(65), {}, "65"},
        {"unsigned char 200 is a number", static_cast<unsigned char>(200), {}, "200"},
        // Octal.
        {"short -1 oct", static_cast<short>(-1), {.flags = kOct}, "177777"},
        {"int -1 oct leadingZeros", -1, {.flags = kOct, .leadingZeros = true}, "37777777777"},
        {"uchar 5 oct leadingZeros", static_cast<unsigned char>(5), {.flags = kOct, .leadingZeros = true}, "005"},
        {"uchar 5 oct leadingZeros showbase", static_cast<unsigned char>(5),
         {.flags = kOct | kShowbase, .leadingZeros = true}, "0005"},
        {"uchar 0 oct showbase", static_cast<unsigned char>(0), {.flags = kOct | kShowbase}, "00"},
        {"uint 5 oct precision -3 leadingZeros", 5u, {.flags = kOct, .precision = -3, .leadingZeros = true}, "05"},
        {"uint 2^30 oct precision -1 leadingZeros", 1u << 30, {.flags = kOct, .precision = -1, .leadingZeros = true},
         "010000000000"},
        {"ull max oct leadingZeros", std::numeric_limits<unsigned long long>::max(),
         {.flags = kOct, .leadingZeros = true}, "1777777777777777777777"},
        {"oct centred", 8, {.flags = kOct, .width = 6, .fill = '-', .center = true}, "--10--"},
        // Binary.
        {"uchar 5 binary", static_cast<unsigned char>(5), {.binary = true}, "101"},
        {"uchar 5 binary leadingZeros", static_cast<unsigned char>(5), {.binary = true, .leadingZeros = true},
         "00000101"},
        {"uchar 5 binary precision -4 leadingZeros", static_cast<unsigned char>(5),
         {.precision = -4, .binary = true, .leadingZeros = true}, "0101"},
        {"uchar 5 binary showbase uppercase", static_cast<unsigned char>(5),
         {.flags = kShowbase | kUpper, .binary = true}, "101B"},
        {"uchar 5 binary showbase", static_cast<unsigned char>(5), {.flags = kShowbase, .binary = true}, "101b"},
        {"int 0 binary", 0, {.binary = true}, "0"},
        {"uint max binary precision -1", 0xFFFFFFFFu, {.precision = -1, .binary = true}, std::string(32, '1')},
        {"binary in steps of 3", static_cast<unsigned char>(8),
         {.flags = kOct, .precision = -1, .binary = true, .leadingZeros = true}, "001000"},
        {"binary steps of 3 cut to the width", static_cast<unsigned char>(255),
         {.flags = kOct, .precision = -1, .binary = true, .leadingZeros = true}, "11111111"},
        {"bool true binary leadingZeros", true, {.binary = true, .leadingZeros = true}, "00000001"},
        {"bool false hex", false, {.flags = kHex}, "0"},
        // Texts.
        {"abc centred 7", std::string("abc"), {.width = 7, .fill = '-', .center = true}, "--abc--"},
        {"abc centred 6", std::string("abc"), {.width = 6, .fill = '-', .center = true}, "-abc--"},
        {"abc centred before left", std::string("abc"), {.flags = kLeft, .width = 6, .fill = '-', .center = true},
         "-abc--"},
        {"abc left 6", std::string("abc"), {.flags = kLeft, .width = 6, .fill = '-'}, "abc---"},
        {"abc right 6", std::string("abc"), {.flags = kRight, .width = 6, .fill = '-'}, "---abc"},
        {"abc internal 6", std::string("abc"), {.flags = kInternal, .width = 6, .fill = '-'}, "---abc"},
        {"abc no alignment 6", std::string("abc"), {.width = 6, .fill = '-'}, "---abc"},
        {"abc width 3", std::string("abc"), {.width = 3, .fill = '-'}, "abc"},
        {"abc width -5", std::string("abc"), {.width = -5, .fill = '-'}, "abc"},
        {"fill U+00E9", std::string("ab"), {.flags = kRight, .width = 4, .fill = 0xE9}, "\xC3\xA9\xC3\xA9" "ab"},
        {"fill U+1F641", std::string("ab"), {.width = 3, .fill = 0x1F641}, "\xF0\x9F\x99\x81" "ab"},
        // bool.
        {"bool boolalpha", true, {.flags = kBoolalpha}, "true"},
        {"bool boolalpha padded by the stream", true, {.flags = kBoolalpha, .width = 6, .fill = '-', .center = true},
         "--true"},
        {"bool boolalpha left", false, {.flags = kBoolalpha | kLeft, .width = 6, .fill = '-'}, "false-"},
        {"bool true", true, {}, "1"},
        {"bool true showpos", true, {.flags = kShowpos}, "+1"},
        // Decimal integers: the stream pads them.
        {"int -42 internal", -42, {.flags = kInternal, .width = 6, .fill = '0'}, "-00042"},
        {"int 42 left", 42, {.flags = kLeft, .width = 5, .fill = '.'}, "42..."},
        {"int 42 right", 42, {.width = 5, .fill = '.'}, "...42"},
        {"int 5 showpos", 5, {.flags = kShowpos}, "+5"},
        {"unsigned 5 showpos", 5u, {.flags = kShowpos}, "5"},
        {"ull max", std::numeric_limits<unsigned long long>::max(), {}, "18446744073709551615"},
        {"long long min", std::numeric_limits<long long>::min(), {}, "-9223372036854775808"},
        {"short -32768", static_cast<short>(-32768), {}, "-32768"},
        {"ushort 65535", static_cast<unsigned short>(65535), {}, "65535"},
        {"int 42 centred 6", 42, {.width = 6, .fill = '.', .center = true}, "..42.."},
        {"int 42 centred 5", 42, {.width = 5, .fill = '.', .center = true}, ".42.."},
        {"int -7 centred showpos", -7, {.flags = kShowpos, .width = 4, .fill = '_', .center = true}, "_-7_"},
        // Characters.
        {"char A", 'A', {}, "A", "65"},
        {"char A hex", 'A', {.flags = kHex}, "A", "41"},
        {"char A padded", 'A', {.width = 3, .fill = '.'}, "..A", ".65"},
        {"wchar_t A", L'A', {}, "65"},
        {"wchar_t A hex", L'A', {.flags = kHex}, "41"},
        {"wchar_t A hex showbase uppercase", L'A', {.flags = kHex | kShowbase | kUpper}, "0X41"},
        {"wchar_t A oct ignores binary", L'A', {.flags = kOct, .binary = true, .leadingZeros = true}, "101"},
        {"wchar_t A centred", L'A', {.width = 4, .fill = '*', .center = true}, "*65*"},
        // double.
        {"double inf", inf, {.width = 5}, "  INF"},
        {"double -inf", -inf, {.flags = kShowpos}, "INF"},
        {"double NaN", std::numeric_limits<double>::quiet_NaN(), {}, "nan!"},
        {"double precision -1", 1.5, {.flags = kFixed, .precision = -1}, "1.500000"},
        {"double g", 1.5, {.precision = 6}, "1.5"},
        {"double fixed", 2.675, {.flags = kFixed, .precision = 2}, "2.68"},
        {"double fixed before scientific", 1.5, {.flags = kFixed | kScientific | kUpper, .precision = 2}, "1.50"},
        {"double scientific uppercase", 1.5, {.flags = kScientific | kUpper, .precision = 2}, "1.50E+000"},
        {"double scientific", 1234.5, {.flags = kScientific, .precision = 1}, "1.2e+003"},
        {"double G", 0.00001, {.flags = kUpper, .precision = 3}, "1E-005"},
        {"double showpoint", 2.0, {.flags = kShowpoint, .precision = 3}, "2."}, // the engine's "%#g"
        {"double showpos padded", 1.5, {.flags = kShowpos | kFixed, .width = 8, .precision = 1}, "    +1.5"},
        {"double centred", 0.5, {.width = 7, .precision = 2, .fill = '~', .center = true}, "~~0.5~~"},
    };
    // The checks do not stop at a failure, so one run lists every row and instance that differs.
    for (Row const& row : rows) {
        // Falls back to the 8-bit text where the row gives no other. The pointer into expected
        // stays valid because the row outlives the loop body.
        char const* const wider = row.wider != nullptr ? row.wider : row.expected.c_str();
        EXPECT_EQ(Print<Lang::Platform::Utf8>(row.value, row.settings, row.name), row.expected) << row.name;
        EXPECT_EQ(Print<Lang::Platform::Utf16>(row.value, row.settings, row.name), wider) << row.name;
        EXPECT_EQ(Print<Lang::Platform::Utf32>(row.value, row.settings, row.name), wider) << row.name;
    }
}

// The 8-bit text counts bytes, the padding fill characters.
TEST(FieldFormat, WidthCountsUnitsOfTheTextAndFillCharacters)
{
    // The text is one character but two bytes, so a width of 4 leaves two places, and each takes a
    // whole two-byte fill character: six bytes in all.
    Settings const s{.width = 4, .fill = 0xE9};
    EXPECT_EQ(Print<Lang::Platform::Utf8>(std::string("\xC3\xA9"), s, "two-byte text"), "\xC3\xA9\xC3\xA9\xC3\xA9");
    // The two letters also leave two places, giving 2 x 2 + 2 = 6 bytes, more than the width of 4.
    EXPECT_EQ(Print<Lang::Platform::Utf8>(std::string("ab"), s, "two-byte fill").size(), 6u);
}

// A width the caller set on the target applies to the text, with the
// target's own fill and adjustment, and the stream resets it.
TEST(FieldFormat, CallersWidthAppliesToTheText)
{
    // The record's own width stays 0, so it adds no padding and the three '#' can only come from
    // the target.
    Text::FieldFormat const f = Record<Lang::Platform::Utf8>({.flags = kHex});
    Xtl::OstringStream target;
    // Set just before the print, because a stream's width holds for one formatted output only.
    // "ff" in width 5 leaves three places, filled on the left as no adjustment is set.
    target.width(5);
    target.fill('#');
    f.print(target, 255);
    EXPECT_EQ(target.str().str(), "###ff");
    EXPECT_EQ(target.width(), 0);
}

// A null text writes nothing of itself, counts 0 and sets badbit; the fill
// before it is written.
TEST(FieldFormat, NullText)
{
    // The argument is there for its type alone: it selects the encoding, and its value is not
    // used.
    auto check = [](auto instance) {
        using E = decltype(instance);
        // With a length of 0 for the null text, the whole width of 3 is fill, which gives the
        // three dashes.
        Text::BasicFieldFormat<E> const f = Record<E>({.width = 3, .fill = '-'});
        Xtl::BasicOstringStream<E> target;
        // The cast picks the text overload for this encoding; a bare nullptr does not name a unit
        // type.
        f.print(target, static_cast<Unit<E> const*>(nullptr));
        EXPECT_TRUE(target.bad());
        EXPECT_EQ(Utf8(target.str()), "---");
    };
    check(Lang::Platform::Utf8());
    check(Lang::Platform::Utf16());
    check(Lang::Platform::Utf32());
}

// A fill beyond Unicode: the 8- and 16-bit instances throw before writing,
// only when they pad; the 32-bit one writes the value as one unit.
TEST(FieldFormat, FillBeyondUnicode)
{
    // 0x110000 is one above the last code point, 0x10FFFF. The width leaves two places beside "a",
    // so the fill has to be encoded.
    Settings const s{.width = 3, .fill = 0x110000};
    // Gives back the text of the exception, or an empty string where nothing was thrown, so both
    // outcomes are compared the same way.
    auto thrown = [&](auto instance, Settings const& settings) {
        using E = decltype(instance);
        Text::BasicFieldFormat<E> const f = Record<E>(settings);
        Xtl::BasicOstringStream<E> target;
        std::string const what = Thrown([&] { f.print(target, Units<E>("a").data()); });
        // Either nothing was written or nothing was thrown. Output followed by an exception would
        // leave half a field in the target.
        EXPECT_TRUE(target.str().empty() || what.empty());
        return what;
    };
    EXPECT_EQ(thrown(Lang::Platform::Utf8(), s), "invalid_argument: code point exceeds valid UTF-32 range");
    EXPECT_EQ(thrown(Lang::Platform::Utf16(), s), "invalid_argument: code point exceeds valid UTF-32 range");
    // "a" already fills a width of 1, so the fill is not encoded and its bad value goes unnoticed.
    EXPECT_EQ(thrown(Lang::Platform::Utf8(), {.width = 1, .fill = 0x110000}), "");

    Text::FieldFormatUtf32 const f = Record<Lang::Platform::Utf32>(s);
    Xtl::OstringStreamUtf32 target;
    f.print(target, Units<Lang::Platform::Utf32>("a").data());
    // The units are compared directly, since 0x110000 has no UTF-8 form that Utf8() could turn it
    // into.
    std::wstring const text = target.str().str();
    EXPECT_EQ(text, (std::wstring{static_cast<wchar_t>(0x110000), static_cast<wchar_t>(0x110000), L'a'}));
}

// manip keeps the stream's settings and puts the record's; a negative
// precision is 6.
TEST(FieldFormat, ManipSavesAndSets)
{
    // manip works on a const record and still stores the stream's old settings in it, so the saved
    // fields change under const. A record used for two streams at once would mix up their
    // settings.
    Text::FieldFormatUtf16 const f = Record<Lang::Platform::Utf16>(
        {.flags = kHex | kLeft, .width = 9, .precision = -2, .fill = 0x12345});
    Xtl::OstringStreamUtf16 target;
    target.precision(4);
    target.width(2);
    target.fill(u'x');
    f.manip(target);
    // The flags are replaced as a whole, not added to: the stream's dec and skipws are gone.
    EXPECT_EQ(target.flags(), kHex | kLeft);
    EXPECT_EQ(target.width(), 9);
    EXPECT_EQ(target.precision(), 6);
    // manip cuts the fill to one 16-bit unit, so 0x12345 becomes 0x2345. Padding done by print
    // instead encodes such a fill as two units, as the U+1F641 row shows.
    EXPECT_EQ(target.fill(), 0x2345);
    EXPECT_EQ(f.savedWidth, 2);
    EXPECT_EQ(f.savedPrecision, 4);
    EXPECT_EQ(f.savedFill, static_cast<std::uint32_t>(u'x'));
    // The target's flags were not touched before manip, so these are the ones a new stream starts
    // with.
    EXPECT_EQ(f.savedFlags, std::ios_base::dec | std::ios_base::skipws);
}

// Digits of every integer type against Python's format(): hexadecimal
// (plain and with every byte), octal, binary (plain and with every bit).
template <class T>
void AddValues(std::vector<std::pair<Value, unsigned>>& values, unsigned octalBits)
{
    // The ends of the range come first, where sign and digit count go wrong most easily. For
    // unsigned types the minimum repeats the 0, which does no harm.
    std::vector<T> v{0, 1, static_cast<T>(2), std::numeric_limits<T>::max(), std::numeric_limits<T>::min()};
    if constexpr (std::is_signed_v<T>)
        v.push_back(static_cast<T>(-1));
    // A fixed start gives the same twelve values in every run, so a failure can be repeated. The
    // product below wraps modulo 2^64, as unsigned arithmetic does.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 12; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps between 1 and all bits of T, so that short numbers occur as well as full ones.
        // With top bits of 45 and a 32-bit type, 45 % 32 + 1 = 14 bits stay.
        unsigned const keep = 1 + static_cast<unsigned>(state >> 58) % (sizeof(T) * 8);
        // Shifting a 64-bit value by 64 is undefined, so a full-width number skips the mask. For
        // 14 bits the mask is 0x3fff.
        std::uint64_t const bits = keep >= 64 ? state : state & ((1ULL << keep) - 1);
        v.push_back(static_cast<T>(bits));
    }
    for (T x : v)
        values.emplace_back(Value(x), octalBits);
}

// Widening keeps the sign, so a signed char of -1 reaches Python as "-1" and Python itself reduces
// it to the type's width.
template <class T>
long long SignedValue(T x)
{
    return static_cast<long long>(x);
}

TEST(FieldFormat, DigitsAgreeWithPython)
{
    REQUIRE_TOOL(RunCommand("python3 -c 'pass' 2>/dev/null").status == 0, "python3");
    // Each value with the bits its octal text shows (a signed char as an int).
    std::vector<std::pair<Value, unsigned>> values;
    // Octal is the one base where a signed char shows 32 bits, as print writes it as an int; a
    // short keeps its own 16.
    AddValues<signed char>(values, 32);
    AddValues<short>(values, 16);
    AddValues<int>(values, 32);
    AddValues<long long>(values, 64);
    AddValues<unsigned char>(values, 8);
    AddValues<unsigned short>(values, 16);
    AddValues<unsigned int>(values, 32);
    AddValues<unsigned long long>(values, 64);
    values.emplace_back(Value(true), 8);

    // The program takes three numbers for each value: the value, its bits and its octal bits.
    // Python's % is never negative for a positive divisor, so -1 % 256 = 255 gives the two's
    // complement digits "ff". The shell quotes it with single quotes, so it may use only double
    // quotes inside.
    std::string command = "python3 -c '\n"
                          "import sys\n"
                          "a = sys.argv[1:]\n"
                          "for i in range(0, len(a), 3):\n"
                          "    v, w, wo = int(a[i]), int(a[i + 1]), int(a[i + 2])\n"
                          "    u = v % (1 << w)\n"
                          "    print(format(u, \"x\"), format(u, \"0%dx\" % (w // 4)), format(v % (1 << wo), \"o\"),\n"
                          "          format(u, \"b\"), format(u, \"0%db\" % w))\n"
                          "'";
    std::vector<std::string> names;
    // Values are handed over in one command line, so Python starts once rather than once for each
    // number.
    for (auto const& [value, octalBits] : values) {
        std::visit(
            [&, octalBits = octalBits](auto x) {
                using T = decltype(x);
                // The visitor is compiled for every alternative of Value, also for double and
                // text, which have no such digits. The list holds integers only, so names gets one
                // entry for each value and the indexes stay in step.
                if constexpr (std::is_integral_v<T>) {
                    std::string const number = std::is_signed_v<T> ? std::to_string(SignedValue(x))
                                                                   : std::to_string(static_cast<unsigned long long>(x));
                    command += " " + number + " " + std::to_string(sizeof(T) * 8) + " " + std::to_string(octalBits);
                    names.push_back(number);
                }
            },
            value);
    }
    CommandResult const python = RunCommand(command);
    ASSERT_EQ(python.status, 0);
    std::istringstream lines(python.output);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string hex, hexAll, oct, bin, binAll;
        // Reading by words makes the line breaks irrelevant. A signed char of -1 gives ff, ff,
        // 37777777777, 11111111 and 11111111. Short output ends the test here, before empty
        // strings are compared.
        ASSERT_TRUE(lines >> hex >> hexAll >> oct >> bin >> binAll) << names[i];
        Value const& v = values[i].first;
        std::string const name = names[i];
        // The five forms are spread over the three instances, so each encoding has its digits
        // checked without printing every form three times.
        EXPECT_EQ(Print<Lang::Platform::Utf8>(v, {.flags = kHex}, name), hex) << name;
        EXPECT_EQ(Print<Lang::Platform::Utf16>(v, {.flags = kHex, .leadingZeros = true}, name), hexAll) << name;
        EXPECT_EQ(Print<Lang::Platform::Utf32>(v, {.flags = kOct}, name), oct) << name;
        EXPECT_EQ(Print<Lang::Platform::Utf8>(v, {.binary = true}, name), bin) << name;
        EXPECT_EQ(Print<Lang::Platform::Utf16>(v, {.binary = true, .leadingZeros = true}, name), binAll) << name;
    }
}

} // namespace
