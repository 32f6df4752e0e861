// A write-back cache of fixed-size blocks over a byte stream.
//
// BasicBlockStream<T> views a stream as numbered blocks of one size:
//
//   stream   | block 0 | block 1 | block 2 | ... | block s-1 | partial |
//            0         b         2b                          s*b
//
//   b  block size
//   s  stored block count: the whole blocks the stream holds, the stream's
//      size divided by b when the view is made; raised by every write that
//      ends beyond it
//
// BasicBlockStreamCache<T> keeps runs of blocks in memory as cache blocks
// (Block): a cache block of id i covers the blocks i to i + p - 1, where p,
// the blocks per cache block, is the cache's byte count divided by b,
// rounded up. Cache blocks live in eight lists, chosen by the low three bits
// of the id, most recently handed out first. getBlock(i):
//
//   1. takes the cache's lock for its whole run;
//   2. finds a block of id i in list i & 7 and moves it to the front; else
//   3. reuses the free block (held by the list alone) nearest the back when
//      the list holds at least two blocks, writing it back first if it is
//      dirty, or makes a new block at the front; gives it the id i and
//      loads it from the stream;
//   4. returns the block, its reference taken while the lock is held.
//
// A block held by a caller (reference count 2 or more) is never reused, so
// each list keeps two blocks plus one for each block a caller holds; blocks
// go only with the cache. A dirty block is written back when it is reused
// or when the cache is committed or destroyed; one whose write-back fails
// stays dirty.
//
// Loading reads the block's bytes while they lie below the stored block
// count; whatever a short read leaves, and every block at or beyond the
// stored end, reads as zeros, so a block never shows bytes of the block that
// used its storage before. A load that throws leaves the block invalid, so
// it is never found under the id it failed to load.
//
// Only getBlock locks. commit(), write() and the block operations take no
// lock: the cache's owner runs them apart from getBlock and from each other.
#pragma once

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>

#include "Lang/Traits/Copy.h"
#include "Mem/RefCount.h"
#include "System/Io/BasicStream.h"
#include "System/Threading/Mutex.h"

namespace System::Io {

namespace Private {

// The throws of the cache ("System/Io/BasicBlockStreamCache").
[[noreturn]] void throwDirtyIdChange();
[[noreturn]] void throwIdChangeInUse();
[[noreturn]] void throwModifyInvalid();
[[noreturn]] void throwOutOfBoundsWrite();
[[noreturn]] void throwPointerIntoInvalid();
[[noreturn]] void throwLoadInvalid();
[[noreturn]] void throwReadIntoDirty();
[[noreturn]] void throwWriteInvalid();
[[noreturn]] void throwBlockNotTaken();

} // namespace Private

template <class T>
class BasicBlockStream : public Rc::IRefCount
{
public:
    // Asks the stream for its size by a seek to its end (the stream's
    // position stays there).
    BasicBlockStream(Rc::Pointer<BasicStream<T>> const& stream, unsigned long long blockSize)
        : m_stream(stream), m_blockSize(blockSize), m_storedBlockCount(0)
    {
        unsigned long long const size = m_stream->seek(0, SeekFrom::End);
        if (m_blockSize != 0)
            setStoredBlockCount(size / m_blockSize);
    }

    BasicStream<T>& getStream() const { return *m_stream; }

    unsigned long long getBlockSize() const { return m_blockSize; }

    unsigned int getStoredBlockCount() const { return m_storedBlockCount; }

    // The count is 32-bit like the cache's block ids: a larger one is kept
    // as the largest 32-bit value.
    void setStoredBlockCount(unsigned long long count)
    {
        m_storedBlockCount = static_cast<unsigned int>(std::min<unsigned long long>(count, kMaxStoredBlockCount));
    }

    // Closes the stream, a failure dropped, and releases it.
    virtual ~BasicBlockStream()
    {
        try {
            if (m_stream)
                m_stream->close();
        } catch (...) {
            // The stream goes anyway.
        }
    }

