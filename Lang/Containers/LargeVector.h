// Lang::Containers::large_vector<T, N>: a vector of fixed-size elements that
// lives in a file instead of memory, reached through a block stream cache so
// that only a few cache blocks of N bytes are in memory at a time.
//
// The file, without a header, holds the elements at their natural offsets
// in the little-endian order of the targets, written in whole cache blocks:
//
//   offset   0                N                2N
//            | cache block 0  | cache block 1  | ...
//            | elements 0..E-1| elements E..   |
//
//   E = N / sizeof(T) elements per cache block (512 for 8-byte elements and
//   N = 4096): element n lies in cache block n >> log2(E), at slot n & (E-1),
//   bytes sizeof(T) * n onwards
//
// The cache puts 512-byte stream blocks under cache blocks of N bytes, so
// cache block k is the cache's block id (N / 512) * k. Slots of the last
// written cache block at or beyond the count hold unspecified bytes; a cache
// block written beyond the end of the file leaves zeros before it.
//
// A vector over a given file records its count when flushed: an unsigned
// 64-bit little-endian number at N times the cache blocks the elements
// occupy, or at N for no elements. A vector made without a file keeps its
// elements in a temporary file of its own, created on first access and
// removed when the vector goes; that file never receives the count.
//
// The cache's block ids are 32-bit, so a vector holds at most 2^32 / (N /
// 512) cache blocks (2^38 elements for N = 4096); resize refuses more. The
// references of get_const_reference and back point into a cache block and
// stay valid until the next operation on the vector.
//
// The vector takes no lock; its const operations change the cache and the
// current block, so its owner serialises every call.
#pragma once

#include <bit>
#include <cstring>
#include <type_traits>

#include "Mem/RefCount.h"
#include "Shared/ByteOrder.h"
#include "System/Io/BasicBlockStreamCache.h"
#include "System/Io/File.h"

namespace Lang::Containers {

namespace Private {

// The range throws of the vector ("Lang/Containers/LargeVector"), each the
// Lang::OutOfRangeException "n (<n>) out of range".
[[noreturn]] void throwSetOutOfRange(unsigned long long n);
[[noreturn]] void throwGetOutOfRange(unsigned long long n);
[[noreturn]] void throwReferenceOutOfRange(unsigned long long n);
[[noreturn]] void throwBackOfEmpty(unsigned long long n);
[[noreturn]] void throwResizeBeyondLimit(unsigned long long n);

} // namespace Private

template <class T, unsigned long long N>
class large_vector
{
    typedef System::Io::BasicBlockStreamCache<unsigned char> Cache;
    typedef Cache::Block Block;

    static_assert(std::is_trivially_copyable_v<T>, "elements are stored as their bytes");
    // Elements are kept in the blocks in their own representation, which is
    // the file's little-endian layout on the targets.
    static_assert(std::endian::native == std::endian::little, "the file holds little-endian elements");

