// The block stream and its cache over recording and memory streams: stored
// counts, which block is found, reused or added, what is read and written
// to the stream for it, and the refusals.
#include "System/Io/BasicBlockStreamCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "System/Io/BasicMemoryStream.h"
#include "Support/LangThrown.h"
#include "Support/RecordingStream.h"

namespace {

// The stream's log, one text per call with its arguments and result. `seek 0 2 -> 1000` is a seek
// to the end that found 1000 bytes. Comparing whole logs also catches calls that should not
// happen.
typedef std::vector<std::string> Calls;
typedef System::Io::BasicBlockStream<unsigned char> BlockStream;
typedef System::Io::BasicBlockStreamCache<unsigned char> Cache;
typedef Cache::Block Block;

// The shape the file-backed vector uses: 512-byte blocks, 4096-byte cache
// blocks of 8 blocks each.
constexpr unsigned long long kBlockSize = 512;
// Ids passed to `getBlock` count 512-byte blocks, not cache blocks. Neighbouring cache blocks are
// therefore 0, 8, 16 and 24, and id 8 starts at byte 8 * 512 = 4096.
constexpr unsigned long long kCacheBytes = 4096;

// Stacks the three layers over a stream type chosen by the test, so that streams which fail or
// discard can be put underneath. Each layer stays reachable, which lets a test inspect the log or
// release the layers one at a time.
template <class Stream>
struct BasicCached
{
    Rc::Pointer<Stream> stream;
    Rc::Pointer<BlockStream> blocks;
    Rc::Pointer<Cache> cache;

    explicit BasicCached(Bytes content = {}, unsigned long long blockSize = kBlockSize,
                         unsigned long long bytes = kCacheBytes)
    {
        stream.create(std::move(content));
        blocks.create(stream, blockSize);
        cache.create(blocks, bytes);
        // Counting the stored blocks has already made a seek to the end. It is dropped here so
        // that each test starts with an empty log.
        stream->take();
    }
};

typedef BasicCached<RecordingStream> Cached;

// Copies the bytes out, so the result stays as it was even if the block is later changed or reused
// for another id.
Bytes Contents(Rc::Pointer<Block> const& block)
{
    return Bytes(block->getConstPtr(), block->getConstPtr() + block->getSize());
}

// The range is not checked: `from + n` must not exceed the size of `bytes`.
Bytes Slice(Bytes const& bytes, size_t from, size_t n)
{
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + n));
}

// The count rounds down, so 1000 bytes hold one whole block of 512 and the tail is not counted. A
// block size of 0 gives 0 instead of a division by zero.
TEST(BasicBlockStream, CountsTheWholeBlocksOfTheStream)
{
    struct Row
    {
        size_t size;
        unsigned long long blockSize;
        unsigned int stored;
    } const rows[] = {
        {1000, 512, 1},
        {0, 512, 0},
        {1024, 512, 2},
        {1000, 0, 0},
    };
    for (Row const& row : rows) {
        Rc::Pointer<RecordingStream> stream;
        stream.create(Bytes(row.size));
        Rc::Pointer<BlockStream> blocks;
        blocks.create(stream, row.blockSize);
        EXPECT_EQ(blocks->getStoredBlockCount(), row.stored) << row.size << " / " << row.blockSize;
        // The size is found with a single seek to the end, even when the block size is 0.
        EXPECT_EQ(stream->take(), (Calls{"seek 0 2 -> " + std::to_string(row.size)}));
    }
}

// Here the division rounds up, unlike the stored count: 4000 bytes still need 8 blocks, and 4097
// need a ninth. A block size of 0 again gives 0.
TEST(BasicBlockStreamCache, CoversTheBytesInWholeBlocks)
{
    struct Row
    {
        unsigned long long blockSize;
        unsigned long long bytes;
        unsigned long long perCacheBlock;
    } const rows[] = {
        {512, 4096, 8},
        {512, 4000, 8},
        {512, 4097, 9},
        {512, 1, 1},
        {0, 4096, 0},
    };
    for (Row const& row : rows) {
        Cached const c({}, row.blockSize, row.bytes);
        EXPECT_EQ(c.cache->getBlocksPerCacheBlock(), row.perCacheBlock) << row.blockSize << ", " << row.bytes;
    }
    Cached const c;
    EXPECT_EQ(c.cache->getBlock(0)->getSize(), 4096u);
}

