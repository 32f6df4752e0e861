// The file over the C library's streams: every open mode against every
// access mode on a missing path, a file, a directory, links and a pipe, in
// a private directory; the closed state; positions; permissions (run as
// nobody); and temporary files.
#include "System/Io/File.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "Lang/ErrnoException.h"
#include "System/FileSystem.h"
#include "System/Io/BasicStreamBuffer.h"
#include "Support/FailingWrites.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/TempDir.h"
#include "Support/Unprivileged.h"
#include "System/PathSupport.h"

namespace {

using System::Io::File;
using System::Io::FileAccessMode;
using System::Io::FileOpenMode;
using System::Io::SeekFrom;
typedef FileOpenMode::Enum Mode;
typedef FileAccessMode::Enum Access;

constexpr Mode kCreateNew = FileOpenMode::CreateNew;
constexpr Mode kCreateAlways = FileOpenMode::CreateAlways;
constexpr Mode kOpenExisting = FileOpenMode::OpenExisting;
constexpr Mode kOpenAlways = FileOpenMode::OpenAlways;
constexpr Mode kTruncate = FileOpenMode::TruncateExisting;
// Expected to act like kOpenAlways: the table's last two rows keep 'abc' when the file is there,
// so "XY" makes it 'XYc', and create the file when it is missing.
constexpr Mode kNoMode = static_cast<Mode>(9);
constexpr Access kRead = FileAccessMode::Read;
constexpr Access kWrite = FileAccessMode::Write;
constexpr Access kReadWrite = FileAccessMode::ReadWrite;
// Used in two roles: as an access under test, which open must refuse with "Illegal Open Mode", and
// as the fourth argument in the open calls of this file.
constexpr Access kNoAccess = static_cast<Access>(0);
// One past kReadWrite, whose value is 3 by the getAccess checks below, so it shares no bit with a
// usable access.
constexpr Access kBadAccess = static_cast<Access>(4);
constexpr File::Flags::Enum kPlain = static_cast<File::Flags::Enum>(0);
constexpr File::Flags::Enum kAppend = File::Flags::Append;

// "System/Io/File(<line>) : <function>".
bool IsLocation(std::string const& where, std::string const& function)
{
    // regex_match must cover the whole text, so nothing may stand before or after the location.
    // The line number matches as digits only, which lets File's source move without breaking the
    // tests. The function goes into the pattern unescaped, so pass a plain identifier.
    return std::regex_match(where, std::regex("System/Io/File\\([0-9]+\\) : " + function));
}

// Opens the path as given and hands back the failure's message ("" when it
// opened).
std::string Open(File& file, std::string const& path, Mode mode, Access access, File::Flags::Enum flags = kPlain)
{
    // Message gets the path so that it can put P in its place; this is what lets expected texts
    // stay fixed while each temporary directory has another name.
    return Message(CatchLang([&] { file.open(System::Path(path.c_str()), mode, access, kNoAccess, flags); }), path);
}

// What lies under a path before the open.
enum class Before
{
    Missing,
    File,       // holding "abc"
    Directory,  // holding a file
    Link,       // a link to "target", a file holding "abc"
    Dangling,   // a link to "target", which is missing
    Fifo
};

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, not
// the test that called it, so the caller carries on with a path that is not set up.
void Prepare(TempDir const& dir, std::string const& path, Before before)
{
    switch (before) {
    case Before::Missing:
        break;
    case Before::File:
        ASSERT_TRUE(PutFile(path, "abc"));
        break;
    case Before::Directory:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        // The inner file keeps the directory from being removed as an empty one, so create-always
        // has to fail with "Could not delete" and leave the directory as it was.
        ASSERT_TRUE(PutFile(path + "/inner", "x"));
        break;
    case Before::Link:
        ASSERT_TRUE(PutFile(dir.File("target"), "abc"));
        ASSERT_EQ(symlink(dir.File("target").c_str(), path.c_str()), 0);
        break;
    case Before::Dangling:
        // The target is deliberately not created: an open that followed the link with create
        // rights would make it, and the "target missing" part of the expected text would then
        // fail.
        ASSERT_EQ(symlink(dir.File("target").c_str(), path.c_str()), 0);
        break;
    case Before::Fifo:
        // Opening a pipe for only reading or only writing normally waits for the other end. The
        // pipe rows expect a refusal; an open that went through would hang the test instead of
        // failing it.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    }
}

// One row: the setup, then the two expected texts. Rows are filled by position, so a change in the
// order of the fields must be made in every row of the table too.
struct OpenCase
{
    char const* label;
    Mode mode;
    Access access;
    File::Flags::Enum flags;
    Before before;
    // The open's failure, or what an opened file does: "read '<bytes>'" or
    // the read's failure, then "write <count>" or the write's failure (a
    // write of "XY" after seek(0, Begin)).
    char const* outcome;
    // What lies under the path after close; "+ target ..." where a link
    // was there.
    char const* after;
};

// P is the path. Errno texts are cut after their first sentence.
OpenCase const kOpenCases[] = {
    // label                       mode           access       flags    before             outcome                                                   after
    {"new on missing, rw",         kCreateNew,    kReadWrite,  kPlain,  Before::Missing,   "read '' write 2",                                        "'XY'"},
    {"new on missing, w append",   kCreateNew,    kWrite,      kAppend, Before::Missing,   "read fread failed: Bad file number. write 2",            "'XY'"},
    {"new on missing, r",          kCreateNew,    kRead,       kPlain,  Before::Missing,   "Failed to Open File \"P\": No such file or directory.",  "missing"},
    {"new on file",                kCreateNew,    kReadWrite,  kPlain,  Before::File,      "File: P already exists.",                                "'abc'"},
    {"new on directory",           kCreateNew,    kWrite,      kPlain,  Before::Directory, "File: P already exists.",                                "dir"},
    {"new on dangling link",       kCreateNew,    kWrite,      kPlain,  Before::Dangling,  "Failed to Open File \"P\": Files exist.",                "link, target missing"},
    {"new on fifo",                kCreateNew,    kWrite,      kPlain,  Before::Fifo,      "Failed to Open File \"P\": Files exist.",                "fifo"},
    {"always on file, rw",         kCreateAlways, kReadWrite,  kPlain,  Before::File,      "read '' write 2",                                        "'XY'"},
    {"always on file, w",          kCreateAlways, kWrite,      kPlain,  Before::File,      "read fread failed: Bad file number. write 2",            "'XY'"},
    {"always on file, rw append",  kCreateAlways, kReadWrite,  kAppend, Before::File,      "read '' write 2",                                        "'XY'"},
    {"always on file, r",          kCreateAlways, kRead,       kPlain,  Before::File,      "Failed to Open File \"P\": No such file or directory.",  "missing"},
    {"always, access 0",           kCreateAlways, kNoAccess,   kPlain,  Before::File,      "Illegal Open Mode",                                      "'abc'"},
    {"always, access 4",           kCreateAlways, kBadAccess,  kPlain,  Before::File,      "Illegal Open Mode",                                      "'abc'"},
    {"always on missing, rw",      kCreateAlways, kReadWrite,  kPlain,  Before::Missing,   "read '' write 2",                                        "'XY'"},
    {"always on full directory",   kCreateAlways, kReadWrite,  kPlain,  Before::Directory, "Could not delete \"P\"",                                 "dir"},
    {"always on link to file",     kCreateAlways, kReadWrite,  kPlain,  Before::Link,      "read '' write 2",                                        "'XY', target 'abc'"},
    {"always on dangling link",    kCreateAlways, kReadWrite,  kPlain,  Before::Dangling,  "Failed to Open File \"P\": Files exist.",                "link, target missing"},
    {"always on fifo",             kCreateAlways, kWrite,      kPlain,  Before::Fifo,      "Failed to Open File \"P\": Files exist.",                "fifo"},
    {"existing file, r",           kOpenExisting, kRead,       kPlain,  Before::File,      "read 'abc' write fwrite failed: Bad file number.",       "'abc'"},
    {"existing file, r append",    kOpenExisting, kRead,       kAppend, Before::File,      "read 'abc' write fwrite failed: Bad file number.",       "'abc'"},
    {"existing file, rw",          kOpenExisting, kReadWrite,  kPlain,  Before::File,      "read 'abc' write 2",                                     "'XYc'"},
    {"existing file, w",           kOpenExisting, kWrite,      kPlain,  Before::File,      "read fread failed: Bad file number. write 2",            "'XY'"},
    {"existing file, access 0",    kOpenExisting, kNoAccess,   kPlain,  Before::File,      "Illegal Open Mode",                                      "'abc'"},
    {"existing, missing",          kOpenExisting, kRead,       kPlain,  Before::Missing,   "File: P does not exist.",                                "missing"},
    {"existing, directory",        kOpenExisting, kRead,       kPlain,  Before::Directory, "File: P does not exist.",                                "dir"},
    {"existing, link to file",     kOpenExisting, kReadWrite,  kPlain,  Before::Link,      "read 'abc' write 2",                                     "link, target 'XYc'"},
    {"existing, fifo",             kOpenExisting, kRead,       kPlain,  Before::Fifo,      "File: P does not exist.",                                "fifo"},
    {"always open file, rw",       kOpenAlways,   kReadWrite,  kPlain,  Before::File,      "read 'abc' write 2",                                     "'XYc'"},
    {"always open missing, rw",    kOpenAlways,   kReadWrite,  kPlain,  Before::Missing,   "read '' write 2",                                        "'XY'"},
    {"always open file, rw append",kOpenAlways,   kReadWrite,  kAppend, Before::File,      "read 'abc' write 2",                                     "'abcXY'"},
    {"always open file, w append", kOpenAlways,   kWrite,      kAppend, Before::File,      "read fread failed: Bad file number. write 2",            "'abcXY'"},
    {"always open file, w",        kOpenAlways,   kWrite,      kPlain,  Before::File,      "read fread failed: Bad file number. write 2",            "'XY'"},
    {"always open directory, rw",  kOpenAlways,   kReadWrite,  kPlain,  Before::Directory, "Failed to Open File \"P\": Unknown Errno",               "dir"},
    {"always open, access 4",      kOpenAlways,   kBadAccess,  kPlain,  Before::File,      "Illegal Open Mode",                                      "'abc'"},
    {"truncate file, rw",          kTruncate,     kReadWrite,  kPlain,  Before::File,      "read '' write 2",                                        "'XY'"},
    {"truncate file, r",           kTruncate,     kRead,       kPlain,  Before::File,      "read 'abc' write fwrite failed: Bad file number.",       "'abc'"},
    {"truncate file, w append",    kTruncate,     kWrite,      kAppend, Before::File,      "read fread failed: Bad file number. write 2",            "'abcXY'"},
    {"truncate missing",           kTruncate,     kReadWrite,  kPlain,  Before::Missing,   "File: P does not exist.",                                "missing"},
    {"mode 9 on file, rw",         kNoMode,       kReadWrite,  kPlain,  Before::File,      "read 'abc' write 2",                                     "'XYc'"},
    {"mode 9 on missing, w",       kNoMode,       kWrite,      kPlain,  Before::Missing,   "read fread failed: Bad file number. write 2",            "'XY'"},
};

// Reads what there is, seeks to the start and writes "XY".
std::string Exercise(File& file, std::string const& path)
{
    std::string outcome = "read ";
    // Longer than the three bytes a prepared file holds, so one read takes the whole content and
    // meets the end of the file.
    unsigned char buffer[16];
    unsigned long long count = 0;
    // When read throws, count is not assigned; the failure's text is then used in its place, so
    // the stale count never reaches the outcome.
    std::string const readFailure = Message(CatchLang([&] { count = file.read(buffer, sizeof buffer); }), path);
    outcome += readFailure.empty() ? "'" + std::string(buffer, buffer + count) + "'" : readFailure;
    // A C stream open for both directions needs a seek between a read and a write. It also fixes
    // where "XY" lands: 'abc' becomes 'XYc', whereas an append stream ignores the position and
    // gives 'abcXY'.
    file.seek(0, SeekFrom::Begin);
    unsigned char const xy[] = {'X', 'Y'};
    // Runs even after a failed read, so a write-only file yields both parts: "read fread failed:
    // Bad file number. write 2".
    std::string const writeFailure = Message(CatchLang([&] { count = file.write(xy, sizeof xy); }), path);
    outcome += " write " + (writeFailure.empty() ? std::to_string(count) : writeFailure);
    return outcome;
}

// The choice rests on what was there before the open, not on what is there now. When create-always
// replaces a link by a file, the target is still reported: "'XY', target 'abc'" shows that the new
// bytes did not go through the link.
std::string After(TempDir const& dir, std::string const& path, Before before)
{
    std::string after = Describe(path);
    if (before == Before::Link || before == Before::Dangling)
        after += ", target " + Describe(dir.File("target"));
    return after;
}

TEST(File, OpenModesAgainstAccessModes)
{
    for (OpenCase const& c : kOpenCases) {
        SCOPED_TRACE(c.label);
        // A new directory for each row, so nothing one row leaves behind can decide the next.
        TempDir dir;
        std::string const path = dir.File("f.bin");
        Prepare(dir, path, c.before);
        Rc::Local<File> file;
        std::string outcome = Open(file, path, c.mode, c.access, c.flags);
        // An empty text means that the open succeeded; the outcome is then rebuilt from the read
        // and the write. Otherwise it stays the open's own failure, and the two kinds are compared
        // against the same column.
        if (outcome.empty()) {
            EXPECT_TRUE(file.isOpen());
            EXPECT_EQ(file.getAccess(), static_cast<unsigned>(c.access));
            EXPECT_EQ(file.getPath().toString().str(), path);
            outcome = Exercise(file, path);
            // Must come before After looks at the path: the two bytes written may still sit in the
            // stream's buffer until the close.
            file.close();
        } else {
            // A failed open must leave the object as if it had never been opened, with no access
            // and no path kept from the attempt.
            EXPECT_FALSE(file.isOpen());
            EXPECT_EQ(file.getAccess(), 0u);
            EXPECT_TRUE(file.getPath().str().empty());
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(After(dir, path, c.before), c.after);
    }
}

TEST(File, FailuresCarryTheirClassAndLocation)
{
    TempDir dir;
    Rc::Local<File> file;
    // The parent directory is missing, so the check for an existing file finds nothing and the
    // failure comes from the attempt to open, with an errno behind it.
    LangThrown const missing = CatchLang(
        [&] { file.open(System::Path(dir.File("no/such/dir/f").c_str()), kCreateNew, kWrite, kNoAccess, kPlain); });
    EXPECT_TRUE(missing.Is<Lang::ErrnoException>());
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the text; what follows the first words of the errno text is left open.
    EXPECT_EQ(missing.what.rfind("Failed to Open File \"" + dir.File("no/such/dir/f") + "\": No such file", 0), 0u)
        << missing.what;
    EXPECT_TRUE(IsLocation(missing.where, "open")) << missing.where;

    LangThrown const exists = CatchLang(
        [&] { file.open(System::Path(dir.Path().c_str()), kCreateNew, kWrite, kNoAccess, kPlain); });
    EXPECT_TRUE(exists.Is<Lang::Exception>());
    // The location names the check that runs ahead of the open, which tells this refusal apart
    // from one by the system, such as the one above.
    EXPECT_TRUE(IsLocation(exists.where, "verifyOpenRequirements")) << exists.where;

    // The empty path is the current directory, which exists.
    EXPECT_EQ(Message(CatchLang([&] { file.open(System::Path(), kCreateNew, kWrite, kNoAccess, kPlain); }), ""),
              "File:  already exists.");
}

TEST(File, ClosedFile)
{
    Rc::Local<File> file;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getAccess(), 0u);
    EXPECT_TRUE(file.getPath().str().empty());
    unsigned char byte = 0;

    // n = 0 asks nothing, not even whether the file is open.
    EXPECT_EQ(file.read(&byte, 0), 0u);
    EXPECT_EQ(file.write(&byte, 0), 0u);
    // A null buffer is accepted when no bytes are asked for, so the test of the count has to come
    // before the tests of the buffer and of the open state.
    EXPECT_EQ(file.read(nullptr, 0), 0u);

    // The label is also the method name expected in the failure's location, so it must be spelled
    // exactly as the method of File.
    struct Call
    {
        char const* label;
        std::function<void()> call;
    };
    Call const calls[] = {
        {"read", [&] { file.read(&byte, 1); }},
        {"write", [&] { file.write(&byte, 1); }},
        {"seek", [&] { file.seek(0, SeekFrom::Begin); }},
        {"flush", [&] { file.flush(); }},
        {"eof", [&] { file.eof(); }},
    };
    for (Call const& c : calls) {
        LangThrown const thrown = CatchLang(c.call);
        EXPECT_TRUE(thrown.Is<Lang::Exception>()) << c.label;
        EXPECT_EQ(thrown.what, "file is not open") << c.label;
        EXPECT_TRUE(IsLocation(thrown.where, c.label)) << thrown.where;
    }
    // Unlike the calls above, setSize and close on a closed file do nothing and must not throw; an
    // exception here would fail the test.
    file.setSize(10);
    file.close();
    file.close();
    EXPECT_FALSE(file.isOpen());
}

TEST(File, OpenFileStaysOpenAndClosesCleanly)
{
    TempDir dir;
    std::string const path = dir.File("a");
    ASSERT_TRUE(PutFile(path, "abc"));
    ASSERT_TRUE(PutFile(dir.File("b"), "xyz"));
    Rc::Local<File> file;
    ASSERT_EQ(Open(file, path, kOpenExisting, kRead), "");
    EXPECT_EQ(Open(file, dir.File("b"), kOpenExisting, kRead), "File already open");
    // openTemp is held to the same rule as open: a file in use has to be closed before it can take
    // another stream.
    EXPECT_EQ(Message(CatchLang([&] { file.openTemp(); }), ""), "File already open");
    // The first stream is untouched.
    EXPECT_EQ(file.getPath().toString().str(), path);
    unsigned char buffer[4] = {};
    // Four bytes are asked for and three exist: a short count is the answer, not a failure.
    EXPECT_EQ(file.read(buffer, 4), 3u);
    EXPECT_EQ(std::string(buffer, buffer + 3), "abc");

    EXPECT_EQ(Message(CatchLang([&] { file.read(nullptr, 1); }), ""), "read buffer is NULL");
    // The file is open for reading only, yet the message is about the buffer: the null check comes
    // before the stream gets a chance to refuse the write.
    EXPECT_EQ(Message(CatchLang([&] { file.write(nullptr, 1); }), ""), "write buffer is NULL");

    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getAccess(), 0u);
    EXPECT_TRUE(file.getPath().str().empty());
    // The root length is checked beside the text, since a path cleared only in its text could
    // still carry the old root.
    EXPECT_EQ(file.getPath().getRootLength(), 0u);
    file.close();

    // A closed file opens again.
    ASSERT_EQ(Open(file, dir.File("b"), kOpenExisting, kReadWrite), "");
    // The access belongs to the second open; nothing of the earlier read-only open remains.
    EXPECT_EQ(file.getAccess(), 3u);
}

TEST(File, PositionsAndTheEndOfTheFile)
{
    TempDir dir;
    std::string const path = dir.File("p");
    ASSERT_TRUE(PutFile(path, "0123456789"));
    Rc::Local<File> file;
    ASSERT_EQ(Open(file, path, kOpenExisting, kReadWrite), "");

    // Begin answers the offset without asking the stream.
    EXPECT_EQ(file.seek(100, SeekFrom::Begin), 100u);
    // The offset 100 lies past the end and was accepted; from here the answers come from the
    // ten-byte file: the end is 10, and three back from it is 7.
    EXPECT_EQ(file.seek(0, SeekFrom::End), 10u);
    EXPECT_EQ(file.seek(-3, SeekFrom::Current), 7u);
    unsigned char buffer[8] = {};
    // A read across the end delivers what is there; at the end, nothing.
    EXPECT_EQ(file.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, buffer + 3), "789");
    // The indicator is set because the read asked for 8 bytes from position 7 and ran into the end
    // after 3.
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.read(buffer, 8), 0u);

    EXPECT_EQ(Message(CatchLang([&] { file.seek(-1, SeekFrom::Begin); }), ""), "seek failed");
    // 3 is meant as an origin that does not exist; it must be refused like an offset that would
    // fall before the start.
    EXPECT_EQ(Message(CatchLang([&] { file.seek(0, static_cast<SeekFrom::Enum>(3)); }), ""), "seek failed");
    // 10 - 11 = -1, so this too would land before the first byte.
    EXPECT_EQ(Message(CatchLang([&] { file.seek(-11, SeekFrom::End); }), ""), "seek failed");

    // A write past the end leaves a gap that reads back as zeros.
    EXPECT_EQ(file.seek(12, SeekFrom::Begin), 12u);
    unsigned char const z = 'Z';
    EXPECT_EQ(file.write(&z, 1), 1u);
    // The successful seek cleared the end-of-file indicator that the reads above had set, and a
    // write does not set it.
    EXPECT_FALSE(file.eof());
    // The size is the file system's: buffered bytes are not counted yet.
    EXPECT_EQ(file.getSize(), 10u);
    file.flush();
    // 12 bytes up to the seek position plus the one written make 13; only the flush lets the file
    // system see them.
    EXPECT_EQ(file.getSize(), 13u);
    // Expected to leave an open file's content alone: the text read back below still has all 13
    // bytes.
    file.setSize(4);
    file.close();
    // The length is given because the literal holds zero bytes; without it the string would stop
    // at the first of them.
    EXPECT_EQ(FileText(path), std::string("0123456789\0\0Z", 13));
}

