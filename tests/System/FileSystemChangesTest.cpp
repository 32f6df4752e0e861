// The file-system changes: directories made and trees deleted and copied
// without following links or mistaking names, copies that never destroy
// their source, read-only states against chmod(1) and stat(1), modified
// times and wildcard paths.
#include "System/FileSystem.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Support/Command.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/RealTool.h"
#include "Support/TempDir.h"
#include "Support/Unprivileged.h"
#include "Support/WorkingDirectory.h"
#include "System/DirectoryIterator.h"
#include "System/PathSupport.h"

namespace {

using System::FileSystem;
using System::Path;
using System::Time::DateTime;

// Each test works on this one shared instance, so what keeps tests apart is the TempDir each of
// them makes, not a fresh object.
FileSystem& fs()
{
    return FileSystem::getInstance();
}

Path P(std::string const& text)
{
    return Path(text.c_str());
}

Lang::StringUtf16 W(std::string const& text)
{
    return Lang::StringUtf16(text.c_str());
}

std::string Q(std::string const& text)
{
    return "\"" + text + "\"";
}

// The third argument stays false and the last one null, so these tests exercise copy with that
// combination alone. The default wildcard "*" takes every entry at the top of a source directory.
void Copy(std::string const& from, std::string const& to, std::string const& wildcard = "*")
{
    fs().copy(P(from), P(to), false, W(wildcard), nullptr);
}

// Every object under the directory, depth first in name order, each as
// "<relative path>=<Describe>", joined by ' ', in order of the paths.
std::string Tree(std::string const& root)
{
    // The walk uses a stack of relative paths instead of recursion. The empty string stands for
    // the root, which is visited but gets no line of its own, so an empty directory gives "".
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        std::string const relative = pending.back();
        pending.pop_back();
        std::string const full = relative.empty() ? root : root + "/" + relative;
        if (!relative.empty())
            lines.emplace_back(relative, Describe(full));
        // Only real directories are opened. A link to a directory is described as "link" and stops
        // here, so the listing can neither wander outside the root nor run in circles.
        if (Describe(full) != "dir")
            continue;
        // -A includes names with a leading dot but leaves out "." and "..", which would make the
        // walk endless. The path goes to the shell between single quotes, so a directory listed
        // here must have no single quote in its path; a file may have one, as in " q'", because it
        // is never handed to ls.
        CommandResult const ls = RunCommand("ls -A '" + full + "'");
        std::string::size_type start = 0;
        for (std::string::size_type end; (end = ls.output.find('\n', start)) != std::string::npos; start = end + 1)
            pending.push_back((relative.empty() ? "" : relative + "/") + ls.output.substr(start, end - start));
    }
    // The stack hands entries back in reverse, and the order of ls depends on the locale. Sorting
    // by bytes makes the text fixed: " a" comes before "'", then "a", then "~", with bytes above
    // 0x7f last.
    std::sort(lines.begin(), lines.end());
    std::string joined;
    for (auto const& [relative, what] : lines)
        joined += (joined.empty() ? "" : " ") + relative + "=" + what;
    return joined;
}

TEST(FileSystemChanges, CreateDirectoryAndPath)
{
    TempDir dir;
    // Neither an existing directory nor the empty path is an error: both calls must simply return,
    // and an exception from either would fail the test.
    fs().createDirectory(P(dir.Path()));
    fs().createDirectory(Path());
    fs().createDirectory(P(dir.File("new")));
    EXPECT_EQ(Describe(dir.File("new")), "dir");

    // createDirectory makes one level only. With "no" absent the call fails and names the whole
    // path it was given, whereas createPath below makes each missing level.
    LangThrown const orphan = CatchLang([&] { fs().createDirectory(P(dir.File("no/parent"))); });
    EXPECT_EQ(orphan.what, "Could not create directory " + Q(dir.File("no/parent")));

    fs().createPath(P(dir.File("a/b/c")));
    EXPECT_EQ(Tree(dir.Path()), "a=dir a/b=dir a/b/c=dir new=dir");
    // Names end in white space or a quote: each prefix is taken as it is.
    fs().createPath(P(dir.File("x /'/y")));
    EXPECT_EQ(Describe(dir.File("x /'/y")), "dir");

    ASSERT_TRUE(PutFile(dir.File("f"), "file"));
    LangThrown const blocked = CatchLang([&] { fs().createPath(P(dir.File("f/x"))); });
    // The message names the prefix that stopped the walk, "f", and not the full "f/x" that was
    // asked for. The file in the way keeps its content.
    EXPECT_EQ(blocked.what, "Could not create directory " + Q(dir.File("f")));
    EXPECT_EQ(Describe(dir.File("f")), "'file'");
}

