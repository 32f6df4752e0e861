// cWCDMARRCAccumulator: rebuilds WCDMA system-information blocks (SIBs)
// that the cell broadcasts cut into segments, from the 0x412F log packets
// of the broadcast (BCCH-BCH) and forward-access (BCCH-FACH) channels, and
// hands each completed block back as a new 0x412F log packet.
//
// Input packet (a DIAG log packet, Shared/DiagLog.h):
//
//   offset  size  field
//   6       2     log code 0x412F
//   16      1     channel type: 4 broadcast, 5 forward access
//   17      1     identifier byte, part of the block key
//   18      2     message length m
//   20      m     the message, unaligned PER, read most-significant-bit first
//
// Message header: channel type 4 skips an 11-bit field, then a 4-bit
// segment type, contents from bit 15; channel type 5 has a 2-bit message
// type that must be 0 (system information), then the 4-bit segment type,
// contents from bit 6. Content fields: SIB type 5 bits, segment count - 1
// 4 bits, segment index - 1 4 bits, data length - 1 8 bits (computed in 8
// bits: 255 is 0), list count - 1 4 bits, a fixed payload of 222 bits, a
// complete payload of 226 bits.
//
//   type  contents
//   1     first segment: SIB type, count, fixed payload
//   2     subsequent segment: SIB type, index, fixed payload
//   3     short last segment: SIB type, index, data length, payload
//   4     short last segment, short first segment (SIB type, count, data
//         length, payload)
//   5     short last segment, complete-block list
//   6     short last segment, complete-block list, short first segment
//   7     complete-block list: list count, then per entry SIB type, data
//         length, payload
//   8     complete-block list, short first segment
//   9     complete block: SIB type, complete payload
//   10    last segment: SIB type, index, fixed payload
//   0, 11-15 ignored
//
// Output record, the log data of each packet handed back:
//
//   offset  size  field
//   0       1     254 (from channel type 4) or 255 (from 5)
//   1       1     identifier byte
//   2       2     record length - 4: the SIB type byte and the payload bytes
//   4       1     SIB type
//   5       ...   the segments' payload bits in arrival order, most-
//                 significant-bit first, zero-padded to a whole byte
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Shared/BitPacker.h"
#include "Shared/BitParser.h"
#include "Shared/SharedBuffer.h"

class cWCDMARRCAccumulator
{
public:
    // The key of a block under reassembly, ordered field by field.
    struct sSIMTag
    {
        // 254 for channel type 4, 255 for 5, 0xFFFFFFFF for any other
        // (which only a direct call of a handler brings); compared as signed.
        u32 mChannel;
        u8 mByte17;
        u8 mSibType;

        bool operator<(const sSIMTag& other) const;
    };

    // A block under reassembly. Its output record is built in mData from
    // the first segment on: 5 header bytes, then the payload bits. The
    // record may grow to mBits; it holds only the bytes its bits need (a
    // block of 16 segments about 520 bytes).
    struct sSIM
    {
        static constexpr u32 mBits = 8208 * 8;

        sSIM(const sSIMTag& tag, unsigned int total);

        // Makes room for bits more payload bits at mBitPos, as far as mBits.
        void Reserve(u32 bits);
        // Heap bytes the block holds in the table, its nodes included.
        size_t Footprint() const;

        sSIMTag mTag;
        u32 mTotal;    // segments of the block (segment count + 1, modulo 256)
        u32 mReceived; // segments received so far
        u32 mBitPos;   // next payload bit in mData
        std::vector<u8> mData;
        u64 mSerial;   // when its first segment came: the oldest goes first
    };

    // The partial blocks together hold at most this much; past it the
    // oldest are dropped, so keys a modem never finishes cannot pile up.
    static constexpr size_t kMaxTableBytes = 4 << 20;

    // Each packet is owned until it is handed over.
    typedef std::vector<std::unique_ptr<sSharedBuffer>> tPackets;

    cWCDMARRCAccumulator();
    ~cWCDMARRCAccumulator();

    cWCDMARRCAccumulator(const cWCDMARRCAccumulator&) = delete;
    cWCDMARRCAccumulator& operator=(const cWCDMARRCAccumulator&) = delete;

    // Takes one packet (only read) and returns the packets of the blocks it
    // completed, in completion order, each a new log packet of protocol
    // type 3 stamped with time and owned by the caller.
    tPackets ProcessItem(sSharedBuffer* item, u64 time);

    // One handler per segment type. Each accepts only what ProcessItem
    // accepts and re-reads the header itself.
    tPackets ProcessSIM1(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM2(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM3(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM4(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM5(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM6(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM7(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM8(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM9(sSharedBuffer* item, u64 time);
    tPackets ProcessSIM10(sSharedBuffer* item, u64 time);

    // Points parser at the item's message (most-significant-bit first, at
    // the segment contents) and reads its first field, 4 bits when fourBits
    // is set, else 5, into out. Returns the item's byte 16 (channel type,
    // then identifier byte), or null for an item ProcessItem would not
    // accept or a failed read.
    const u8* InitialProcessing(sSharedBuffer* item, cBitParser& parser, u8& out, bool fourBits);

    // Copies bits one at a time; false as soon as a read or write fails.
    bool CopyBits(cBitParser& parser, cBitPacker& packer, unsigned int bits);

    // Fills the record header of a complete block and appends its packet.
    void ConvertCompletedSIM(sSIM& sim, u64 time, tPackets& packets);

protected:
    // The partial blocks, at most one per key, and the same blocks by age.
    // mTableBytes is what they hold, kept within kMaxTableBytes.
    std::map<sSIMTag, std::unique_ptr<sSIM>> mTable;
    std::map<u64, sSIMTag> mAges;
    size_t mTableBytes = 0;
    u64 mNextSerial = 0;

private:
    typedef std::map<sSIMTag, std::unique_ptr<sSIM>>::iterator tEntry;

    // Every change of the table goes through these, which keep mAges and
    // mTableBytes in step.
    void Insert(std::unique_ptr<sSIM> sim);
    void Erase(tEntry entry);
    void Grow(sSIM& sim, u32 bits);
    void DropOldest();

    // The parts of a message, reading on from the parser's position.
    bool ReadSegmentIndex(cBitParser& parser, u8& index);
    bool ReadDataLength(cBitParser& parser, u32& bits);
    void StartBlock(const sSIMTag& tag, u32 countField, cBitParser& parser, u32 bits, u64 time,
                    tPackets& packets);
    void ContinueBlock(const sSIMTag& tag, cBitParser& parser, u8 index, u32 bits, bool last, u64 time,
                       tPackets& packets);
    bool CompleteBlock(const sSIMTag& tag, cBitParser& parser, u32 bits, u64 time, tPackets& packets);
    bool ReadShortFirst(const u8* header, cBitParser& parser, u64 time, tPackets& packets);
    bool ReadCompleteList(const u8* header, cBitParser& parser, u8 countField, u64 time, tPackets& packets);
    bool ReadShortLast(const u8* header, cBitParser& parser, u8 sibType, u64 time, tPackets& packets);
    tPackets ProcessContinuing(sSharedBuffer* item, u64 time, bool shortSegment, bool last);
    tPackets ProcessParts(sSharedBuffer* item, u64 time, bool shortLast, bool list, bool shortFirst);
};
