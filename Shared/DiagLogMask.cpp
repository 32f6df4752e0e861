#include "Shared/DiagLogMask.h"

#include <cstring>

#include "Shared/ByteOrder.h"

namespace {

// Bits 12-15 of a log code are its equipment, bits 0-11 its item.
constexpr u32 kEquipmentShift = 12;
constexpr u32 kItemMask = 0xFFF;

// Extended log mask: u16 bit count at 1, mask from 3.
constexpr u32 kMaskExBitsOffset = 1;
constexpr u32 kMaskExMaskOffset = 3;

// Log configuration: u32 fields.
constexpr u32 kConfigOpOffset = 4;
constexpr u32 kConfigReqEquipOffset = 8;
constexpr u32 kConfigReqBitsOffset = 12;
constexpr u32 kConfigReqMaskOffset = 16;
constexpr u32 kConfigRspStatusOffset = 8;
constexpr u32 kConfigRspRangesOffset = 12;
constexpr u32 kConfigRspEquipOffset = 12;
constexpr u32 kConfigRspBitsOffset = 16;
constexpr u32 kConfigRspMaskOffset = 20;
// Command and operation; with the sixteen counts of operation 1; the
// equipment of a get-mask request; a response's fields before the mask.
constexpr u32 kConfigShortLength = 8;
constexpr u32 kConfigRangesLength = kConfigRspRangesOffset + 16 * 4;
constexpr u32 kConfigGetMaskReqLength = 12;
constexpr u32 kConfigRspHeaderLength = 12;
// Statuses 0-2 are the ones a response may carry.
constexpr u32 kConfigStatusLimit = 3;

// Bytes of a mask of bits bits, computed wide so any u32 count is safe.
u64 MaskBytes(u64 bits)
{
    return (bits + 7) / 8;
}

bool MaskArgumentsOk(const void* mask, u32 bits, eLogEquipID equipment)
{
    return mask != nullptr && equipment <= LOG_EQUIP_ID_LAST && bits >= 1 && bits <= kMaxLogMaskBits;
}

// The codes of a mask of n bits held by a view, and n into bits: false, and
// nothing set, when the conversion would not take the mask.
bool CodesOfMask(const u8* mask, u32 n, eLogEquipID equipment, bool reverse, unsigned int& bits,
                 std::set<unsigned int>& codes)
{
    if (!MaskArgumentsOk(mask, n, equipment))
        return false;
    BuildLogCodesFromMask(mask, n, equipment, codes, reverse);
    bits = n;
    return true;
}

} // namespace

void BuildLogMaskFromCodes(unsigned char* mask, unsigned int bits, eLogEquipID equipment,
                           const std::set<unsigned int>& codes, bool reverse)
{
    if (!MaskArgumentsOk(mask, bits, equipment))
        return;
    u32 bytes = static_cast<u32>(MaskBytes(bits));
    memset(mask, 0, bytes);
    for (unsigned int code : codes) {
        u32 codeEquipment = (code >> kEquipmentShift) & 0xF;
        // The set is ascending, so no later code has this equipment.
        if (codeEquipment > equipment)
            break;
        u32 item = code & kItemMask;
        if (codeEquipment == equipment && item < bits)
            mask[item / 8] |= static_cast<u8>(1u << (item % 8));
    }
    if (reverse)
        ReverseBits(mask, bytes);
}

void BuildLogCodesFromMask(const unsigned char* mask, unsigned int bits, eLogEquipID equipment,
                           std::set<unsigned int>& codes, bool reverse)
{
    if (!MaskArgumentsOk(mask, bits, equipment))
        return;
    u8 copy[kMaxLogMaskBits / 8];
    u32 bytes = static_cast<u32>(MaskBytes(bits));
    memcpy(copy, mask, bytes);
    if (reverse)
        ReverseBits(copy, bytes);
    for (u32 item = 0; item < bits; ++item)
        if ((copy[item / 8] >> (item % 8)) & 1)
            codes.insert((equipment << kEquipmentShift) + item);
}

unsigned char* ReverseBits(unsigned char* data, unsigned int length)
{
    for (u32 i = 0; i < length; ++i) {
        u8 in = data[i];
        u8 out = 0;
        for (u32 bit = 0; bit < 8; ++bit)
            if ((in >> bit) & 1)
                out |= static_cast<u8>(0x80 >> bit);
        data[i] = out;
    }
    return data;
}

