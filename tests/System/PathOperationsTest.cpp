// Path operations: the parts of a path, name and extension changes, joins,
// the ordering, the comparison with a UTF-16 text and the UTF-8 forms.
#include "System/Path.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "Support/LangThrown.h"
#include "System/PathStringParser.h"
#include "System/PathSupport.h"

using System::Path;

namespace {

// A path whose text is taken as it stands, as the parts of a path are.
Path Piece(char const* utf8)
{
    // The tag selects the constructor that skips normalising. Through the ordinary one "~h" would
    // be expanded and "'a'.isf" would lose its first quote.
    return Path(System::Private::NormalisedText(), Lang::StringUtf16(Lang::String(utf8)));
}

} // namespace

// Takes each path apart and checks all five parts. Title and extension are divided at the last dot
// of the name, so "b.tar.gz" gives "b.tar" and "gz". A dot in the directory does not count:
// "a.b/c" has no extension.
TEST(PathOperations, TableOfParts)
{
    // The pieces keep their text as it stands, whatever HOME is.
    HomeGuard const home(std::string("/home/u"));
    struct Row
    {
        char const* path;
        // Holds the separator that ends the root, as in "//srv/share/", and is empty for a
        // relative path.
        char const* root;
        // Includes the root but not the '/' before the name. Only that one is dropped, so "a//b"
        // gives "a/".
        char const* directory;
        char const* name;
        // Not always the name without its extension: "//srv" has an empty name but the title
        // "srv".
        char const* title;
        // Without its dot. It is empty both when there is no dot and when the dot comes last, so
        // "b" and "b." cannot be told apart by it.
        char const* extension;
    } const rows[] = {
        // path             getRoot          getRootedDirectory  getName        getTitle   getExtension
        {"a/b.c",           "",              "a",                "b.c",         "b",       "c"},
        {"a/b.tar.gz",      "",              "a",                "b.tar.gz",    "b.tar",   "gz"},
        {"a.b/c",           "",              "a.b",              "c",           "c",       ""},
        {"a/.bashrc",       "",              "a",                ".bashrc",     "",        "bashrc"},
        {"a/b.",            "",              "a",                "b.",          "b",       ""},
        {"/a",              "/",             "/",                "a",           "a",       ""},
        {"/",               "/",             "/",                "",            "",        ""},
        {"a",               "",              "",                 "a",           "a",       ""},
        {"//srv/share/x",   "//srv/share/",  "//srv/share/",     "x",           "x",       ""},
        // Pieces with a leading '~', white space or quotes stay as they are.
        {"a/~trace.isf",    "",              "a",                "~trace.isf",  "~trace",  "isf"},
        {"a/x .isf",        "",              "a",                "x .isf",      "x ",      "isf"},
        {"a/'a'.isf",       "",              "a",                "'a'.isf",     "'a'",     "isf"},
        {"a/~x",            "",              "a",                "~x",          "~x",      ""},
        {"a/\"b\" .c ",     "",              "a",                "\"b\" .c",    "\"b\" ",  "c"},
        {"a/..x",           "",              "a",                "..x",         ".",       "x"},
        // Further forms of the same rules.
        {"a//b",            "",              "a/",               "b",           "b",       ""},
        {"/a/b/c.d",        "/",             "/a/b",             "c.d",         "c",       "d"},
        {"//srv",           "//srv",         "//srv",            "",            "srv",     ""},
        {"",                "",              "",                 "",            "",        ""},
    };
    for (Row const& row : rows) {
        // Built by the ordinary constructor, which trims: the last space of "a/\"b\" .c " is gone
        // before the parts are taken. The spaces, quotes and '~' inside the path survive.
        Path const path(row.path);
        EXPECT_EQ(TextOf(path.getRoot()), row.root) << row.path;
        EXPECT_EQ(TextOf(path.getRootedDirectory()), row.directory) << row.path;
        EXPECT_EQ(TextOf(path.getName()), row.name) << row.path;
        EXPECT_EQ(TextOf(path.getTitle()), row.title) << row.path;
        EXPECT_EQ(TextOf(path.getExtension()), row.extension) << row.path;
        // Names, titles and extensions have no root.
        EXPECT_EQ(path.getName().getRootLength(), 0u) << row.path;
        EXPECT_EQ(path.getTitle().getRootLength(), 0u) << row.path;
        EXPECT_EQ(path.getExtension().getRootLength(), 0u) << row.path;
    }
}

