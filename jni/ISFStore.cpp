#include "jni/ISFStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kSource = "jni/ISFStore";
// The line that reports a file that could not be finished; no other line
// of the store has this number.
// A fixed value of the output: frozen, never to be updated to this source's
// own line.
constexpr int kLineFinishFailed = 905;

// Line numbers the log lines of this file name, as the app's log has them.
// Fixed values of the output: frozen, never to be updated to this source's
// own lines.
constexpr int kLineInvalidJavaItem = 478;   // WriteItem from Java: null data or a refused protocol type
constexpr int kLineInvalidItem = 527;       // WriteItem of a buffer: no data or a length out of range
constexpr int kLineItemCountCorrupt = 755;  // InternalWriteItem: item count and blocks disagree
constexpr int kLineFileLengthCorrupt = 775; // InternalWriteItem: the file ends inside its newest block

// Largest single write: bigger writes go out in pieces of this size.
constexpr u32 kWriteChunk = 0x4000;

bool IsAcceptedProtocol(u32 type)
{
    return type <= 10 || (type >= 30 && type <= 38) || (type >= 60 && type <= 141) ||
           (type >= 508 && type <= 514);
}

// Closes a descriptor that was not handed on, also when an exception passes.
class cFileDescriptor
{
public:
    explicit cFileDescriptor(int fd) : mFd(fd) {}
    ~cFileDescriptor()
    {
        if (mFd >= 0)
            close(mFd);
    }
    cFileDescriptor(const cFileDescriptor&) = delete;
    cFileDescriptor& operator=(const cFileDescriptor&) = delete;

    int Get() const { return mFd; }
    int Release()
    {
        int fd = mFd;
        mFd = -1;
        return fd;
    }

private:
    int mFd;
};

} // namespace

cISFStore::cISFStore()
    : mFd(-1), mFileEnd(0), mMagicWritten(false), mTotalItems(0), mWriteChunk(kWriteChunk), mItemsInBlock(0), mHintByte(0xFFFFFFFF),
      mSubsystemHint(0xFFFFFFFF), mRecord(kMaxRecordHeader + kMaxItemLength)
{
}

cISFStore::~cISFStore()
{
    CloseFileStore();
    DeleteDiagHealthRsps();
}

u32 cISFStore::OpenNewFileStore(std::string path)
{
    std::lock_guard<std::mutex> lock(mLock);

    // Opened without truncation: the path may name the file that is open
    // now, which must be finished before it is emptied. Opened without
    // blocking: a FIFO would stall here, with the lock held, every writer of
    // the store; anything but a regular file is refused. A path that is
    // refused or cannot be opened leaves everything as it was.
    cFileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    struct stat info;
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return kISFFileError;
    int flags = fcntl(file.Get(), F_GETFL);
    if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return kISFFileError;

    FinishFile();

    // Emptied only when it holds bytes (the file just finished may be this
    // one): ext4 flushes a file at close that was truncated, which costs
    // tens of milliseconds for a new, empty file.
    if (fstat(file.Get(), &info) != 0 || (info.st_size > 0 && ftruncate(file.Get(), 0) != 0))
        return kISFFileError;

    mFd = file.Release();
    mPath = path;
    // The magic's place is kept even when it cannot be written now, so the
    // first block never lands on it; the write is tried again before every
    // later write of this file.
    mFileEnd = kMagicSize;
    mMagicWritten = false;
    u32 result = WriteMagic();

    WriteToolVersion();
    return result;
}

u32 cISFStore::WriteMagic()
{
    u8 magic[kMagicSize];
    PutLE32(magic, kISFMagic);
    u32 result = WriteFile(0, magic, sizeof magic);
    mMagicWritten = result == kISFOk;
    return result;
}