// ---- extended log mask ----

DIAG_VIEW_WITH_RULE(sDiagLogMaskExReq, sDiagBuffer)

bool sDiagLogMaskExReq::Fits() const
{
    if (mBuffer->protocolType != kProtocolToTarget || Bytes()[0] != DIAG_EXT_LOGMASK_F ||
        Size() < kMaskExMaskOffset)
        return false;
    u32 n = GetLE16(Bytes() + kMaskExBitsOffset);
    // n = 0 asks for the bit count; any other n sets a mask of n bits.
    return n <= kMaxLogMaskBits && Size() == MaskBytes(n) + kMaskExMaskOffset;
}

bool sDiagLogMaskExReq::DoesContainLogMask() const
{
    return IsValid() && Size() > kMaskExMaskOffset;
}

unsigned int sDiagLogMaskExReq::GetRequestedBits() const
{
    return IsValid() ? GetLE16(Bytes() + kMaskExBitsOffset) : 0;
}

const u8* sDiagLogMaskExReq::GetRequest() const
{
    return IsValid() ? Bytes() : nullptr;
}

const u8* sDiagLogMaskExReq::GetLogMask(unsigned int& bits) const
{
    if (!DoesContainLogMask())
        return nullptr;
    bits = GetRequestedBits();
    return Bytes() + kMaskExMaskOffset;
}

bool sDiagLogMaskExReq::GetRequestedLogCodes(unsigned int& bits, std::set<unsigned int>& codes) const
{
    unsigned int n = 0;
    const u8* mask = GetLogMask(n);
    return CodesOfMask(mask, n, kLogMaskExEquipment, true, bits, codes);
}

sSharedBuffer* sDiagLogMaskExReq::BuildGetBitCountReq()
{
    const u8 noBits[2] = {0, 0};
    return BuildBuffer(DIAG_EXT_LOGMASK_F, true, noBits, sizeof noBits);
}

sSharedBuffer* sDiagLogMaskExReq::BuildSetMaskReq(unsigned int bits, const std::set<unsigned int>& codes)
{
    if (bits < 1 || bits > kMaxLogMaskBits)
        return nullptr;
    // The bit count and the mask, behind the command byte.
    u8 data[2 + kMaxLogMaskBits / 8];
    PutLE16(data, static_cast<u16>(bits));
    BuildLogMaskFromCodes(data + 2, bits, kLogMaskExEquipment, codes, true);
    return BuildBuffer(DIAG_EXT_LOGMASK_F, true, data, static_cast<u32>(2 + MaskBytes(bits)));
}

DIAG_VIEW_WITH_RULE(sDiagLogMaskExRsp, sDiagBuffer)

bool sDiagLogMaskExRsp::Fits() const
{
    if (mBuffer->protocolType != kProtocolFromTarget || Bytes()[0] != DIAG_EXT_LOGMASK_F)
        return false;
    // A lone command byte answers a request the target does not serve.
    if (Size() == 1)
        return true;
    if (Size() < kMaskExMaskOffset)
        return false;
    u32 n = GetLE16(Bytes() + kMaskExBitsOffset);
    return n >= 1 && n <= kMaxLogMaskBits && MaskBytes(n) + kMaskExMaskOffset <= Size();
}

bool sDiagLogMaskExRsp::DoesContainLogMask() const
{
    return IsValid() && Size() > 1;
}

unsigned int sDiagLogMaskExRsp::GetSupportedBits() const
{
    // The count needs all three bytes of command and field.
    if (!IsValid() || Size() < kMaskExMaskOffset)
        return 0;
    return GetLE16(Bytes() + kMaskExBitsOffset);
}

const u8* sDiagLogMaskExRsp::GetLogMask(unsigned int& bits) const
{
    if (!DoesContainLogMask())
        return nullptr;
    bits = GetSupportedBits();
    return Bytes() + kMaskExMaskOffset;
}

bool sDiagLogMaskExRsp::GetValidLogCodes(unsigned int& bits, std::set<unsigned int>& codes) const
{
    unsigned int n = 0;
    const u8* mask = GetLogMask(n);
    return CodesOfMask(mask, n, kLogMaskExEquipment, true, bits, codes);
}

// ---- log configuration ----

