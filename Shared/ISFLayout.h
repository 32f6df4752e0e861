// The ISF item-store file (all values little-endian, all structures packed).
// Two writers make it independently: the item store of the JNI layer
// (cISFStore, jni/ISFStore.*) and the log library's Diag::Log::IsfFileImpl,
// which is also the one reader. This header draws the layout for both.
//
//   offset 0            u32 magic 0xAB603108 (bytes 08 31 60 AB)
//   offset 4            the first index block, then item records and
//                       further index blocks in the order written
//   end - 16n - 16      block table: n x {u64 block offset, u64 base time}
//   end - 16            trailer: {u64 0, u32 item count, u32 0xAB603107}
//
// Index block, 57,360 bytes:
//
//   +0       8192 entries of 7 bytes, entry i at 7 * i, zero until filled
//   +57344   u64 file offset of the next index block, 0 until there is one
//   +57352   u64 base time: ms since 1601-01-01 00:00 UTC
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
// t - base in the narrowest of 1, 2 or 4 bytes whose limit it stays within,
// or t itself in 8 bytes when t < base or the delta needs more.
//
// What the reader takes from a file:
//
//   - The magic 0xAB603107 is read as well: such a file is always found by
//     its chain of index blocks from offset 4. Under 0xAB603108 the block
//     table is used when the trailer is there, the chain otherwise (a file
//     whose writer stopped has neither table nor trailer, and its items
//     are counted up to the first entry never filled).
//   - The block table begins at end - 16 - 16 x ceil(count / 8192): a block
//     starts with its first item, so a file of k items has ceil(k / 8192).
//   - Item n is entry n & 0x1FFF of index block n >> 13.
//   - The bytes in front of the item bytes are the time field, by its width
//     code whatever its value, and the auxiliary value, which is skipped.
//   - The kind gives the direction (kinds 2, 10 and 14 are requests, all
//     others responses), and kinds 3 and 7 get the code byte 0xFE and 0xFD
//     put back in front of the command.
//
// Where the writers differ (both forms are valid ISF):
//
//                      cISFStore                          IsfFileImpl
//   time in ms         FILETIME / 10,000, truncated       (ticks + 5,000) / 10,000, rounded
//   1-byte delta       up to 254 (0xFE)                   up to 253 (0xFD)
//   2-byte delta       up to 65,534 (0xFFFE)              up to 65,533 (0xFFFD)
//   4-byte delta       up to 0xFFFFFFFE                   up to 0xFFFFFFFD
//   auxiliary value    a hint on some kind-8 packets      never
//   item bytes         the packet as handed over          a multi-SIM header (98 01, u16
//                                                         processor, u32 subscription) when
//                                                         the ids are not 255 and 255, the
//                                                         code byte but for 0xFD, 0xFE and
//                                                         0xFF, the payload
//   index block        written whole when created, each   kept in memory and written with
//                      entry in place when filled         its records
//
// Item kinds (eItemType), as each writer gives them:
//
//   kind  cISFStore                          IsfFileImpl                            read as
//   0     log packet shorter than 16 bytes   command 0xFF, the bad packet           response
//   1     any other packet from the target   response of any other command          response
//   2     to the target, not 0x4B or 0x80    request of any other command           request
//   3     -                                  GPS fix 0xFE                           response, 0xFE put back
//   4     0x60 or 0x74, not 3 bytes x 00 00  0x60 response with events              response
//   5     log packet, and the tool version   log response of any other code         response
//   6     0x1F, 0x79 or 0x92                 0x1F, 0x79, 0x92 or 0x99               response
//   7     came with protocol type 514        annotation 0xFD                        response, 0xFD put back
//   8     log packet of 42 listed codes      log response of 55 over-the-air codes  response
//   9     0x4B or 0x80 from the target       0x4B response                          response
//   10    0x4B or 0x80 to the target         0x4B request                           request
//   11    -                                  -                                      response
//   12    -                                  0x80 response, immediate               response
//   13    -                                  0x80 response, delayed                 response
//   14    -                                  0x80 request                           request
//   15    -                                  0x9D                                   response
//   16    -                                  log response of code 0x19B6            response
//
// The 42 codes are among the 55. A kind-7 item of the store is read back
// with 0xFD in front of its command.
#pragma once