    static constexpr unsigned long long kStreamBlockSize = 512;
    static constexpr unsigned long long kElementsPerBlock = N / sizeof(T);
    static_assert(N % kStreamBlockSize == 0 && N % sizeof(T) == 0, "a cache block holds whole stream blocks and elements");
    static_assert(std::has_single_bit(kElementsPerBlock), "elements per cache block are a power of two");
    // Slots are multiples of sizeof(T) in storage aligned for any element.
    static_assert(alignof(T) <= sizeof(T) && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    static constexpr int kBlockShift = std::countr_zero(kElementsPerBlock);
    static constexpr unsigned long long kSlotMask = kElementsPerBlock - 1;
    // Cache block ids are 32-bit: (N / 512) * k must stay below 2^32.
    static constexpr unsigned long long kMaxCacheBlocks = (1ull << 32) / (N / kStreamBlockSize);
    static constexpr unsigned long long kMaxCount = kMaxCacheBlocks * kElementsPerBlock;
    static constexpr unsigned long long kNoBlock = ~0ull;

public:
    typedef T value_type;

    // A position in the vector; made by the vector.
    class const_iterator
    {
    public:
        // The address of the element; its cache block is fetched on first
        // use and held as long as the iterator.
        T const* getConstPointer() const
        {
            if (!m_block)
                m_block = m_vector->fetch(m_index >> kBlockShift);
            return reinterpret_cast<T const*>(m_block->getConstPtr() + (m_index & kSlotMask) * sizeof(T));
        }

    private:
        friend class large_vector;

        const_iterator(large_vector const* vector, unsigned long long index) : m_vector(vector), m_index(index) {}

        large_vector const* m_vector;
        unsigned long long m_index;
        mutable Rc::Pointer<Block> m_block;
    };

    // Over a temporary file of its own.
    large_vector() : m_count(0), m_currentBlockNumber(kNoBlock) {}

    // Over the given file while it is open when the vector first reaches an
    // element (else over a temporary file). The vector closes it when it
    // goes.
    explicit large_vector(Rc::Pointer<System::Io::File> const& file)
        : m_count(0), m_file(file), m_currentBlockNumber(kNoBlock)
    {
    }

    // Releases the current block, flushes (a failure dropped), then releases
    // the cache, which writes back the dirty blocks and closes the file (a
    // temporary file is removed), and the file.
    ~large_vector()
    {
        m_currentBlock.reset();
        try {
            flush();
        } catch (...) {
            // The vector goes anyway.
        }
        m_cache.reset();
        m_file.reset();
    }

    large_vector(large_vector const&) = delete;
    large_vector& operator=(large_vector const&) = delete;

    unsigned long long size() const { return m_count; }

    // The cache, made on first use.
    Rc::Pointer<Cache>& getCache() const
    {
        if (m_cache)
            return m_cache;
        Rc::Pointer<System::Io::BasicStream<unsigned char>> stream;
        if (m_file && m_file->isOpen())
            stream = m_file;
        else
            stream = System::Io::File::createTemp();
        Rc::Pointer<System::Io::BasicBlockStream<unsigned char>> blockStream;
        blockStream.create(stream, kStreamBlockSize);
        m_cache.create(blockStream, N);
        return m_cache;
    }

    // A copy of element n; n at or past the count throws.
    T get(unsigned long long n) const
    {
        if (n >= m_count)
            Private::throwGetOutOfRange(n);
        Rc::Pointer<Block> const block(&reach(n));
        T value;
        std::memcpy(&value, block->getConstPtr() + (n & kSlotMask) * sizeof(T), sizeof(T));
        return value;
    }

    // Element n inside the current cache block. The reference stays valid
    // until the next operation on the vector, which may reuse the block.
    T const& get_const_reference(unsigned long long n) const
    {
        if (n >= m_count)
            Private::throwReferenceOutOfRange(n);
        return *reinterpret_cast<T const*>(reach(n).getConstPtr() + (n & kSlotMask) * sizeof(T));
    }

    // Stores element n; n at or past the count throws.
    large_vector& set(unsigned long long n, T const& value)
    {
        if (n >= m_count)
            Private::throwSetOutOfRange(n);
        reach(n).set((n & kSlotMask) * sizeof(T), reinterpret_cast<unsigned char const*>(&value), sizeof(T));
        return *this;
    }

    // The count becomes n; new elements are unspecified until set. A count
    // beyond the 32-bit cache block ids throws.
    void resize(unsigned long long n)
    {
        if (n > kMaxCount)
            Private::throwResizeBeyondLimit(n);
        m_count = n;
    }

    // The last element; an empty vector throws "n (0) out of range". The
    // reference stays valid until the next operation on the vector.
    T const& back() const
    {
        if (m_count == 0)
            Private::throwBackOfEmpty(m_count);
        // Through the current block: appends ask for the end of the data
        // once per record.
        return get_const_reference(m_count - 1);
    }

    // Writes the dirty blocks to a given file opened for writing and records
    // the count behind the elements; nothing for a temporary file.
    void flush()
    {
        if (!m_cache || !m_file)
            return;
        unsigned int const access = m_file->getAccess();
        if (access != System::Io::FileAccessMode::Write && access != System::Io::FileAccessMode::ReadWrite)
            return;
        m_cache->commit();
        m_file->flush();
        unsigned long long const blocks = (m_count + kSlotMask) >> kBlockShift;
        m_file->seek(static_cast<long long>(N * (blocks == 0 ? 1 : blocks)), System::Io::SeekFrom::Begin);
        unsigned char count[sizeof(unsigned long long)];
        PutLE64(count, m_count);
        m_file->write(count, sizeof count);
    }

private:
    // The cache block k, counted by the caller.
    Rc::Pointer<Block> fetch(unsigned long long k) const
    {
        Rc::Pointer<Cache>& cache = getCache();
        return cache->getBlock(static_cast<unsigned int>(cache->getBlocksPerCacheBlock() * k));
    }

    // The cache block of element n, held as the current block.
    Block& reach(unsigned long long n) const
    {
        unsigned long long const k = n >> kBlockShift;
        if (k != m_currentBlockNumber) {
            m_currentBlock = fetch(k);
            m_currentBlockNumber = k;
        }
        return *m_currentBlock;
    }

    unsigned long long m_count;
    Rc::Pointer<System::Io::File> m_file;
    mutable Rc::Pointer<Cache> m_cache;
    mutable Rc::Pointer<Block> m_currentBlock;
    mutable unsigned long long m_currentBlockNumber;
};

} // namespace Lang::Containers
