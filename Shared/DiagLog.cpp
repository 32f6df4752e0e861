/*
 * Recognises DIAG log packets, reads and builds them, and extracts a message type from logs that
 * carry over-the-air messages. sDiagLog checks the packet's size against its two length fields,
 * and its getters rely on that check. sDiagOTALog also requires a log code from kOTACodes; the
 * technology found there indexes kOTAHandlers, which supplies both the length check run by
 * Validate and the type rule run by GetOTAType. An accepted log can still yield an empty type,
 * since several rules need more bytes than validation demands.
 */
#include "Shared/DiagLog.h"

#include <cstring>

#include "Shared/BitParser.h"
#include "Shared/ByteOrder.h"

namespace {

// Offsets of the log-packet header.
constexpr u32 kLength1Offset = 2;
constexpr u32 kLength2Offset = 4;
constexpr u32 kLogCodeOffset = 6;
constexpr u32 kTimestampOffset = 8;
// L1 counts the code and time stamp (12 bytes) before the log data.
constexpr u32 kLengthBeforeData = 12;
// An empty log: command, pad and L1 = 0.
constexpr u32 kEmptyLogLength = 4;

// The values index kOTAHandlers, so both must keep the same order, with kOTANone at 0 for the row
// without handlers.
enum eOTATechnology
{
    kOTANone,
    kOTACDMA,
    kOTACDMA1xEV,
    kOTAGSM,
    kOTAUMTS,
    kOTAWCDMA,
    kOTAUMB,
    kOTAWLAN,
};

struct sOTACodes
{
    u32 first;
    u32 last;
    eOTATechnology technology;
};

// The log codes sDiagOTALog accepts and the technology that checks them.
const sOTACodes kOTACodes[] = {
    {4100, 4104, kOTACDMA},     {4240, 4241, kOTACDMA},     {4310, 4312, kOTACDMA},
    {5000, 5001, kOTACDMA},     {5003, 5005, kOTACDMA},     {4214, 4217, kOTACDMA1xEV},
    {4220, 4220, kOTACDMA1xEV}, {4229, 4230, kOTACDMA1xEV}, {20783, 20783, kOTAGSM},
    {21030, 21030, kOTAGSM},    {21040, 21040, kOTAGSM},    {28986, 28986, kOTAUMTS},
    {31546, 31546, kOTAUMTS},   {16687, 16687, kOTAWCDMA},  {5147, 5148, kOTAUMB},
    {5279, 5279, kOTAWLAN},     {4168, 4169, kOTANone},     {4172, 4173, kOTANone},
    {4178, 4179, kOTANone},     {40960, 40960, kOTANone},   {41216, 41219, kOTANone},
};

// False for a code sDiagOTALog does not accept.
bool FindTechnology(u32 code, eOTATechnology& technology)
{
    for (const sOTACodes& codes : kOTACodes) {
        if (code >= codes.first && code <= codes.last) {
            technology = codes.technology;
            return true;
        }
    }
    // technology stays as the caller set it; sDiagOTALog::Validate counts on this to land on the
    // row without handlers.
    return false;
}

bool IsTechnology(u32 code, eOTATechnology technology)
{
    eOTATechnology found = kOTANone;
    return FindTechnology(code, found) && found == technology;
}

typedef bool (sDiagOTALog::*tOTAValidator)(unsigned int, const unsigned char*, unsigned int) const;
typedef std::vector<u32> (sDiagOTALog::*tOTATypeGetter)(unsigned int, const unsigned char*, unsigned int) const;

struct sOTAHandlers
{
    tOTAValidator validate;
    tOTATypeGetter type;
};

// Indexed by eOTATechnology; codes without a technology have no checks.
const sOTAHandlers kOTAHandlers[] = {
    {nullptr, nullptr},
    {&sDiagOTALog::ValidateCDMA, &sDiagOTALog::GetOTATypeCDMA},
    {&sDiagOTALog::ValidateCDMA1xEV, &sDiagOTALog::GetOTATypeCDMA1xEV},
    {&sDiagOTALog::ValidateGSM, &sDiagOTALog::GetOTATypeGSM},
    {&sDiagOTALog::ValidateUMTS, &sDiagOTALog::GetOTATypeUMTS},
    {&sDiagOTALog::ValidateWCDMA, &sDiagOTALog::GetOTATypeWCDMA},
    {&sDiagOTALog::ValidateUMB, &sDiagOTALog::GetOTATypeUMB},
    {&sDiagOTALog::ValidateWLAN, &sDiagOTALog::GetOTATypeWLAN},
};

bool HasData(const unsigned char* data, unsigned int length)
{
    return data != nullptr && length != 0;
}

// "Keeping the low 6 bits" of an over-the-air type.
u32 Low6(u32 value)
{
    return value & 63;
}

// The message type of a WCDMA RRC message on channel type c, read most-
// significant-bit first; false when the message is too short for it.
bool ReadWCDMAType(u32 c, const u8* message, u32 m, std::vector<u32>& result)
{
    cBitParser parser(message, 8 * m);
    parser.mLsbFirst = false;
    unsigned char t = 0;
    // Skips never move past the end of the message.
    auto moveTo = [&parser](u32 position) {
        parser.mBitPos = position < parser.mBitCount ? position : parser.mBitCount;
    };
    switch (c) {
    case 0:
    case 1:
    case 2:
    case 3: {
        unsigned char extended = 0;
        if (parser.Get(1, extended) != 0)
            return false;
        // A set first bit moves the type field to bit 37. In a 4-byte message the move stops at
        // bit 32, so the next Get finds no bits left and the function returns false.
        moveTo(extended != 0 ? 37 : 1);
        // Channel types 1 and 3 both take 5 bits. For c = 1, a first byte of 0x2C (0010 1100) has
        // flag 0 and then 01011, so t is 11.
        unsigned int width = c == 0 ? 2 : c == 2 ? 3 : 5;
        if (parser.Get(width, t) != 0)
            return false;
        break;
    }
    case 4:
        // Bits 11 to 14 are (message[1] >> 1) & 15, so two bytes are needed.
        moveTo(11);
        if (parser.Get(4, t) != 0)
            return false;
        break;
    case 5: {
        if (parser.Get(2, t) != 0)
            return false;
        // Type 0 is refined by four more bits: a first byte of 0x14 gives {0, 5}, while 0x80 gives
        // just {2}. Nothing is appended until both reads have succeeded.
        if (t == 0) {
            unsigned char u = 0;
            if (parser.Get(4, u) != 0)
                return false;
            result.push_back(t);
            result.push_back(u);
            return true;
        }
        break;
    }
    case 6:
    case 7:
    case 8:
        if (parser.Get(c == 6 ? 1 : c == 7 ? 4 : 2, t) != 0)
            return false;
        break;
    case 9:
    case kWCDMAChannelReassembledBCH:
    case kWCDMAChannelReassembledFACH:
        // The byte is read without the parser and its bounds check, so an empty message must be
        // caught here.
        if (m == 0)
            return false;
        t = message[0];
        break;
    default:
        return false;
    }
    result.push_back(t);
    return true;
}

} // namespace

