// Writes that fail: a full device, and a file-size limit that stops one
// write in the middle of a file (in a forked child, so the limit stays
// there), after which more items must succeed and the file read back whole.
#include "jni/ISFStore.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "jni/StoreTestSupport.h"

namespace {

// Runs body in a child process and returns its exit status (-1 when it did
// not exit normally). The body returns 0 or the number of the step that failed.
int RunInChild(const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

u64 FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<u64>(info.st_size) : 0;
}

// Lets the process write files up to limit bytes (0: no limit beyond the hard one).
bool LimitFileSize(u64 limit)
{
    struct rlimit r;
    if (getrlimit(RLIMIT_FSIZE, &r) != 0)
        return false;
    r.rlim_cur = limit == 0 ? r.rlim_max : static_cast<rlim_t>(limit);
    return setrlimit(RLIMIT_FSIZE, &r) == 0;
}

Bytes Item(u32 number)
{
    return Numbered(number, 200 + number % 50);
}

// How often the store said it could not finish the file at path.
long FinishFailures(const LogCapture& log, const std::string& path)
{
    std::vector<std::string> texts = log.Texts();
    return std::count(texts.begin(), texts.end(), "jni/ISFStore:905: Unable to finish file store " + path + "\n");
}

} // namespace

// Only a regular file becomes a store. A FIFO is refused without blocking
// (a blocked open would hold the store's lock and stall every writer), and
// a refused path leaves the open file as it was.
TEST(ISFStoreFailure, PathsThatAreNotRegularFilesAreRefused)
{
    TempDir dir;
    std::string kept = dir.File("kept.isf");
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(kept), 0u);

    // With a reader the FIFO opens at once, and is refused by its type;
    // without one, opening would wait for a reader.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(store.OpenNewFileStore(fifo), 9u) << "a FIFO with a reader";
    char byte = 0;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing was written into it";
    close(reader);
    ASSERT_EQ(store.OpenNewFileStore(fifo), 9u) << "a FIFO without a reader";
    EXPECT_EQ(store.OpenNewFileStore(dir.Path()), 9u) << "a directory";
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(store.OpenNewFileStore("/dev/full"), 9u) << "a device";
    }

    ASSERT_EQ(Write(store, 3, Item(1), GetCurrentFiletime()), 0u);
    ASSERT_EQ(store.CloseFileStore(), 0u);
    ISFFile file = ReadISF(kept);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 2u);
    EXPECT_EQ(file.items[1].bytes, Item(1));
}

// A magic that cannot be written at open is written before the next item
// that can be: the file then reads back whole, from its first block at 4.
TEST(ISFStoreFailure, MagicWrittenLate)
{
    TempDir dir;
    std::string path = dir.File("late.isf");
    int status = RunInChild([&path] {
        if (!LimitFileSize(1))
            return 1;
        cISFStore store;
        if (store.OpenNewFileStore(path) != 9)
            return 2;
        if (Write(store, 3, Item(1), GetCurrentFiletime()) != 9)
            return 3;
        if (!LimitFileSize(0))
            return 4;
        for (u32 i = 2; i <= 4; ++i)
            if (Write(store, 3, Item(i), GetCurrentFiletime()) != 0)
                return 5;
        return store.CloseFileStore() == 0 ? 0 : 6;
    });
    ASSERT_EQ(status, 0);

    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 3u) << "the tool-version item and item 1 were refused";
    EXPECT_EQ(file.blocks[0].offset, 4u);
    for (u32 i = 2; i <= 4; ++i)
        EXPECT_EQ(file.items[i - 2].bytes, Item(i)) << i;
}

TEST(ISFStoreFailure, ItemWriteCutShortInTheMiddle)
{
    TempDir dir;
    std::string path = dir.File("cut.isf");
    int status = RunInChild([&path] {
        cISFStore store;
        if (store.OpenNewFileStore(path) != 0)
            return 1;
        for (u32 i = 1; i <= 10; ++i)
            if (Write(store, 3, Item(i), GetCurrentFiletime()) != 0)
                return 2;
        // Room for 100 more bytes: the next record is cut short.
        if (!LimitFileSize(FileSize(path) + 100))
            return 3;
        if (Write(store, 3, Item(11), GetCurrentFiletime()) != 9)
            return 4;
        if (Write(store, 3, Item(12), GetCurrentFiletime()) != 9)
            return 5;
        if (!LimitFileSize(0))
            return 6;
        for (u32 i = 13; i <= 22; ++i)
            if (Write(store, 3, Item(i), GetCurrentFiletime()) != 0)
                return 7;
        return store.CloseFileStore() == 0 ? 0 : 8;
    });
    ASSERT_EQ(status, 0);

    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 21u);
    for (u32 i = 1; i <= 10; ++i)
        EXPECT_EQ(file.items[i].bytes, Item(i)) << i;
    for (u32 i = 13; i <= 22; ++i)
        EXPECT_EQ(file.items[i - 2].bytes, Item(i)) << i;
    // The cut record's 100 bytes stay in the file, unreferenced.
    const ISFItem& before = file.items[10];
    EXPECT_EQ(file.items[11].recordOffset, before.recordOffset + before.timeWidth + before.bytes.size() + 100);
}