TEST(FileSystemChanges, DeletePathKeepsWhatLinksPointAt)
{
    TempDir dir;
    // The link targets lie beside the deleted tree but inside the same TempDir, so one listing of
    // the TempDir afterwards shows both that the tree is gone and that nothing else was touched.
    std::string const outside = dir.File("outside");
    std::string const top = dir.File("top");
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(outside + "/keep", "kept"));
    ASSERT_TRUE(PutFile(dir.File("keep-file"), "kept too"));
    ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((top + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((top + "/sub/deeper").c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(top + "/sub/deeper/f", "1"));
    ASSERT_TRUE(PutFile(top + "/g", "2"));
    // Four kinds of link are covered: to a directory at the top, to a directory one level down, to
    // a file, and to nothing. Following any of the first three would cost "keep" or "keep-file";
    // the last must not stop the deletion just because its target cannot be examined.
    ASSERT_EQ(symlink(outside.c_str(), (top + "/to-outside").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (top + "/sub/to-outside").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("keep-file").c_str(), (top + "/to-file").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("absent").c_str(), (top + "/dangling").c_str()), 0);
    // Names that normalised would be HOME, the directory itself or others.
    std::string const home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    // This file is the witness for the entry named "~": if that name were taken for the home
    // directory, "precious" would be missing from the listing below.
    ASSERT_TRUE(PutFile(home + "/precious", "home"));
    HomeGuard guard(home);
    for (char const* name : {"~", " a", "'", "a\\b", "trailing "})
        ASSERT_TRUE(PutFile(top + "/" + name, name));
    // Entries of every kind go, a pipe too.
    ASSERT_EQ(mkfifo((top + "/sub/pipe").c_str(), 0600), 0);

    fs().deletePath(P(top));
    EXPECT_EQ(Describe(top), "missing");
    EXPECT_EQ(Tree(dir.Path()), "home=dir home/precious='home' keep-file='kept too' outside=dir outside/keep='kept'");

    // A link to a directory given itself is removed as a link.
    ASSERT_EQ(symlink(outside.c_str(), dir.File("link").c_str()), 0);
    fs().deletePath(P(dir.File("link")));
    EXPECT_EQ(Describe(dir.File("link")), "missing");
    EXPECT_EQ(Describe(outside + "/keep"), "'kept'");

    // Missing: nothing happens. Empty: the working directory is refused.
    fs().deletePath(P(dir.File("absent")));
    // The working directory is moved to a disposable place with a file in it before the empty path
    // is tried, so a wrong deletion would be seen and would hurt nothing else. As the later
    // object, it is destroyed before the TempDir, so the process has left the directory when that
    // is removed.
    WorkingDirectory here(outside);
    LangThrown const empty = CatchLang([&] { fs().deletePath(Path()); });
    EXPECT_EQ(empty.what, "Could not delete \"\"");
    EXPECT_EQ(Describe(outside + "/keep"), "'kept'");
}

TEST(FileSystemChanges, EachOddNameDeletedExactly)
{
    TempDir dir;
    std::string const home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    HomeGuard guard(home);
    std::string const box = dir.File("box");
    ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
    std::vector<std::string> const odd = {"~", " a", "'"};
    // "a" and "x" are bystanders. Trimming " a" would hit "a", which has to survive every round.
    for (char const* name : {"~", " a", "'", "a", "x"})
        ASSERT_TRUE(PutFile(box + "/" + name, name));
    std::string remaining = "box=dir box/ a=' a' box/'=''' box/a='a' box/x='x' box/~='~' home=dir";
    EXPECT_EQ(Tree(dir.Path()), remaining);
    for (std::string const& name : odd) {
        SCOPED_TRACE(name);
        // The path is taken from a directory iterator rather than built by hand, so the test
        // covers the whole way from a listed name to its deletion. The assertion before the
        // deletion makes sure the wildcard found the odd name itself.
        System::DirectoryIterator entry(P(box), W(name));
        ASSERT_EQ(entry.getFileName().toString().str(), name);
        fs().deletePath(entry.getPath());
        // The expected listing shrinks by one entry a round, for "~" by " box/~='~'". The leading
        // space is the separator, which is there because "box=dir" always comes first. Since the
        // text is carried over, each round also checks that the earlier deletions took nothing
        // more.
        std::string const line = " box/" + name + "='" + name + "'";
        ASSERT_NE(remaining.find(line), std::string::npos);
        remaining.erase(remaining.find(line), line.size());
        EXPECT_EQ(Tree(dir.Path()), remaining);
    }
}

// Linux names are bytes: names that are not UTF-8 (from archives and other
// systems) are copied and deleted like any other.
TEST(FileSystemChanges, TreesWithNamesThatAreNotUtf8)
{
    TempDir dir;
    std::string const src = dir.File("src");
    ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
    // Each name breaks UTF-8 in its own way: 0xc3 opens a two-byte sequence that "(" does not
    // continue, 0xfe and 0xff occur nowhere in UTF-8, and 0x80 0x81 are continuation bytes with
    // nothing before them.
    ASSERT_EQ(mkdir((src + "/a\xc3(").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((src + "/a\xc3(/\xfe\xfe").c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(src + "/\xff", "lone byte"));
    ASSERT_TRUE(PutFile(src + "/a\xc3(/\x80\x81.log", "continuations"));
    ASSERT_TRUE(PutFile(src + "/a\xc3(/\xfe\xfe/x", "deep"));
    ASSERT_EQ(symlink("\xff", (src + "/\xed\xa0\x80").c_str()), 0); // an encoded surrogate
    // The source listing is checked against a literal first. Otherwise a name mangled during the
    // set-up would look the same in source and copy, and the comparison below would prove nothing.
    std::string const tree = Tree(src);
    ASSERT_EQ(tree, "a\xc3(=dir a\xc3(/\x80\x81.log='continuations' a\xc3(/\xfe\xfe=dir a\xc3(/\xfe\xfe/x='deep' "
                    "\xed\xa0\x80=link \xff='lone byte'");

    std::string const copy = dir.File("copy");
    ASSERT_EQ(mkdir(copy.c_str(), 0700), 0);
    // The content of src lands directly in the destination, without a "src" level in between,
    // which is why both listings can be equal.
    Copy(src, copy);
    EXPECT_EQ(Tree(copy), tree);

    fs().deletePath(P(src));
    fs().deletePath(P(copy));
    EXPECT_EQ(Tree(dir.Path()), "");
}

// A destination inside the source (reached by any path) would copy the copy
// without end: it is refused before anything is written.
TEST(FileSystemChanges, CopyIntoItselfIsRefused)
{
    TempDir dir;
    std::string const src = dir.File("src");
    ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((src + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((src + "/sub/deeper").c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(src + "/sub/deeper/f", std::string(10240, 'x')));
    ASSERT_TRUE(PutFile(src + "/g", "g"));
    // Both links lie outside src, so they do not show in its listing. They give destinations and
    // sources whose text shares no prefix with the real path, so comparing path strings would not
    // be enough to refuse them.
    ASSERT_EQ(symlink((src + "/sub").c_str(), dir.File("into-sub").c_str()), 0);
    ASSERT_EQ(symlink(src.c_str(), dir.File("to-src").c_str()), 0);
    std::string const tree = Tree(src);
    struct Row
    {
        std::string source, destination;
    };
    // The rows go from the directory itself through a child and a grandchild to paths that lead
    // through a link on either side. The last row starts from a subdirectory, so the rule is not
    // tied to the top of the tree.
    Row const rows[] = {
        {src, src},
        {src, src + "/sub"},
        {src, src + "/sub/deeper"},
        {src, dir.File("into-sub")},
        {dir.File("to-src"), src + "/sub"},
        {src + "/sub", src + "/sub/deeper"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.source + " into " + row.destination);
        LangThrown const refused = CatchLang([&] { Copy(row.source, row.destination); });
        // The error names the source as the caller wrote it, so for "to-src" it holds the link's
        // path and not the directory behind it.
        EXPECT_EQ(refused.what, "Could not copy file: " + row.source);
        EXPECT_EQ(refused.where, "System/FileSystem(96) : copy");
        // An unchanged listing shows that the refusal came before any entry was made. The next row
        // relies on it too, since all rows share one tree.
        EXPECT_EQ(Tree(src), tree);
    }
}

// The walks report what stops them with the texts of the operations they
// stand for (as nobody: permissions mean nothing to root).
TEST(FileSystemChanges, FailuresInsideAWalk)
{
    TempDir dir;
    // This has to come before the check starts: as root, the child gives up its rights and could
    // then no longer make anything in a directory that belongs to root.
    ShareWithNobody(dir.Path());
    // The trees are made inside the check so that they belong to the user the walks run as. The
    // result is a text because assertions made in a child process would not reach this one.
    std::string const report = RunUnprivileged([&] {
        auto made = [&](std::string const& name, mode_t mode) { return mkdir(dir.File(name).c_str(), mode) == 0; };
        // Mode 0500 lets a directory be listed and entered but nothing in it be removed; 0300 lets
        // it be entered but not listed; 0200 makes a file unreadable. The locked directories get
        // their mode by chmod only after they are filled, as nothing could be put in them
        // afterwards.
        if (!made("t1", 0700) || !made("t1/locked", 0700) || !PutFile(dir.File("t1/locked/f"), "f") ||
            chmod(dir.File("t1/locked").c_str(), 0500) != 0 || !made("t0", 0700) || !made("t0/locked", 0700) ||
            !made("t0/locked/inner", 0700) || !PutFile(dir.File("t0/locked/inner/f"), "f") ||
            chmod(dir.File("t0/locked").c_str(), 0500) != 0 || !made("t2", 0700) || !made("t2/closed", 0300) ||
            !made("t3", 0700) || !made("t3/closed", 0300) || !made("d3", 0700) || !made("t4", 0700) ||
            !PutFile(dir.File("t4/secret"), "s") || chmod(dir.File("t4/secret").c_str(), 0200) != 0 ||
            !made("d4", 0700) || !made("t5", 0700) || !made("t5/sub", 0700) || !made("d5", 0700) ||
            !PutFile(dir.File("d5/sub"), "a file"))
            return std::string("setup failed");
        struct Attempt
        {
            char const* label;
            std::function<void()> call;
        };
        // Each attempt has trees of its own, so what one leaves half done cannot change the
        // outcome of the next.
        Attempt const attempts[] = {
            {"directory not deleted", [&] { fs().deletePath(P(dir.File("t0"))); }},
            {"entry not deleted", [&] { fs().deletePath(P(dir.File("t1"))); }},
            {"directory not opened", [&] { fs().deletePath(P(dir.File("t2"))); }},
            {"source directory not opened", [&] { Copy(dir.File("t3"), dir.File("d3")); }},
            {"file not read", [&] { Copy(dir.File("t4"), dir.File("d4")); }},
            {"directory not made", [&] { Copy(dir.File("t5"), dir.File("d5")); }},
        };
        std::string out;
        for (Attempt const& attempt : attempts) {
            LangThrown const thrown = CatchLang(attempt.call);
            // The path of the TempDir differs on each run; Message gets it so that the text can
            // show "P" in its place and be compared with a literal.
            out += std::string(attempt.label) + ": " + Message(thrown, dir.Path()) + " @ " + thrown.where + "\n";
        }
        return out;
    });
    // In t0 the file in "inner" can go, but "inner" itself cannot leave the locked directory, so
    // the error comes from deletePath. In t1 a file is what cannot be removed, and the error is
    // that of deleteFile. A directory that cannot be listed passes on the iterator's own error,
    // for deletion and copy alike.
    EXPECT_EQ(report, "directory not deleted: Could not delete \"P/t0/locked/inner\" @ "
                      "System/FileSystem(72) : deletePath\n"
                      "entry not deleted: Could not delete \"P/t1/locked/f\" @ System/FileSystem(66) : deleteFile\n"
                      "directory not opened: P/t2/closed could not be accessed. @ "
                      "System/DirectoryIterator(26) : DirectoryIteratorImpl\n"
                      "source directory not opened: P/t3/closed could not be accessed. @ "
                      "System/DirectoryIterator(26) : DirectoryIteratorImpl\n"
                      "file not read: Could not copy file: P/t4/secret @ System/FileSystem(96) : copy\n"
                      "directory not made: Could not create directory \"P/d5/sub\" @ "
                      "System/FileSystem(78) : createDirectory\n");
}

TEST(FileSystemChanges, CopyFiles)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/cmp"), "cmp");
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("ten"), "0123456789"));
    // The target starts out longer than the source: if it were overwritten without being cut, 90
    // letters would remain after the ten digits.
    ASSERT_TRUE(PutFile(dir.File("hundred"), std::string(100, 'h')));
    Copy(dir.File("ten"), dir.File("hundred"));
    EXPECT_EQ(Describe(dir.File("hundred")), "'0123456789'");

    // Larger than one sendfile call moves at most (2 GiB less a page) is
    // too large for a test; several MiB cross every buffer size on the way.
    std::string big(5 << 20, '\0');
    // i * 7 alone repeats every 256 bytes, so blocks swapped or written twice would go unnoticed.
    // The term i / 4093 shifts the pattern at steps that match no power of two: byte 0 is 0, while
    // byte 4096 is 28672 + 1, whose low eight bits are 1.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 4093);
    ASSERT_TRUE(PutFile(dir.File("big"), big));
    Copy(dir.File("big"), dir.File("big-copy"));
    EXPECT_EQ(RunCommand("cmp '" + dir.File("big") + "' '" + dir.File("big-copy") + "'").status, 0);

    // A new file takes the source's permission bits, less the umask.
    ASSERT_EQ(chmod(dir.File("ten").c_str(), 0754), 0);
    // 0754 less 027 gives 0750: the group keeps its 5, and the others lose their 4. The umask
    // belongs to the whole process, so it is put back right after the copy.
    mode_t const old = umask(027);
    Copy(dir.File("ten"), dir.File("masked"));
    umask(old);
    EXPECT_EQ(ModeOf(dir.File("masked")), "750");

    LangThrown const missing = CatchLang([&] { Copy(dir.File("absent"), dir.File("x")); });
    EXPECT_EQ(missing.what, "Could not access " + Q(dir.File("absent")));
    // When the target cannot be made, the message still names the source; only a source that
    // cannot be examined gives "Could not access".
    LangThrown const noTarget = CatchLang([&] { Copy(dir.File("ten"), dir.File("no/where")); });
    EXPECT_EQ(noTarget.what, "Could not copy file: " + dir.File("ten"));
}

TEST(FileSystemChanges, CopyNeverDestroysTheSource)
{
    TempDir dir;
    std::string const source = dir.File("source");
    ASSERT_TRUE(PutFile(source, "precious"));
    ASSERT_EQ(symlink(source.c_str(), dir.File("alias").c_str()), 0);
    ASSERT_EQ(link(source.c_str(), dir.File("hard").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("d").c_str(), 0700), 0);
    // Opening any of these targets for writing with truncation would empty the source before a
    // byte was read. The hard link is the hardest to tell: its path resolves to itself, so only
    // the identity of the file shows that both are one.
    for (std::string const& target : {source, dir.File("alias"), dir.File("hard"), dir.File("d/../source")}) {
        SCOPED_TRACE(target);
        LangThrown const same = CatchLang([&] { Copy(source, target); });
        EXPECT_EQ(same.what, "Could not copy file: " + source);
        EXPECT_EQ(Describe(source), "'precious'");
    }

    // A source that ends before the size it had when examined (sysfs gives
    // 4096 and delivers a few bytes): the copy stops and says so.
    std::string const shrinking = "/sys/devices/system/cpu/online";
    struct stat status;
    // The check runs only where the file exists and reports 4096 bytes; elsewhere this part is
    // passed over without a failure.
    if (stat(shrinking.c_str(), &status) == 0 && status.st_size == 4096) {
        LangThrown const shrunk = CatchLang([&] { Copy(shrinking, dir.File("cpus")); });
        EXPECT_EQ(shrunk.what, "Could not copy file: " + shrinking);
    }
}

TEST(FileSystemChanges, CopyTrees)
{
    TempDir dir;
    std::string const src = dir.File("src");
    std::string const outside = dir.File("outside");
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(outside + "/o", "out"));
    ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((src + "/a.d").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((src + "/a.d/inner").c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(src + "/a.d/inner/deep.txt", "deep"));
    ASSERT_TRUE(PutFile(src + "/a.d/x.log", "in a.d"));
    ASSERT_TRUE(PutFile(src + "/b.log", "b"));
    ASSERT_TRUE(PutFile(src + "/c.txt", "c"));
    ASSERT_TRUE(PutFile(src + "/ q'", "odd"));
    ASSERT_EQ(symlink(outside.c_str(), (src + "/a.d/to-outside").c_str()), 0);

    std::string const all = dir.File("all");
    ASSERT_EQ(mkdir(all.c_str(), 0700), 0);
    Copy(src, all);
    EXPECT_EQ(Tree(all), Tree(src));
    EXPECT_EQ(Tree(all), " q'='odd' a.d=dir a.d/inner=dir a.d/inner/deep.txt='deep' a.d/to-outside=link "
                         "a.d/x.log='in a.d' b.log='b' c.txt='c'");
    // readlink does not end its result with a zero. The array is cleared and its last byte kept
    // out of reach, so the text is terminated however long the target is.
    char target[256] = {};
    ASSERT_GT(readlink((all + "/a.d/to-outside").c_str(), target, sizeof target - 1), 0);
    // The copied link holds the same target text as the original; the copy did not turn it into a
    // directory.
    EXPECT_EQ(std::string(target), outside);
    EXPECT_EQ(Tree(outside), "o='out'");

    // The wildcard selects at the top only.
    std::string const some = dir.File("some");
    ASSERT_EQ(mkdir(some.c_str(), 0700), 0);
    // "*.?" wants exactly one character after a dot, so "a.d" matches while "b.log" and "c.txt" do
    // not. Below "a.d" everything is taken, including "deep.txt" and "x.log", which the wildcard
    // would have refused.
    Copy(src, some, "*.?");
    EXPECT_EQ(Tree(some), "a.d=dir a.d/inner=dir a.d/inner/deep.txt='deep' a.d/to-outside=link a.d/x.log='in a.d'");

    ASSERT_TRUE(PutFile(dir.File("file"), "f"));
    LangThrown const onFile = CatchLang([&] { Copy(src, dir.File("file")); });
    // This failure has a type of its own, Path::Exception, so the type is checked as well as the
    // text.
    EXPECT_TRUE(onFile.Is<Path::Exception>());
    EXPECT_EQ(onFile.what, "Destination is not a directory: in path string " + Q(dir.File("file")));
}

TEST(FileSystemChanges, RenameAndMove)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("a"), "a"));
    fs().renameFile(P(dir.File("a")), P(dir.File("b")));
    fs().moveFile(P(dir.File("b")), P(dir.File("c")));
    EXPECT_EQ(Tree(dir.Path()), "c='a'");
    // "a" is gone since the first rename, so it serves as the missing source here.
    LangThrown const missing = CatchLang([&] { fs().renameFile(P(dir.File("a")), P(dir.File("d"))); });
    EXPECT_EQ(missing.what, "Could not rename " + Q(dir.File("a")));
    EXPECT_EQ(missing.where, "System/FileSystem(101) : renameFile");
}