// Single bytes (the way the HDLC escape filter reads) take the same stream
// as longer reads: they interleave with them and with seeks, end with 0 and
// the end-of-file indicator, and fail as a longer read fails.
TEST(File, OneByteReads)
{
    TempDir dir;
    std::string const path = dir.File("b");
    ASSERT_TRUE(PutFile(path, "abcdef"));
    Rc::Local<File> file;
    ASSERT_EQ(Open(file, path, kOpenExisting, kRead), "");
    std::string got;
    unsigned char buffer[4] = {};
    // The counts add up to 7 over a file of 6 bytes, so the last read finds nothing. The 2 in the
    // middle shows that single-byte reads leave the position right for a longer one, and the other
    // way round.
    for (unsigned long long n : {1, 1, 2, 1, 1, 1}) {
        unsigned long long const count = file.read(buffer, n);
        // Each read ends with a bar, so the two bars at the end of the expected text are the read
        // of "f" and the empty read after it.
        got += std::string(buffer, buffer + count) + "|";
    }
    EXPECT_EQ(got, "a|b|cd|e|f||");
    EXPECT_TRUE(file.eof());
    EXPECT_EQ(file.read(buffer, 1), 0u);
    EXPECT_EQ(file.seek(4, SeekFrom::Begin), 4u);
    // A seek has to clear the end-of-file indicator for single-byte reads as well, or the next
    // read could wrongly end at once.
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(file.read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 'e');
    file.close();

    // Opened for writing only, so that a read of any length fails in the stream.
    ASSERT_EQ(Open(file, path, kOpenExisting, kWrite), "");
    LangThrown const one = CatchLang([&] { file.read(buffer, 1); });
    LangThrown const two = CatchLang([&] { file.read(buffer, 2); });
    EXPECT_TRUE(one.Is<Lang::ErrnoException>());
    EXPECT_EQ(one.what.rfind("fread failed: Bad file number.", 0), 0u) << one.what;
    EXPECT_EQ(one.what, two.what);
    // The location includes the line number, so both lengths have to report the failure from the
    // same place in File.
    EXPECT_EQ(one.where, two.where);
    EXPECT_TRUE(IsLocation(one.where, "read")) << one.where;
}