// ---- sDiagLog ----

sDiagLog::sDiagLog(sSharedBuffer* buffer) : sDiagBuffer(buffer)
{
    if (mValid && !IsLogPacket())
        mValid = false;
}

sDiagLog::~sDiagLog() = default;

bool sDiagLog::IsLogPacket() const
{
    if (mBuffer->protocolType != kProtocolFromTarget || Bytes()[0] != DIAG_LOG_F)
        return false;
    u32 size = Size();
    if (size == kEmptyLogLength)
        return GetLE16(Bytes() + kLength1Offset) == 0;
    if (size < kLogHeaderLength)
        return false;
    u32 l1 = GetLE16(Bytes() + kLength1Offset);
    u32 l2 = GetLE16(Bytes() + kLength2Offset);
    // The fields leave out the first four bytes: a 20-byte packet must carry 16 in both. The sum
    // is done in 32 bits, so an L1 near 65535 does not wrap.
    return l1 == l2 && l1 + 4 == size;
}

bool sDiagLog::Validate()
{
    mValid = sDiagBuffer::Validate() && IsLogPacket();
    return mValid;
}

const u8* sDiagLog::GetLog() const
{
    return IsValid() ? Bytes() : nullptr;
}

unsigned int sDiagLog::GetLogCode() const
{
    // The failure value cannot be mistaken for a real code, which has 16 bits.
    return HasHeader() ? GetLE16(Bytes() + kLogCodeOffset) : 0xFFFFFFFF;
}

const u8* sDiagLog::GetLogData(unsigned int& length) const
{
    // Cleared first so that a null return comes with length 0, also for a log that has a header
    // but no data (L1 = 12).
    length = 0;
    if (!HasHeader() || GetLE16(Bytes() + kLength1Offset) == kLengthBeforeData)
        return nullptr;
    // With a full header L1 is at least 12, because IsLogPacket ties it to the packet size, so
    // this cannot wrap. A 20-byte packet gives 16 - 12 = 4.
    length = GetLE16(Bytes() + kLength1Offset) - kLengthBeforeData;
    return Bytes() + kLogHeaderLength;
}