// The mode that stat(1) shows, "%a".
std::string StatMode(std::string const& path)
{
    std::string const mode = CommandOutput("stat -c %a '" + path + "'");
    // The newline that stat prints is cut off. Empty output is returned as it is, since size() - 1
    // would wrap around at zero.
    return mode.empty() ? mode : mode.substr(0, mode.size() - 1);
}

TEST(FileSystemChanges, ReadOnlyAgainstChmod)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/chmod") || IsExecutable("/bin/chmod"), "chmod");
    REQUIRE_TOOL(IsExecutable("/usr/bin/stat"), "stat");
    TempDir dir;
    std::string const ours = dir.File("ours");
    std::string const theirs = dir.File("theirs");
    for (mode_t const mask : {022, 077, 002, 0}) {
        for (mode_t const start : {0444, 0555, 0400, 0640}) {
            // The trace shows both values in decimal: mask 022 appears as 18 and mode 0444 as 292.
            SCOPED_TRACE(std::to_string(mask) + " " + std::to_string(start));
            ASSERT_TRUE(PutFile(ours, "x") && PutFile(theirs, "x"));
            ASSERT_EQ(chmod(ours.c_str(), start), 0);
            ASSERT_EQ(chmod(theirs.c_str(), start), 0);
            // "chmod +w" without a class sets only the write bits the umask allows, so the umask
            // must be in force for both calls; the command inherits it. From 0444, mask 022 gives
            // 0644, mask 002 gives 0664 and mask 0 gives 0666.
            mode_t const old = umask(mask);
            fs().setReadOnly(P(ours), false);
            int const chmodStatus = RunCommand("chmod +w '" + theirs + "'").status;
            umask(old);
            ASSERT_EQ(chmodStatus, 0);
            EXPECT_EQ(StatMode(ours), StatMode(theirs));
            EXPECT_FALSE(fs().isReadOnly(P(ours)));

            fs().setReadOnly(P(ours), true);
            // "a-w" names its class and so ignores the umask, which has been restored by now.
            // Making a file read-only takes the write bit from everyone, not just the owner.
            ASSERT_EQ(RunCommand("chmod a-w '" + theirs + "'").status, 0);
            EXPECT_EQ(StatMode(ours), StatMode(theirs));
            EXPECT_TRUE(fs().isReadOnly(P(ours)));
            // Both files are write-protected at this point and could not be opened for writing
            // again by an ordinary user, so the next round starts with new ones.
            std::remove(ours.c_str());
            std::remove(theirs.c_str());
        }
    }
    ASSERT_EQ(mkdir(dir.File("d").c_str(), 0755), 0);
    fs().setReadOnly(P(dir.File("d")), true);
    EXPECT_EQ(StatMode(dir.File("d")), "555");

    // All four operations report a missing file with the same text and number, and only the
    // operation's name differs. The setters must therefore notice the absence too, instead of
    // returning silently.
    for (char const* operation : {"isReadOnly", "setReadOnly", "isHidden", "setHidden"}) {
        SCOPED_TRACE(operation);
        LangThrown const thrown = CatchLang([&] {
            std::string const op = operation;
            Path const absent = P(dir.File("absent"));
            if (op == "isReadOnly")
                fs().isReadOnly(absent);
            else if (op == "setReadOnly")
                fs().setReadOnly(absent, true);
            else if (op == "isHidden")
                fs().isHidden(absent);
            else
                fs().setHidden(absent, true);
        });
        EXPECT_EQ(thrown.what, "File not Found");
        EXPECT_EQ(thrown.where, "System/FileSystem(107) : " + std::string(operation));
    }
}