    BasicBlockStream(BasicBlockStream const&) = delete;
    BasicBlockStream& operator=(BasicBlockStream const&) = delete;

private:
    static constexpr unsigned long long kMaxStoredBlockCount = 0xFFFFFFFF;

    Rc::Pointer<BasicStream<T>> m_stream;
    unsigned long long m_blockSize;
    unsigned int m_storedBlockCount;
};

template <class T>
class BasicBlockStreamCache : public Rc::IRefCount
{
    static constexpr unsigned int kListCount = 8;
    static constexpr unsigned int kListMask = kListCount - 1;
    // The list's own reference and one more: some caller holds the block.
    static constexpr long long kInUseCount = 2;
    // A list reuses a free block once it holds this many.
    static constexpr unsigned long long kReusedListSize = 2;

public:
    // The id of a block that holds nothing yet.
    static constexpr unsigned int INVALID_ID = 0xFFFFFFFF;

    class Block : public Rc::IRefCount
    {
    public:
        // Storage for one cache block, zeroed; the id is invalid.
        explicit Block(BasicBlockStreamCache* cache)
            : m_cache(cache), m_id(INVALID_ID), m_data(new T[cache->getBlockSize() * cache->getBlocksPerCacheBlock()]()),
              m_size(cache->getBlockSize() * cache->getBlocksPerCacheBlock()), m_dirty(false)
        {
        }

        unsigned int getId() const { return m_id; }

        unsigned long long getSize() const { return m_size; }

        bool isDirty() const { return m_dirty; }

        // Refused for a dirty block and for one that a caller holds.
        void setId(unsigned int id)
        {
            if (id == m_id)
                return;
            if (m_dirty)
                Private::throwDirtyIdChange();
            if (this->getRef() >= kInUseCount)
                Private::throwIdChangeInUse();
            m_id = id;
        }

        // Loads the block's bytes (see the header comment).
        void read()
        {
            if (m_id == INVALID_ID)
                Private::throwLoadInvalid();
            if (m_dirty)
                Private::throwReadIntoDirty();
            BasicBlockStream<T>& blockStream = m_cache->getBlockStream();
            unsigned long long loaded = 0;
            try {
                if (m_id < blockStream.getStoredBlockCount()) {
                    BasicStream<T>& stream = blockStream.getStream();
                    stream.seek(static_cast<long long>(blockStream.getBlockSize() * m_id), SeekFrom::Begin);
                    while (loaded < m_size) {
                        unsigned long long const n = stream.read(m_data.get() + loaded, m_size - loaded);
                        if (n == 0)
                            break;
                        loaded += std::min(n, m_size - loaded);
                    }
                }
            } catch (...) {
                m_id = INVALID_ID;
                throw;
            }
            std::fill(m_data.get() + loaded, m_data.get() + m_size, T());
        }

        // Writes a dirty block back at the place of its id.
        void write()
        {
            if (!m_dirty)
                return;
            if (m_id == INVALID_ID)
                Private::throwWriteInvalid();
            m_cache->write(m_data.get(), m_id);
            m_dirty = false;
        }

        // Copies length elements into the block at offset; the block is dirty.
        void set(unsigned long long offset, T const* src, unsigned long long length)
        {
            if (m_id == INVALID_ID)
                Private::throwModifyInvalid();
            if (length > m_size || offset > m_size - length)
                Private::throwOutOfBoundsWrite();
            Lang::Traits::Copy<T const*, T*, true>::copy(src, src + length, m_data.get() + offset,
                                                        m_data.get() + m_size);
            m_dirty = true;
        }

        T const* getConstPtr() const
        {
            if (m_id == INVALID_ID)
                Private::throwPointerIntoInvalid();
            return m_data.get();
        }

        // A dirty block is not written.
        virtual ~Block() = default;

        Block(Block const&) = delete;
        Block& operator=(Block const&) = delete;