namespace {

// The command code is the first byte; the other three bytes of the first
// u32 are not looked at.
bool IsLogConfig(const u8* bytes)
{
    return bytes[0] == DIAG_LOG_CONFIG_F;
}

// A request of the operation with extra bytes after it (at most an
// equipment, a bit count and the widest mask).
sSharedBuffer* BuildConfigReq(u32 operation, const u8* extra, u32 extraLength)
{
    // Behind the command byte: the rest of the command u32 (zeros), then the
    // operation, then the extra bytes.
    constexpr u32 kOpAt = 3;
    constexpr u32 kExtraAt = kOpAt + 4;
    u8 data[kExtraAt + 8 + kMaxLogMaskBits / 8] = {};
    PutLE32(data + kOpAt, operation);
    if (extraLength != 0)
        memcpy(data + kExtraAt, extra, extraLength);
    return sDiagBuffer::BuildBuffer(DIAG_LOG_CONFIG_F, true, data, kExtraAt + extraLength);
}

} // namespace

DIAG_VIEW_WITH_RULE(sDiagLogConfigReq, sDiagBuffer)

bool sDiagLogConfigReq::Fits() const
{
    if (mBuffer->protocolType != kProtocolToTarget || !IsLogConfig(Bytes()) || Size() < kConfigShortLength)
        return false;
    switch (GetLE32(Bytes() + kConfigOpOffset)) {
    case LOG_CONFIG_DISABLE_OP:
    case LOG_CONFIG_GET_RANGES_OP:
        return Size() == kConfigShortLength;
    case LOG_CONFIG_SET_MASK_OP: {
        // At least one mask byte after the fixed fields.
        if (Size() < kConfigReqMaskOffset + 1)
            return false;
        u32 n = GetLE32(Bytes() + kConfigReqBitsOffset);
        return GetLE32(Bytes() + kConfigReqEquipOffset) <= LOG_EQUIP_ID_LAST && n <= kMaxLogMaskBits &&
               Size() == MaskBytes(n) + kConfigReqMaskOffset;
    }
    case LOG_CONFIG_GET_MASK_OP:
        return Size() == kConfigGetMaskReqLength && GetLE32(Bytes() + kConfigReqEquipOffset) <= LOG_EQUIP_ID_LAST;
    default:
        return false;
    }
}

bool sDiagLogConfigReq::GetEquipIDForReq(eLogEquipID& equipment) const
{
    u32 op = GetRequestedOp();
    if (op != LOG_CONFIG_SET_MASK_OP && op != LOG_CONFIG_GET_MASK_OP)
        return false;
    u32 id = GetLE32(Bytes() + kConfigReqEquipOffset);
    if (id > LOG_EQUIP_ID_LAST)
        return false;
    equipment = static_cast<eLogEquipID>(id);
    return true;
}

const u8* sDiagLogConfigReq::GetRequest() const
{
    return IsValid() ? Bytes() : nullptr;
}

unsigned int sDiagLogConfigReq::GetRequestedOp() const
{
    return IsValid() ? GetLE32(Bytes() + kConfigOpOffset) : LOG_CONFIG_NO_OP;
}

const u8* sDiagLogConfigReq::GetLogMask(unsigned int& bits, eLogEquipID& equipment) const
{
    if (GetRequestedOp() != LOG_CONFIG_SET_MASK_OP || !GetEquipIDForReq(equipment))
        return nullptr;
    bits = GetLE32(Bytes() + kConfigReqBitsOffset);
    return Bytes() + kConfigReqMaskOffset;
}

bool sDiagLogConfigReq::GetRequestedLogCodes(unsigned int& bits, eLogEquipID& equipment,
                                             std::set<unsigned int>& codes) const
{
    unsigned int n = 0;
    eLogEquipID id = LOG_EQUIP_ID_LAST;
    const u8* mask = GetLogMask(n, id);
    if (!CodesOfMask(mask, n, id, false, bits, codes))
        return false;
    equipment = id;
    return true;
}

sSharedBuffer* sDiagLogConfigReq::BuildDisableLoggingReq()
{
    return BuildConfigReq(LOG_CONFIG_DISABLE_OP, nullptr, 0);
}

sSharedBuffer* sDiagLogConfigReq::BuildGetRangesReq()
{
    return BuildConfigReq(LOG_CONFIG_GET_RANGES_OP, nullptr, 0);
}