TEST(FileSystemChanges, Hidden)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File(".profile"), "p"));
    ASSERT_TRUE(PutFile(dir.File("a.txt"), "a"));
    EXPECT_TRUE(fs().isHidden(P(dir.File(".profile"))));
    EXPECT_FALSE(fs().isHidden(P(dir.File("a.txt"))));
    // Being hidden follows from the leading dot of the name. Setting the state either way renames
    // nothing, as the unchanged listing shows.
    fs().setHidden(P(dir.File("a.txt")), true);
    fs().setHidden(P(dir.File(".profile")), false);
    EXPECT_EQ(Tree(dir.Path()), ".profile='p' a.txt='a'");
}

TEST(FileSystemChanges, ModifiedTimes)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/stat"), "stat");
    REQUIRE_TOOL(IsExecutable("/usr/bin/touch") || IsExecutable("/bin/touch"), "touch");
    TempDir dir;
    std::string const file = dir.File("f");
    ASSERT_TRUE(PutFile(file, "x"));
    struct Case
    {
        long long seconds; // what stat %Y must show
        unsigned milliseconds;
    };
    // Within 32 bits, past 2038, and past 2106 (where 32 bits would wrap).
    Case const cases[] = {{1700000000, 999}, {2200000000, 0}, {7258118400, 250}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.seconds);
        DateTime time = DateTime::fromTime64(static_cast<unsigned long long>(c.seconds));
        // A tick is 100 ns, so a millisecond is 10000 of them. 999 ms are 9990000 ticks, still
        // short of a full second, so the seconds shown by stat must not round up.
        time += System::Time::Span::fromTicks(c.milliseconds * 10000ll);
        fs().setFileModifiedTime(P(file), time);
        // Both times are compared: setting the modified time sets the access time to the same
        // second.
        EXPECT_EQ(CommandOutput("stat -c '%X %Y' '" + file + "'"),
                  std::to_string(c.seconds) + " " + std::to_string(c.seconds) + "\n");
        EXPECT_EQ(fs().getFileModifiedTime(P(file)).toTime64(), c.seconds);
    }
    // Read, not written: still the time of the last write.
    ASSERT_EQ(FileText(file), "x");
    EXPECT_EQ(fs().getFileModifiedTime(P(file)).toTime64(), 7258118400);

    // Touched before 1970 (stat's seconds are negative), by touch(1).
    struct Touched
    {
        char const* date; // as touch -d reads it, in UTC
        char const* text; // of the time read back
    };
    // The last row is one day after the earliest moment that signed 32-bit seconds can hold. The
    // middle one is -1, a value easily mistaken for an error code.
    Touched const before1970[] = {
        {"1960-01-01 00:00:00", "1960/01/01 00:00:00"},
        {"1969-12-31 23:59:59", "1969/12/31 23:59:59"},
        {"1901-12-14 20:45:52", "1901/12/14 20:45:52"},
    };
    for (Touched const& t : before1970) {
        SCOPED_TRACE(t.date);
        // TZ=UTC makes touch read the date as UTC; in the machine's own zone the expected texts
        // would be off by its offset.
        ASSERT_EQ(RunCommand("TZ=UTC touch -d '" + std::string(t.date) + "' '" + file + "'").status, 0);
        DateTime const modified = fs().getFileModifiedTime(P(file));
        EXPECT_EQ(std::to_string(modified.toTime64()) + "\n", CommandOutput("stat -c %Y '" + file + "'"));
        EXPECT_EQ(modified.toString(0).str(), t.text);
    }

    LangThrown const get = CatchLang([&] { fs().getFileModifiedTime(P(dir.File("absent"))); });
    EXPECT_EQ(get.what, "Could not access file: " + dir.File("absent"));
    LangThrown const set = CatchLang([&] { fs().setFileModifiedTime(P(dir.File("absent")), DateTime()); });
    EXPECT_EQ(set.what, "Could not set modified time of " + Q(dir.File("absent")));
}