TEST(File, WorksUnderAStreamBuffer)
{
    TempDir dir;
    std::string const path = dir.File("buffered");
    Rc::Pointer<File> file;
    file.create();
    file->open(System::Path(path.c_str()), kCreateNew, kReadWrite, kNoAccess, kPlain);
    Rc::Pointer<System::Io::BasicStreamBuffer<unsigned char>> stream;
    // The buffer shares ownership of the file, while the test keeps its own pointer to look at the
    // file after the stream is closed.
    stream.create(Rc::Pointer<System::Io::BasicStream<unsigned char>>(file), 4ull);
    std::string const text = "through a buffer of four bytes";
    // The text has 30 bytes, seven fours and two more, so the final comparison also proves that a
    // last, partly filled buffer reaches the file.
    EXPECT_EQ(stream->write(reinterpret_cast<unsigned char const*>(text.data()), text.size()), text.size());
    stream->close();
    // Closing the outer stream closes the file under it; no separate close is made here.
    EXPECT_FALSE(file->isOpen());
    EXPECT_EQ(FileText(path), text);
}

// The open's failure as nobody sees it, then what lies under the path.
TEST(File, PermissionsAsAnUnprivilegedUser)
{
    TempDir dir;
    // The code below runs as another user, who must be able to create entries in this directory.
    // Running it as root would prove nothing, since root passes permission checks.
    ShareWithNobody(dir.Path());
    std::string const locked = dir.File("locked");
    std::string const readOnly = dir.File("readonly");
    std::string const result = RunUnprivileged([&] {
        std::string out;
        // The order matters: both files are written before the modes are tightened, because mode
        // 0500 allows lookups in the directory but no new entries. A failure is returned as text,
        // since ASSERT cannot be used in a lambda that returns a string.
        if (mkdir(locked.c_str(), 0700) != 0 || !PutFile(locked + "/f", "abc") || !PutFile(readOnly, "abc") ||
            chmod(readOnly.c_str(), 0400) != 0 || chmod(locked.c_str(), 0500) != 0)
            return std::string("setup failed");
        Rc::Local<File> file;
        out += Open(file, readOnly, kOpenExisting, kReadWrite) + " | ";
        out += Open(file, readOnly, kOpenAlways, kWrite) + " | ";
        // Create-always removes the old file first, and removal needs write permission on the
        // directory, not on the file. That is why the message is about deleting and not about
        // opening.
        out += Open(file, locked + "/f", kCreateAlways, kReadWrite) + " | ";
        out += Open(file, locked + "/new", kCreateNew, kWrite) + " | ";
        // The refused opens must have changed nothing: both files keep 'abc' and the new one was
        // not made.
        out += Describe(readOnly) + " " + Describe(locked + "/f") + " " + Describe(locked + "/new");
        // Gives the write permission back, without which the file inside could not be removed when
        // the directory is cleaned up.
        chmod(locked.c_str(), 0700);
        return out;
    });
    // Open reports each path as P.
    EXPECT_EQ(result, "Failed to Open File \"P\": Permission denied. | Failed to Open File \"P\": Permission denied. | "
                      "Could not delete \"P\" | Failed to Open File \"P\": Permission denied. | 'abc' 'abc' missing");
}

