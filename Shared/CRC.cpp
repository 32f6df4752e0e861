#include "Shared/CRC.h"

#include "Shared/CRCTable.h"
#include "Shared/Log.h"

namespace {

// Where the log line of CheckCRC says it comes from.
constexpr const char* kSource = "Shared/CRC";
constexpr int kLineNoData = 117; // CheckCRC: no data to check

constexpr u16 kCRCPreset = 0xFFFF;

u16 RunRegister(const u8* data, u32 count)
{
    u16 reg = kCRCPreset;
    for (u32 i = 0; i < count; ++i)
        reg = static_cast<u16>((reg >> 8) ^ kCRCTable[(reg ^ data[i]) & 0xFF]);
    return reg;
}

} // namespace

u16 CalculateCRC(const u8* data, u32 bitCount)
{
    if (data == nullptr || bitCount < 8)
        return 0;
    return static_cast<u16>(~RunRegister(data, bitCount / 8));
}

void SetCRC(u8* data, u32 length)
{
    if (data == nullptr)
        return;
    u16 fcs = length == 0 ? 0 : static_cast<u16>(~RunRegister(data, length));
    data[length] = static_cast<u8>(fcs);
    data[length + 1] = static_cast<u8>(fcs >> 8);
}

bool CheckCRC(const u8* data, u32 length)
{
    if (data == nullptr || length == 0) {
        LogPrint(kLogInfo, kTagUtils, "%s:%d: Check CRC no data\n", kSource, kLineNoData);
        return false;
    }
    return RunRegister(data, length) == kCRCResidue;
}
