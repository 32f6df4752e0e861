#include "Shared/WCDMARRCAccumulator.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Shared/ByteOrder.h"
#include "Shared/DiagLog.h"
#include "Support/Bytes.h"
#include "Support/SharedBufferBytes.h"
#include "tests/Shared/RRCMessageBuilder.h"

// Heap bytes in use and their peak, counted for every allocation of this
// test program, so a test can see how much memory a piece of work really
// held at its worst.
namespace {

std::atomic<size_t> gHeapBytes{0};
std::atomic<size_t> gHeapPeak{0};

} // namespace

void* operator new(size_t size)
{
    void* p = malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    size_t now = gHeapBytes += malloc_usable_size(p);
    size_t peak = gHeapPeak.load();
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

// GCC takes this free for the release of a new'ed pointer; here it pairs
// with the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (p == nullptr)
        return;
    gHeapBytes -= malloc_usable_size(p);
    free(p);
}
#pragma GCC diagnostic pop

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

namespace {

constexpr u64 kInputTime = 0xAAAAAAAAAAAAAAAAULL;
constexpr u64 kOutputTime = 0x0011223344556677ULL;
constexpr u8 kBCH = 4;
constexpr u8 kFACH = 5;

u8 MarkOf(u8 channel)
{
    return channel == kBCH ? 254 : 255;
}

// The records of the packets handed back, each checked to be a 0x412F log
// packet from the target with the time passed in; the packets are freed.
std::vector<Bytes> Records(cWCDMARRCAccumulator::tPackets packets)
{
    std::vector<Bytes> records;
    for (auto& packet : packets) {
        EXPECT_EQ(packet->protocolType, 3u);
        sDiagLog log(packet.release()); // takes the only reference and frees the packet
        EXPECT_TRUE(log.IsValid());
        EXPECT_EQ(log.GetLogCode(), 0x412Fu);
        EXPECT_EQ(log.GetTimestamp(), kOutputTime);
        unsigned int length = 0;
        const u8* data = log.GetLogData(length);
        records.push_back(data == nullptr ? Bytes() : Bytes(data, data + length));
    }
    return records;
}

// The accumulator with a view of its table size.
class cAccumulator : public cWCDMARRCAccumulator
{
public:
    size_t Pending() const { return mTable.size(); }

    std::vector<Bytes> Feed(const RRCMessage& message, u8 id = 7)
    {
        auto item = WCDMAItem(message.Channel(), id, message.Message(), kInputTime);
        return Records(ProcessItem(item.get(), kOutputTime));
    }

    std::vector<Bytes> FeedItem(const Bytes& item)
    {
        sSharedBuffer buffer(item.data(), static_cast<u32>(item.size()), 3);
        return Records(ProcessItem(&buffer, kOutputTime));
    }
};

typedef std::vector<Bytes> tRecords;

const Bits kA = PatternBits(222, 1);
const Bits kB = PatternBits(222, 2);
const Bits kC = PatternBits(222, 3);

TEST(WCDMARRCAccumulator, OneSegmentBlockIsEmittedAtOnce)
{
    for (u8 channel : {kBCH, kFACH}) {
        cAccumulator acc;
        EXPECT_EQ(acc.Feed(RRCMessage::On(channel, 1).First(3, 0, kA), 9),
                  tRecords{SIBRecord(MarkOf(channel), 9, 3, kA)});
        EXPECT_EQ(acc.Pending(), 0u);

        // A complete block (type 9): 226 bits, padded to 29 bytes.
        Bits whole = PatternBits(226, 4);
        tRecords records = acc.Feed(RRCMessage::On(channel, 9).Complete(17, whole), 9);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0], SIBRecord(MarkOf(channel), 9, 17, whole));
        EXPECT_EQ(records[0].size(), 34u);
        EXPECT_EQ(GetLE16(records[0].data() + 2), 30u);
        EXPECT_EQ(acc.Pending(), 0u);
    }
}