// The directory the build names, or none (the default of every build but
// Android's: TMPDIR, else /tmp).
std::string const kNamedTempDirectory = MISTREL_TEMP_DIRECTORY;

// The start of each temporary name in the directory.
std::string TempPrefix(std::string const& directory)
{
    // A directory named by the build takes precedence over the one the test asks for. The process
    // id is part of the name, so this only fits files made by the calling process.
    return (kNamedTempDirectory.empty() ? directory : kNamedTempDirectory) + "/ZNT-Tools-" +
           std::to_string(getpid()) + "-";
}

// The prefix, six random characters and the suffix.
bool IsTempName(std::string const& path, std::string const& directory)
{
    constexpr std::string::size_type kRandomLength = 6;
    std::string const prefix = TempPrefix(directory);
    std::string const suffix = ".tmp";
    // The exact length is tested first, which keeps the subtraction below from wrapping and the
    // prefix and suffix from overlapping. The six characters between them are not looked at.
    return path.size() == prefix.size() + kRandomLength + suffix.size() &&
           path.compare(0, prefix.size(), prefix) == 0 &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(File, TemporaryFilesOpenAtOnceAreSeparate)
{
    // The temporary directory does not exist yet: the first file makes it.
    TempDir dir;
    std::string const directory = dir.File("tmp");
    // Has to be set before the first createTemp, which reads the directory from it unless the
    // build names one.
    VariableGuard tmpdir("TMPDIR", directory);
    // Whatever the umask, a temporary file is the owner's alone.
    mode_t const oldMask = umask(0);
    // With the mask at 0 the mode 600 checked below can come only from File; a mask such as 077
    // would turn 666 into 600 and hide a mode that is too wide.
    Rc::Pointer<File> first = File::createTemp();
    Rc::Pointer<File> second = File::createTemp();
    // The mask belongs to the whole process, so it is put back before anything else can fail and
    // leave the test.
    umask(oldMask);
    // The paths are copied now because a closed file no longer has one, and they are needed
    // afterwards to see that the files are gone.
    std::string const firstPath = first->getPath().toString().str();
    std::string const secondPath = second->getPath().toString().str();
    EXPECT_TRUE(IsTempName(firstPath, directory)) << firstPath;
    EXPECT_TRUE(IsTempName(secondPath, directory)) << secondPath;
    EXPECT_NE(firstPath, secondPath);
    EXPECT_EQ(ModeOf(firstPath), "600");
    EXPECT_EQ(ModeOf(secondPath), "600");
    EXPECT_EQ(first->getAccess(), 3u);

    unsigned char const one[] = {'o', 'n', 'e'};
    unsigned char const two[] = {'t', 'w', 'o', '!'};
    EXPECT_EQ(first->write(one, sizeof one), 3u);
    EXPECT_EQ(second->write(two, sizeof two), 4u);
    // getSize and Describe ask the file system, which knows nothing of bytes still in the streams'
    // buffers.
    first->flush();
    second->flush();
    EXPECT_EQ(first->getSize(), 3u);
    EXPECT_EQ(Describe(secondPath), "'two!'");
    // Needed for the change from writing to reading on one stream, and to read from the first
    // byte. The three bytes that come back are the first file's own, not "two!".
    first->seek(0, SeekFrom::Begin);
    unsigned char buffer[8] = {};
    EXPECT_EQ(first->read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, buffer + 3), "one");

    // Gone once closed, whether by close or by the last release.
    first->close();
    EXPECT_EQ(Describe(firstPath), "missing");
    // This is the only pointer to the second file, so resetting it destroys the file object
    // without an explicit close.
    second.reset();
    EXPECT_EQ(Describe(secondPath), "missing");
}

