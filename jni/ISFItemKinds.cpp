// What cISFStore decides from an item's content: its kind, the auxiliary
// value some log packets carry, the two hint values picked up from packets
// sent to the target, and the health and file-list responses it holds and
// writes again at close. Everything here runs under the store's lock.
//
// Byte numbers count from 0 at the command byte; "u16 at n" is the
// little-endian value of bytes n and n + 1.
#include <algorithm>
#include <iterator>

#include "Shared/DiagDebugBuffer.h"
#include "Shared/DiagLog.h"
#include "jni/ISFStore.h"

namespace {

constexpr const char* kSource = "jni/ISFStore";

// The value of a hint that has not been seen yet.
constexpr u32 kNoHint = 0xFFFFFFFF;

// Command bytes, beside those of eDiagCommand, that decide a kind.
constexpr u8 kCmdEvent60 = 0x60;
constexpr u8 kCmdEvent63 = 0x63;
constexpr u8 kCmdEvent74 = 0x74;
// The first command byte the store does not know.
constexpr u8 kCmdFirstUnknown = 0x9A;

// Subsystem ids of the held responses and the hint.
constexpr u8 kSubsysFileList = 18; // also the health commands of 0x4B
constexpr u8 kSubsysHint = 9;

// Log codes of kind 8 (ascending).
constexpr u16 kListedLogCodes[] = {
    0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x1048, 0x1049, 0x104C, 0x104D, 0x1052, 0x1053,
    0x1076, 0x1077, 0x1078, 0x1079, 0x107C, 0x1085, 0x1086, 0x1090, 0x1091, 0x10D6, 0x10D7,
    0x10D8, 0x1388, 0x1389, 0x138B, 0x138C, 0x138D, 0x141B, 0x141C, 0x149F, 0x412F, 0x512F,
    0x5226, 0x5230, 0x713A, 0x7B3A, 0xA000, 0xA100, 0xA101, 0xA102, 0xA103,
};

// Kind-8 log codes that carry the hint byte as auxiliary value (ascending).
constexpr u16 kHintByteLogCodes[] = {
    4100, 4101, 4102, 4103, 4104, 4240, 4241, 4310, 4311, 4312, 5000, 5001, 5003, 5004, 5005,
};

// Health-response commands of subsystem 18 that are held.
constexpr u16 kHealthCommands[] = {53, 55, 57, 58, 59, 60, 81, 82};

template <size_t N>
bool Contains(const u16 (&codes)[N], u16 code)
{
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

bool IsSubsysCommand(u8 command)
{
    return command == DIAG_SUBSYS_CMD_F || command == DIAG_SUBSYS_CMD_VER_2_F;
}

} // namespace

eItemType cISFStore::DeriveKind(const sSharedBuffer* item, eItemType kind, u32& auxValue)
{
    const u8* b = item->data;
    u32 length = item->length;
    bool toTarget = item->protocolType == PROTOCOL_TO_TARGET;

    if (kind == ITEM_DERIVE) {
        if (b[0] >= kCmdFirstUnknown)
            LogPrint(kLogInfo, kTagMistrel, "%s:%d: Bad Diag type %d\n", kSource, 637, static_cast<int>(b[0]));
        if (toTarget) {
            kind = IsSubsysCommand(b[0]) ? ITEM_SUBSYS_REQUEST : ITEM_REQUEST;
        } else if (b[0] == DIAG_LOG_F) {
            if (length < kLogHeaderLength)
                return ITEM_SHORT_LOG;
            u16 code = GetLE16(b + 6);
            if (!Contains(kListedLogCodes, code))
                return ITEM_LOG;
            u32 hint = Contains(kHintByteLogCodes, code) ? mHintByte
                     : code == kLogCodeWCDMARRC          ? mSubsystemHint
                                                         : kNoHint;
            if (hint != kNoHint)
                auxValue = hint;
            return ITEM_LISTED_LOG;
        } else if (b[0] == 0x1F || b[0] == 0x79 || b[0] == 0x92) {
            return ITEM_MESSAGE;
        } else if (IsSubsysCommand(b[0])) {
            return ITEM_SUBSYS_RESPONSE;
        } else if (b[0] == kCmdEvent60 || b[0] == kCmdEvent74) {
            return length == 3 && b[1] == 0 && b[2] == 0 ? ITEM_OTHER : ITEM_EVENT;
        } else {
            return ITEM_OTHER;
        }
    }

    if (toTarget)
        CheckForAndUpdateHint(item);
    return kind;
}

void cISFStore::CheckForAndUpdateHint(const sSharedBuffer* item)
{
    if (!IsUsable(item) || item->protocolType != PROTOCOL_TO_TARGET)
        return;
    const u8* b = item->data;
    u32 length = item->length;

    switch (b[0]) {
    case kCmdEvent60:
    case kCmdEvent74:
        if (length >= 14 && (GetLE16(b + 3) & 0xFFF) == 0x103 && b[13] <= 12)
            mHintByte = b[13];
        break;
    case kCmdEvent63:
        if (length >= 28 && b[27] <= 12)
            mHintByte = b[27];
        break;
    case DIAG_SUBSYS_CMD_F:
    case DIAG_SUBSYS_CMD_VER_2_F:
        if (length >= 7 && b[1] == kSubsysHint && b[2] == 0 && b[3] == 0)
            mSubsystemHint = GetLE16(b + 4) + (static_cast<u32>(b[6]) << 16);
        break;
    default:
        break;
    }
}

// A debug-buffer get-item response carries a DIAG item of its own, which is
// stored as well. One level only: an embedded item that is itself such a
// response is stored as it is, so a response nested a thousand times gives
// two items, not a thousand.
void cISFStore::UnwrapDebugBufferItem(const sSharedBuffer* item, FILETIME time)
{
    // The views count references and destroy their buffer with the last
    // one, so they look at a copy; the caller keeps the item.
    sSharedBuffer* copy = new sSharedBuffer(item->data, item->length, item->protocolType);
    sDiagSubsystemCmd command(copy);
    eDiagSubsysID id = DIAG_SUBSYS_NONE;
    unsigned int subsysCommand = 0;
    command.GetSubsystemDispatch(id, subsysCommand);
    if (id != DIAG_SUBSYS_DEBUG_BUFFER || subsysCommand != DBGSS_GET_ITEM)
        return;
    sDiagDbgSSGetItemRsp response(copy);
    if (!response.IsValid())
        return;
    std::unique_ptr<sSharedBuffer> embedded(response.GetItem());
    if (embedded)
        WriteAndFollowUp(embedded.get(), time, ITEM_DERIVE, false);
}

// Every kind-8 log packet goes to the accumulator (only 0x412F packets make
// anything); the blocks it completes are stored with the packet's time.
void cISFStore::UpdateWCDMAOTA(sSharedBuffer* item, FILETIME time)
{
    u64 stamp = 0;
    FiletimeToCDMA(time, stamp);
    for (const auto& packet : mAccumulator.ProcessItem(item, stamp))
        InternalWriteItem(packet.get(), time, ITEM_DERIVE);
}

void cISFStore::StoreFileListDiagReqRsp(const sSharedBuffer* item)
{
    if (!IsUsable(item) || item->length < 4)
        return;
    const u8* b = item->data;
    bool fileList = b[0] == DIAG_SUBSYS_CMD_VER_2_F && b[1] == kSubsysFileList;
    // A rejected request, echoed back behind the bad-command code.
    bool rejected = b[0] == DIAG_BAD_CMD_F && b[1] == DIAG_SUBSYS_CMD_VER_2_F && b[2] == kSubsysFileList;
    if (fileList || (item->protocolType != PROTOCOL_TO_TARGET && rejected))
        HoldResponse(item, 1460);
}

void cISFStore::StoreDiagHealthRsp(const sSharedBuffer* item)
{
    if (!IsUsable(item) || item->length < 4 || item->protocolType == PROTOCOL_TO_TARGET)
        return;
    const u8* b = item->data;
    if (b[0] == DIAG_SUBSYS_CMD_F && b[1] == kSubsysFileList && Contains(kHealthCommands, GetLE16(b + 2)))
        HoldResponse(item, 1400);
}

// Keeps a copy under the u16 at byte 2, replacing what was held there.
void cISFStore::HoldResponse(const sSharedBuffer* item, int logLine)
{
    u16 key = GetLE16(item->data + 2);
    mHeldResponses[key] = std::make_unique<sSharedBuffer>(item->data, item->length, item->protocolType);
    auto held = mHeldResponses.find(key);
    if (held == mHeldResponses.end() || !IsUsable(held->second.get()))
        LogPrint(kLogInfo, kTagMistrel, "%s:%d: Memory allocation error", kSource, logLine);
}

// Writes every held response again, each stamped with the time taken anew,
// in ascending key order; the caller holds the lock and has an open file.
u32 cISFStore::ReplayDiagHealthRsps()
{
    u32 result = kISFOk;
    for (auto& [key, response] : mHeldResponses)
        if (InternalWriteItem(response.get(), GetCurrentFiletime(), ITEM_DERIVE) != kISFOk)
            result = kISFFileError;
    return result;
}

void cISFStore::DeleteDiagHealthRsps()
{
    mHeldResponses.clear();
}
