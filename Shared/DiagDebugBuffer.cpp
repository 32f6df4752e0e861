#include "Shared/DiagDebugBuffer.h"

#include "Shared/ByteOrder.h"

namespace {

constexpr u32 kStatusOffset = 4;
constexpr u32 kAnyLength = kMaxItemLength;

// Get information: u8 count at 8, then count u64 time stamps.
constexpr u32 kInfoCountOffset = 8;
constexpr u32 kInfoTimestampsOffset = 9;

// Get range response: u32 range at 8.
constexpr u32 kRangeLength = 12;
constexpr u32 kRangeOffset = 8;

// Get item: u32 item number at 4 in the request; kind at 8, status at 9 and
// the embedded item from 13 in the response.
constexpr u32 kItemReqLength = 8;
constexpr u32 kItemKindOffset = 8;
constexpr u32 kItemStatusOffset = 9;
constexpr u32 kItemOffset = 13;

// Get-range and clear requests: the header and one argument byte.
constexpr u32 kArgumentReqLength = 5;
// Clear response: the header and the u32 status.
constexpr u32 kClearRspLength = 8;

sSharedBuffer* BuildDbgSSRequest(eDbgSSCommand command, const u8* data, u32 length)
{
    return sDiagSubsystemCmd::BuildCmd(DIAG_SUBSYS_DEBUG_BUFFER, command, true, data, length, false, false);
}

} // namespace

// Each view: the subsystem-command rule (applied by the base), then its own
// command and length rule (Fits, through DIAG_VIEW_WITH_RULE); Validate does
// the same with the current flag.

// ---- get information ----

DIAG_VIEW_WITH_RULE(sDiagDbgSSGetInfoRsp, sDiagSubsystemCmd)

bool sDiagDbgSSGetInfoRsp::Fits() const
{
    if (!IsCommand(DIAG_SUBSYS_DEBUG_BUFFER, DBGSS_GET_INFO, kInfoTimestampsOffset, kAnyLength))
        return false;
    u32 count = Bytes()[kInfoCountOffset];
    return GetLE32(Bytes() + kStatusOffset) != 0 || count == 0 || Size() == kInfoTimestampsOffset + 8 * count;
}

bool sDiagDbgSSGetInfoRsp::GetStatus() const
{
    return IsValid() && GetLE32(Bytes() + kStatusOffset) == 0;
}

bool sDiagDbgSSGetInfoRsp::GetTimestamps(std::vector<unsigned long long>& timestamps) const
{
    if (!GetStatus())
        return false;
    // With status 0 the view holds exactly count stamps.
    u32 count = Bytes()[kInfoCountOffset];
    for (u32 i = 0; i < count; ++i)
        timestamps.push_back(GetLE64(Bytes() + kInfoTimestampsOffset + 8 * i));
    return true;
}

// ---- get range ----

DIAG_VIEW_WITH_RULE(sDiagDbgSSGetRangeReq, sDiagSubsystemCmd)

bool sDiagDbgSSGetRangeReq::Fits() const
{
    return IsCommand(DIAG_SUBSYS_DEBUG_BUFFER, DBGSS_GET_RANGE, kArgumentReqLength, kArgumentReqLength);
}

sSharedBuffer* sDiagDbgSSGetRangeReq::BuildRequest(unsigned char argument)
{
    return BuildDbgSSRequest(DBGSS_GET_RANGE, &argument, 1);
}

DIAG_VIEW_WITH_RULE(sDiagDbgSSGetRangeRsp, sDiagSubsystemCmd)

bool sDiagDbgSSGetRangeRsp::Fits() const
{
    return IsCommand(DIAG_SUBSYS_DEBUG_BUFFER, DBGSS_GET_RANGE, kRangeLength, kRangeLength);
}

const u8* sDiagDbgSSGetRangeRsp::GetResponse() const
{
    return IsValid() ? Bytes() : nullptr;
}

bool sDiagDbgSSGetRangeRsp::GetStatus() const
{
    return IsValid() && GetLE32(Bytes() + kStatusOffset) == 0;
}

bool sDiagDbgSSGetRangeRsp::GetRange(unsigned int& range) const
{
    if (!GetStatus())
        return false;
    range = GetLE32(Bytes() + kRangeOffset);
    return true;
}

// ---- get item ----

DIAG_VIEW_WITH_RULE(sDiagDbgSSGetItemReq, sDiagSubsystemCmd)

bool sDiagDbgSSGetItemReq::Fits() const
{
    return IsCommand(DIAG_SUBSYS_DEBUG_BUFFER, DBGSS_GET_ITEM, kItemReqLength, kItemReqLength);
}

sSharedBuffer* sDiagDbgSSGetItemReq::BuildRequest(unsigned int itemNumber)
{
    u8 number[4];
    PutLE32(number, itemNumber);
    return BuildDbgSSRequest(DBGSS_GET_ITEM, number, sizeof number);
}

DIAG_VIEW_WITH_RULE(sDiagDbgSSGetItemRsp, sDiagSubsystemCmd)

bool sDiagDbgSSGetItemRsp::Fits() const
{
    return IsCommand(DIAG_SUBSYS_DEBUG_BUFFER, DBGSS_GET_ITEM, kItemOffset, kAnyLength);
}

bool sDiagDbgSSGetItemRsp::GetStatus() const
{
    return IsValid() && GetLE32(Bytes() + kItemStatusOffset) == 0;
}

bool sDiagDbgSSGetItemRsp::IsKind(eDbgSSItemKind kind) const
{
    return GetStatus() && Bytes()[kItemKindOffset] == kind;
}

bool sDiagDbgSSGetItemRsp::IsMessage() const
{
    return IsKind(DBGSS_ITEM_MESSAGE);
}

bool sDiagDbgSSGetItemRsp::IsLog() const
{
    return IsKind(DBGSS_ITEM_LOG);
}

bool sDiagDbgSSGetItemRsp::IsEvent() const
{
    return IsKind(DBGSS_ITEM_EVENT);
}

sSharedBuffer* sDiagDbgSSGetItemRsp::GetItem() const
{
    if (!GetStatus() || Size() <= kItemOffset)
        return nullptr;
    // The item as it came from the target.
    return new sSharedBuffer(Bytes() + kItemOffset, Size() - kItemOffset, kProtocolFromTarget);
}

// ---- clear ----

DIAG_VIEW_WITH_RULE(sDiagDbgSSClearReq, sDiagSubsystemCmd)

bool sDiagDbgSSClearReq::Fits() const
{
    return IsCommand(DIAG_SUBSYS_DEBUG_BUFFER, DBGSS_CLEAR, kArgumentReqLength, kArgumentReqLength);
}

sSharedBuffer* sDiagDbgSSClearReq::BuildRequest(unsigned char argument)
{
    return BuildDbgSSRequest(DBGSS_CLEAR, &argument, 1);
}

DIAG_VIEW_WITH_RULE(sDiagDbgSSClearRsp, sDiagSubsystemCmd)

bool sDiagDbgSSClearRsp::Fits() const
{
    return IsCommand(DIAG_SUBSYS_DEBUG_BUFFER, DBGSS_CLEAR, kClearRspLength, kClearRspLength);
}

bool sDiagDbgSSClearRsp::GetStatus() const
{
    unsigned int length = 0;
    const u8* data = GetData(length);
    return data != nullptr && length >= 4 && GetLE32(data) == 0;
}