TEST(File, TemporaryFileNeverFollowsAPlantedLink)
{
    TempDir dir;
    std::string const target = dir.File("victim");
    ASSERT_TRUE(PutFile(target, "keep"));
    // The process's plain temporary name, where a fixed-name scheme would
    // open its file.
    std::string const name = System::FileSystem::getInstance().createTempFileName().toString().str();
    // The link stands at the predictable name before createTemp runs; following it would put 'bad'
    // into the victim.
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);

    Rc::Pointer<File> temp = File::createTemp();
    unsigned char const data[] = {'b', 'a', 'd'};
    temp->write(data, sizeof data);
    temp->flush();
    EXPECT_EQ(Describe(temp->getPath().toString().str()), "'bad'");
    // Released before the checks, so that they also cover the removal of the temporary file:
    // neither the link nor its target may go with it.
    temp.reset();
    EXPECT_EQ(Describe(target), "'keep'");
    EXPECT_EQ(Describe(name), "link");

    // A caller that opens the plain name itself (create-always) replaces
    // the link, never the file it points to; a dangling link is refused.
    Rc::Local<File> file;
    // Create-always deletes what is at the name and then creates a new file. Deleting removes the
    // link itself, so the write below goes to a plain file.
    ASSERT_EQ(Open(file, name, kCreateAlways, kReadWrite), "");
    file.write(data, sizeof data);
    file.close();
    EXPECT_EQ(Describe(name), "'bad'");
    EXPECT_EQ(Describe(target), "'keep'");
    // The name now holds a plain file, and symlink fails on a name that exists, so it has to be
    // removed first.
    ASSERT_EQ(unlink(name.c_str()), 0);
    ASSERT_EQ(symlink(dir.File("absent").c_str(), name.c_str()), 0);
    EXPECT_EQ(Open(file, name, kCreateAlways, kReadWrite), "Failed to Open File \"P\": Files exist.");
    EXPECT_EQ(Describe(dir.File("absent")), "missing");
    // The name came from FileSystem and not from dir, so the test removes the link itself.
    unlink(name.c_str());
}