u32 cISFStore::WriteItem(eProtocolType type, u32 length, const u8* data, FILETIME time)
{
    if (data == nullptr || !IsAcceptedProtocol(type)) {
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: invalid item written\n", kSource, kLineInvalidJavaItem);
        return kISFInvalidItem;
    }
    bool kind7 = type == PROTOCOL_TO_TARGET_KIND_7;
    // A length outside 1..kMaxItemLength gives an empty buffer, which the
    // next step refuses.
    sSharedBuffer item(data, length, kind7 ? static_cast<u32>(PROTOCOL_TO_TARGET) : static_cast<u32>(type));
    return WriteItem(&item, time, kind7 ? ITEM_PROTOCOL_514 : ITEM_DERIVE);
}

u32 cISFStore::WriteItem(sSharedBuffer* item, FILETIME time, eItemType kind)
{
    if (!IsUsable(item)) {
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: invalid item written\n", kSource, kLineInvalidItem);
        return kISFInvalidItem;
    }

    std::lock_guard<std::mutex> lock(mLock);
    if (!IsOpen())
        return kISFOk;
    u32 result = InternalWriteItem(item, time, kind);
    StoreFileListDiagReqRsp(item);
    StoreDiagHealthRsp(item);
    return result;
}

u32 cISFStore::CloseFileStore()
{
    std::lock_guard<std::mutex> lock(mLock);
    return FinishFile();
}

u32 cISFStore::InternalWriteItem(sSharedBuffer* item, FILETIME time, eItemType kind)
{
    return WriteAndFollowUp(item, time, kind, true);
}

u32 cISFStore::WriteAndFollowUp(sSharedBuffer* item, FILETIME time, eItemType kind, bool unwrapDebugBuffer)
{
    if (!IsUsable(item))
        return kISFBadArgument;

    u32 auxValue = kNoAuxValue;
    kind = DeriveKind(item, kind, auxValue);

    if (!IsOpen() || (!mMagicWritten && WriteMagic() != kISFOk))
        return kISFFileError;

    // A new block only when there is none or the newest is full, so that a
    // failed write right after a block was made does not make another.
    if (mBlocks.empty() || mItemsInBlock == kEntriesPerBlock) {
        u32 result = WriteIndexBlock(time);
        if (result != kISFOk)
            return result;
    }

    if (mTotalItems != static_cast<u32>(mBlocks.size() - 1) * kEntriesPerBlock + mItemsInBlock) {
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: Corrupt file store detected!", kSource, kLineItemCountCorrupt);
        return kISFFileError;
    }

    u64 end = 0;
    if (GetFileLength(end) != kISFOk)
        return kISFFileError;
    const sIndexBlockInfo block = mBlocks.back();
    if (end < block.offset + kIndexBlockSize) {
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: Corrupt file store detected!!", kSource, kLineFileLengthCorrupt);
        return kISFFileError;
    }

    cRecordHeader header(time / kFiletimeTicksPerMs, block.baseTime, auxValue);
    cIndex entry;
    entry.flags = static_cast<u8>((static_cast<u32>(kind) & kKindMask) | header.Flags());
    entry.position = static_cast<u32>(end - (block.offset + kIndexBlockSize));
    entry.length = static_cast<u16>(item->length);
    u8 entryBytes[kEntrySize];
    entry.Encode(entryBytes);

    // Header and item bytes go out together: the same bytes at the same
    // offsets as two writes, with one call fewer.
    memcpy(mRecord.data(), header.Bytes(), header.Length());
    memcpy(mRecord.data() + header.Length(), item->data, item->length);
    u32 result = WriteFile(end, mRecord.data(), header.Length() + item->length);
    if (result == kISFOk)
        result = WriteFile(block.offset + static_cast<u64>(kEntrySize) * mItemsInBlock, entryBytes, kEntrySize);
    if (result != kISFOk)
        return result;

    ++mItemsInBlock;
    ++mTotalItems;

    // Items that give rise to further items; their results are dropped.
    if (kind == ITEM_SUBSYS_RESPONSE && unwrapDebugBuffer)
        UnwrapDebugBufferItem(item, time);
    else if (kind == ITEM_LISTED_LOG)
        UpdateWCDMAOTA(item, time);
    return kISFOk;
}

