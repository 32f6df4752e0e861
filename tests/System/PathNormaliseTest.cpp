// The path value: constructors, trimming and quotes, the root, "." and ".."
// components, the expansion of a leading '~', the refused characters and
// the path exception.
#include "System/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "Lang/Platform/UnitsHex.h"
#include "Support/LangThrown.h"
#include "Support/Thrown.h"
#include "System/PathStringParser.h"
#include "System/PathSupport.h"
#include "System/Posix/PathTraits.h"

using System::Path;

namespace {

// Gives the stored text as its UTF-16 code units in hex, so that a test can see both halves of a
// surrogate pair, which TextOf would join into one UTF-8 sequence.
std::string Hex(Path const& path)
{
    return UnitsHex(path.str().data(), path.str().size());
}

// The doubled backslashes put a literal backslash and a letter into the message, not the control
// characters themselves. Each expectation appends the quoted path text to this prefix.
std::string const kRefused = "paths may not contain any of the following: \\r\\n\\b\\0: in path string ";

} // namespace

// Builds a path from each text and checks the stored text together with the root found in it. A
// ".." takes away the component before it and stays when there is none: in "a/../../x" the first
// ".." removes "a", the second has nothing left to remove, and "../x" is stored. After a root it
// stays too, as in "/../x".
TEST(PathNormalise, TableOfTexts)
{
    struct Row
    {
        char const* given;
        char const* stored;
        // Counted in code units of the stored text, with the separator that ends the root.
        // "//srv/share/" gives 2 + 3 + 1 + 5 + 1 = 12, while "//srv" without a share gives 5.
        unsigned long long rootLength;
        // In these rows 0 goes with a text without a root, 1 with a single leading '/', and 3 with
        // two leading ones.
        unsigned int rootKind;
    } const rows[] = {
        // given                 stored              root length, kind
        {"a\\b",                 "a/b",              0,  0},
        {"a/./b",                "a/b",              0,  0},
        {"./a",                  "a",                0,  0},
        {".",                    "",                 0,  0},
        {"..",                   "..",               0,  0},
        {"../../x",              "../../x",          0,  0},
        {"a/../../x",            "../x",             0,  0},
        {"a/b/..",               "a",                0,  0},
        {"a/..",                 "",                 0,  0},
        {"/a/..",                "/",                1,  1},
        {"/..",                  "/..",              1,  1},
        {"/../x",                "/../x",            1,  1},
        {"a/.",                  "a",                0,  0},
        {"/.",                   "/",                1,  1},
        {"a/.../.",              "a/...",            0,  0},
        {"a/.../../b",           "a/b",              0,  0},
        {"a//b",                 "a//b",             0,  0},
        {"a//../b",              "a/b",              0,  0},
        {"/a/b/",                "/a/b",             1,  1},
        {"a//",                  "a/",               0,  0},
        {"\\",                   "/",                1,  1},
        {"//",                   "//",               2,  3},
        {"//srv",                "//srv",            5,  3},
        {"//srv/",               "//srv/",           6,  3},
        {"//srv/share",          "//srv/share/",     12, 3},
        {"\\\\srv\\share\\dir",  "//srv/share/dir",  12, 3},
        {"//srv/share/x/..",     "//srv/share/",     12, 3},
        // Further forms of the same rules.
        {"",                     "",                 0,  0},
        {"..a/.b/b.",            "..a/.b/b.",        0,  0},
        {"a/b/../..",            "",                 0,  0},
        {"a/b/../../..",         "..",               0,  0},
        {"../a/../..",           "../..",            0,  0},
        {"a/./",                 "a",                0,  0},
        {"a\\\\",                "a/",               0,  0},
        {"///x",                 "///x/",            5,  3},
        {"//srv/share//x",       "//srv/share//x",   12, 3},
        {"//s\rv/x",             "//s\rv/x/",        8,  3},
    };
    // The last row shows that a CR inside a server root is kept, though the same character in a
    // later component is refused. The given text is added to each check, since the line number
    // alone would not tell which row failed.
    for (Row const& row : rows) {
        Path const path(row.given);
        EXPECT_EQ(TextOf(path), row.stored) << row.given;
        EXPECT_EQ(path.getRootLength(), row.rootLength) << row.given;
        EXPECT_EQ(path.getRootKind(), row.rootKind) << row.given;
    }
}