TEST(BasicBlockStreamCache, LoadsBelowTheStoredEndAndZeroesTheRest)
{
    // 5000 bytes: 9 whole blocks. Cache block 0 lies wholly inside, cache
    // block 8 holds the last 904 bytes, cache block 16 lies beyond.
    Bytes const content = Counting(5000);
    Cached c(content);
    EXPECT_EQ(c.blocks->getStoredBlockCount(), 9u);

    Rc::Pointer<Block> const first = c.cache->getBlock(0);
    EXPECT_EQ(c.stream->take(), (Calls{"seek 0 0 -> 0", "read 4096 -> 4096"}));
    EXPECT_EQ(Contents(first), Slice(content, 0, 4096));

    Rc::Pointer<Block> const second = c.cache->getBlock(8);
    // Id 8 is below the stored count of 9, so the block is loaded. The read asks for all 4096
    // bytes, gets 5000 - 4096 = 904, asks for the remaining 3192 and stops when it gets 0. The
    // partial block at the end, which the count leaves out, is thus still loaded.
    EXPECT_EQ(c.stream->take(), (Calls{"seek 4096 0 -> 4096", "read 4096 -> 904", "read 3192 -> 0"}));
    Bytes expected = Slice(content, 4096, 904);
    expected.resize(4096, 0);
    EXPECT_EQ(Contents(second), expected);

    Rc::Pointer<Block> const beyond = c.cache->getBlock(16);
    // Id 16 is not below the stored count, so the stream is not touched at all.
    EXPECT_TRUE(c.stream->take().empty());
    EXPECT_EQ(Contents(beyond), Bytes(4096, 0));
}

TEST(BasicBlockStreamCache, AReusedBlockBeyondTheEndShowsNoOldBytes)
{
    Cached c(Counting(8192));
    // Only the raw address is kept. The counted pointer dies with this statement, which leaves the
    // block free for reuse while the cache keeps it alive.
    Block* const first = c.cache->getBlock(0).get();
    c.cache->getBlock(8);
    // The stream holds 16 blocks, so id 24 lies beyond it and nothing is read over the old bytes.
    // Without explicit zeroing, the data of block 0 would show through.
    Rc::Pointer<Block> const reused = c.cache->getBlock(24);
    EXPECT_EQ(reused.get(), first);
    EXPECT_EQ(reused->getId(), 24u);
    EXPECT_EQ(Contents(reused), Bytes(4096, 0));
}

// Finding a block also moves it to the front of the list, and this order decides which block is
// given up next.
TEST(BasicBlockStreamCache, FindsAKnownBlockWithoutTheStream)
{
    Cached c(Counting(8192));
    Block* const first = c.cache->getBlock(0).get();
    c.cache->getBlock(8);
    c.stream->take();
    EXPECT_EQ(c.cache->getBlock(0).get(), first);
    EXPECT_TRUE(c.stream->take().empty());
    // Block 0 is now at the front, so block 8 is the one reused.
    EXPECT_NE(c.cache->getBlock(16).get(), first);
    EXPECT_EQ(c.cache->getBlock(0).get(), first);
    // Id 16 lies beyond the 16 stored blocks and block 8 was clean, so the exchange needed neither
    // a read nor a write.
    EXPECT_TRUE(c.stream->take().empty());
}