// A close whose buffered bytes cannot reach the file says so, and the file
// is closed all the same; a file destroyed with such bytes says nothing.
TEST(File, ACloseThatLosesBytesReportsIt)
{
    TempDir dir;
    // 1,000 bytes wait in the C stream's buffer; the system takes at most
    // 100 of them.
    auto const check = [&dir] {
        std::string const path = dir.File("lost");
        Rc::Local<File> file;
        // Open gives "" on success, so the outcome then starts with "wrote"; a failed open would
        // show up in front of it and break the comparison.
        std::string outcome = Open(file, path, kCreateAlways, kWrite);
        std::string const bytes(1000, 'x');
        // All 1,000 bytes are reported as written although they are only buffered; the loss can
        // come to light no earlier than the flush in close.
        outcome += "wrote " + std::to_string(file.write(reinterpret_cast<unsigned char const*>(bytes.data()),
                                                        bytes.size()));
        LangThrown const thrown = CatchLang([&] { file.close(); });
        // The location is added only when it is not close, so the expected texts stay free of line
        // numbers while a wrong place still shows.
        outcome += ", " + std::string(thrown.Is<Lang::ErrnoException>() ? "errno " : "") +
                   Message(thrown, path) + (IsLocation(thrown.where, "close") ? "" : " at " + thrown.where);
        outcome += file.isOpen() ? ", still open" : ", closed";
        // Counts what really reached the file: 100 under the size limit and 0 on the full file
        // system.
        outcome += ", kept " + std::to_string(FileText(path).size());
        // The destructor of a file with such bytes throws nothing.
        {
            Rc::Local<File> quiet;
            Open(quiet, dir.File("quiet"), kCreateAlways, kWrite);
            // The block ends with these bytes still buffered and the limit still in force, so the
            // destructor itself meets the failing flush. An exception escaping it would end the
            // program or the check, and no outcome would be returned.
            quiet.write(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
        }
        return outcome;
    };
    EXPECT_EQ(WithFileSizeLimit(100, check), "wrote 1000, errno fflush failed: Unknown Errno, closed, kept 100");
    std::string const full = OnFullTmpfs(dir.Path(), 0, check);
    // Skips the rest where the full file system could not be set up; the check with the size limit
    // has already been made by then.
    SKIP_WITHOUT_FAILING_DEVICE(full);
    EXPECT_EQ(full, "wrote 1000, errno fflush failed: No space left on device., closed, kept 0");
}

} // namespace