TEST(WCDMARRCAccumulator, ThreeSegmentBlock)
{
    for (u8 channel : {kBCH, kFACH}) {
        cAccumulator acc;
        EXPECT_TRUE(acc.Feed(RRCMessage::On(channel, 1).First(5, 2, kA), 0x42).empty());
        EXPECT_TRUE(acc.Feed(RRCMessage::On(channel, 2).Subsequent(5, 0, kB), 0x42).empty());
        EXPECT_EQ(acc.Pending(), 1u);
        tRecords records = acc.Feed(RRCMessage::On(channel, 10).Subsequent(5, 1, kC), 0x42);
        ASSERT_EQ(records.size(), 1u);
        const Bytes& record = records[0];
        // 666 payload bits padded to 672: 5 + 84 bytes.
        ASSERT_EQ(record.size(), 89u);
        EXPECT_EQ(record[0], MarkOf(channel));
        EXPECT_EQ(record[1], 0x42);
        EXPECT_EQ(GetLE16(record.data() + 2), 85u);
        EXPECT_EQ(record[4], 5);
        EXPECT_EQ(record, SIBRecord(MarkOf(channel), 0x42, 5, Join({kA, kB, kC})));
        EXPECT_EQ(acc.Pending(), 0u);
    }

    // Type 2 completes a block too.
    cAccumulator acc;
    acc.Feed(RRCMessage::BCH(1).First(6, 1, kA));
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(2).Subsequent(6, 0, kB)), tRecords{SIBRecord(254, 7, 6, Join({kA, kB}))});
    EXPECT_EQ(acc.Pending(), 0u);
}

TEST(WCDMARRCAccumulator, LostAndOutOfOrderSegments)
{
    cAccumulator acc;
    // Segments without a first segment produce nothing.
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(2).Subsequent(5, 0, kB)).empty());
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(3).ShortLast(5, 0, PatternBits(20, 5))).empty());
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(10).Subsequent(5, 1, kC)).empty());
    EXPECT_EQ(acc.Pending(), 0u);

    // An index that does not follow removes the block; its last segment is ignored.
    acc.Feed(RRCMessage::BCH(1).First(5, 2, kA));
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(2).Subsequent(5, 1, kB)).empty());
    EXPECT_EQ(acc.Pending(), 0u);
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(10).Subsequent(5, 1, kC)).empty());

    // A repeated segment does not follow either.
    acc.Feed(RRCMessage::BCH(1).First(5, 2, kA));
    acc.Feed(RRCMessage::BCH(2).Subsequent(5, 0, kB));
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(2).Subsequent(5, 0, kB)).empty());
    EXPECT_EQ(acc.Pending(), 0u);

    // A last segment that does not complete its block still removes it.
    acc.Feed(RRCMessage::BCH(1).First(5, 3, kA));
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(10).Subsequent(5, 0, kB)).empty());
    EXPECT_EQ(acc.Pending(), 0u);
    acc.Feed(RRCMessage::BCH(1).First(5, 3, kA));
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(3).ShortLast(5, 0, PatternBits(9, 6))).empty());
    EXPECT_EQ(acc.Pending(), 0u);

    // A second first segment restarts the block.
    acc.Feed(RRCMessage::BCH(1).First(5, 1, kA));
    acc.Feed(RRCMessage::BCH(1).First(5, 1, kB));
    EXPECT_EQ(acc.Pending(), 1u);
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(10).Subsequent(5, 0, kC)), tRecords{SIBRecord(254, 7, 5, Join({kB, kC}))});

    // A one-segment block leaves a partial block of the same key alone.
    acc.Feed(RRCMessage::BCH(1).First(5, 1, kA));
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(1).First(5, 0, kB)), tRecords{SIBRecord(254, 7, 5, kB)});
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(10).Subsequent(5, 0, kC)), tRecords{SIBRecord(254, 7, 5, Join({kA, kC}))});
}

TEST(WCDMARRCAccumulator, KeysAreKeptApart)
{
    cAccumulator acc;
    const Bits d = PatternBits(222, 10), e = PatternBits(222, 11), f = PatternBits(222, 12);
    acc.Feed(RRCMessage::BCH(1).First(7, 1, kA), 1);
    acc.Feed(RRCMessage::FACH(1).First(7, 1, kB), 1);
    acc.Feed(RRCMessage::BCH(1).First(7, 1, kC), 2);
    acc.Feed(RRCMessage::BCH(1).First(8, 1, d), 1);
    EXPECT_EQ(acc.Pending(), 4u);
    EXPECT_EQ(acc.Feed(RRCMessage::FACH(10).Subsequent(7, 0, e), 1), tRecords{SIBRecord(255, 1, 7, Join({kB, e}))});
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(10).Subsequent(7, 0, f), 2), tRecords{SIBRecord(254, 2, 7, Join({kC, f}))});
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(10).Subsequent(8, 0, e), 1), tRecords{SIBRecord(254, 1, 8, Join({d, e}))});
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(10).Subsequent(7, 0, f), 1), tRecords{SIBRecord(254, 1, 7, Join({kA, f}))});
    EXPECT_EQ(acc.Pending(), 0u);
}

