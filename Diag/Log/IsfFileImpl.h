// Diag::Log::IsfFileImpl: ISF item-store files, read and written. The
// layout, what a reader takes from it, and how this writer and the item
// store of the JNI layer each fill it are drawn in Shared/ISFLayout.h; the
// constants below are that header's, under this class's names.
//
// Reading keeps the index block and the data window it read last; the
// window is refilled only for an item whose bytes it does not hold, starting
// at that item, so reading in file order reads each byte about once. A
// packet is made straight from its item's bytes in the window, and the
// packet handed out last is made again for the next one once nothing else
// holds it, so reading packets in order allocates nothing per packet.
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
#include "Diag/Log/IsfPacketImpl.h"
#include "Lang/String.h"
#include "Shared/ISFLayout.h"
#include "System/Io/File.h"
#include "System/Path.h"
#include "System/Threading/Mutex.h"

namespace Diag::Log {

class IsfFileImpl : public FileImpl
{
public:
    static constexpr unsigned int kMagic = kISFMagic;
    static constexpr unsigned int kChainMagic = kISFTrailerMagic; // also the trailer's tag
    static constexpr unsigned long long kMagicSize = ::kMagicSize;  // the first index block follows

    static constexpr unsigned int kBlockShift = ::kBlockShift;
    static constexpr unsigned long long kEntriesPerBlock = ::kEntriesPerBlock; // 8192
    static constexpr unsigned long long kEntryMask = kEntriesPerBlock - 1;
    static constexpr unsigned long long kEntrySize = ::kEntrySize;
    static constexpr unsigned long long kLinkOffset = kBlockNextOffset; // 57,344
    static constexpr unsigned long long kBaseTimeOffset = kBlockBaseTimeOffset;
    static constexpr unsigned long long kIndexBlockSize = ::kIndexBlockSize; // 57,360

    static constexpr unsigned long long kBlockInfoSize = kBlockRecordSize;
    static constexpr unsigned long long kTrailerSize = ::kTrailerSize;
    static constexpr unsigned long long kTrailerCountOffset = ::kTrailerCountOffset;
    static constexpr unsigned long long kTrailerTagOffset = kTrailerMagicOffset;

    static constexpr unsigned long long kTicksPerMs = kFiletimeTicksPerMs;

    // The writer's record buffer: it is written before it would fill.
    static constexpr unsigned long long kDataBufferCapacity = 1ull << 20;
    // The entry's 16-bit length holds the stored bytes.
    static constexpr unsigned long long kMaxStoredLength = 0xFFFF;

    // Entry flags.
    static constexpr unsigned char kKindMask = ::kKindMask;
    static constexpr unsigned int kWidthShift = kTimeWidthShift;
    static constexpr unsigned char kWidthMask = kTimeWidthMask;
    static constexpr unsigned char kAuxiliaryFlag = kAuxValueFlag;
    static constexpr unsigned long long kAuxiliarySize = kAuxValueSize;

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

    // An item's stored bytes where a buffer of the reader holds them (valid
    // until the next read), its kind and its PC time.
    struct StoredItem
    {
        unsigned char const* bytes;
        unsigned long long length;
        unsigned char kind;
        System::Time::DateTime pcTime;
    };
    // Item `index` (below the count) read through the caches.
    StoredItem readStored(unsigned long long index);

    Rc::Pointer<System::Io::File> m_file;
    unsigned int m_nMagic = kMagic;
    std::vector<IndexBlockInfo> m_blocks;
    unsigned long long m_nItemCount = 0;
    unsigned long long m_nFileSize = 0;
    Rc::Pointer<IndexBuffer> m_readIndex;
    Rc::Pointer<DataBuffer> m_readData;
    // The packet handed out last, made again over the next packet when
    // nothing else holds it any more; the bytes of an item whose code byte
    // goes back in, for its packet.
    Rc::Pointer<IsfPacketImpl> m_lastPacket;
    Rc::Local<Buffer> m_packetItem;
    // The writer's buffers; empty until an item is appended.
    Rc::Pointer<IndexBuffer> m_writeIndex;
    Rc::Pointer<DataBuffer> m_writeData;
    System::Threading::Mutex m_mutex;
};

} // namespace Diag::Log
