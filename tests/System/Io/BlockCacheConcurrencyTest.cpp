// getBlock from several threads at once: every thread gets the block it
// asked for with the stream's bytes in it, while the others make the cache
// reuse the blocks they have released.
#include "System/Io/BasicBlockStreamCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "System/Io/BasicMemoryStream.h"
#include "Support/RecordingStream.h"

namespace {

typedef System::Io::BasicBlockStreamCache<unsigned char> Cache;

constexpr unsigned long long kBlockSize = 512;
constexpr unsigned long long kCacheBytes = 4096;
constexpr unsigned int kCacheBlocks = 6;
constexpr int kThreads = 4;
constexpr int kRounds = 3000;

TEST(BlockCacheConcurrency, EveryThreadGetsTheBlockItAskedFor)
{
    Bytes const content = Counting(kCacheBlocks * kCacheBytes);
    Rc::Pointer<System::Io::BasicMemoryStream<unsigned char>> stream;
    stream.create();
    stream->write(content.data(), content.size());
    Rc::Pointer<System::Io::BasicBlockStream<unsigned char>> blocks;
    blocks.create(stream, kBlockSize);
    Rc::Pointer<Cache> cache;
    cache.create(blocks, kCacheBytes);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                unsigned int const k = static_cast<unsigned int>(i * (t + 1) + t) % kCacheBlocks;
                unsigned int const id = 8 * k;
                Rc::Pointer<Cache::Block> const block = cache->getBlock(id);
                // Every other round a second block is held at the same time.
                Rc::Pointer<Cache::Block> const second = i % 2 == 0 ? cache->getBlock(8 * ((k + 1) % kCacheBlocks))
                                                                     : Rc::Pointer<Cache::Block>();
                unsigned char const* data = block->getConstPtr();
                size_t const base = static_cast<size_t>(k) * kCacheBytes;
                if (block->getId() != id || data[0] != content[base] || data[kCacheBytes - 1] != content[base + kCacheBytes - 1])
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