TEST(WCDMARRCAccumulator, CompleteBlockLists)
{
    cAccumulator acc;
    const Bits p1 = PatternBits(10, 20), p3 = PatternBits(214, 21);
    // List-count field 2: three blocks in message order; a length field of
    // 255 is a block without payload.
    tRecords records = acc.Feed(RRCMessage::FACH(7).List({{1, p1}, {2, {}}, {3, p3}}), 3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], SIBRecord(255, 3, 1, p1));
    EXPECT_EQ(records[1], Hex("FF 03 01 00 02"));
    EXPECT_EQ(records[2], SIBRecord(255, 3, 3, p3));
    EXPECT_EQ(acc.Pending(), 0u);

    // Type 8: a list, then a short first segment that waits for the rest.
    const Bits first = PatternBits(40, 22), rest = PatternBits(12, 23);
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(8).List({{11, p1}}).ShortFirst(13, 1, first)),
              tRecords{SIBRecord(254, 7, 11, p1)});
    EXPECT_EQ(acc.Pending(), 1u);
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(3).ShortLast(13, 0, rest)), tRecords{SIBRecord(254, 7, 13, Join({first, rest}))});
}

TEST(WCDMARRCAccumulator, ShortLastSegmentsOfTypesFourToSix)
{
    const Bits x = PatternBits(50, 30), y = PatternBits(30, 31), z = PatternBits(20, 32), l = PatternBits(7, 33);

    // Type 4 whose short last segment matches no block still starts the block
    // of its short first segment, read from after the skipped payload.
    cAccumulator acc;
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(4).ShortLast(4, 0, x).ShortFirst(6, 1, y)).empty());
    EXPECT_EQ(acc.Pending(), 1u);
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(3).ShortLast(6, 0, z)), tRecords{SIBRecord(254, 7, 6, Join({y, z}))});

    // Type 4 completing a block, then a one-segment short first block.
    acc.Feed(RRCMessage::FACH(1).First(4, 1, kA));
    EXPECT_EQ(acc.Feed(RRCMessage::FACH(4).ShortLast(4, 0, x).ShortFirst(6, 0, y)),
              (tRecords{SIBRecord(255, 7, 4, Join({kA, x})), SIBRecord(255, 7, 6, y)}));
    EXPECT_EQ(acc.Pending(), 0u);

    // Type 5: the completed block first, then the list.
    acc.Feed(RRCMessage::BCH(1).First(2, 1, kA));
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(5).ShortLast(2, 0, x).List({{9, l}, {10, y}})),
              (tRecords{SIBRecord(254, 7, 2, Join({kA, x})), SIBRecord(254, 7, 9, l), SIBRecord(254, 7, 10, y)}));

    // Type 5 with a short last segment out of order: the block goes, the list stays.
    acc.Feed(RRCMessage::BCH(1).First(2, 2, kA));
    EXPECT_EQ(acc.Feed(RRCMessage::BCH(5).ShortLast(2, 1, x).List({{9, l}})), tRecords{SIBRecord(254, 7, 9, l)});
    EXPECT_EQ(acc.Pending(), 0u);

    // Type 6: short last (no block), list, short first.
    EXPECT_EQ(acc.Feed(RRCMessage::FACH(6).ShortLast(3, 0, x).List({{8, l}}).ShortFirst(12, 2, y)),
              tRecords{SIBRecord(255, 7, 8, l)});
    EXPECT_EQ(acc.Pending(), 1u);
    acc.Feed(RRCMessage::FACH(2).Subsequent(12, 0, kB));
    EXPECT_EQ(acc.Feed(RRCMessage::FACH(3).ShortLast(12, 1, z)), tRecords{SIBRecord(255, 7, 12, Join({y, kB, z}))});
}