u64 sDiagLog::GetTimestamp() const
{
    return HasHeader() ? GetLE64(Bytes() + kTimestampOffset) : 0;
}

sSharedBuffer* sDiagLog::BuildLog(unsigned int logCode, u64 time, const u8* data, unsigned int length)
{
    u32 n = data == nullptr ? 0 : (length < kMaxLogData ? length : kMaxLogData);
    u8* bytes = new u8[kLogHeaderLength + n];
    bytes[0] = DIAG_LOG_F;
    bytes[1] = 0;
    // Both fields get the same value so that the result passes IsLogPacket: 5 data bytes give 17
    // in each and a 21-byte packet.
    PutLE16(bytes + kLength1Offset, static_cast<u16>(n + kLengthBeforeData));
    PutLE16(bytes + kLength2Offset, static_cast<u16>(n + kLengthBeforeData));
    PutLE16(bytes + kLogCodeOffset, static_cast<u16>(logCode));
    PutLE64(bytes + kTimestampOffset, time);
    if (n != 0)
        memcpy(bytes + kLogHeaderLength, data, n);
    return new sSharedBuffer(kLogHeaderLength + n, bytes, kProtocolFromTarget);
}

// ---- sDiagOTALog ----

sDiagOTALog::sDiagOTALog(sSharedBuffer* buffer) : sDiagLog(buffer)
{
    sDiagOTALog::Validate();
}

sDiagOTALog::~sDiagOTALog() = default;

bool sDiagOTALog::Validate()
{
    eOTATechnology technology = kOTANone;
    mValid = sDiagLog::Validate() && HasHeader() && FindTechnology(GetLogCode(), technology);
    // Reached even when a test above failed; technology is then still kOTANone, a legal index with
    // no validator.
    tOTAValidator validator = kOTAHandlers[technology].validate;
    if (mValid && validator != nullptr) {
        unsigned int length = 0;
        const u8* data = GetLogData(length);
        // data is null for a log without data, and each validator rejects that. Codes without a
        // technology skip this step and may have no data.
        mValid = (this->*validator)(GetLogCode(), data, length);
    }
    return mValid;
}

bool sDiagOTALog::ValidateCDMA(unsigned int code, const unsigned char* data, unsigned int length) const
{
    return HasData(data, length) && length >= (code == 5000 || code == 5001 ? 4u : 2u);
}

bool sDiagOTALog::ValidateCDMA1xEV(unsigned int code, const unsigned char* data, unsigned int length) const
{
    return HasData(data, length) && length >= (code == 4229 || code == 4230 ? 2u : 12u);
}

bool sDiagOTALog::ValidateGSM(unsigned int, const unsigned char* data, unsigned int length) const
{
    return HasData(data, length) && length >= 2;
}

bool sDiagOTALog::ValidateUMTS(unsigned int code, const unsigned char* data, unsigned int length) const
{
    return HasData(data, length) && length >= (code == 31546 ? 8u : 7u);
}

bool sDiagOTALog::ValidateWCDMA(unsigned int, const unsigned char* data, unsigned int length) const
{
    return HasData(data, length) && length >= kWCDMAMessageOffset &&
           GetLE16(data + 2) + kWCDMAMessageOffset == length;
}

bool sDiagOTALog::ValidateUMB(unsigned int, const unsigned char* data, unsigned int length) const
{
    return HasData(data, length);
}

bool sDiagOTALog::ValidateWLAN(unsigned int, const unsigned char* data, unsigned int length) const
{
    return HasData(data, length);
}

std::vector<u32> sDiagOTALog::GetOTAType() const
{
    unsigned int length = 0;
    const u8* data = IsValid() ? GetLogData(length) : nullptr;
    eOTATechnology technology = kOTANone;
    if (data == nullptr || !FindTechnology(GetLogCode(), technology))
        return {};
    tOTATypeGetter getter = kOTAHandlers[technology].type;
    return getter != nullptr ? (this->*getter)(GetLogCode(), data, length) : std::vector<u32>();
}

// In each rule below d[i] is read only when i < length.