sSharedBuffer* sDiagLogConfigReq::BuildGetMaskReq(eLogEquipID equipment)
{
    if (equipment > LOG_EQUIP_ID_LAST)
        return nullptr;
    u8 id[4];
    PutLE32(id, equipment);
    return BuildConfigReq(LOG_CONFIG_GET_MASK_OP, id, sizeof id);
}

sSharedBuffer* sDiagLogConfigReq::BuildSetMaskReq(unsigned int bits, eLogEquipID equipment,
                                                  const std::set<unsigned int>& codes)
{
    if (bits < 1 || bits > kMaxLogMaskBits || equipment > LOG_EQUIP_ID_LAST)
        return nullptr;
    // Equipment, bit count and mask.
    u8 extra[8 + kMaxLogMaskBits / 8];
    PutLE32(extra, equipment);
    PutLE32(extra + 4, bits);
    BuildLogMaskFromCodes(extra + 8, bits, equipment, codes, false);
    return BuildConfigReq(LOG_CONFIG_SET_MASK_OP, extra, static_cast<u32>(8 + MaskBytes(bits)));
}

DIAG_VIEW_WITH_RULE(sDiagLogConfigRsp, sDiagBuffer)

u32 sDiagLogConfigRsp::Operation() const
{
    return GetLE32(Bytes() + kConfigOpOffset);
}

u32 sDiagLogConfigRsp::Status() const
{
    return GetLE32(Bytes() + kConfigRspStatusOffset);
}

bool sDiagLogConfigRsp::Fits() const
{
    if (mBuffer->protocolType != kProtocolFromTarget || !IsLogConfig(Bytes()) || Size() < kConfigRspHeaderLength ||
        Status() >= kConfigStatusLimit)
        return false;
    switch (Operation()) {
    case LOG_CONFIG_DISABLE_OP:
    case LOG_CONFIG_SET_MASK_OP:
        return true;
    case LOG_CONFIG_GET_RANGES_OP:
        return Size() >= kConfigRangesLength;
    case LOG_CONFIG_GET_MASK_OP:
        // The bit count must be there before it is read.
        return Size() >= kConfigRspMaskOffset &&
               Size() >= kConfigRspMaskOffset + MaskBytes(GetLE32(Bytes() + kConfigRspBitsOffset));
    default:
        return false;
    }
}

bool sDiagLogConfigRsp::DoesContainBits() const
{
    return IsValid() && Operation() == LOG_CONFIG_GET_RANGES_OP && Status() == 0;
}

bool sDiagLogConfigRsp::DoesContainLogMask() const
{
    return IsValid() && Operation() == LOG_CONFIG_GET_MASK_OP && Status() == 0;
}

const u8* sDiagLogConfigRsp::GetResponse() const
{
    return IsValid() ? Bytes() : nullptr;
}

std::map<eLogEquipID, unsigned int> sDiagLogConfigRsp::GetSupportedBits() const
{
    std::map<eLogEquipID, unsigned int> counts;
    if (!DoesContainBits())
        return counts;
    for (u32 id = 0; id <= LOG_EQUIP_ID_LAST; ++id)
        counts[static_cast<eLogEquipID>(id)] = GetLE32(Bytes() + kConfigRspRangesOffset + 4 * id);
    return counts;
}

const u8* sDiagLogConfigRsp::GetLogMask(unsigned int& bits, eLogEquipID& equipment) const
{
    if (!DoesContainLogMask())
        return nullptr;
    bits = GetLE32(Bytes() + kConfigRspBitsOffset);
    equipment = static_cast<eLogEquipID>(GetLE32(Bytes() + kConfigRspEquipOffset));
    return Bytes() + kConfigRspMaskOffset;
}

bool sDiagLogConfigRsp::GetValidLogCodes(unsigned int& bits, eLogEquipID& equipment,
                                         std::set<unsigned int>& codes) const
{
    unsigned int n = 0;
    eLogEquipID id = LOG_EQUIP_ID_LAST;
    const u8* mask = GetLogMask(n, id);
    if (!CodesOfMask(mask, n, id, false, bits, codes))
        return false;
    equipment = id;
    return true;
}

unsigned int sDiagLogConfigRsp::GetRequestedOp() const
{
    return IsValid() ? Operation() : LOG_CONFIG_NO_OP;
}

bool sDiagLogConfigRsp::GetStatus() const
{
    return IsValid() && Status() == 0;
}
