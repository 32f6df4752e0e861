// The store entry points from several threads at once: writers and closers
// on handles that other threads keep replacing with new stores and
// deleting. Every handle is either live or answers 160, and every file is
// whole once its store is deleted.
#include "jni/Entry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Shared/Types.h"
#include "Support/FakeJni.h"
#include "Support/ISFReader.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

TEST(EntryConcurrency, WritesAndClosesWhileStoresComeAndGo)
{
    constexpr u32 kSlots = 4;
    constexpr u32 kWriters = 4;
    constexpr u32 kWrites = 400;
    constexpr u32 kCreators = 2;
    constexpr u32 kCycles = 25;
    LogCapture quiet;
    TempDir dir;
    FakeJni jni;
    JNIEnv* env = jni.Env();

    // Arrays and strings are made before the threads start.
    const Bytes item = Hex("03 00 00 00 01 AA BB CC");
    jbyteArray array = jni.NewArray(item);
    std::vector<std::string> paths;
    std::vector<jstring> strings;
    for (u32 i = 0; i < kCreators * kCycles; ++i) {
        paths.push_back(dir.File("store-" + std::to_string(i) + ".isf"));
        strings.push_back(jni.NewString(paths.back()));
    }

    std::atomic<jlong> slots[kSlots];
    for (std::atomic<jlong>& slot : slots)
        slot = 0;
    std::atomic<u32> unexpected{0};
    std::atomic<u32> creatorsDone{0};
    std::atomic<u32> written{0};
    std::vector<std::thread> threads;
    for (u32 w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            // For as long as stores come and go, and at least kWrites times.
            for (u32 i = 0; i < kWrites || creatorsDone < kCreators; ++i) {
                jlong handle = slots[(i + w) % kSlots].load();
                jint result = Java_com_vellicor_vlx_tallomar_cISFStore_WriteItem(env, nullptr, handle, array);
                if (result == 0)
                    ++written;
                else if (result != 160)
                    ++unexpected;
                if (i % 50 == 49 && Java_com_vellicor_vlx_tallomar_cISFStore_CloseFileStore(env, nullptr, handle) != 0)
                    ++unexpected;
            }
        });
    for (u32 c = 0; c < kCreators; ++c)
        threads.emplace_back([&, c] {
            for (u32 i = 0; i < kCycles; ++i) {
                jlong handle = Java_com_vellicor_vlx_tallomar_cISFStore_GetISFStore(env, nullptr);
                jstring path = strings[c * kCycles + i];
                if (Java_com_vellicor_vlx_tallomar_cISFStore_OpenNewFileStore(env, nullptr, handle, path) != 0)
                    ++unexpected;
                jlong old = slots[(c + i) % kSlots].exchange(handle);
                Java_com_vellicor_vlx_tallomar_cISFStore_DeleteISFStore(env, nullptr, old);
            }
            ++creatorsDone;
        });
    for (std::thread& t : threads)
        t.join();
    // The last stores are live: a write to each reaches its file, however
    // the threads above happened to be scheduled.
    for (std::atomic<jlong>& slot : slots) {
        if (Java_com_vellicor_vlx_tallomar_cISFStore_WriteItem(env, nullptr, slot.load(), array) == 0)
            ++written;
        else
            ++unexpected;
    }
    for (std::atomic<jlong>& slot : slots)
        Java_com_vellicor_vlx_tallomar_cISFStore_DeleteISFStore(env, nullptr, slot.exchange(0));

    EXPECT_EQ(unexpected.load(), 0u);
    EXPECT_GT(written.load(), 0u) << "some writes reached a live store";
    EXPECT_EQ(jni.obtained.load(), jni.released.load());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ISFFile file = ReadISF(path);
        ASSERT_EQ(file.error, "");
        ASSERT_FALSE(file.items.empty());
        EXPECT_EQ(file.items[0].kind, 5) << "the tool-version item comes first";
        for (size_t i = 1; i < file.items.size(); ++i)
            EXPECT_EQ(file.items[i].bytes, Bytes(item.begin() + 4, item.end())) << i;
    }
}