// A failed item right after its block was made must not make every later
// item start a block of its own.
TEST(ISFStoreFailure, FailureRightAfterANewBlock)
{
    TempDir dir;
    std::string path = dir.File("first.isf");
    int status = RunInChild([&path] {
        // The magic and the first block fit; the tool-version record does not.
        if (!LimitFileSize(4 + 57360 + 10))
            return 1;
        LogCapture log;
        cISFStore store;
        if (store.OpenNewFileStore(path) != 0)
            return 2;
        std::vector<std::string> texts = log.Texts();
        if (texts.empty() || texts.back() != "jni/ISFStore.h:209: Unable to write tool ver 9\n")
            return 3;
        if (Write(store, 3, Item(1), GetCurrentFiletime()) != 9)
            return 4;
        if (!LimitFileSize(0))
            return 5;
        for (u32 i = 2; i <= 6; ++i)
            if (Write(store, 3, Item(i), GetCurrentFiletime()) != 0)
                return 6;
        return store.CloseFileStore() == 0 ? 0 : 7;
    });
    ASSERT_EQ(status, 0);

    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.blocks.size(), 1u);
    ASSERT_EQ(file.items.size(), 5u);
    for (u32 i = 2; i <= 6; ++i)
        EXPECT_EQ(file.items[i - 2].bytes, Item(i)) << i;
}

TEST(ISFStoreFailure, BlockWriteCutShort)
{
    TempDir dir;
    std::string path = dir.File("block.isf");
    int status = RunInChild([&path] {
        LogCapture quiet;
        cISFStore store;
        if (store.OpenNewFileStore(path) != 0)
            return 1;
        for (u32 i = 1; i < 8192; ++i)
            if (Write(store, 3, Numbered(i), GetCurrentFiletime()) != 0)
                return 2;
        // The second block is cut short after 1000 bytes.
        if (!LimitFileSize(FileSize(path) + 1000))
            return 3;
        if (Write(store, 3, Numbered(8192), GetCurrentFiletime()) != 9)
            return 4;
        if (!LimitFileSize(0))
            return 5;
        for (u32 i = 8193; i <= 8195; ++i)
            if (Write(store, 3, Numbered(i), GetCurrentFiletime()) != 0)
                return 6;
        return store.CloseFileStore() == 0 ? 0 : 7;
    });
    ASSERT_EQ(status, 0);

    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.blocks.size(), 2u);
    ASSERT_EQ(file.items.size(), 8195u);
    const ISFItem& before = file.items[8191];
    EXPECT_EQ(file.blocks[1].offset, before.recordOffset + before.timeWidth + before.bytes.size() + 1000);
    EXPECT_EQ(file.blocks[0].next, file.blocks[1].offset);
    for (u32 i = 8193; i <= 8195; ++i)
        EXPECT_EQ(file.items[i - 1].bytes, Numbered(i)) << i;
}

TEST(ISFStoreFailure, CloseReportsWhatItCouldNotWrite)
{
    TempDir dir;
    const Bytes health = Hex("4B 12 35 00 01 02 03 04");
    struct Case
    {
        bool held;  // a held response is written again at close
        u64 room;   // bytes the file may still grow by
    };
    for (Case c : {Case{true, 0}, Case{false, 0}, Case{false, 20}}) {
        std::string path = dir.File("close" + std::to_string(c.held) + std::to_string(c.room) + ".isf");
        int status = RunInChild([&] {
            LogCapture log;
            cISFStore store;
            if (store.OpenNewFileStore(path) != 0)
                return 1;
            if (c.held && Write(store, 3, health, GetCurrentFiletime()) != 0)
                return 2;
            if (!LimitFileSize(FileSize(path) + c.room))
                return 3;
            if (store.CloseFileStore() != 9)
                return 4;
            if (FinishFailures(log, path) != 1)
                return 8;
            if (!LimitFileSize(0))
                return 5;
            // The store is closed now and opens the next file as usual.
            if (Write(store, 3, Item(1), GetCurrentFiletime()) != 0 || store.CloseFileStore() != 0)
                return 6;
            if (store.OpenNewFileStore(path + ".next") != 0 || store.CloseFileStore() != 0)
                return 7;
            return 0;
        });
        EXPECT_EQ(status, 0) << c.held << " " << c.room;
        EXPECT_NE(ReadISF(path).error, "") << "no trailer";
        EXPECT_EQ(ReadISF(path + ".next").error, "");
    }
}

// Opening the next file finishes the one open now; when that fails, the
// open goes ahead and a line names the file that was left unfinished.
TEST(ISFStoreFailure, FailedFinishOnReopenIsLogged)
{
    TempDir dir;
    std::string first = dir.File("first.isf");
    std::string second = dir.File("second.isf");
    int status = RunInChild([&] {
        LogCapture log;
        cISFStore store;
        if (store.OpenNewFileStore(first) != 0 || Write(store, 3, Item(1), GetCurrentFiletime()) != 0)
            return 1;
        // No room for the first file's block table; the second, shorter
        // when opened, still fits.
        if (!LimitFileSize(FileSize(first)))
            return 2;
        if (store.OpenNewFileStore(second) != 0)
            return 3;
        if (FinishFailures(log, first) != 1)
            return 4;
        if (!LimitFileSize(0))
            return 5;
        return store.CloseFileStore() == 0 && FinishFailures(log, second) == 0 ? 0 : 6;
    });
    ASSERT_EQ(status, 0);
    EXPECT_NE(ReadISF(first).error, "") << "no trailer";
    EXPECT_EQ(ReadISF(second).error, "");
}
