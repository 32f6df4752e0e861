// Directory iteration: wildcards against Python's fnmatch, names that hold
// expression characters, the status read once per entry, times with
// nanoseconds, the end iterator and the construction errors.
#include "System/DirectoryIterator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Support/Command.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/RealTool.h"
#include "Support/TempDir.h"
#include "Support/Unprivileged.h"
#include "Support/WorkingDirectory.h"
#include "System/Time/Span.h"

namespace {

using System::DirectoryIterator;
using System::Path;
using System::Time::DateTime;

Path P(std::string const& text)
{
    return Path(text.c_str());
}

Lang::StringUtf16 W(std::string const& text)
{
    return Lang::StringUtf16(text.c_str());
}

// The names the iterator yields, sorted, joined by '/'.
std::string Listing(Path const& directory, std::string const& wildcard)
{
    std::vector<std::string> names;
    DirectoryIterator end;
    for (DirectoryIterator it(directory, W(wildcard)); !(it == end); ++it)
        names.push_back(it.getFileName().toString().str());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (std::string const& name : names)
        joined += (joined.empty() ? "" : "/") + name;
    return joined;
}

// The names of the wildcard table of the iterator, names that hold
// characters of the expression syntax, and names in which those characters
// could stand for something else.
std::vector<std::string> const kNames = {
    "a.isf",   ".isf",     "a.isf.bak", "a_isf",   "log1.isf", "log.isf", "log12.isf", "abc",
    "ab",      "abcd",     "abc.isf",   "0abc.isf", "abc.isf.tmp", "(a).isf", "a).isf", "a+b",
    "aab",     "a|b",      "a",         "b",       "a{1}",     "a1",      "^$",        "$",
    "a\\b",    "a\\\\b",   "x y",       " x",      "~",        "'",       "a.b",       "axb",
};

// Wildcards without '[' (fnmatch reads it as a set, the iterator as itself).
std::vector<std::string> const kWildcards = {
    "*",   "*.isf",  "log?.isf", "a??",   "abc.isf", "(a).isf", "a+b", "a|b", "a{1}",
    "^$",  "$",      "a\\b",     "a\\*",  "*+*",     "?|?",     "a.b", "*.*", "?",
    "~",   "'",      " x",       "x y",   "a*",      "*)*",     "",    "**",  "a?b",
};

TEST(DirectoryIterator, WildcardsAgainstFnmatch)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/python3"), "python3");
    TempDir dir;
    for (std::string const& name : kNames)
        ASSERT_TRUE(PutFile(dir.File(name), "x")) << name;
    // The oracle reads the names and the wildcards, one a line, and prints
    // the sorted matches of each wildcard on a line of their own.
    std::string input;
    for (std::string const& name : kNames)
        input += name + "\n";
    input += "--\n";
    for (std::string const& wildcard : kWildcards)
        input += wildcard + "\n";
    ASSERT_TRUE(PutFile(dir.Path() + ".oracle", input));
    std::string const script =
        "import fnmatch, sys\n"
        "names, wildcards = open(sys.argv[1]).read()[:-1].split('\\n--\\n')\n"
        "names = names.split('\\n')\n"
        "for w in wildcards.split('\\n'):\n"
        "    print('/'.join(sorted(n for n in names if fnmatch.fnmatchcase(n, w))))\n";
    ASSERT_TRUE(PutFile(dir.Path() + ".py", script));
    CommandResult const oracle = RunCommand("python3 '" + dir.Path() + ".py' '" + dir.Path() + ".oracle'");
    std::remove((dir.Path() + ".py").c_str());
    std::remove((dir.Path() + ".oracle").c_str());
    ASSERT_EQ(oracle.status, 0);

    std::string expected = oracle.output;
    std::string actual;
    for (std::string const& wildcard : kWildcards)
        actual += Listing(P(dir.Path()), wildcard) + "\n";
    EXPECT_EQ(actual, expected);
}

TEST(DirectoryIterator, NamesThatLookLikeExpressions)
{
    TempDir dir;
    for (char const* name : {"(a).isf", "a+b", "a|b", "a{1}", "^$", "[x]", "x", "a", "b", "aab", "a1"})
        ASSERT_TRUE(PutFile(dir.File(name), "x"));
    // Each matches itself alone; "[x]" is no set and "[ab]" nothing at all.
    for (std::string const name : {"(a).isf", "a+b", "a|b", "a{1}", "^$", "[x]"})
        EXPECT_EQ(Listing(P(dir.Path()), name), name);
    EXPECT_EQ(Listing(P(dir.Path()), "[ab]"), "");
    EXPECT_EQ(Listing(P(dir.Path()), "a?"), "a1");
}

