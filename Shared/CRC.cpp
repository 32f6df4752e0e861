#include "Shared/CRC.h"

#include <array>

#include "Shared/ByteOrder.h"
#include "Shared/CRCTable.h"
#include "Shared/Log.h"

namespace {

// Where the log line of CheckCRC says it comes from.
// Its line is a fixed value of the output: frozen, never to be updated to this
// source's own line.
constexpr const char* kSource = "Shared/CRC";
constexpr int kLineNoData = 117; // CheckCRC: no data to check

constexpr u16 kCRCPreset = 0xFFFF;

// Bytes taken per step of the sliced update.
constexpr u32 kSliceBytes = 8;

// The slicing tables: row 0 is the byte-wise table of the polynomial (the
// register after one byte whose value is the column); row k is the same
// register run over k further zero bytes, so eight bytes are folded into
// the register with one lookup per byte:
//
//   register ^= bytes 0..1;  register = row7[byte 0] ^ row6[byte 1] ^ ... ^ row0[byte 7]
//
//            column 0x00 .. 0xFF
//   row 0    standard table: one byte
//   row 1    row 0 followed by one zero byte
//   ...
//   row 7    row 0 followed by seven zero bytes
using CRCTables = std::array<std::array<u16, 256>, kSliceBytes>;

constexpr CRCTables MakeCRCTables()
{
    CRCTables tables{};
    tables[0] = kCRCTable;
    for (u32 row = 1; row < kSliceBytes; ++row)
        for (u32 i = 0; i < 256; ++i) {
            u16 previous = tables[row - 1][i];
            tables[row][i] = static_cast<u16>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    return tables;
}

constexpr CRCTables kCRCTables = MakeCRCTables();

// The register over count bytes: eight at a time through the slicing
// tables, the tail byte by byte through the standard table.
u16 RunRegister(const u8* data, u32 count)
{
    const std::array<u16, 256>& byteTable = kCRCTables[0];
    u16 reg = kCRCPreset;
    for (; count >= kSliceBytes; count -= kSliceBytes, data += kSliceBytes) {
        u64 word = GetLE64(data) ^ reg;
        reg = static_cast<u16>(kCRCTables[7][word & 0xFF] ^ kCRCTables[6][(word >> 8) & 0xFF] ^
                               kCRCTables[5][(word >> 16) & 0xFF] ^ kCRCTables[4][(word >> 24) & 0xFF] ^
                               kCRCTables[3][(word >> 32) & 0xFF] ^ kCRCTables[2][(word >> 40) & 0xFF] ^
                               kCRCTables[1][(word >> 48) & 0xFF] ^ kCRCTables[0][word >> 56]);
    }
    for (u32 i = 0; i < count; ++i)
        reg = static_cast<u16>((reg >> 8) ^ byteTable[(reg ^ data[i]) & 0xFF]);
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