// Both parts begin with the whole root, so they must report the same root length and kind as the
// path itself, even when nothing but the root is left, as for "//srv".
TEST(PathOperations, RootAndDirectoryKeepTheRoot)
{
    struct Row
    {
        char const* path;
        unsigned long long rootLength;
        unsigned int rootKind;
    } const rows[] = {
        {"//srv/share/x/y", 12, 3},
        {"/a/b",            1,  1},
        {"a/b",             0,  0},
        {"//srv",           5,  3},
    };
    for (Row const& row : rows) {
        Path const path(row.path);
        // The braced list holds both temporary paths until the loop ends, so the reference stays
        // valid in each round.
        for (Path const& part : {path.getRoot(), path.getRootedDirectory()}) {
            EXPECT_EQ(part.getRootLength(), row.rootLength) << row.path;
            EXPECT_EQ(part.getRootKind(), row.rootKind) << row.path;
        }
    }
}

// A join puts one '/' between the sides, resolves the components and finds the root anew. The
// right side's own root counts only when the left is empty: "a" and "/b" give "a/b", but an empty
// path and "/x" give "/x". "//srv" and "share" turn a root of length 5 into one of 12, because the
// share now belongs to it.
TEST(PathOperations, TableOfJoins)
{
    struct Row
    {
        // Paths and not texts, so that a row can also hold a Piece, which no ordinary constructor
        // would produce.
        Path left;
        Path right;
        char const* joined;
        unsigned long long rootLength;
        unsigned int rootKind;
    } const rows[] = {
        // left            right           joined            root length, kind
        {Path("a"),        Path("b"),       "a/b",           0,  0},
        {Path("a//"),      Path("b"),       "a/b",           0,  0},
        {Path("/"),        Path("/b"),      "/b",            1,  1},
        {Path("a"),        Path("/b"),      "a/b",           0,  0},
        {Path(),           Path("/x"),      "/x",            1,  1},
        {Path("a/b"),      Path("../c"),    "a/c",           0,  0},
        {Path("a"),        Path("../../c"), "../c",          0,  0},
        {Path("a"),        Path(".."),      "",              0,  0},
        {Path("/data"),    Path("x/./y"),   "/data/x/y",     1,  1},
        // Further forms of the same rules.
        {Path("/a"),       Path(),          "/a",            1,  1},
        {Path("/"),        Path(".."),      "/..",           1,  1},
        {Path("//srv"),    Path("share"),   "//srv/share/",  12, 3},
        {Path("a//"),      Path("/b"),      "a/b",           0,  0},
        // Pieces as they stand: nothing is trimmed, unquoted or expanded.
        {Piece("~h"),      Path("x"),       "~h/x",          0,  0},
        {Path("dir"),      Piece("x .isf"), "dir/x .isf",    0,  0},
        {Path("dir"),      Piece("'a'.isf"),"dir/'a'.isf",   0,  0},
    };
    // Set so that an expansion during the join would show: "~h" would then become "/home/uh"
    // instead of staying as it is.
    HomeGuard const home(std::string("/home/u"));
    for (Row const& row : rows) {
        std::string const label = TextOf(row.left) + " + " + TextOf(row.right);
        Path const joined = row.left + row.right;
        EXPECT_EQ(TextOf(joined), row.joined) << label;
        EXPECT_EQ(joined.getRootLength(), row.rootLength) << label;
        EXPECT_EQ(joined.getRootKind(), row.rootKind) << label;

        // A copy, since += changes its left side and the rows are const.
        Path appended(row.left);
        // The append itself happens inside this check, and the next line relies on its result. The
        // addresses show that += returns the object it was called on.
        EXPECT_EQ(&(appended += row.right), &appended);
        EXPECT_EQ(TextOf(appended), row.joined) << label;
    }
    // The combined text of two texts, empty sides passed on unchanged.
    typedef System::Private::PathStringParser<System::Posix::PathTraits> Parser;
    // combine works on bare texts and resolves ".." across the seam: "b" and ".." cancel out,
    // which leaves "a/c".
    EXPECT_EQ(Lang::String(Parser::combine(Lang::StringUtf16("a/b"), Lang::StringUtf16("../c"))).str(), "a/c");
    // With one side empty the other is returned without being normalised, so "x/./" keeps its "."
    // component. A caller that needs normalised text has to pass it in that way.
    EXPECT_EQ(Lang::String(Parser::combine(Lang::StringUtf16(""), Lang::StringUtf16("x/./"))).str(), "x/./");
    EXPECT_EQ(Lang::String(Parser::combine(Lang::StringUtf16("./"), Lang::StringUtf16(""))).str(), "./");
}

