/*
 * Eight threads take and drop references on one shared buffer at once, and the final count shows
 * whether an update was lost.
 */
#include "Shared/SharedBuffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Support/CountedBuffer.h"

namespace {

const Bytes kBytes = {0x10, 0x20, 0x30};

} // namespace

TEST(SharedBuffer, CountsFromManyThreads)
{
    CountedBuffer::destroyed = 0;
    CountedBuffer* buffer = new CountedBuffer(kBytes, 3);
    constexpr int kThreads = 8;
    constexpr int kRounds = 10000;
    // The count starts at 0, so without this reference one thread's Release could destroy the
    // buffer while the others still use it.
    buffer->AddRef(); // held by the test until the end
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([buffer] {
            for (int i = 0; i < kRounds; ++i) {
                buffer->AddRef();
                buffer->Release();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(buffer->refCount, 1u);
    EXPECT_EQ(CountedBuffer::destroyed, 0);
    buffer->Release();
    EXPECT_EQ(CountedBuffer::destroyed, 1);
}