#include "Shared/ByteOrder.h"
#include "Shared/Types.h"

constexpr u32 kISFMagic = 0xAB603108;
constexpr u32 kMagicSize = 4; // the first index block starts right behind it
constexpr u32 kISFTrailerMagic = 0xAB603107;

// Item n is entry n & (kEntriesPerBlock - 1) of block n >> kBlockShift.
constexpr u32 kBlockShift = 13;
constexpr u32 kEntriesPerBlock = 1u << kBlockShift; // 8192
constexpr u32 kEntrySize = 7;
constexpr u32 kBlockNextOffset = kEntriesPerBlock * kEntrySize; // 57,344
constexpr u32 kBlockBaseTimeOffset = kBlockNextOffset + 8;
constexpr u32 kIndexBlockSize = kBlockBaseTimeOffset + 8; // 57,360

constexpr u32 kBlockRecordSize = 16;
constexpr u32 kTrailerSize = 16;
constexpr u32 kTrailerCountOffset = 8;
constexpr u32 kTrailerMagicOffset = kTrailerCountOffset + 4;

// Entry flags: the kind, the time width code and the auxiliary-value bit.
constexpr u8 kKindMask = 0x1F;
constexpr u32 kTimeWidthShift = 5;
constexpr u8 kTimeWidthMask = 0x03;
constexpr u8 kAuxValueFlag = 0x80;
constexpr u32 kAuxValueSize = 4;

// Time field plus auxiliary value: the largest record header.
constexpr u32 kMaxRecordHeader = 8 + kAuxValueSize;

// The auxiliary-value slot when an item carries none.
constexpr u32 kNoAuxValue = 0xFFFFFFFF;

constexpr u64 kFiletimeTicksPerMs = 10000;

// The item kind: the low five bits of an index entry's flags (the table
// above). Kinds 0, 7 and 8 hold other items for each writer and have a
// name for each; only IsfFileImpl writes kinds 3 and 12 to 16.
enum eItemType : s32
{
    ITEM_DERIVE = -1,           // asks cISFStore to derive the kind from the packet
    ITEM_SHORT_LOG = 0,         // cISFStore
    ITEM_BAD_PACKET = 0,        // IsfFileImpl
    ITEM_OTHER = 1,
    ITEM_REQUEST = 2,
    ITEM_GPS_FIX = 3,
    ITEM_EVENT = 4,
    ITEM_LOG = 5,
    ITEM_MESSAGE = 6,
    ITEM_PROTOCOL_514 = 7,      // cISFStore
    ITEM_ANNOTATION = 7,        // IsfFileImpl
    ITEM_LISTED_LOG = 8,        // cISFStore
    ITEM_OVER_THE_AIR_LOG = 8,  // IsfFileImpl
    ITEM_SUBSYS_RESPONSE = 9,
    ITEM_SUBSYS_REQUEST = 10,
    ITEM_SUBSYS_V2_IMMEDIATE = 12,
    ITEM_SUBSYS_V2_DELAYED = 13,
    ITEM_SUBSYS_V2_REQUEST = 14,
    ITEM_COMMAND_9D = 15,
    ITEM_LOG_19B6 = 16,
};

// The kinds read as requests, one bit each.
constexpr u32 kRequestKinds = (1u << ITEM_REQUEST) | (1u << ITEM_SUBSYS_REQUEST) | (1u << ITEM_SUBSYS_V2_REQUEST);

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

// Builds the bytes in front of an item as cISFStore writes them: the time
// field against the block's base time and, when there is one, the
// auxiliary value; Flags() gives the entry bits that describe them.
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
            mLength += kAuxValueSize;
            mFlags |= kAuxValueFlag;
        }
    }

    const u8* Bytes() const { return mBytes; }
    u32 Length() const { return mLength; }
    // Time width code in bits 5-6, auxiliary-value flag in bit 7.
    u8 Flags() const { return mFlags; }

private:
    void PutTime(u8 widthCode, u32 width, u64 value)
    {
        mFlags = static_cast<u8>(widthCode << kTimeWidthShift);
        for (u32 i = 0; i < width; ++i)
            mBytes[i] = static_cast<u8>(value >> (8 * i));
        mLength = width;
    }

    u8 mBytes[kMaxRecordHeader];
    u32 mLength = 0;
    u8 mFlags = 0;
};