TEST(DirectoryIterator, EveryEntryOnceAndTheEnd)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("f"), "12345"));
    ASSERT_EQ(mkdir(dir.File("d").c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(dir.File("d/inner"), "x"));
    EXPECT_EQ(Listing(P(dir.Path()), "*"), "d/f");

    DirectoryIterator end;
    EXPECT_TRUE(end == DirectoryIterator());
    EXPECT_EQ(end.getFileName().str(), Lang::StringUtf16());
    DirectoryIterator it(P(dir.Path()), W("*"));
    int seen = 0;
    for (; !(it == end); ++it) {
        ++seen;
        std::string const name = it.getFileName().toString().str();
        EXPECT_EQ(it.getPath().toString().str(), dir.File(name));
        EXPECT_EQ(it.isDirectory(), name == "d");
        EXPECT_EQ(it.isFile(), name == "f");
        if (name == "f") {
            EXPECT_EQ(it.getFileSize(), 5u);
        }
    }
    EXPECT_EQ(seen, 2);
    // Run out: the directory is the path, advancing stays at the end.
    EXPECT_EQ(it.getPath().toString().str(), dir.Path());
    ++it;
    EXPECT_TRUE(it == end);

    // An empty directory is at its end at once; nothing matches neither.
    EXPECT_TRUE(DirectoryIterator(P(dir.File("d")), W("nothing")) == end);

    // The handle copied from holds nothing; the copy goes on.
    DirectoryIterator first(P(dir.File("d")), W("*"));
    DirectoryIterator taken(first);
    EXPECT_EQ(taken.getFileName().toString().str(), "inner");
}

TEST(DirectoryIterator, FileAndEmptyPaths)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("abc.isf"), "x"));
    ASSERT_TRUE(PutFile(dir.File("0abc.isf"), "x"));
    ASSERT_TRUE(PutFile(dir.File("abc.isf.tmp"), "x"));
    // A file's path lists its directory, with the wildcard as given.
    DirectoryIterator it(P(dir.File("abc.isf")), W("abc.isf"));
    EXPECT_EQ(it.getDirectory().toString().str(), dir.Path());
    EXPECT_EQ(it.getFileName().toString().str(), "abc.isf");
    ++it;
    EXPECT_TRUE(it == DirectoryIterator());
    EXPECT_EQ(Listing(P(dir.File("abc.isf")), "*abc*"), "0abc.isf/abc.isf/abc.isf.tmp");

    // The empty path is the working directory, opened as "."; its entries
    // are relative names.
    WorkingDirectory here(dir.Path());
    EXPECT_EQ(Listing(Path(), "abc*"), "abc.isf/abc.isf.tmp");
    DirectoryIterator relative(Path(), W("0*"));
    EXPECT_EQ(relative.getPath().toString().str(), "0abc.isf");
    EXPECT_EQ(relative.getFileSize(), 1u);
}

TEST(DirectoryIterator, ConstructionErrors)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("f"), "x"));
    LangThrown const missing = CatchLang([&] { DirectoryIterator it(P(dir.File("absent")), W("*")); });
    EXPECT_TRUE(missing.Is<Lang::Exception>());
    EXPECT_EQ(missing.what, dir.File("absent") + " is not a directory!");
    EXPECT_EQ(missing.where, "System/DirectoryIterator(20) : DirectoryIteratorImpl");

    // A directory that cannot be opened: no descriptor is left to open it
    // with (also for root). The compiled wildcard is freed on that path.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    LangThrown const closed = CatchLang([&] { DirectoryIterator it(P(dir.Path()), W("*.isf")); });
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_TRUE(closed.Is<Lang::Exception>());
    EXPECT_EQ(closed.what, dir.Path() + " could not be accessed.");

    // And one without read permission.
    ShareWithNobody(dir.Path());
    std::string const denied = RunUnprivileged([&] {
        std::string const locked = dir.File("locked");
        if (mkdir(locked.c_str(), 0300) != 0)
            return std::string("mkdir failed");
        return CatchLang([&] { DirectoryIterator it(P(locked), W("*")); }).what;
    });
    EXPECT_EQ(denied, dir.File("locked") + " could not be accessed.");
}

