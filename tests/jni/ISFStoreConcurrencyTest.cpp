// One store used from several threads at once: writers alone, and writers
// while other threads open and close files under them.
#include "jni/ISFStore.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "jni/StoreTestSupport.h"

namespace {

// Item seq of writer thread t: 01, t, seq (u32), then bytes derived from both.
Bytes ThreadItem(u32 t, u32 seq)
{
    Bytes b(6 + (seq * 7 + t * 13) % 600);
    b[0] = 0x01;
    b[1] = static_cast<u8>(t);
    for (int i = 0; i < 4; ++i)
        b[2 + i] = static_cast<u8>(seq >> (8 * i));
    for (size_t i = 6; i < b.size(); ++i)
        b[i] = static_cast<u8>(seq * 31 + t * 17 + i);
    return b;
}

// A held health response from thread t, replayed at every close.
Bytes Health(u32 t, u32 seq)
{
    return Bytes{0x4B, 0x12, 0x35, 0x00, static_cast<u8>(t), static_cast<u8>(seq)};
}

size_t OpenDescriptors()
{
    size_t n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++n;
        closedir(dir);
    }
    return n;
}

// Checks every item of a file written by the writers above; per thread the
// sequence numbers must rise, and no item may be in `seen` already (it
// collects the items of all files). Returns the number of thread items.
size_t CheckThreadItems(const ISFFile& file, u32 threads, bool complete, u32 perThread, std::set<u64>& seen)
{
    std::vector<s64> last(threads, -1);
    size_t count = 0;
    for (size_t i = 1; i < file.items.size(); ++i) {
        const Bytes& b = file.items[i].bytes;
        if (b[0] == 0x4B) {
            EXPECT_EQ(b.size(), 6u);
            continue;
        }
        EXPECT_EQ(b[0], 0x01);
        if (b.size() < 6 || b[1] >= threads) {
            ADD_FAILURE() << "foreign item " << i;
            continue;
        }
        u32 t = b[1];
        u32 seq = b[2] | (b[3] << 8) | (b[4] << 16) | (static_cast<u32>(b[5]) << 24);
        EXPECT_EQ(b, ThreadItem(t, seq)) << "item " << i;
        EXPECT_TRUE(seen.insert((static_cast<u64>(t) << 32) | seq).second) << "item " << i << " stored twice";
        if (complete) {
            EXPECT_EQ(static_cast<s64>(seq), last[t] + 1) << "item " << i;
        } else {
            EXPECT_GT(static_cast<s64>(seq), last[t]) << "item " << i;
        }
        last[t] = seq;
        ++count;
    }
    for (u32 t = 0; complete && t < threads; ++t)
        EXPECT_EQ(last[t] + 1, static_cast<s64>(perThread)) << "thread " << t;
    return count;
}

} // namespace

TEST(ISFStoreConcurrency, ManyWritersOneFile)
{
    constexpr u32 kThreads = 8;
    constexpr u32 kItems = 2500;
    TempDir dir;
    std::string path = dir.File("writers.isf");
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(path), 0u);

    std::atomic<u32> failures{0};
    std::vector<std::thread> threads;
    for (u32 t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (u32 seq = 0; seq < kItems; ++seq)
                if (Write(store, 3, ThreadItem(t, seq), GetCurrentFiletime()) != 0)
                    ++failures;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0u);
    ASSERT_EQ(store.CloseFileStore(), 0u);

    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.count, 1 + kThreads * kItems);
    EXPECT_EQ(file.blocks.size(), 3u);
    std::set<u64> seen;
    EXPECT_EQ(CheckThreadItems(file, kThreads, true, kItems, seen), kThreads * kItems);
}

TEST(ISFStoreConcurrency, OpeningAndClosingWhileOthersWrite)
{
    constexpr u32 kWriters = 4;
    constexpr u32 kItems = 3000;
    constexpr u32 kOpeners = 2;
    constexpr u32 kMinCycles = 6;
    LogCapture quiet;
    TempDir dir;
    size_t descriptors = OpenDescriptors();
    std::mutex pathsLock;
    std::vector<std::string> paths;

    {
        cISFStore store;
        std::atomic<u32> failures{0};
        std::atomic<u32> writersDone{0};
        std::atomic<bool> opened{false};
        std::vector<std::thread> threads;
        // Writers begin once a file is open, so the files get some of their items.
        for (u32 t = 0; t < kWriters; ++t)
            threads.emplace_back([&, t] {
                while (!opened)
                    std::this_thread::yield();
                for (u32 seq = 0; seq < kItems; ++seq) {
                    Bytes item = seq % 200 == 0 ? Health(t, seq) : ThreadItem(t, seq);
                    if (Write(store, 3, item, GetCurrentFiletime()) != 0)
                        ++failures;
                }
                ++writersDone;
            });
        // Openers keep opening new files (and now and then closing) for as
        // long as the writers run.
        for (u32 o = 0; o < kOpeners; ++o)
            threads.emplace_back([&, o] {
                for (u32 c = 0; c < kMinCycles || writersDone < kWriters; ++c) {
                    std::string path = dir.File("cycle-" + std::to_string(o) + "-" + std::to_string(c) + ".isf");
                    {
                        std::lock_guard<std::mutex> lock(pathsLock);
                        paths.push_back(path);
                    }
                    if (store.OpenNewFileStore(path) != 0)
                        ++failures;
                    opened = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    if (c % 3 == 2 && store.CloseFileStore() != 0)
                        ++failures;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(failures.load(), 0u);
        EXPECT_EQ(store.CloseFileStore(), 0u);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file was left open";

    // Items written while no file was open are dropped; every other one is in
    // exactly one file.
    size_t items = 0;
    std::set<u64> seen;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ISFFile file = ReadISF(path);
        ASSERT_EQ(file.error, "");
        ASSERT_FALSE(file.items.empty());
        EXPECT_EQ(file.items[0].kind, 5) << "the tool-version item comes first";
        items += CheckThreadItems(file, kWriters, false, kItems, seen);
    }
    EXPECT_GT(items, 0u);
    EXPECT_EQ(seen.size(), items);
}