// The order of the steps matters: white space goes first, then at most one quote from each end,
// and what the quotes enclosed is not trimmed again. So "  \" a /b \"  " keeps its inner spaces as
// " a /b ". The two quotes need not match, and one at a single end is removed as well.
TEST(PathNormalise, WhiteSpaceAndOneQuoteAtEachEnd)
{
    struct Row
    {
        char const* given;
        char const* stored;
    } const rows[] = {
        {"\"a b\"",           "a b"},
        {"\"a",               "a"},
        {"a\"",               "a"},
        {"'a'",               "a"},
        {"\"a'",              "a"},
        {"\"",                ""},
        {"'",                 ""},
        {"''",                ""},
        {"\"\"a\"\"",         "\"a\""},
        {"  \" a /b \"  ",    " a /b "},
        {" \t\r\n",           ""},
        {" /a/b/ ",           "/a/b"},
        // U+3000 and U+00A0 are white space too; BS and NUL are not.
        {"\xE3\x80\x80" "a\xC2\xA0", "a"},
        {"a'b",               "a'b"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(TextOf(Path(row.given)), row.stored) << row.given;
}

// The four constructors must agree, so one text is given as a UTF-8 pointer, a Lang::String, a
// UTF-16 pointer and a Lang::StringUtf16.
TEST(PathNormalise, ConstructorsFromEveryTextKind)
{
    // One input that needs several rules at once: outer spaces to trim, a backslash to turn into
    // '/', a character outside the basic plane and a "." component to drop.
    std::string const utf8 = " a\\\xF0\x9F\x98\x80/./b ";
    // The same text unit by unit, with U+1F600 as its surrogate pair. The closing 0 is needed
    // because the pointer constructor is given no length.
    unsigned short const units[] = {u' ', u'a', u'\\', 0xD83D, 0xDE00, u'/', u'.', u'/', u'b', u' ', 0};
    std::string const hex = "0061 002F D83D DE00 002F 0062";
    EXPECT_EQ(Hex(Path(utf8.c_str())), hex);
    EXPECT_EQ(Hex(Path(Lang::String(utf8.c_str()))), hex);
    EXPECT_EQ(Hex(Path(units)), hex);
    EXPECT_EQ(Hex(Path(Lang::StringUtf16(units))), hex);

    // Null pointers of both kinds give the empty path.
    EXPECT_EQ(Hex(Path(static_cast<char const*>(nullptr))), "");
    // The casts choose the overload; a bare nullptr would convert to either pointer type.
    EXPECT_EQ(Hex(Path(static_cast<unsigned short const*>(nullptr))), "");

    // Ill-formed text throws while it is decoded.
    EXPECT_EQ(Thrown([] { Path("a\xC0\x80"); }), "invalid_argument: illegal UTF-8 sequence");
    // ED A0 80 would decode to the surrogate D800, which UTF-8 does not allow. The Lang::String is
    // built inside the lambda too, so the throw is caught whichever step decodes the bytes.
    EXPECT_EQ(Thrown([] { Path(Lang::String("\xED\xA0\x80")); }), "invalid_argument: illegal UTF-8 sequence");
    // Three ways to break a pair: a low half with no high half before it, a high half followed by
    // an ordinary letter, and a high half at the end of the text. The last has its own message.
    unsigned short const lowAlone[] = {u'a', 0xDC00, 0};
    unsigned short const highAlone[] = {u'a', 0xD800, u'b', 0};
    unsigned short const highLast[] = {u'a', 0xD800, 0};
    // The braces are needed: Path(lowAlone); would declare a new variable of that name instead of
    // building a path from the array.
    EXPECT_EQ(Thrown([&] { Path{lowAlone}; }), "invalid_argument: Unpaired UTF-16 low-surrogate");
    EXPECT_EQ(Thrown([&] { Path{highAlone}; }), "invalid_argument: Unpaired UTF-16 high-surrogate");
    EXPECT_EQ(Thrown([&] { Path{highLast}; }), "invalid_argument: Incomplete UTF-16 surrogate pair");

    // Copies keep all three fields.
    Path const network("//srv/share/x");
    // Default-constructed first, so that the next line tests assignment over an empty path and not
    // the copy constructor, which is tested further down.
    Path copy;
    copy = network;
    EXPECT_EQ(TextOf(copy), "//srv/share/x");
    EXPECT_EQ(copy.getRootLength(), 12u);
    EXPECT_EQ(copy.getRootKind(), 3u);
    Path const constructed(network);
    EXPECT_EQ(constructed.getRootLength(), 12u);
}

// Such a character takes two code units, so a component pass that moves or removes text by units
// must keep both together. In the first row "." is dropped and "a/.." cancels out, which leaves
// the two characters with one '/' between them.
TEST(PathNormalise, SupplementaryCharactersBesideRemovedComponents)
{
    // U+1F600 is D83D DE00 in UTF-16, F0 9F 98 80 in UTF-8.
    struct Row
    {
        char const* given;
        // The expected units of the stored text, where each of these characters shows as D83D
        // DE00.
        char const* hex;
    } const rows[] = {
        {"\xF0\x9F\x98\x80/./a/../\xF0\x9F\x98\x80", "D83D DE00 002F D83D DE00"},
        {"a/\xF0\x9F\x98\x80/..",                     "0061"},
        {"./\xF0\x9F\x98\x80",                        "D83D DE00"},
        {"../\xF0\x9F\x98\x80/.",                     "002E 002E 002F D83D DE00"},
        {"\xF0\x9F\x98\x80..",                        "D83D DE00 002E 002E"},
        {"/\xF0\x9F\x98\x80/../\xF0\x9F\x98\x80.",    "002F D83D DE00 002E"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(Hex(Path(row.given)), row.hex) << row.given;
    // The way back: each pair must become one four-byte sequence again, not two three-byte ones.
    EXPECT_EQ(TextOf(Path(rows[0].given)), "\xF0\x9F\x98\x80/\xF0\x9F\x98\x80");
}

// Goes through one object step by step, so each call to set also has to replace or keep the root
// left by the step before.
TEST(PathNormalise, SetNormalisesAndKeepsTheOldValueOnFailure)
{
    Path path("/old/x");
    // The quotes and the "." go as they do in a constructor, and the root length falls from 1 to 0
    // with the new text.
    path.set(Lang::StringUtf16("'a/./b'"));
    EXPECT_EQ(TextOf(path), "a/b");
    EXPECT_EQ(path.getRootLength(), 0u);

    // Gives the object a root of length 12 and kind 3 before the failing call, so that a half-done
    // change of any of its fields would show below.
    path.set(Lang::StringUtf16("//srv/share"));
    LangThrown const thrown = CatchLang([&] { path.set(Lang::StringUtf16("a\bb")); });
    EXPECT_TRUE(thrown.Is<Path::Exception>());
    EXPECT_EQ(TextOf(path), "//srv/share/");
    EXPECT_EQ(path.getRootLength(), 12u);
    EXPECT_EQ(path.getRootKind(), 3u);

    // Trimming leaves two quotes, and removing one at each end leaves nothing. The root must be
    // cleared along with the text.
    path.set(Lang::StringUtf16(" \"\" "));
    EXPECT_EQ(TextOf(path), "");
    EXPECT_EQ(path.getRootLength(), 0u);
    EXPECT_EQ(path.getRootKind(), 0u);
}

// Checks the class, the message and the place of the exception for each refused character, in the
// middle of a text and at its ends.
TEST(PathNormalise, RefusedCharactersGiveTheExactMessage)
{
    struct Row
    {
        // A std::string and not a pointer, because some rows hold a NUL and need an explicit
        // length to carry it. Their expected message stops before the NUL, so it also lacks the
        // closing quote.
        std::string given;
        std::string what; // up to a NUL, as what() reads it
    } const rows[] = {
        {"a\rb",                       kRefused + "\"a\rb\""},
        {"a\nb",                       kRefused + "\"a\nb\""},
        {"a\bb",                       kRefused + "\"a\bb\""},
        {std::string("a\0b", 3),       kRefused + "\"a"},
        // BS and NUL are no white space: at the ends they are refused too.
        {"\ba",                        kRefused + "\"\ba\""},
        {std::string("a\0", 2),        kRefused + "\"a"},
        // The text as the component pass reads it: trimmed, unquoted, with
        // its root written.
        {" '\\x/./y\rz' ",             kRefused + "\"/x/./y\rz\""},
    };
    for (Row const& row : rows) {
        // PathOf passes the size on, so the characters from a NUL onward reach the path.
        LangThrown const thrown = CatchLang([&] { PathOf(row.given); });
        EXPECT_TRUE(thrown.Is<Path::Exception>()) << row.what;
        EXPECT_EQ(thrown.what, row.what);
        // rfind with position 0 can match only at the start, so this is a prefix test. Together
        // with the suffix test below it leaves what stands between the parentheses open.
        EXPECT_EQ(thrown.where.rfind("System/Path(", 0), 0u) << thrown.where;
        EXPECT_TRUE(thrown.where.ends_with(") : processPathString")) << thrown.where;
    }
    // CR and LF at the ends are white space.
    EXPECT_EQ(TextOf(Path("\r\na/b\r\n")), "a/b");
    // The exception is a Lang::Exception to those who catch that.
    EXPECT_THROW(Path("a\nb"), Lang::Exception);
}

// The message is built as the given text, ": in path string " and the path in double quotes, and
// the place is stored as given.
TEST(PathNormalise, ExceptionNamesThePathInQuotes)
{
    // The path has lost its trailing '/' before it reaches the exception, so the message shows
    // "/tmp/d".
    Path::Exception const fromPath("Failed to get size: Not a file", Path("/tmp/d/"), "");
    EXPECT_STREQ(fromPath.what(), "Failed to get size: Not a file: in path string \"/tmp/d\"");
    EXPECT_STREQ(fromPath.where(), "");

    // The text ends in a double quote on purpose. It is neither stripped, as a Path constructor
    // would do, nor escaped, so the message ends in two quotes.
    unsigned short const units[] = {u'x', 0xD83D, 0xDE00, u'"', 0};
    Path::Exception const fromText("Destination is not a directory", Lang::StringUtf16(units), "here");
    EXPECT_STREQ(fromText.what(), "Destination is not a directory: in path string \"x\xF0\x9F\x98\x80\"\"");
    EXPECT_STREQ(fromText.where(), "here");

    // A thrown copy keeps its class and texts.
    LangThrown const thrown = CatchLang([&] { throw fromText; });
    EXPECT_TRUE(thrown.Is<Path::Exception>());
    EXPECT_EQ(thrown.where, "here");
}

// With no home to put in its place the '~' is replaced by nothing and the rest of the text is
// kept.
TEST(PathNormalise, HomeUnsetDropsTheTilde)
{
    HomeGuard const home(std::nullopt);
    EXPECT_EQ(System::Private::getHomePath().str(), "");
    Path const rooted("~/x");
    EXPECT_EQ(TextOf(rooted), "/x");
    // The '/' after the dropped '~' is now the first character and makes the path rooted.
    EXPECT_EQ(rooted.getRootKind(), 1u);
    EXPECT_EQ(TextOf(Path("~")), "");
    EXPECT_EQ(TextOf(Path("~x")), "x");
}

// The '~' is replaced after trimming and unquoting but before the components are processed: "
// '~/x' " is expanded, and "~/.." becomes "/home/u/.." and then "/home". It is a plain replacement
// of one character, so "~x" gives "/home/ux". A '~' that is not the first character stays.
TEST(PathNormalise, HomeReplacesALeadingTilde)
{
    struct Row
    {
        char const* home;
        char const* given;
        char const* stored;
        // The root is that of the expanded text, so a relative home gives 0 and a server home
        // gives 12.
        unsigned long long rootLength;
        unsigned int rootKind;
    } const rows[] = {
        // home                 given    stored             root length, kind
        {"/home/u",             "~/x",   "/home/u/x",       1,  1},
        {"/home/u",             "~x",    "/home/ux",        1,  1},
        {"/home/u",             "~",     "/home/u",         1,  1},
        {"/home/u",             "~/",    "/home/u",         1,  1},
        {"/home/u",             "~/..",  "/home",           1,  1},
        {"/home/u",             " '~/x' ", "/home/u/x",     1,  1},
        {"/home/u",             "a/~",   "a/~",             0,  0},
        {"/home/u",             "a~/~",  "a~/~",            0,  0},
        // The home is normalised before it is used.
        {"/home/u/",            "~/x",  "/home/u/x",       1,  1},
        {"/home/u/",            "~x",   "/home/ux",        1,  1},
        {" \"/home/./u\" ",     "~/x",  "/home/u/x",       1,  1},
        {"\\home\\u",           "~/x",  "/home/u/x",       1,  1},
        {"",                    "~/x",  "/x",              1,  1},
        // A home that ends in '/' is not followed by a second one.
        {"/",                   "~/x",  "/x",              1,  1},
        {"/",                   "~",    "/",               1,  1},
        {"/",                   "~x",   "/x",              1,  1},
        {"/home/u//",           "~/x",  "/home/u/x",       1,  1},
        {"//srv/share",         "~/x",  "//srv/share/x",   12, 3},
        // A home that starts with '~' is taken without a second expansion.
        {"~/h",                 "~/x",  "~/h/x",           0,  0},
        {"~",                   "~x",   "~x",              0,  0},
        {"relative/h",          "~/x",  "relative/h/x",    0,  0},
    };
    for (Row const& row : rows) {
        // Made anew for each row, and its destructor restores HOME before the next one. The path
        // has to be built while it lives.
        HomeGuard const home{std::string(row.home)};
        // The home comes back exactly as set, even with quotes or a trailing '/', so it is the
        // path constructor that has to normalise it.
        EXPECT_EQ(System::Private::getHomePath().str(), row.home);
        Path const path(row.given);
        EXPECT_EQ(TextOf(path), row.stored) << row.home << " " << row.given;
        EXPECT_EQ(path.getRootLength(), row.rootLength) << row.home << " " << row.given;
        EXPECT_EQ(path.getRootKind(), row.rootKind) << row.home << " " << row.given;
    }
}

// The refused character is found after the expansion, so the message quotes "/h/a\rb" and not the
// text that was given.
TEST(PathNormalise, RefusedCharacterAfterHomeNamesTheExpandedText)
{
    HomeGuard const home(std::string("/h"));
    LangThrown const thrown = CatchLang([] { Path("~/a\rb"); });
    EXPECT_TRUE(thrown.Is<Path::Exception>());
    EXPECT_EQ(thrown.what, kRefused + "\"/h/a\rb\"");
}

TEST(PathTraits, RefusesCrLfBsAndNulOnly)
{
    Lang::StringUtf16 const& invalid = System::Posix::PathTraits::invalidChars();
    // The size has to be passed along, since the last of the four characters is itself a NUL.
    EXPECT_EQ(UnitsHex(invalid.data(), invalid.size()), "000D 000A 0008 0000");
    Lang::String const& message = System::Posix::PathTraits::invalidCharsMsg();
    EXPECT_EQ(message.str(), "paths may not contain any of the following: \\r\\n\\b\\0");
    // The 44 characters up to and including the last space, and 8 for four pairs of backslash and
    // letter or digit.
    EXPECT_EQ(message.size(), 52u);
    // The cast prints the code as a number, as these characters would be unreadable in a failure
    // message.
    for (wchar_t c : {L'\r', L'\n', L'\b', L'\0'})
        EXPECT_FALSE(System::Posix::PathTraits::isValid(c)) << static_cast<int>(c);
    // Characters that other steps treat specially, such as tab, backslash and '~', are still valid
    // here. The last one needs a wchar_t wider than 16 bits.
    for (wchar_t c : {L'\t', L'\x7F', L'\x85', L'\\', L'~', static_cast<wchar_t>(0x1F600)})
        EXPECT_TRUE(System::Posix::PathTraits::isValid(c)) << static_cast<int>(c);
}
