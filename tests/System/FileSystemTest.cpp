// The file-system queries: kinds of objects under a path, sizes against
// stat(1), free space against df(1), temporary names and deleting files.
#include "System/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "Support/Command.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/RealTool.h"
#include "Support/TempDir.h"
#include "Support/Unprivileged.h"
#include "Support/WorkingDirectory.h"
#include "System/PathSupport.h"

namespace {

using System::FileSystem;
using System::Path;

// Hands out a reference to the one shared instance, so the tests neither construct nor own a
// FileSystem.
FileSystem& fs()
{
    return FileSystem::getInstance();
}

// Passes the text as a C string, so it ends at the first NUL. An empty string gives a path with
// empty text, which the tests use on purpose.
Path P(std::string const& text)
{
    return Path(text.c_str());
}

// Links are judged by what they lead to: `to-file` is a file, `to-dir` a directory, and `dangling`
// does not exist although the link itself is there.
TEST(FileSystem, KindsOfObjects)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("file"), "abc"));
    ASSERT_EQ(mkdir(dir.File("dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.File("file").c_str(), dir.File("to-file").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("dir").c_str(), dir.File("to-dir").c_str()), 0);
    // symlink(2) does not check its target, so this succeeds with `absent` missing.
    ASSERT_EQ(symlink(dir.File("absent").c_str(), dir.File("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);

    struct Case
    {
        std::string path;
        bool exists, isFile, isDirectory;
    };
    Case const cases[] = {
        // path                     exists isFile isDirectory
        {"",                        true,  false, true},  // the current directory
        {dir.File("file"),          true,  true,  false},
        {dir.File("dir"),           true,  false, true},
        {dir.File("to-file"),       true,  true,  false},
        {dir.File("to-dir"),        true,  false, true},
        {dir.File("dangling"),      false, false, false},
        {dir.File("fifo"),          false, false, false},
        {dir.File("absent"),        false, false, false},
        {dir.File("file/below"),    false, false, false},
        {"/dev/null",               false, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        // In each row `exists` equals `isFile || isDirectory`. That is why a fifo and /dev/null,
        // which are neither, are expected not to exist.
        EXPECT_EQ(fs().exists(P(c.path)), c.exists);
        EXPECT_EQ(fs().isFile(P(c.path)), c.isFile);
        EXPECT_EQ(fs().isDirectory(P(c.path)), c.isDirectory);
        EXPECT_FALSE(fs().isVolume(P(c.path)));
    }
    EXPECT_FALSE(fs().isVolume(P("/")));
}

// Each size is compared with what stat prints, and `a.log` with a literal as well, so one
// expectation does not depend on the tool. The sizes all differ, so a mix-up of similar names
// shows as a wrong number.
TEST(FileSystem, FileSizesAgainstStat)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/stat"), "stat");
    TempDir dir;
    // Names that a wildcard would read as patterns, and a.log beside names
    // that contain or extend it.
    struct Case
    {
        std::string name;
        std::string::size_type size;
    };
    Case const cases[] = {
        {"a.log", 5}, {"xa.log", 11}, {"a.log.1", 17}, {"empty", 0}, {"big", 70000},
        {"st*r", 3},  {"q?", 4},      {"p|ipe", 6},    {"[x]", 7},
    };
    for (Case const& c : cases)
        ASSERT_TRUE(PutFile(dir.File(c.name), std::string(c.size, 'z')));
    ASSERT_EQ(symlink(dir.File("big").c_str(), dir.File("to-big").c_str()), 0);
    // `to-big` is listed here but not in `cases`, because it is a link and not a file to fill.
    // `stat -L` follows it, so 70000 is expected for it too.
    for (char const* name : {"a.log", "xa.log", "a.log.1", "empty", "big", "st*r", "q?", "p|ipe", "[x]", "to-big"}) {
        SCOPED_TRACE(name);
        // The single quotes keep the shell from expanding `st*r`, `q?` and `[x]`, and from taking
        // the bar in `p|ipe` for a pipe.
        CommandResult const stat = RunCommand("stat -L -c %s '" + dir.File(name) + "'");
        ASSERT_EQ(stat.status, 0);
        // stat ends its output with a newline, so one is appended to our number: 5 becomes "5\n".
        EXPECT_EQ(std::to_string(fs().getFileSize(P(dir.File(name)))) + "\n", stat.output);
    }
    EXPECT_EQ(fs().getFileSize(P(dir.File("a.log"))), 5u);

    // A relative path is the working directory's.
    WorkingDirectory here(dir.Path());
    EXPECT_EQ(fs().getFileSize(P("a.log")), 5u);
    EXPECT_EQ(fs().getFileSize(P("./xa.log")), 11u);
}

// A directory, a missing name, a dangling link and the empty path are all refused with the same
// exception and text. The empty path is refused because it names the current directory, which has
// no file size.
TEST(FileSystem, SizeOfWhatIsNoFile)
{
    TempDir dir;
    ASSERT_EQ(symlink(dir.File("absent").c_str(), dir.File("dangling").c_str()), 0);
    for (std::string const& path : {dir.Path(), dir.File("absent"), dir.File("dangling"), std::string()}) {
        SCOPED_TRACE(path);
        LangThrown const thrown = CatchLang([&] { fs().getFileSize(P(path)); });
        EXPECT_TRUE(thrown.Is<Path::Exception>());
        // The message quotes the path exactly as it was given, so the empty path ends it with a
        // bare pair of quotes.
        EXPECT_EQ(thrown.what, "Failed to get size: Not a file: in path string \"" + path + "\"");
    }
}

// The available bytes that df reports for a path.
std::uint64_t DfAvailable(std::string const& path)
{
    // `-B1` makes df count in single bytes, and `tail -n 1` drops the heading line above the
    // number.
    CommandResult const df = RunCommand("df -B1 --output=avail '" + path + "' | tail -n 1");
    // A failed command is reported as 0, which the caller must tell apart from a real answer. The
    // newline after the digits does no harm, since stoull stops there.
    return df.status == 0 ? std::stoull(df.output) : 0;
}

TEST(FileSystem, FreeSpaceAgainstDf)
{
    REQUIRE_TOOL(IsExecutable("/usr/bin/df"), "df");
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("f"), "x"));
    // Others may write to the same file system meanwhile: df is asked before
    // and after, and the answer must lie between, give or take 64 MiB.
    constexpr std::uint64_t kSlack = 64ull << 20;
    for (std::string const& path : {dir.Path(), dir.File("f"), std::string("/")}) {
        SCOPED_TRACE(path);
        std::uint64_t const before = DfAvailable(path);
        std::uint64_t const ours = fs().getDiskFreeSpace(P(path));
        std::uint64_t const after = DfAvailable(path);
        // A 0 from a failed df would make the lower bound below hold for whatever answer we give,
        // so it is ruled out first.
        ASSERT_GT(before, 0u);
        // The slack is added to our value and not taken from df's. The numbers are unsigned: with
        // 10 MiB free, subtracting 64 MiB would wrap to a huge bound and fail.
        EXPECT_GE(ours + kSlack, std::min(before, after));
        EXPECT_LE(ours, std::max(before, after) + kSlack);
    }
    // The empty path and relative paths are the working directory's.
    WorkingDirectory here(dir.Path());
    // One reading serves both answers here, so the slack alone has to absorb what others write in
    // the meantime.
    std::uint64_t const before = DfAvailable(".");
    std::uint64_t const empty = fs().getDiskFreeSpace(Path());
    std::uint64_t const relative = fs().getDiskFreeSpace(P("f"));
    EXPECT_GE(empty + kSlack, before);
    EXPECT_LE(empty, before + kSlack);
    EXPECT_GE(relative + kSlack, before);
    EXPECT_LE(relative, before + kSlack);
}

// The two kinds of missing path differ: an absent network root counts as having no space, while an
// absent local path is an error.
TEST(FileSystem, FreeSpaceOfMissingPaths)
{
    // A network root that does not exist: 0, no error.
    EXPECT_EQ(fs().getDiskFreeSpace(P("//no-such-server-mistrel/share/x")), 0u);
    LangThrown const thrown = CatchLang([] { fs().getDiskFreeSpace(P("/no-such-dir-mistrel/x")); });
    EXPECT_TRUE(thrown.Is<Lang::Exception>());
    EXPECT_EQ(thrown.what, "Could not get available disk space");
}

// The directory the build names, or none (the default of every build but
// Android's).
std::string const kNamedTempDirectory = MISTREL_TEMP_DIRECTORY;

// An unset and an empty TMPDIR both fall back to /tmp. Otherwise the value is tidied as text: a
// trailing slash goes, and in `/a/./b/../c` the dot is dropped and `..` cancels `b`, leaving
// `/a/c`. A relative value stays relative.
TEST(FileSystem, TemporaryDirectoryFollowsTmpdir)
{
    struct Row
    {
        std::optional<std::string> tmpdir; // nothing: unset
        char const* directory;
    };
    Row const rows[] = {
        {std::nullopt, "/tmp"},  {"", "/tmp"},          {"/var/mistrel-t", "/var/mistrel-t"},
        {"/var/t/", "/var/t"},   {"rel/t", "rel/t"},    {"/a/./b/../c", "/a/c"},
    };
    for (Row const& row : rows) {
        VariableGuard tmpdir("TMPDIR", row.tmpdir);
        // If the build names a directory, it must win in every row, whatever TMPDIR says.
        EXPECT_EQ(fs().getTempDirectory().toString().str(),
                  kNamedTempDirectory.empty() ? row.directory : kNamedTempDirectory)
            << row.tmpdir.value_or("(unset)");
    }
}

TEST(FileSystem, TemporaryNames)
{
    VariableGuard tmpdir("TMPDIR", "/var/mistrel-t");
    std::string const directory = kNamedTempDirectory.empty() ? "/var/mistrel-t" : kNamedTempDirectory;
    // The name is built from the process id alone: process 4711 gets `ZNT-Tools-4711.tmp`.
    std::string const name = "ZNT-Tools-" + std::to_string(getpid()) + ".tmp";
    Path const temp = fs().createTempFileName();
    EXPECT_EQ(temp.toString().str(), directory + "/" + name);
    // A second call gives the same name again, so a caller that needs two files at once cannot get
    // two names from here.
    EXPECT_EQ(fs().createTempFileName().str(), temp.str());
    EXPECT_EQ(temp.getRootLength(), 1u);
    // Nothing is created.
    EXPECT_EQ(Describe(temp.toString().str()), "missing");
    // The separator is added only where one is needed. After `/` or `/a/b/` it is not doubled,
    // which at the root would turn the result into a `//` network path, and after the empty path
    // there is none, so the name stays relative.
    EXPECT_EQ(fs().createTempFileName(P("/")).toString().str(), "/" + name);
    EXPECT_EQ(fs().createTempFileName(Path()).toString().str(), name);
    EXPECT_EQ(fs().createTempFileName(P("/a/b/")).toString().str(), "/a/b/" + name);

    Path const network = P("//srv/share/x");
    // For a network path the conversion must keep the text and also the root's length and kind,
    // which are compared separately because equal text does not show them.
    Path const copy = fs().convertToLongPath(network);
    EXPECT_EQ(copy.str(), network.str());
    EXPECT_EQ(copy.getRootLength(), network.getRootLength());
    EXPECT_EQ(copy.getRootKind(), network.getRootKind());
}

// The temporary directory is made when it is missing, the owner's alone
// like the files in it; one that cannot serve is named, with what it is for
// and why.
TEST(FileSystem, TemporaryDirectoryIsMadeWhenMissing)
{
    // With a directory fixed by the build, TMPDIR has no effect, and the cases below all steer
    // through TMPDIR.
    if (!kNamedTempDirectory.empty())
        GTEST_SKIP() << "the build names the temporary directory";
    TempDir dir;
    // Both levels are missing, so the parent has to be made as well, and its mode is checked too.
    std::string const fresh = dir.File("a/b");
    // The mask is pinned so that the modes mean something: under 022 a plain 0777 mkdir would give
    // 755, so 700 can only come from an explicit request. The mask belongs to the whole process
    // and is put back below.
    mode_t const oldMask = umask(022);
    {
        VariableGuard tmpdir("TMPDIR", fresh);
        EXPECT_EQ(fs().prepareTempDirectory().toString().str(), fresh);
        EXPECT_EQ(ModeOf(dir.File("a")) + " " + ModeOf(fresh), "700 700");
        // One that is there is left as it is.
        ASSERT_EQ(chmod(fresh.c_str(), 0755), 0);
        EXPECT_EQ(fs().prepareTempDirectory().toString().str(), fresh);
        EXPECT_EQ(ModeOf(fresh), "755");
    }
    umask(oldMask);

    // A file where the directory or one above it should be; a directory
    // nobody may write in, or make the directory in (the checks run as
    // nobody when run as root).
    ASSERT_TRUE(PutFile(dir.File("file"), "x"));
    ASSERT_EQ(mkdir(dir.File("locked").c_str(), 0555), 0);
    ShareWithNobody(dir.Path());
    std::string const result = RunUnprivileged([&] {
        std::string out;
        // The order matches the expected text: the first two names fail because a file is in the
        // way, the last two because `locked` has no write permission.
        for (char const* name : {"file", "file/x", "locked", "locked/x"}) {
            std::string const directory = dir.File(name);
            VariableGuard tmpdir("TMPDIR", directory);
            // The directory's path is replaced by P, so the expected text does not depend on where
            // the temporary directory lies.
            out += Message(CatchLang([] { fs().prepareTempDirectory(); }), directory) + "\n";
        }
        return out;
    });
    std::string const what = "Cannot make temporary files in \"P\" (the directory for temporary files: $TMPDIR, else /tmp): ";
    EXPECT_EQ(result, what + "Not a directory\n" + what + "Not a directory\n" + what + "Permission denied\n" + what +
                          "Permission denied\n");
    EXPECT_EQ(Describe(dir.File("locked/x")), "missing");
}

// An empty directory is deleted like a file, but a full one is refused and keeps its contents.
// What `exists` denies in the first test, a dangling link or a fifo, is passed over without an
// error.
TEST(FileSystem, DeleteFile)
{
    TempDir dir;
    ASSERT_TRUE(PutFile(dir.File("file"), "abc"));
    ASSERT_TRUE(PutFile(dir.File("target"), "abc"));
    ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("absent").c_str(), dir.File("dangling").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("empty").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("full").c_str(), 0700), 0);
    ASSERT_TRUE(PutFile(dir.File("full/inner"), "x"));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);

    struct Case
    {
        char const* name;
        // An empty string means that nothing is thrown.
        char const* thrown; // with the path as P
        char const* after;
    };
    Case const cases[] = {
        {"absent", "", "missing"},
        {"file", "", "missing"},
        {"link", "", "missing"},           // the link; its target stays
        {"dangling", "", "link"},          // no file or directory: left alone
        {"fifo", "", "fifo"},
        {"empty", "", "missing"},
        {"full", "Could not delete \"P\"", "dir"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = dir.File(c.name);
        EXPECT_EQ(Message(CatchLang([&] { fs().deleteFile(P(path)); }), path), c.thrown);
        EXPECT_EQ(Describe(path), c.after);
    }
    // Checked after the loop, when `link` has been deleted: the content it led to must be
    // untouched.
    EXPECT_EQ(Describe(dir.File("target")), "'abc'");
    EXPECT_EQ(Message(CatchLang([] { fs().deleteFile(Path()); }), ""), "Could not delete \"\"");
}

TEST(FileSystem, DeleteFileWithoutPermission)
{
    TempDir dir;
    ShareWithNobody(dir.Path());
    std::string const locked = dir.File("locked");
    std::string const result = RunUnprivileged([&] {
        // The file has to be written before the directory is closed with 0500. Removing a name
        // needs write permission on its directory, not on the file, so this mode is what makes the
        // deletion fail. A failed setup shows up as a mismatch in the result.
        if (mkdir(locked.c_str(), 0700) != 0 || !PutFile(locked + "/f", "abc") || chmod(locked.c_str(), 0500) != 0)
            return std::string("setup failed");
        // Only the directory part is replaced by P, so `/f` remains visible in the message.
        std::string const out = Message(CatchLang([&] { fs().deleteFile(P(locked + "/f")); }), locked);
        // Write permission is given back so that the directory can be emptied and removed
        // afterwards.
        chmod(locked.c_str(), 0700);
        return out + " " + Describe(locked + "/f");
    });
    EXPECT_EQ(result, "Could not delete \"P/f\" 'abc'");
}

} // namespace