TEST(BasicBlockStreamCache, ReusesTheFreeBlockNearerTheBackWritingItFirst)
{
    Cached c;
    Rc::Pointer<Block> first = c.cache->getBlock(0);
    Block* const firstBlock = first.get();
    unsigned char const ab[] = {'a', 'b'};
    first->set(0, ab, 2);
    // A block that is still held is not reused, so the reference must go before block 0 can be
    // chosen.
    first.reset();
    c.cache->getBlock(8);
    EXPECT_TRUE(c.stream->take().empty());

    // The list is [8, 0]: the dirty block 0 is written at its old place,
    // then serves id 16, which lies beyond the stream.
    Rc::Pointer<Block> const third = c.cache->getBlock(16);
    EXPECT_EQ(third.get(), firstBlock);
    EXPECT_FALSE(third->isDirty());
    // Two bytes were set, but the whole cache block is written.
    EXPECT_EQ(c.stream->take(), (Calls{"seek 0 0 -> 0", "write 4096 -> 4096"}));
    Bytes expected(4096, 0);
    expected[0] = 'a';
    expected[1] = 'b';
    EXPECT_EQ(c.stream->content, expected);
    // The write has lengthened the stream to 4096 bytes, so the count has risen from 0 to 8. This
    // is what makes the next request for id 0 read from the stream instead of zeroing.
    EXPECT_EQ(c.blocks->getStoredBlockCount(), 8u);
    EXPECT_EQ(Contents(third), Bytes(4096, 0));

    // Block 0 comes back from the stream, in the storage of block 8.
    Rc::Pointer<Block> const again = c.cache->getBlock(0);
    EXPECT_EQ(c.stream->take(), (Calls{"seek 0 0 -> 0", "read 4096 -> 4096"}));
    EXPECT_EQ(Contents(again), expected);
}

// With every block held, none may be taken over, since its holder would suddenly see another id
// and other bytes. The cache grows by one block instead.
TEST(BasicBlockStreamCache, AddsABlockWhileBothAreHeld)
{
    Cached c;
    Rc::Pointer<Block> a = c.cache->getBlock(0);
    Rc::Pointer<Block> b = c.cache->getBlock(8);
    Rc::Pointer<Block> third = c.cache->getBlock(16);
    EXPECT_NE(third.get(), a.get());
    EXPECT_NE(third.get(), b.get());
    EXPECT_EQ(a->getId(), 0u);
    EXPECT_EQ(b->getId(), 8u);
    EXPECT_EQ(third->getId(), 16u);

    // Released, the three stay; the one nearest the back (0) is reused.
    Block* const oldest = a.get();
    a.reset();
    b.reset();
    third.reset();
    EXPECT_EQ(c.cache->getBlock(24).get(), oldest);
}

TEST(BasicBlockStreamCache, SetsUpToTheEndOfTheBlock)
{
    Cached c;
    Rc::Pointer<Block> const block = c.cache->getBlock(0);
    Bytes const source = Counting(4096);
    // Ends exactly at the edge, 4094 + 2 = 4096, which is still allowed. The full-size write after
    // it replaces these bytes too.
    block->set(4094, source.data(), 2);
    block->set(0, source.data(), 4096);
    EXPECT_EQ(Contents(block), source);

    struct Row
    {
        unsigned long long offset;
        unsigned long long length;
    } const refused[] = {{4095, 2}, {1, 4096}, {0, 4097}, {~0ull, 2}, {2, ~0ull}};
    // The last two rows guard against overflow: `~0ull + 2` wraps to 1, so a check that simply
    // adds offset and length would let them through.
    for (Row const& row : refused) {
        LangThrown const thrown = CatchLang([&] { block->set(row.offset, source.data(), row.length); });
        EXPECT_TRUE(thrown.Is<Lang::Exception>()) << row.offset << " + " << row.length;
        EXPECT_EQ(thrown.what, "Out of bounds write to cache block");
        // Both texts are compared literally, including the number in `where`, so a change to that
        // text in the cache has to be repeated here.
        EXPECT_EQ(thrown.where, "System/Io/BasicBlockStreamCache(252) : set");
    }
    EXPECT_EQ(Contents(block), source);

    // A refused write leaves a clean block clean.
    c.cache->commit();
    LangThrown const thrown = CatchLang([&] { block->set(4095, source.data(), 2); });
    EXPECT_EQ(thrown.what, "Out of bounds write to cache block");
    // The commit above cleared the mark, so a `set` that marked the block before checking the
    // range would be caught here.
    EXPECT_FALSE(block->isDirty());
}