// setName replaces what follows the directory, and setExtension what follows the last dot of the
// name, adding a dot when there is none. A leading dot in the argument is not doubled: "txt" and
// ".txt" both give "a/b.txt". An empty extension leaves the dot, as in "a/b.". The results are not
// normalised again, so the name ".." gives "a/..".
TEST(PathOperations, TableOfNameAndExtensionChanges)
{
    // Chooses the member function that the loop calls, so that one table can serve both.
    enum Operation { SetName, SetExtension };
    struct Row
    {
        Path path;
        Operation operation;
        // May be rooted only where the path is empty; the result then takes over the argument's
        // root, as in the "/abs" and "/e" rows.
        Path argument;
        char const* result;
        // Setting a name or an extension must not move the end of the root: "//s.x" keeps 5
        // although text is added right after it.
        unsigned long long rootLength;
    } const rows[] = {
        // path            operation      argument        result       root length
        {Path("a/b.c"),    SetName,       Path("d"),      "a/d",       0},
        {Path("/"),        SetName,       Path("y"),      "/y",        1},
        {Path("a"),        SetName,       Path("b/c"),    "b/c",       0},
        {Path("a/b"),      SetName,       Path(".."),     "a/..",      0},
        {Path(),           SetName,       Path("/abs"),   "/abs",      1},
        {Path("a/b.c"),    SetExtension,  Path("txt"),    "a/b.txt",   0},
        {Path("a/b.c"),    SetExtension,  Path(".txt"),   "a/b.txt",   0},
        {Path("a/b"),      SetExtension,  Path("txt"),    "a/b.txt",   0},
        {Path("a/b"),      SetExtension,  Path(".txt"),   "a/b.txt",   0},
        {Path("x.d/f"),    SetExtension,  Path("txt"),    "x.d/f.txt", 0},
        {Path("a/.bashrc"),SetExtension,  Path("txt"),    "a/.txt",    0},
        {Path("a/b.c"),    SetExtension,  Path(),         "a/b.",      0},
        {Path("/"),        SetExtension,  Path("txt"),    "/.txt",     1},
        // Further forms of the same rules.
        {Path(),           SetExtension,  Path("/e"),     "/e",        1},
        {Path("/a/b.c"),   SetName,       Piece("~x"),    "/a/~x",     1},
        {Path("a/b.c"),    SetExtension,  Piece("t t"),   "a/b.t t",   0},
        {Path("a/b.tar"),  SetExtension,  Path("gz.x"),   "a/b.gz.x",  0},
        // A dot in a server root is not the name's: the root stays whole.
        {Path("//s.x"),    SetExtension,  Path(),         "//s.x.",    5},
        {Path("//s.x"),    SetExtension,  Path(".txt"),   "//s.x.txt", 5},
    };
    for (Row const& row : rows) {
        // The setters change the object in place, so each row works on a copy.
        Path path(row.path);
        // Kept as a reference and not as a copy, so that its address can be compared with that of
        // the path below.
        Path& returned = row.operation == SetName ? path.setName(row.argument) : path.setExtension(row.argument);
        // Uses the row's own path, because the working copy has already been changed here.
        std::string const label = TextOf(row.path) + (row.operation == SetName ? " name " : " ext ") +
                                  TextOf(row.argument);
        EXPECT_EQ(&returned, &path) << label;
        EXPECT_EQ(TextOf(path), row.result) << label;
        EXPECT_EQ(path.getRootLength(), row.rootLength) << label;
    }
    EXPECT_EQ(Path::EXTENSION_SEPARATOR, L'.');
}