TEST(WCDMARRCAccumulator, TruncatedMessages)
{
    cAccumulator acc;
    // A first segment whose payload is cut short stores nothing.
    Bytes cut = RRCMessage::BCH(1).First(5, 1, kA).Message();
    cut.resize(20);
    auto item = WCDMAItem(kBCH, 7, cut, kInputTime);
    EXPECT_TRUE(Records(acc.ProcessItem(item.get(), kOutputTime)).empty());
    EXPECT_EQ(acc.Pending(), 0u);

    // A continuing segment cut short removes its block.
    acc.Feed(RRCMessage::BCH(1).First(5, 2, kA));
    cut = RRCMessage::BCH(2).Subsequent(5, 0, kB).Message();
    cut.resize(10);
    item = WCDMAItem(kBCH, 7, cut, kInputTime);
    EXPECT_TRUE(Records(acc.ProcessItem(item.get(), kOutputTime)).empty());
    EXPECT_EQ(acc.Pending(), 0u);

    // A list cut inside its second entry still returns the first.
    const Bits p = PatternBits(16, 40);
    cut = RRCMessage::FACH(7).List({{1, p}, {2, PatternBits(100, 41)}}).Message();
    cut.resize(8);
    item = WCDMAItem(kFACH, 7, cut, kInputTime);
    EXPECT_EQ(Records(acc.ProcessItem(item.get(), kOutputTime)), tRecords{SIBRecord(255, 7, 1, p)});

    // Type 5 ending before its list count still returns the completed block.
    acc.Feed(RRCMessage::BCH(1).First(2, 1, kA));
    cut = RRCMessage::BCH(5).ShortLast(2, 0, p).Message();
    item = WCDMAItem(kBCH, 7, cut, kInputTime);
    EXPECT_EQ(Records(acc.ProcessItem(item.get(), kOutputTime)), tRecords{SIBRecord(254, 7, 2, Join({kA, p}))});
}

// A logged packet with a message-length field of its own (by default the
// message's length).
Bytes RawItem(u32 code, u8 channel, const Bytes& message, int lengthField = -1)
{
    u32 field = lengthField < 0 ? static_cast<u32>(message.size()) : static_cast<u32>(lengthField);
    Bytes data = WCDMALogData(channel, 7, message, field);
    std::unique_ptr<sSharedBuffer> built(
        sDiagLog::BuildLog(code, kInputTime, data.data(), static_cast<u32>(data.size())));
    return BytesOf(built.get());
}

TEST(WCDMARRCAccumulator, Rejections)
{
    const Bytes bch = RRCMessage::BCH(9).Complete(3, PatternBits(226, 50)).Message();
    const Bytes fach = RRCMessage::FACH(9).Complete(3, PatternBits(226, 50)).Message();
    const int n = static_cast<int>(bch.size());
    Bytes shortItem = RawItem(0x412F, kBCH, Hex("01"));
    shortItem.pop_back();
    struct
    {
        const char* name;
        Bytes item;
    } const cases[] = {
        {"FACH message type 1",
         RawItem(0x412F, kFACH, RRCMessage::FACH(9, 1).Complete(3, PatternBits(226, 50)).Message())},
        {"channel type 3", RawItem(0x412F, 3, bch)},
        {"channel type 6", RawItem(0x412F, 6, bch)},
        {"channel type 254", RawItem(0x412F, 254, bch)},
        {"another log code", RawItem(0x412E, kBCH, bch)},
        {"message length beyond the item", RawItem(0x412F, kBCH, bch, n + 1)},
        {"20-byte item", shortItem},
        {"segment type 0", RawItem(0x412F, kBCH, RRCMessage::BCH(0).Field(8, 0).Message())},
        {"segment type 11", RawItem(0x412F, kBCH, RRCMessage::BCH(11).Complete(3, PatternBits(226, 50)).Message())},
        {"segment type 15", RawItem(0x412F, kFACH, RRCMessage::FACH(15).Complete(3, PatternBits(226, 50)).Message())},
        {"BCH header cut short", RawItem(0x412F, kBCH, Hex("12"))},
    };
    cAccumulator acc;
    EXPECT_EQ(acc.FeedItem(RawItem(0x412F, kBCH, bch)).size(), 1u) << "the unspoilt item is accepted";
    EXPECT_EQ(acc.FeedItem(RawItem(0x412F, kFACH, fach)).size(), 1u);
    EXPECT_EQ(acc.FeedItem(RawItem(0x412F, kBCH, bch, n - 1)).size(), 0u) << "payload cut by the message length";
    for (const auto& c : cases)
        EXPECT_TRUE(acc.FeedItem(c.item).empty()) << c.name;
    EXPECT_TRUE(acc.ProcessItem(nullptr, kOutputTime).empty());
    sSharedBuffer empty(nullptr, 0, 3);
    EXPECT_TRUE(acc.ProcessItem(&empty, kOutputTime).empty());
    EXPECT_EQ(acc.Pending(), 0u);
}