TEST(DirectoryIterator, StatusOncePerEntry)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("only"), "12345"));
    DirectoryIterator it(P(dir.Path()), W("only"));
    EXPECT_EQ(it.getFileSize(), 5u);
    // Changed behind the iterator's back: the entry's status is not read
    // again until the next advance.
    ASSERT_EQ(truncate(dir.File("only").c_str(), 2), 0);
    ASSERT_EQ(chmod(dir.File("only").c_str(), 0444), 0);
    EXPECT_EQ(it.getFileSize(), 5u);
    EXPECT_FALSE(it.isReadOnly());

    DirectoryIterator again(P(dir.Path()), W("only"));
    EXPECT_TRUE(again.isReadOnly());
    EXPECT_EQ(again.getFileSize(), 2u);
    // The owner's write bit alone decides.
    ASSERT_EQ(chmod(dir.File("only").c_str(), 0577), 0);
    EXPECT_TRUE(DirectoryIterator(P(dir.Path()), W("only")).isReadOnly());
    ASSERT_EQ(chmod(dir.File("only").c_str(), 0200), 0);
    EXPECT_FALSE(DirectoryIterator(P(dir.Path()), W("only")).isReadOnly());
}

TEST(DirectoryIterator, TimesWithNanoseconds)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("t"), "x"));
    struct timespec const times[2] = {{1, 500000000}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("t").c_str(), times, 0), 0);
    DirectoryIterator it(P(dir.Path()), W("t"));
    DateTime const access = it.getAccessTime();
    EXPECT_EQ(access.toString(7), DateTime(1970, System::Time::Month::January, 1, 0, 0, 1, 500).toString(7));
    EXPECT_EQ(access.toString(1), "1970/01/01 00:00:01.5");
    EXPECT_EQ(access.getFraction(7), 5000000u);
    DateTime const write = it.getWriteTime();
    // 2023-11-14 22:13:20 UTC, and the nanoseconds cut to 100 ns ticks.
    EXPECT_EQ(write.getYear(), 2023);
    EXPECT_EQ(write.getDay(), 14u);
    EXPECT_EQ(write.getHour(), 22u);
    EXPECT_EQ(write.getMinute(), 13u);
    EXPECT_EQ(write.getSecond(), 20u);
    EXPECT_EQ(write.getFraction(7), 1234567u);
    EXPECT_TRUE(it.getCreationTime().isZero());
}

// An entry last changed before 1970: stat's seconds are negative, and the
// fraction counts on from them.
TEST(DirectoryIterator, TimesBefore1970)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/stat"), "stat");
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("old"), "x"));
    // 1969-12-31 23:59:59.5 and 1960-01-01 00:00:00 UTC.
    struct timespec const times[2] = {{-1, 500000000}, {-315619200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("old").c_str(), times, 0), 0);
    ASSERT_EQ(CommandOutput("stat -c '%X %Y' '" + dir.File("old") + "'"), "-1 -315619200\n");
    DirectoryIterator it(P(dir.Path()), W("old"));
    EXPECT_EQ(it.getAccessTime().toString(1), "1969/12/31 23:59:59.5");
    EXPECT_EQ(it.getWriteTime().toString(0), "1960/01/01 00:00:00");
    EXPECT_EQ(it.getWriteTime().toTime64(), -315619200);
}

TEST(DirectoryIterator, NamesTakenLiterally)
{
    TempDir dir;
    std::vector<std::string> const names = {"~", " a", "a ", "'", "\"q\"", "a\\b", "tab\tname", "\xc3\xa9t\xc3\xa9"};
    for (std::string const& name : names)
        ASSERT_TRUE(PutFile(dir.File(name), name));
    std::set<std::string> seen;
    DirectoryIterator end;
    for (DirectoryIterator it(P(dir.Path()), W("*")); !(it == end); ++it) {
        std::string const name = it.getFileName().toString().str();
        seen.insert(name);
        EXPECT_EQ(it.getPath().toString().str(), dir.File(name));
        // The status is that of the entry itself: its size is its name's.
        EXPECT_EQ(it.getFileSize(), name.size()) << name;
        EXPECT_TRUE(it.isFile()) << name;
    }
    EXPECT_EQ(seen, std::set<std::string>(names.begin(), names.end()));
}

} // namespace
