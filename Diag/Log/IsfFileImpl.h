// Diag::Log::IsfFileImpl: ISF item-store files, read and written (all values
// little-endian, all structures packed). The item store of the JNI layer
// writes the same layout (jni/ISFLayout.h); the diagnostic library cannot
// reach that header, so the layout is stated here once more:
//
//   offset 0             u32 magic 0xAB603108 (0xAB603107 is read too:
//                        such a file is always read by its chain of blocks)
//   offset 4             index block 0, then the item records of block 0
//   next                 index block 1, its item records, and so on
//   end - 16 - 16 x B    block directory (closed files): B x IndexBlockInfo
//   end - 16             trailer: u64 0, u32 item count, u32 0xAB603107
//
// Index block, 57,360 bytes:
//
//   +0       8192 entries of 7 bytes (FileIndex), all zero until filled
//   +57344   u64 file offset of the next index block, 0 in the last
//   +57352   u64 base time, ms since 1601-01-01 00:00 UTC
//
// Index entry, 7 bytes: u8 flags (bits 0-4 item kind, bits 5-6 time width
// code 0/1/2/3 = 1/2/4/8 bytes, bit 7 a u32 auxiliary value follows the time
// field), u32 record offset counted from the end of the index block, u16
// length of the stored bytes.
//
// Item record: the time field (a delta from the base time in 1, 2 or 4
// bytes, or the absolute time in 8), the auxiliary value when flagged, then
// the stored bytes: an optional multi-SIM header, the command code byte
// (not stored for 0xFD, 0xFE and 0xFF: the kind tells them) and the payload.
// Item n is entry n & 0x1FFF of index block n >> 13.
//
// Reading keeps the index block and the data window it read last; the
// window is refilled only for an item whose bytes it does not hold, starting
// at that item, so reading in file order reads each byte about once.
//
// Writing fills the current index block in memory and collects the item
// records in a 1 MiB buffer. Both reach the file together (the whole block
// image, then the buffered records) when the buffer would fill, when the
// next block starts, on flush and on close; close then writes the block
// directory and the trailer. Until its first flush a new block's place is
// only reserved: the file holds what the last flush wrote.
#pragma once

#include <vector>

#include "Diag/Log/FileImpl.h"
#include "Lang/String.h"
#include "System/Io/File.h"
#include "System/Path.h"
#include "System/Threading/Mutex.h"

namespace Diag::Log {

class IsfFileImpl : public FileImpl
{
public:
    static constexpr unsigned int kMagic = 0xAB603108;
    static constexpr unsigned int kChainMagic = 0xAB603107; // also the trailer's tag
    static constexpr unsigned long long kMagicSize = 4;     // the first index block follows

    static constexpr unsigned int kBlockShift = 13;
    static constexpr unsigned long long kEntriesPerBlock = 1ull << kBlockShift; // 8192
    static constexpr unsigned long long kEntryMask = kEntriesPerBlock - 1;
    static constexpr unsigned long long kEntrySize = 7;
    static constexpr unsigned long long kLinkOffset = kEntriesPerBlock * kEntrySize; // 57,344
    static constexpr unsigned long long kBaseTimeOffset = kLinkOffset + 8;
    static constexpr unsigned long long kIndexBlockSize = kBaseTimeOffset + 8; // 57,360

    static constexpr unsigned long long kBlockInfoSize = 16;
    static constexpr unsigned long long kTrailerSize = 16;
    static constexpr unsigned long long kTrailerCountOffset = 8;
    static constexpr unsigned long long kTrailerTagOffset = 12;

    static constexpr unsigned long long kTicksPerMs = 10000;

    // The writer's record buffer: it is written before it would fill.
    static constexpr unsigned long long kDataBufferCapacity = 1ull << 20;
    // The entry's 16-bit length holds the stored bytes.
    static constexpr unsigned long long kMaxStoredLength = 0xFFFF;

    // Entry flags.
    static constexpr unsigned char kKindMask = 0x1F;
    static constexpr unsigned int kWidthShift = 5;
    static constexpr unsigned char kWidthMask = 0x03;
    static constexpr unsigned char kAuxiliaryFlag = 0x80;
    static constexpr unsigned long long kAuxiliarySize = 4;

    // One index block: its file offset and base time (ms); in the file the
    // 16-byte block directory entry.
    struct IndexBlockInfo
    {
        unsigned long long m_nOffset = 0;
        unsigned long long m_nBaseTime = 0;

        static IndexBlockInfo decode(unsigned char const* bytes);
        void encode(unsigned char* bytes) const;
    };

    // One index entry; all zero when never filled.
    struct FileIndex
    {
        unsigned char m_flags = 0;
        unsigned int m_nOffset = 0;
        unsigned short m_nLength = 0;

        static FileIndex decode(unsigned char const* bytes);
        void encode(unsigned char* bytes) const;

        unsigned char getKind() const { return m_flags & kKindMask; }
        // 1, 2, 4 or 8.
        unsigned long long getTimeSize() const;
        // The bytes in front of the stored bytes: the time field and the
        // auxiliary value.
        unsigned long long getAuxiliaryIndexSize() const;
        // The time in ms, from the time field at `bytes` and the block's base.
        unsigned long long readTime(unsigned char const* bytes, unsigned long long baseTime) const;
    };