TEST(BasicBlockStreamCache, LengthensTheStreamBeforeABlockBeyondIt)
{
    // 8 stored blocks; cache block 16 lies one cache block beyond.
    Bytes const content = Counting(4096);
    Cached c(content);
    Rc::Pointer<Block> block = c.cache->getBlock(16);
    unsigned char const x = 'x';
    block->set(0, &x, 1);
    block.reset();
    c.cache->commit();
    // Id 16 starts at 16 * 512 = 8192, past the end at 4096, so the stream is first extended to
    // that offset and the gap reads as zeros. The write then ends at 12288 bytes, which makes 24
    // blocks.
    EXPECT_EQ(c.stream->take(), (Calls{"setSize 8192", "seek 8192 0 -> 8192", "write 4096 -> 4096"}));
    EXPECT_EQ(c.blocks->getStoredBlockCount(), 24u);
    ASSERT_EQ(c.stream->content.size(), 12288u);
    EXPECT_EQ(Slice(c.stream->content, 0, 4096), content);
    EXPECT_EQ(Slice(c.stream->content, 4096, 4096), Bytes(4096, 0));
    EXPECT_EQ(c.stream->content[8192], 'x');
}

// Takes every write and size without keeping the bytes.
class Discarding : public RecordingStream
{
public:
    using RecordingStream::RecordingStream;

    // Reports everything as taken, so the cache does not try to write a remainder, and stores
    // nothing, since the offsets used with it lie near 2^41.
    unsigned long long write(unsigned char const*, unsigned long long n) override
    {
        calls.push_back("write " + std::to_string(n));
        return n;
    }

    void setSize(unsigned long long size) override { calls.push_back("setSize " + std::to_string(size)); }
};

TEST(BasicBlockStreamCache, TheLastCacheBlockBelowTwoToThe32nd)
{
    BasicCached<Discarding> c;
    // 2^32 - 8, the largest multiple of 8 that fits an unsigned 32-bit id.
    unsigned int const last = 0xFFFFFFF8;
    unsigned char const x = 'x';
    c.cache->getBlock(last)->set(0, &x, 1);
    c.cache->commit();
    // The offset is (2^32 - 8) * 512 = 2^41 - 4096, so the multiplication has to be done in 64
    // bits.
    EXPECT_EQ(c.stream->take(), (Calls{"setSize 2199023251456", "seek 2199023251456 0 -> 2199023251456", "write 4096"}));
    // The block ends at block number 2^32, one more than the counter can hold. The count stays at
    // the largest value, where wrapping would give 0 and make the stream look empty.
    EXPECT_EQ(c.blocks->getStoredBlockCount(), 0xFFFFFFFFu);
}

// A stream whose end lies at 2^42 bytes.
class Huge : public RecordingStream
{
public:
    using RecordingStream::RecordingStream;

    unsigned long long seek(long long, Lang::Enumeration<System::Io::SeekFromEnumerationTraits>) override
    {
        return 1ull << 42;
    }
};

TEST(BasicBlockStream, CountsAtMostTheLargest32BitValue)
{
    Rc::Pointer<Huge> stream;
    stream.create(Bytes());
    Rc::Pointer<BlockStream> blocks;
    blocks.create(stream, kBlockSize);
    // 2^42 / 512 is 2^33 blocks. Cutting that to 32 bits would give 0, so the count has to be
    // limited instead.
    EXPECT_EQ(blocks->getStoredBlockCount(), 0xFFFFFFFFu);
}

TEST(BasicBlockStreamCache, CommitsOnlyDirtyBlocksAndOnlyOnce)
{
    Cached c(Counting(8192));
    Rc::Pointer<Block> const a = c.cache->getBlock(0);
    Rc::Pointer<Block> const b = c.cache->getBlock(8);
    c.stream->take();
    c.cache->commit();
    EXPECT_TRUE(c.stream->take().empty());

    unsigned char const x = 'x';
    b->set(7, &x, 1);
    c.cache->commit();
    // Only the changed block is written, at its own offset, and `a` causes no call. The commit
    // also clears the mark, so the next one finds nothing to do.
    EXPECT_EQ(c.stream->take(), (Calls{"seek 4096 0 -> 4096", "write 4096 -> 4096"}));
    EXPECT_EQ(c.stream->content[4096 + 7], 'x');
    c.cache->commit();
    EXPECT_TRUE(c.stream->take().empty());
}

