// cISFStore: writes DIAG items into one ISF item-store file at a time
// (file layout, item kinds and how it writes them in Shared/ISFLayout.h).
//
// The Java side opens a file, hands over items one by one and closes the
// file; the store appends each item's record at the end of the file, fills
// its entry in the current index block in place, and at close writes the
// held responses once more, the block table and the trailer. Every write is
// a positioned write on a file descriptor, so a failed write leaves nothing
// behind that could disturb the next item, and an interrupted file still
// holds every complete item with its entry.
//
// One mutex serialises opening, writing and closing; it is not recursive,
// so everything that runs under it writes further items through
// InternalWriteItem.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Shared/ISFLayout.h"
#include "Shared/Log.h"
#include "Shared/SharedBuffer.h"
#include "Shared/WCDMARRCAccumulator.h"
#include "jni/FileTime.h"

// The protocol type in front of each item from Java. The store accepts
// 0-10, 30-38, 60-141 and 508-514 and carries the value on as the item
// buffer's protocol type, except 514, which becomes 4 with item kind 7.
enum eProtocolType : u32
{
    PROTOCOL_FROM_TARGET = kProtocolFromTarget,
    PROTOCOL_TO_TARGET = kProtocolToTarget,
    PROTOCOL_TO_TARGET_KIND_7 = 514,
};

// Result codes of the store.
constexpr u32 kISFOk = 0;
constexpr u32 kISFFileError = 9;       // cannot open or write the file, or the store is inconsistent
constexpr u32 kISFInvalidItem = 22;
constexpr u32 kISFBadArgument = 160;   // no open file, no data or a zero length

class cISFStore
{
public:
    cISFStore();
    // Finishes any open file first.
    virtual ~cISFStore();

    cISFStore(const cISFStore&) = delete;
    cISFStore& operator=(const cISFStore&) = delete;

    // Creates (or empties) the file at path and writes the magic and the
    // tool-version item; a store that is open is finished first (a failure
    // to finish it is logged). 0, or 9 when the file cannot be created or
    // its magic not written (a store that was open stays open when the path
    // cannot be opened at all or is not a regular file). A file whose magic
    // failed stays open: each later write tries the magic again first and
    // fails with 9 while it cannot be written.
    u32 OpenNewFileStore(std::string path);

    // An item from Java: data is one DIAG packet, command byte first.
    // 22 for a null data pointer, a type outside the accepted ranges or a
    // length outside 1..16640; otherwise as the next operation.
    u32 WriteItem(eProtocolType type, u32 length, const u8* data, FILETIME time);

    // Writes one item under the lock; ITEM_DERIVE asks for the kind to be
    // derived. An item handed over while no file is open is dropped (0).
    // The buffer stays the caller's.
    u32 WriteItem(sSharedBuffer* item, FILETIME time, eItemType kind);

    // Writes the held responses again, the block table and the trailer, and
    // closes the file. 9 when any of that failed (and a line naming the
    // file is logged), else 0 (also with no file).
    virtual u32 CloseFileStore();

    // A new 165-byte tool-version item (protocol type 3) for the given DIAG
    // time stamp; the caller owns it.
    static sSharedBuffer* GenerateToolVersion(u64 diagTimeStamp);

protected:
    // Writes one item; the caller holds the lock.
    virtual u32 InternalWriteItem(sSharedBuffer* item, FILETIME time, eItemType kind);

private:
    bool IsOpen() const { return mFd >= 0; }

    // InternalWriteItem, with the unwrapping of debug-buffer responses
    // switched off for an item that came from unwrapping.
    u32 WriteAndFollowUp(sSharedBuffer* item, FILETIME time, eItemType kind, bool unwrapDebugBuffer);

    // File layer.
    u32 WriteFile(u64 offset, const u8* data, u32 length);
    u32 WriteMagic();
    u32 WriteIndexBlock(FILETIME time);
    u32 SaveFileStore();
    void WriteToolVersion();
    u32 GetFileLength(u64& length) const;
    u32 FinishFile();
    void ClearState();

    // Item content (jni/ISFItemKinds.cpp).
    eItemType DeriveKind(const sSharedBuffer* item, eItemType kind, u32& auxValue);
    void CheckForAndUpdateHint(const sSharedBuffer* item);
    void UnwrapDebugBufferItem(const sSharedBuffer* item, FILETIME time);
    void UpdateWCDMAOTA(sSharedBuffer* item, FILETIME time);
    void StoreFileListDiagReqRsp(const sSharedBuffer* item);
    void StoreDiagHealthRsp(const sSharedBuffer* item);
    void HoldResponse(const sSharedBuffer* item, int logLine);
    u32 ReplayDiagHealthRsps();
    void DeleteDiagHealthRsps();

    int mFd;         // the open file, -1 when none
    std::string mPath; // its path, for the log
    u64 mFileEnd;    // end of the file: the store is its only writer
    bool mMagicWritten;
    u32 mTotalItems;
    u32 mWriteChunk; // largest single write
    std::vector<sIndexBlockInfo> mBlocks;
    u32 mItemsInBlock;
    u32 mHintByte;      // from 0x60, 0x63 and 0x74 packets sent to the target
    u32 mSubsystemHint; // from subsystem-9 commands sent to the target
    cWCDMARRCAccumulator mAccumulator;
    std::vector<u8> mRecord; // one item record, assembled for a single write
    std::mutex mLock;
    // Health and file-list responses, by the u16 at byte 2.
    std::map<u16, std::unique_ptr<sSharedBuffer>> mHeldResponses;
};

// Where the log line of a failed tool-version write says it comes from.
// Its line is a fixed value of the output: frozen, never to be updated to this
// source's own line.
constexpr const char* kToolVersionLogSource = "jni/ISFStore.h";
constexpr int kLineToolVersionWriteFailed = 209;

// Writes the tool-version item, stamped with the current time, as the first
// item of a new file; a failure is only logged.
inline void cISFStore::WriteToolVersion()
{
    FILETIME now = GetCurrentFiletime();
    u64 stamp = 0;
    FiletimeToCDMA(now, stamp);
    std::unique_ptr<sSharedBuffer> item(GenerateToolVersion(stamp));
    u32 result = InternalWriteItem(item.get(), now, ITEM_LOG);
    if (result != kISFOk)
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: Unable to write tool ver %lu\n", kToolVersionLogSource,
                 kLineToolVersionWriteFailed, static_cast<unsigned long>(result));
}
