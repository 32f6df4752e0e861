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

// Line numbers the log lines of this file name, as the app's log has them.
// Fixed values of the output: frozen, never to be updated to this source's
// own lines.
constexpr int kLineBadDiagType = 637;      // DeriveKind: a command byte the store does not know
constexpr int kLineHealthNotHeld = 1400;   // StoreDiagHealthRsp: the copy is missing
constexpr int kLineFileListNotHeld = 1460; // StoreFileListDiagReqRsp: the copy is missing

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

// What a kind-8 log packet carries as its auxiliary value.
enum eAuxHint : u8 {
    kAuxNone,          // nothing
    kAuxHintByte,      // the hint byte
    kAuxSubsystemHint, // the subsystem hint
};

struct sListedLogCode
{
    u16 code;
    eAuxHint aux;
};

// The log codes of kind 8 (ascending), each with its auxiliary value.
constexpr sListedLogCode kListedLogCodes[] = {
    // code  auxiliary value       decimal
    {0x1004, kAuxHintByte},      // 4100
    {0x1005, kAuxHintByte},      // 4101
    {0x1006, kAuxHintByte},      // 4102
    {0x1007, kAuxHintByte},      // 4103
    {0x1008, kAuxHintByte},      // 4104
    {0x1048, kAuxNone},          // 4168
    {0x1049, kAuxNone},          // 4169
    {0x104C, kAuxNone},          // 4172
    {0x104D, kAuxNone},          // 4173
    {0x1052, kAuxNone},          // 4178
    {0x1053, kAuxNone},          // 4179
    {0x1076, kAuxNone},          // 4214
    {0x1077, kAuxNone},          // 4215
    {0x1078, kAuxNone},          // 4216
    {0x1079, kAuxNone},          // 4217
    {0x107C, kAuxNone},          // 4220
    {0x1085, kAuxNone},          // 4229
    {0x1086, kAuxNone},          // 4230
    {0x1090, kAuxHintByte},      // 4240
    {0x1091, kAuxHintByte},      // 4241
    {0x10D6, kAuxHintByte},      // 4310
    {0x10D7, kAuxHintByte},      // 4311
    {0x10D8, kAuxHintByte},      // 4312
    {0x1388, kAuxHintByte},      // 5000
    {0x1389, kAuxHintByte},      // 5001
    {0x138B, kAuxHintByte},      // 5003
    {0x138C, kAuxHintByte},      // 5004
    {0x138D, kAuxHintByte},      // 5005
    {0x141B, kAuxNone},          // 5147
    {0x141C, kAuxNone},          // 5148
    {0x149F, kAuxNone},          // 5279
    {0x412F, kAuxSubsystemHint}, // 16687
    {0x512F, kAuxNone},          // 20783
    {0x5226, kAuxNone},          // 21030
    {0x5230, kAuxNone},          // 21040
    {0x713A, kAuxNone},          // 28986
    {0x7B3A, kAuxNone},          // 31546
    {0xA000, kAuxNone},          // 40960
    {0xA100, kAuxNone},          // 41216
    {0xA101, kAuxNone},          // 41217
    {0xA102, kAuxNone},          // 41218
    {0xA103, kAuxNone},          // 41219
};

constexpr bool IsAscending()
{
    for (size_t i = 1; i < std::size(kListedLogCodes); ++i)
        if (kListedLogCodes[i - 1].code >= kListedLogCodes[i].code)
            return false;
    return true;
}

constexpr size_t CountWith(eAuxHint aux)
{
    size_t n = 0;
    for (const sListedLogCode& listed : kListedLogCodes)
        n += listed.aux == aux ? 1 : 0;
    return n;
}

constexpr bool CarriesSubsystemHint(u16 code)
{
    for (const sListedLogCode& listed : kListedLogCodes)
        if (listed.code == code)
            return listed.aux == kAuxSubsystemHint;
    return false;
}

static_assert(std::size(kListedLogCodes) == 42 && IsAscending(), "42 distinct kind-8 codes, ascending");
static_assert(CountWith(kAuxHintByte) == 15, "15 kind-8 codes carry the hint byte");
static_assert(CountWith(kAuxSubsystemHint) == 1 && CarriesSubsystemHint(kLogCodeWCDMARRC),
              "the WCDMA RRC code alone carries the subsystem hint");

// The row of a kind-8 log code, or null for a code not in the list.
const sListedLogCode* FindListed(u16 code)
{
    auto at = std::lower_bound(std::begin(kListedLogCodes), std::end(kListedLogCodes), code,
                               [](const sListedLogCode& listed, u16 c) { return listed.code < c; });
    return at != std::end(kListedLogCodes) && at->code == code ? at : nullptr;
}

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
            LogPrint(kLogInfo, kTagMistrel, "%s:%d: Bad Diag type %d\n", kSource, kLineBadDiagType,
                     static_cast<int>(b[0]));
        if (toTarget) {
            kind = IsSubsysCommand(b[0]) ? ITEM_SUBSYS_REQUEST : ITEM_REQUEST;
        } else if (b[0] == DIAG_LOG_F) {
            if (length < kLogHeaderLength)
                return ITEM_SHORT_LOG;
            const sListedLogCode* listed = FindListed(GetLE16(b + 6));
            if (listed == nullptr)
                return ITEM_LOG;
            u32 hint = listed->aux == kAuxHintByte      ? mHintByte
                     : listed->aux == kAuxSubsystemHint ? mSubsystemHint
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
        HoldResponse(item, kLineFileListNotHeld);
}

void cISFStore::StoreDiagHealthRsp(const sSharedBuffer* item)
{
    if (!IsUsable(item) || item->length < 4 || item->protocolType == PROTOCOL_TO_TARGET)
        return;
    const u8* b = item->data;
    if (b[0] == DIAG_SUBSYS_CMD_F && b[1] == kSubsysFileList && Contains(kHealthCommands, GetLE16(b + 2)))
        HoldResponse(item, kLineHealthNotHeld);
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