std::vector<u32> sDiagOTALog::GetOTATypeCDMA(unsigned int code, const unsigned char* d, unsigned int length) const
{
    if (!IsValid() || !IsTechnology(code, kOTACDMA) || !HasData(d, length))
        return {};
    u32 index = 1;
    bool low6 = false;
    if (code >= 4310 && code <= 4312) {
        // The top bit of d[0] moves the type one byte on, but only if that byte exists. Code 4311
        // with bytes 80 05 C7 gives 0xC7 & 63 = 7; with just 80 05 it gives 5.
        index = length >= 3 && (d[0] & 0x80) != 0 ? 2 : 1;
        low6 = code == 4311;
    } else if (code >= 5003 && code <= 5005) {
        index = 2;
        low6 = code == 5003 || code == 5004;
    } else if (code == 5000 || code == 5001) {
        index = 3;
        low6 = code == 5000;
    } else {
        low6 = code == 4100 || code == 4103;
    }
    if (index >= length)
        return {};
    return {low6 ? Low6(d[index]) : d[index]};
}

std::vector<u32> sDiagOTALog::GetOTATypeCDMA1xEV(unsigned int code, const unsigned char* d,
                                                 unsigned int length) const
{
    // Codes 4229 and 4230 pass validation but have no type rule. The others validate from 12
    // bytes, so a log of 12 or 13 bytes is valid with an empty type.
    bool typed = (code >= 4214 && code <= 4217) || code == 4220;
    // The rule reads up to d[13].
    if (!IsValid() || !IsTechnology(code, kOTACDMA1xEV) || !typed || d == nullptr || length < 14)
        return {};
    u32 t = d[12] & 127;
    std::vector<u32> result = {t, t == 11 ? static_cast<u32>(d[13] >> 6) : d[13]};
    // The third value is added only when the top three bits of d[8] are not all zero: d[12] =
    // 0x95, d[13] = 3 and d[8] = 0x40 give {21, 3, 2}.
    if (t >= 21 && t <= 23 && d[8] >= 32)
        result.push_back(d[8] >> 5);
    return result;
}

std::vector<u32> sDiagOTALog::GetOTATypeGSM(unsigned int code, const unsigned char* d, unsigned int length) const
{
    if (!IsValid() || !IsTechnology(code, kOTAGSM) || d == nullptr || length < 2)
        return {};
    return {d[0], d[1]};
}

std::vector<u32> sDiagOTALog::GetOTATypeUMTS(unsigned int code, const unsigned char* d, unsigned int length) const
{
    u32 at = code == 31546 ? 6 : 5;
    if (!IsValid() || !IsTechnology(code, kOTAUMTS) || d == nullptr || length < at + 2)
        return {};
    u32 s = d[at] & 15;
    u32 t = d[at + 1];
    // For these values of s the top two bits of t are dropped: bytes 0x35 0x42 give {5, 2}.
    if (s == 3 || s == 5 || s == 8 || s == 9)
        t = Low6(t);
    return {s, t};
}

std::vector<u32> sDiagOTALog::GetOTATypeWCDMA(unsigned int code, const unsigned char* d, unsigned int length) const
{
    if (!IsValid() || !IsTechnology(code, kOTAWCDMA) || d == nullptr || length < kWCDMAMessageOffset)
        return {};
    u32 m = GetLE16(d + 2);
    if (m > length - kWCDMAMessageOffset)
        return {};
    // The channel type is returned alone when the message is too short for its type field or the
    // channel type is not handled.
    std::vector<u32> result = {d[0]};
    std::vector<u32> type;
    if (ReadWCDMAType(d[0], d + kWCDMAMessageOffset, m, type))
        result.insert(result.end(), type.begin(), type.end());
    return result;
}

std::vector<u32> sDiagOTALog::GetOTATypeUMB(unsigned int code, const unsigned char* d, unsigned int length) const
{
    if (!IsValid() || !IsTechnology(code, kOTAUMB) || d == nullptr || length < 17)
        return {};
    // The top bit of d[16] selects the longer form and stays in the result: 0x81 0x02 gives
    // 0x0281. Such a log with fewer than 35 bytes has no type; it is not retried as the short
    // form.
    if ((d[16] & 0x80) != 0) {
        if (length < 35)
            return {};
        return {GetLE16(d + 16), d[34]};
    }
    if (length < 18)
        return {};
    return {d[16], d[17]};
}

std::vector<u32> sDiagOTALog::GetOTATypeWLAN(unsigned int code, const unsigned char* d, unsigned int length) const
{
    // One byte is enough for ValidateWLAN, but the type is the second byte.
    if (!IsValid() || !IsTechnology(code, kOTAWLAN) || d == nullptr || length < 2)
        return {};
    return {d[1]};
}