    // One index block in memory; a new one is all zero.
    struct IndexBuffer : Rc::IRefCount
    {
        unsigned int m_nBlock = 0;
        unsigned long long m_nOffset = 0;
        unsigned char m_block[kIndexBlockSize] = {};

        FileIndex getEntry(unsigned long long entry) const;
    };

    // File bytes in memory: a read window, or the writer's records not yet
    // written. A new one has both offsets all ones and an empty buffer with
    // kDataBufferCapacity reserved.
    struct DataBuffer : Rc::IRefCount
    {
        DataBuffer();

        unsigned long long m_nBase = ~0ull;
        unsigned long long m_nStart = ~0ull; // file offset of the buffer's first byte
        Rc::Pointer<Buffer> m_buffer;

        // Whether the file bytes [pos, pos + n) are all in the buffer.
        bool holds(unsigned long long pos, unsigned long long n) const;
    };

    // The tool name, version numbers and version text are accepted and not
    // used.
    static Rc::Pointer<FileImpl> open(System::Path const& path, Lang::String const& toolName,
                                      unsigned short majorVersion, unsigned short minorVersion,
                                      Lang::String const& version, System::Io::FileAccessMode const& access);

    // Read access opens an existing file; every other access creates a new
    // one (an existing file of that name is deleted).
    IsfFileImpl(System::Path const& path, System::Io::FileAccessMode const& access);

    void close() override;

    // 0 once closed.
    unsigned long long getItemCount() override;
    Rc::Pointer<ItemImpl> getItem(unsigned long long index) override;
    unsigned long long getPacketCount() override;
    Rc::Pointer<PacketImpl> getPacket(unsigned long long index) override;

    // The appends refuse a closed file and a file opened for reading
    // ("File is closed", "File is open for reading only") and every item
    // the layout cannot hold, before anything changes.
    using FileImpl::appendItem;
    void appendItem(CommandDirection const& direction, Rc::Pointer<Command> const& command,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    void appendItem(CommandDirection const& direction, CommandId const& commandId, unsigned char const* payload,
                    unsigned long long length, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override;
    // Under the lock, the form below with the payload behind the header.
    void appendPacket(Record const* record, System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                      unsigned short processorId) override;
    void appendPacket(Record const* record, unsigned char const* payload, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId) override;

    // Writes the index block being filled and the records buffered for it.
    virtual void flush();
    // The logical end of the file: its size when opened for reading; while
    // writing, where the next block or record goes.
    virtual unsigned long long getSize() const;

    bool isOpen() const;

    ~IsfFileImpl() override = default;

private:
    typedef Rc::Pointer<Buffer> BufferPointer;

    // What the writer stores for an item: its kind, whether the multi-SIM
    // header and the code byte go in front of the payload, and the stored
    // length.
    struct ItemForm
    {
        unsigned char kind;
        bool hasIds;
        bool codeStored;
        unsigned long long storedLength;
    };
    static ItemForm classify(CommandDirection const& direction, unsigned char commandId,
                             unsigned char const* payload, unsigned long long length,
                             unsigned char subscriptionId, unsigned short processorId);
    // Throws unless the file is open for writing.
    void checkWritable(char const* function) const;
    // Starts the index block of item m_nItemCount at m_nFileSize.
    void startBlock(unsigned long long baseTime);
    void appendToBuffer(unsigned char const* data, unsigned long long n);

    // Open steps: the block list from the directory when it passes the
    // checks, else by the chain; the count of a file that was not closed.
    bool loadBlockDirectory(unsigned long long count);
    void loadBlockIndex();
    void recover();
    // The end of block b's data: the next block's offset, or the file size.
    unsigned long long getBlockEnd(unsigned long long block) const;
    // The index block b, from the caches or the file.
    IndexBuffer const& readIndex(unsigned long long block, IndexBlockInfo const& info);
    // The buffer holding the file bytes [pos, pos + need) and the bytes'
    // place in it; the window is read anew when no buffer holds them.
    unsigned char const* readRecord(unsigned long long item, unsigned long long pos, unsigned long long need,
                                    unsigned long long blockEnd);
    // Whether n bytes were read at the offset.
    bool readExactly(unsigned long long offset, unsigned char* data, unsigned long long n);

    Rc::Pointer<System::Io::File> m_file;
    unsigned int m_nMagic = kMagic;
    std::vector<IndexBlockInfo> m_blocks;
    unsigned long long m_nItemCount = 0;
    unsigned long long m_nFileSize = 0;
    Rc::Pointer<IndexBuffer> m_readIndex;
    Rc::Pointer<DataBuffer> m_readData;
    // The writer's buffers; empty until an item is appended.
    Rc::Pointer<IndexBuffer> m_writeIndex;
    Rc::Pointer<DataBuffer> m_writeData;
    System::Threading::Mutex m_mutex;
};

} // namespace Diag::Log