// A path that is not empty takes no rooted argument. Both setters must throw before they touch the
// object, which is why one path is used for both and checked at the end.
TEST(PathOperations, RootedNamesAndExtensionsAreRefused)
{
    Path path("/a/b.c");
    LangThrown const name = CatchLang([&] { path.setName(Path("/abs")); });
    EXPECT_TRUE(name.Is<Lang::Exception>());
    EXPECT_EQ(name.what, "Cannot set name to rooted path");
    EXPECT_EQ(name.where.rfind("System/Path(", 0), 0u) << name.where;
    EXPECT_TRUE(name.where.ends_with(") : setName")) << name.where;

    // A server root is refused just like the single '/' above.
    LangThrown const extension = CatchLang([&] { path.setExtension(Path("//srv")); });
    EXPECT_TRUE(extension.Is<Lang::Exception>());
    EXPECT_EQ(extension.what, "Cannot set extension to rooted path");
    EXPECT_TRUE(extension.where.ends_with(") : setExtension")) << extension.where;

    // Neither failed call has changed the text or the root.
    EXPECT_EQ(TextOf(path), "/a/b.c");
    EXPECT_EQ(path.getRootLength(), 1u);
}

// The order compares the stored texts unit by unit, and a text that is a prefix of another comes
// first.
TEST(PathOperations, OrderedByCodeUnits)
{
    // The last one is stored as "a/", since one trailing '/' is removed and the other stays.
    Path const a("a"), ab("a/b"), b("b"), aSlash("a//");
    EXPECT_TRUE(a < ab);
    // Decided at the first unit, 'a' against 'b'; the greater length of "a/b" plays no part.
    EXPECT_TRUE(ab < b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(ab < a);
    // A path must not be less than itself, or std::set could not recognise equal keys.
    EXPECT_FALSE(a < a);
    // A trailing '/' makes another path, ordered after its prefix.
    EXPECT_EQ(TextOf(aSlash), "a/");
    EXPECT_TRUE(a < aSlash);
    EXPECT_FALSE(aSlash < a);

    // Code units, not code points: U+1F600 (D83D DE00) before U+FF01.
    Path const emoji("\xF0\x9F\x98\x80"), fullwidth("\xEF\xBC\x81");
    // The first units decide, D83D against FF01, although 1F600 is the greater code point.
    EXPECT_TRUE(emoji < fullwidth);
    EXPECT_FALSE(fullwidth < emoji);

    // Seven paths go in and six stay: "a/./b" is stored as "a/b" and so equals one that is already
    // there.
    std::set<Path> const paths = {b, aSlash, fullwidth, ab, a, emoji, Path("a/./b")};
    std::vector<std::string> texts;
    for (Path const& path : paths)
        texts.push_back(TextOf(path));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "a/", "a/b", "b", "\xF0\x9F\x98\x80", "\xEF\xBC\x81"}));
}

// The left side is a bare UTF-16 pointer, which is treated as a path text before it is compared.
TEST(PathOperations, DiffersFromAUtf16Text)
{
    unsigned short const dotted[] = {u'a', u'/', u'.', u'/', u'b', 0};
    unsigned short const rooted[] = {u'/', u'a', 0};
    // "a/./b" does not differ from "a/b", so the left text must have been normalised first.
    EXPECT_FALSE(dotted != Path("a/b"));
    EXPECT_TRUE(dotted != Path("a/c"));
    EXPECT_TRUE(dotted != Path("a/b/c"));
    // A null pointer counts as the empty text. The cast gives it the pointer type that this
    // operator takes.
    EXPECT_FALSE(static_cast<unsigned short const*>(nullptr) != Path());
    EXPECT_TRUE(static_cast<unsigned short const*>(nullptr) != Path("a"));
    // Only the texts are compared, not the roots.
    EXPECT_FALSE(rooted != Path(System::Private::NormalisedText(), Lang::StringUtf16(rooted)));
}

// The text leaves the path as UTF-8, both as a string and through a stream.
TEST(PathOperations, Utf8TextAndStreams)
{
    Path const path("d\\\xF0\x9F\x98\x80.isf");
    EXPECT_EQ(path.toString().str(), "d/\xF0\x9F\x98\x80.isf");

    std::ostringstream stream;
    // The operator returns the type of the stream it was given and not std::ostream&, so a chain
    // can still end in str(). The operand of decltype is not evaluated, and nothing is written
    // here.
    static_assert(std::is_same_v<decltype(stream << path), std::ostringstream&>);
    // The bars mark where each path ends, so the empty path shows as two bars side by side.
    stream << path << '|' << Path() << '|';
    EXPECT_EQ(stream.str(), "d/\xF0\x9F\x98\x80.isf||");

    std::ostringstream padded;
    // The path is padded as a whole, like a string: "ab" gets four spaces in front to fill 6
    // columns. The width is used up by it, so the bar after it is not padded.
    padded.width(6);
    padded << Path("ab") << "|";
    EXPECT_EQ(padded.str(), "    ab|");
}
