// The ISF item-store file, as cISFStore writes it (all values little-endian).
//
//   offset 0            u32 magic 0xAB603108 (bytes 08 31 60 AB)
//   offset 4            the first index block, then item records and
//                       further index blocks in the order written
//   end - 16n - 16      block table: n x {u64 block offset, u64 base time}
//   end - 16            trailer: {u64 0, u32 item count, u32 0xAB603107}
//
// Index block, 57,360 bytes, written whole when it is created:
//
//   +0       8192 entries of 7 bytes, entry i at 7 * i, zero until filled
//   +57344   u64 file offset of the next index block, 0 until there is one
//   +57352   u64 base time: the creating item's FILETIME / 10,000 (ms since 1601)
//
// Index entry, 7 bytes:
//
//   +0  u8   flags: bits 0-4 item kind, bits 5-6 time width code
//            (0 = 1 byte, 1 = 2, 2 = 4, 3 = 8 bytes absolute),
//            bit 7 a u32 auxiliary value follows the time field
//   +1  u32  record offset - (block offset + 57,360)
//   +5  u16  length of the item bytes
//
// Item record: time field, [u32 auxiliary value], item bytes. With t the
// item's time in ms and base the block's base time, the time field is
// t - base in the narrowest of 1, 2 or 4 bytes whose all-ones value it stays
// below, or t itself in 8 bytes when t < base or the delta needs more.
#pragma once

#include "Shared/ByteOrder.h"
#include "Shared/Types.h"

constexpr u32 kISFMagic = 0xAB603108;
constexpr u32 kMagicSize = 4; // the first index block starts right behind it
constexpr u32 kISFTrailerMagic = 0xAB603107;

constexpr u32 kEntriesPerBlock = 8192;
constexpr u32 kEntrySize = 7;
constexpr u32 kBlockNextOffset = kEntriesPerBlock * kEntrySize; // 57,344
constexpr u32 kBlockBaseTimeOffset = kBlockNextOffset + 8;
constexpr u32 kIndexBlockSize = kBlockBaseTimeOffset + 8; // 57,360

constexpr u32 kBlockRecordSize = 16;
constexpr u32 kTrailerSize = 16;

// Time field plus auxiliary value: the largest record header.
constexpr u32 kMaxRecordHeader = 12;

// The auxiliary-value slot when an item carries none.
constexpr u32 kNoAuxValue = 0xFFFFFFFF;

constexpr u64 kFiletimeTicksPerMs = 10000;

// One index block of the current file, in creation order; the block table
// at close lists these.
struct sIndexBlockInfo
{
    u64 offset;
    u64 baseTime; // ms since 1601
};

// Writes an index entry into its 7 bytes.
struct cIndex
{
    u8 flags = 0;
    u32 position = 0;
    u16 length = 0;

    void Encode(u8* out) const
    {
        out[0] = flags;
        PutLE32(out + 1, position);
        PutLE16(out + 5, length);
    }
};

// Builds the bytes in front of an item: the time field against the block's
// base time and, when there is one, the auxiliary value; Flags() gives the
// entry bits that describe them.
class cRecordHeader
{
public:
    cRecordHeader(u64 timeMs, u64 baseMs, u32 auxValue)
    {
        if (timeMs < baseMs)
            PutTime(3, 8, timeMs);
        else if (timeMs - baseMs < 0xFF)
            PutTime(0, 1, timeMs - baseMs);
        else if (timeMs - baseMs < 0xFFFF)
            PutTime(1, 2, timeMs - baseMs);
        else if (timeMs - baseMs < 0xFFFFFFFF)
            PutTime(2, 4, timeMs - baseMs);
        else
            PutTime(3, 8, timeMs);

        if (auxValue != kNoAuxValue) {
            PutLE32(mBytes + mLength, auxValue);
            mLength += 4;
            mFlags |= 0x80;
        }
    }

    const u8* Bytes() const { return mBytes; }
    u32 Length() const { return mLength; }
    // Time width code in bits 5-6, auxiliary-value flag in bit 7.
    u8 Flags() const { return mFlags; }

private:
    void PutTime(u8 widthCode, u32 width, u64 value)
    {
        mFlags = static_cast<u8>(widthCode << 5);
        for (u32 i = 0; i < width; ++i)
            mBytes[i] = static_cast<u8>(value >> (8 * i));
        mLength = width;
    }

    u8 mBytes[kMaxRecordHeader];
    u32 mLength = 0;
    u8 mFlags = 0;
};