TEST(FileSystemChanges, WildcardPaths)
{
    TempDir dir;
    for (char const* name : {"a.log", "b.log", "c.txt", "x.log.1"})
        ASSERT_TRUE(PutFile(dir.File(name), name));
    // A directory whose name fits "*.log" tells the two kinds of lookup apart: given by its full
    // name it yields nothing, but a wildcard returns it along with the files.
    ASSERT_EQ(mkdir(dir.File("d.log").c_str(), 0700), 0);
    auto texts = [](std::vector<Path> const& paths) {
        std::vector<std::string> result;
        for (Path const& path : paths)
            result.push_back(path.toString().str());
        // A directory yields its entries in no fixed order, so the paths are sorted before they
        // are compared.
        std::sort(result.begin(), result.end());
        return result;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(texts(fs().getWildcardPaths(W(dir.File("a.log")))), Names{dir.File("a.log")});
    EXPECT_EQ(texts(fs().getWildcardPaths(W(dir.File("absent.log")))), Names{});
    EXPECT_EQ(texts(fs().getWildcardPaths(W(dir.File("d.log")))), Names{});
    // "x.log.1" is not among the results, because the wildcard must cover the whole name and not
    // just a part of it.
    EXPECT_EQ(texts(fs().getWildcardPaths(W(dir.File("*.log")))),
              (Names{dir.File("a.log"), dir.File("b.log"), dir.File("d.log")}));
    EXPECT_EQ(texts(fs().getWildcardPaths(W(dir.File("?.txt")))), Names{dir.File("c.txt")});
    EXPECT_EQ(texts(fs().getWildcardPaths(W("/nodir/*.log"))), Names{});
    WorkingDirectory here(dir.Path());
    // The working directory does hold matching files here, so the empty result shows that a
    // wildcard with no directory before it is not looked up there.
    EXPECT_EQ(texts(fs().getWildcardPaths(W("*.log"))), Names{});
    // A wildcard right after the root lists the root, not the working
    // directory.
    std::vector<std::string> const root = texts(fs().getWildcardPaths(W("/*")));
    EXPECT_NE(std::find(root.begin(), root.end(), "/tmp"), root.end());
    // "a.log" lies in the current working directory, so finding it would mean that "/" had been
    // lost and the wrong directory listed.
    EXPECT_EQ(std::find(root.begin(), root.end(), "a.log"), root.end());
}

} // namespace