// First segments of blocks that never finish, under every key the two
// channels can name (2 x 256 identifiers x 32 SIB types): each holds only
// the bytes of its bits, and the table drops the oldest past its bound, so
// the whole run holds a few MB where a full record per block held 135 MB.
// A block that is still there completes as usual.
TEST(WCDMARRCAccumulator, PartialBlocksHoldBoundedMemory)
{
    cAccumulator acc;
    std::vector<Bytes> firsts;
    for (u8 channel : {kBCH, kFACH})
        for (u32 sib = 0; sib < 32; ++sib)
            firsts.push_back(RRCMessage::On(channel, 1).First(sib, 15, kA).Message());

    size_t before = gHeapBytes.load();
    gHeapPeak = before;
    size_t fed = 0;
    for (u8 channel : {kBCH, kFACH})
        for (u32 id = 0; id < 256; ++id)
            for (u32 sib = 0; sib < 32; ++sib) {
                const Bytes& message = firsts[(channel == kBCH ? 0 : 32) + sib];
                auto item = WCDMAItem(channel, static_cast<u8>(id), message, kInputTime);
                ASSERT_TRUE(acc.ProcessItem(item.get(), kOutputTime).empty());
                ++fed;
            }
    size_t held = gHeapPeak.load() - before;
    EXPECT_LE(held, cWCDMARRCAccumulator::kMaxTableBytes + (256 << 10));
    EXPECT_LT(acc.Pending(), fed) << "the oldest blocks were dropped";
    EXPECT_GT(acc.Pending(), fed / 2);

    // The first block was dropped: its next segment finds nothing.
    EXPECT_TRUE(acc.Feed(RRCMessage::BCH(2).Subsequent(0, 0, kB), 0).empty());
    // The newest completes with its 15 further segments.
    std::vector<Bits> segments = {kA};
    tRecords records;
    for (u32 index = 0; index < 15; ++index) {
        segments.push_back(PatternBits(222, 100 + index));
        records = acc.Feed(RRCMessage::FACH(index == 14 ? 10 : 2).Subsequent(31, index, segments.back()), 255);
        if (index < 14) {
            ASSERT_TRUE(records.empty()) << index;
        }
    }
    EXPECT_EQ(records, tRecords{SIBRecord(255, 255, 31, Join(segments))});
}

TEST(WCDMARRCAccumulator, ExportedHelpers)
{
    cAccumulator acc;
    cBitParser parser;
    u8 out = 0;
    // InitialProcessing accepts only what ProcessItem accepts: a short item
    // is not read at all.
    Bytes item = RawItem(0x412F, kBCH, RRCMessage::BCH(1).First(21, 0, kA).Message());
    for (u32 length : {17u, 19u, 20u}) {
        sSharedBuffer shortItem(item.data(), length, 3);
        EXPECT_EQ(acc.InitialProcessing(&shortItem, parser, out, false), nullptr) << length;
        EXPECT_TRUE(acc.ProcessSIM1(&shortItem, kOutputTime).empty()) << length;
    }
    sSharedBuffer whole(item.data(), static_cast<u32>(item.size()), 3);
    const u8* header = acc.InitialProcessing(&whole, parser, out, false);
    EXPECT_EQ(header, whole.data + 16);
    EXPECT_EQ(out, 21) << "the SIB type from bit 15";
    EXPECT_EQ(parser.mBitPos, 20u);
    EXPECT_FALSE(parser.mLsbFirst);
    header = acc.InitialProcessing(&whole, parser, out, true);
    EXPECT_EQ(out, 10) << "the first 4 bits from bit 15";

    // CopyBits: 0 bits succeed; a failing read or write fails.
    const Bytes source = Hex("A5 0F");
    Bytes target(2, 0);
    cBitParser from(source.data(), 16);
    cBitPacker to(target.data(), 12);
    from.mLsbFirst = to.mLsbFirst = false;
    EXPECT_TRUE(acc.CopyBits(from, to, 0));
    EXPECT_TRUE(acc.CopyBits(from, to, 12));
    EXPECT_EQ(ToHex(target), "A5 00");
    EXPECT_FALSE(acc.CopyBits(from, to, 1)) << "the packer is full";
    from.mBitPos = 16;
    to.SetData(target.data(), 16);
    EXPECT_FALSE(acc.CopyBits(from, to, 1)) << "the parser is at its end";

    // A handler called directly on another channel type marks the record with
    // the low byte of 0xFFFFFFFF.
    Bytes other = RawItem(0x412F, 3, RRCMessage::FACH(9).Complete(4, PatternBits(226, 51)).Message());
    sSharedBuffer direct(other.data(), static_cast<u32>(other.size()), 3);
    EXPECT_EQ(Records(acc.ProcessSIM9(&direct, kOutputTime)), tRecords{SIBRecord(0xFF, 7, 4, PatternBits(226, 51))});
}

} // namespace