    private:
        BasicBlockStreamCache* m_cache;
        unsigned int m_id;
        std::unique_ptr<T[]> m_data;
        unsigned long long m_size;
        bool m_dirty;
    };

    typedef Rc::Pointer<Block> BlockPointer;

    // Blocks per cache block: bytes divided by the block size, rounded up
    // (0 for a block size of 0).
    BasicBlockStreamCache(Rc::Pointer<BasicBlockStream<T>> const& blockStream, unsigned long long bytes)
        : m_blockStream(blockStream), m_blocksPerCacheBlock(0)
    {
        unsigned long long const blockSize = m_blockStream->getBlockSize();
        if (blockSize != 0)
            m_blocksPerCacheBlock = bytes / blockSize + (bytes % blockSize != 0 ? 1 : 0);
    }

    // The cache block whose first stream block is id (see the header
    // comment). The pointer is copied while the lock is held.
    BlockPointer getBlock(unsigned int id)
    {
        // A failed unlock in the guard's destructor ends the process.
        std::lock_guard<Threading::Mutex> const lock(m_lock);
        std::list<BlockPointer>& list = m_lists[id & kListMask];
        auto candidate = list.end();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->getId() == id) {
                list.splice(list.begin(), list, it);
                return list.front();
            }
            if ((*it)->getRef() < kInUseCount)
                candidate = it;
        }
        if (candidate != list.end() && list.size() >= kReusedListSize) {
            BlockPointer const reused = *candidate;
            list.splice(list.begin(), list, candidate);
            reused->write();
        } else {
            list.push_front(BlockPointer().create(this));
        }
        Block& block = *list.front();
        block.setId(id);
        block.read();
        return list.front();
    }

    // Writes every dirty block back, list 0 to 7, each from front to back.
    void commit()
    {
        for (std::list<BlockPointer>& list : m_lists)
            for (BlockPointer const& block : list)
                block->write();
    }

    // Writes one cache block's bytes at the place of stream block id,
    // lengthening the stream first when id lies beyond its stored blocks.
    void write(T const* data, unsigned int id)
    {
        BasicBlockStream<T>& blockStream = *m_blockStream;
        BasicStream<T>& stream = blockStream.getStream();
        unsigned long long const blockSize = blockStream.getBlockSize();
        if (blockStream.getStoredBlockCount() < id)
            stream.setSize(blockSize * id);
        stream.seek(static_cast<long long>(blockSize * id), SeekFrom::Begin);
        // A short write is repeated with the rest; one that takes nothing
        // throws, so the block stays dirty.
        unsigned long long const size = blockSize * m_blocksPerCacheBlock;
        unsigned long long written = 0;
        while (written < size) {
            unsigned long long const n = stream.write(data + written, size - written);
            if (n == 0)
                Private::throwBlockNotTaken();
            written += std::min(n, size - written);
        }
        unsigned long long const end = static_cast<unsigned long long>(id) + m_blocksPerCacheBlock;
        if (end > blockStream.getStoredBlockCount())
            blockStream.setStoredBlockCount(end);
    }

    BasicBlockStream<T>& getBlockStream() const { return *m_blockStream; }

    unsigned long long getBlockSize() const { return m_blockStream->getBlockSize(); }

    unsigned long long getBlocksPerCacheBlock() const { return m_blocksPerCacheBlock; }

    // Commits, a failure dropped; then releases every block and the block
    // stream (which closes the stream).
    virtual ~BasicBlockStreamCache()
    {
        try {
            commit();
        } catch (...) {
            // The blocks go anyway.
        }
    }

    BasicBlockStreamCache(BasicBlockStreamCache const&) = delete;
    BasicBlockStreamCache& operator=(BasicBlockStreamCache const&) = delete;

private:
    Rc::Pointer<BasicBlockStream<T>> m_blockStream;
    unsigned long long m_blocksPerCacheBlock;
    std::list<BlockPointer> m_lists[kListCount];
    Threading::Mutex m_lock;
};

} // namespace System::Io