TEST(BasicBlockStreamCache, RefusesToMisuseABlock)
{
    Cached c;
    Rc::Pointer<Block> invalid;
    // Made directly and not through `getBlock`, so it has no id and counts as invalid. The cache
    // itself does not hand out such a block.
    invalid.create(c.cache.get());
    Rc::Pointer<Block> const held = c.cache->getBlock(0);
    Rc::Pointer<Block> const dirty = c.cache->getBlock(8);
    unsigned char const x = 'x';
    dirty->set(0, &x, 1);

    struct Row
    {
        char const* what;
        std::function<void()> call;
        char const* message;
        char const* where;
    } const rows[] = {
        {"set invalid", [&] { invalid->set(0, &x, 1); }, "Attempt to modify invalid block", "(247) : set"},
        {"pointer into invalid", [&] { invalid->getConstPtr(); }, "Attempt to get ptr into invalid block",
         "(271) : getConstPtr"},
        {"load invalid", [&] { invalid->read(); }, "Attempt to load invalid block", "(286) : read"},
        {"load dirty", [&] { dirty->read(); }, "Attempt to read into dirty cache block!", "(291) : read"},
        {"new id dirty", [&] { dirty->setId(24); }, "Attempt to change id of dirty cache block!", "(188) : setId"},
        {"new id held", [&] { held->setId(24); }, "Attempt to change id of cache block in use!", "(193) : setId"},
    };
    // `dirty` is also held, yet giving it a new id is refused for being dirty, so that check comes
    // before the one for use. `held` is clean and reaches the second check.
    for (Row const& row : rows) {
        LangThrown const thrown = CatchLang(row.call);
        EXPECT_TRUE(thrown.Is<Lang::Exception>()) << row.what;
        EXPECT_EQ(thrown.what, row.message) << row.what;
        EXPECT_EQ(thrown.where, std::string("System/Io/BasicBlockStreamCache") + row.where) << row.what;
    }
    // The same id is no change; an invalid block writes nothing.
    dirty->setId(8);
    invalid->write();
    EXPECT_TRUE(c.stream->take().empty());

    // The copy underneath does its own range check: two source bytes do not fit a target of one,
    // and it refuses instead of writing past the end.
    LangThrown const thrown = CatchLang([] {
        unsigned char const source[2] = {};
        unsigned char target[1];
        Lang::Traits::Copy<unsigned char const*, unsigned char*, true>::copy(source, source + 2, target, target + 1);
    });
    EXPECT_EQ(thrown.what, "Insufficient destination range");
    EXPECT_EQ(thrown.where, "Lang/Traits/Copy(99) : copy");
}

TEST(BasicBlockStreamCache, AFailedWriteBackLeavesTheBlockDirty)
{
    Cached c;
    Rc::Pointer<Block> block = c.cache->getBlock(0);
    unsigned char const x = 'x';
    block->set(0, &x, 1);
    c.stream->failWrites = true;
    EXPECT_THROW(c.cache->commit(), std::runtime_error);
    // The mark may only be cleared once the write has succeeded. Otherwise the next commit would
    // skip the block and its data would be lost.
    EXPECT_TRUE(block->isDirty());

    // A stream that takes part of a write gets the rest; one that takes
    // nothing is refused.
    c.stream->failWrites = false;
    c.stream->writeLimit = 0;
    c.stream->take();
    LangThrown const thrown = CatchLang([&] { c.cache->commit(); });
    // A write that takes 0 bytes makes no progress, so repeating it for the remainder would never
    // end.
    EXPECT_EQ(thrown.what, "Stream took none of the cache block");
    EXPECT_EQ(thrown.where, "System/Io/BasicBlockStreamCache(67) : write");
    EXPECT_TRUE(block->isDirty());

    c.stream->writeLimit = 1500;
    c.stream->take();
    c.cache->commit();
    // One seek is enough, because the stream's position moves on with each partial write. The
    // remainders are 4096 - 1500 = 2596 and 2596 - 1500 = 1096, and the last fits within the
    // limit.
    EXPECT_EQ(c.stream->take(),
              (Calls{"seek 0 0 -> 0", "write 4096 -> 1500", "write 2596 -> 1500", "write 1096 -> 1096"}));
    EXPECT_FALSE(block->isDirty());
    EXPECT_EQ(c.stream->content.size(), 4096u);
    EXPECT_EQ(c.stream->content[0], 'x');
}