u32 cISFStore::WriteFile(u64 offset, const u8* data, u32 length)
{
    if (!IsOpen() || length == 0 || data == nullptr)
        return kISFBadArgument;

    u32 written = 0;
    while (written < length) {
        u32 piece = std::min(length - written, mWriteChunk);
        ssize_t n = pwrite(mFd, data + written, piece, static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return kISFFileError;
        written += static_cast<u32>(n);
        mFileEnd = std::max(mFileEnd, offset + written);
    }
    return kISFOk;
}

u32 cISFStore::WriteIndexBlock(FILETIME time)
{
    u64 end = 0;
    if (GetFileLength(end) != kISFOk)
        return kISFFileError;

    // Entries and next-block link all zero; only the base time is set.
    std::vector<u8> image(kIndexBlockSize, 0);
    u64 baseTime = time / kFiletimeTicksPerMs;
    PutLE64(image.data() + kBlockBaseTimeOffset, baseTime);
    u32 result = WriteFile(end, image.data(), kIndexBlockSize);
    if (result != kISFOk)
        return result;

    if (!mBlocks.empty()) {
        u8 link[8];
        PutLE64(link, end);
        result = WriteFile(mBlocks.back().offset + kBlockNextOffset, link, sizeof link);
        if (result != kISFOk)
            return result;
    }

    mBlocks.push_back({end, baseTime});
    mItemsInBlock = 0;
    return kISFOk;
}

u32 cISFStore::SaveFileStore()
{
    u64 end = 0;
    if (GetFileLength(end) != kISFOk)
        return kISFFileError;

    u64 tableLength = static_cast<u64>(mBlocks.size()) * kBlockRecordSize;
    if (!mBlocks.empty()) {
        std::vector<u8> table(tableLength);
        for (size_t i = 0; i < mBlocks.size(); ++i) {
            PutLE64(&table[i * kBlockRecordSize], mBlocks[i].offset);
            PutLE64(&table[i * kBlockRecordSize + 8], mBlocks[i].baseTime);
        }
        u32 result = WriteFile(end, table.data(), static_cast<u32>(tableLength));
        if (result != kISFOk)
            return result;
    }

    u8 trailer[kTrailerSize] = {};
    PutLE32(trailer + kTrailerCountOffset, mTotalItems);
    PutLE32(trailer + kTrailerMagicOffset, kISFTrailerMagic);
    return WriteFile(end + tableLength, trailer, kTrailerSize);
}

u32 cISFStore::GetFileLength(u64& length) const
{
    if (!IsOpen())
        return kISFFileError;
    length = mFileEnd;
    return kISFOk;
}

// Finishes the open file (held responses, block table, trailer) and forgets
// it; the lock is held. 9 when any part of that failed, which is also
// logged with the file's path: a caller that opens the next file does not
// see the result.
u32 cISFStore::FinishFile()
{
    u32 result = kISFOk;
    if (IsOpen()) {
        if (ReplayDiagHealthRsps() != kISFOk)
            result = kISFFileError;
        if (!mMagicWritten && WriteMagic() != kISFOk)
            result = kISFFileError;
        if (SaveFileStore() != kISFOk)
            result = kISFFileError;
        if (close(mFd) != 0)
            result = kISFFileError;
        mFd = -1;
        if (result != kISFOk)
            LogPrint(kLogInfo, kTagMistrel, "%s:%d: Unable to finish file store %s\n", kSource, kLineFinishFailed,
                     mPath.c_str());
    }
    ClearState();
    return result;
}

// Forgets the current file's counters and blocks; an open file is closed
// without writing anything more.
void cISFStore::ClearState()
{
    mItemsInBlock = 0;
    mTotalItems = 0;
    mBlocks.clear();
    if (IsOpen()) {
        close(mFd);
        mFd = -1;
    }
    mFileEnd = 0;
    mPath.clear();
}