// Reads throw while `failReads` is set.
class FailingReads : public RecordingStream
{
public:
    using RecordingStream::RecordingStream;
    // Set from the start, so the first load fails. Building the fixture is not affected, since it
    // only seeks.
    bool failReads = true;

    unsigned long long read(unsigned char* data, unsigned long long n) override
    {
        if (failReads)
            throw std::runtime_error("read error");
        return RecordingStream::read(data, n);
    }
};

TEST(BasicBlockStreamCache, AFailedLoadLeavesNoBlockUnderTheId)
{
    Bytes const content = Counting(4096);
    BasicCached<FailingReads> c(content);
    EXPECT_THROW(c.cache->getBlock(0), std::runtime_error);
    c.stream->failReads = false;
    c.stream->take();
    Rc::Pointer<Block> const block = c.cache->getBlock(0);
    // The second request has to read again. Had the failed block stayed listed under id 0, it
    // would be found without the stream and its unloaded bytes taken for content.
    EXPECT_EQ(c.stream->take(), (Calls{"seek 0 0 -> 0", "read 4096 -> 4096"}));
    EXPECT_EQ(Contents(block), content);
}

TEST(BasicBlockStreamCache, DestroyingCommitsThenClosesTheStream)
{
    Cached c;
    unsigned char const x = 'x';
    c.cache->getBlock(8)->set(1, &x, 1);
    // The byte is only marked in the cache. Releasing the cache is what writes it, after extending
    // the empty stream to the block's offset of 4096.
    c.cache.reset();
    EXPECT_EQ(c.stream->take(), (Calls{"setSize 4096", "seek 4096 0 -> 4096", "write 4096 -> 4096"}));
    c.blocks.reset();
    // Closing belongs to the block stream and comes only when it is released, after the cache has
    // written through it.
    EXPECT_EQ(c.stream->take(), (Calls{"close"}));
    EXPECT_EQ(c.stream->getRef(), 1);

    // A failing commit is dropped; the stream is closed all the same.
    Cached failing;
    failing.cache->getBlock(0)->set(0, &x, 1);
    failing.stream->failWrites = true;
    // The commit made on destruction must not let its exception out. The log below shows that the
    // write was tried and threw.
    failing.cache.reset();
    failing.blocks.reset();
    EXPECT_EQ(failing.stream->take(), (Calls{"seek 0 0 -> 0", "write 4096 -> throws", "close"}));
}

TEST(BasicBlockStreamCache, RoundTripsOverAMemoryStream)
{
    typedef System::Io::BasicMemoryStream<unsigned char> MemoryStream;
    Rc::Pointer<MemoryStream> stream;
    stream.create();
    Bytes const content = Counting(3 * 4096);
    {
        // The inner scope ends with the cache destroyed before `blocks`, the reverse of their
        // declaration. What is still dirty is thus written before the stream is closed. The memory
        // stream keeps its bytes and serves the second pair of objects.
        Rc::Pointer<BlockStream> blocks;
        blocks.create(stream, kBlockSize);
        Rc::Pointer<Cache> cache;
        cache.create(blocks, kCacheBytes);
        // The ids are 0, 8 and 16. Each block is released at the end of its statement, so the
        // third request reuses block 0 and writes it back early, while the other two wait for the
        // cache to be destroyed.
        for (unsigned int k = 0; k < 3; ++k)
            cache->getBlock(8 * k)->set(0, content.data() + 4096 * k, 4096);
    }
    ASSERT_EQ(stream->getBuffer()->size(), content.size());
    Rc::Pointer<BlockStream> blocks;
    blocks.create(stream, kBlockSize);
    // 3 * 4096 = 12288 bytes make 24 blocks of 512, so all three ids read below now lie inside the
    // stream.
    EXPECT_EQ(blocks->getStoredBlockCount(), 24u);
    Rc::Pointer<Cache> cache;
    cache.create(blocks, kCacheBytes);
    for (unsigned int k = 0; k < 3; ++k)
        EXPECT_EQ(Contents(cache->getBlock(8 * k)), Slice(content, 4096 * k, 4096)) << k;
}

} // namespace
