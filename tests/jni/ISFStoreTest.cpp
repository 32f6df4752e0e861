/*
 * Drives the item store against real files in a temporary directory and checks what was written,
 * either byte by byte or through the ISF parser. The end of a file (block records and trailer) is
 * written only when the store is closed, reopened or destroyed, so the tests parse a file after
 * one of these. Each file begins with the tool-version item made at open, which is why a test's
 * own items start at index 1. Tests that need exact times read the first block's base time from
 * the file while it is still open and place their items relative to it.
 */
#include "jni/ISFStore.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "jni/StoreTestSupport.h"

namespace {

// The whole file that an open followed by a close gives, with the fields
// that depend on the clock taken from the actual file once they are checked.
Bytes ExpectedEmptyStore(const Bytes& actual, u64 openedMs, u64 closedMs)
{
    // The first record follows the 4-byte magic and one block of 57360 bytes: 8192 entries of 7
    // bytes (57344), then two 8-byte fields, the offset of the next block and, at 57352, the base
    // time.
    constexpr size_t kRecord = 4 + 57360;
    // After the block come a 1-byte time field, the 165-byte tool-version item, one 16-byte block
    // record and the 16-byte trailer: 57364 + 1 + 165 + 16 + 16 = 57562.
    constexpr size_t kSize = kRecord + 1 + 165 + 16 + 16;
    Bytes e(kSize, 0);
    // The reads below use fixed offsets, so a file of another size must not get that far. The
    // zeros returned instead cannot match a real file, which starts with the magic.
    if (actual.size() != kSize)
        return e;

    PutLE(e, 0, 0xAB603108, 4);
    // The base time can't be predicted, so it is taken from the file, but only the span between
    // the caller's two clock readings is accepted. The same value must then appear again in the
    // block record.
    u64 base = GetLE(actual, 4 + 57352, 8);
    EXPECT_GE(base, openedMs);
    EXPECT_LE(base, closedMs);
    PutLE(e, 4 + 57352, base, 8);
    // Entry 0: kind 5, 1-byte time field, position 0, length 165.
    PutLE(e, 4, 0x05, 1);
    PutLE(e, 5, 0, 4);
    PutLE(e, 9, 165, 2);

    // The tool-version record: delta 0, then the item made at open.
    u64 stamp = GetLE(actual, kRecord + 1 + 8, 8);
    // The block keeps whole milliseconds while the stamp comes from a finer time, so the exact
    // stamp is unknown. It must lie between the stamps of the first and the last tick (9999) of
    // the base millisecond.
    u64 lowest = 0, highest = 0;
    FiletimeToCDMA(AtMs(base), lowest);
    FiletimeToCDMA(AtMs(base, kTicksPerMs - 1), highest);
    EXPECT_GE(stamp, lowest);
    EXPECT_LE(stamp, highest);
    LogCapture quiet;
    // Building the item again from the stamp found in the file gives the expected bytes for
    // everything but its own clock fields, offsets 85 to 94, which are copied from the actual file
    // below.
    std::unique_ptr<sSharedBuffer> tool(cISFStore::GenerateToolVersion(stamp));
    std::copy(tool->data, tool->data + 165, e.begin() + kRecord + 1);
    std::copy(actual.begin() + kRecord + 1 + 85, actual.begin() + kRecord + 1 + 95, e.begin() + kRecord + 1 + 85);

    // One block record, then the trailer with one item.
    PutLE(e, kRecord + 166, 4, 8);
    // The block record repeats the block's offset, 4, and its base time. The trailer's first 8
    // bytes stay zero; its item count is at 8 and its magic at 12.
    PutLE(e, kRecord + 166 + 8, base, 8);
    PutLE(e, kRecord + 182 + 8, 1, 4);
    PutLE(e, kRecord + 182 + 12, 0xAB603107, 4);
    return e;
}

// Milliseconds since 1601, the unit and origin of a block's base time, so the two compare
// directly.
u64 NowMs()
{
    return GetCurrentFiletime() / kTicksPerMs;
}

} // namespace

TEST(ISFStore, OpenAndCloseGiveTheExactFile)
{
    TempDir dir;
    std::string path = dir.File("a.isf");
    cISFStore store;
    u64 opened = NowMs();
    ASSERT_EQ(store.OpenNewFileStore(path), 0u);
    EXPECT_EQ(store.CloseFileStore(), 0u);
    u64 closed = NowMs();

    Bytes actual = ReadFileBytes(path);
    ASSERT_EQ(actual.size(), 57562u);
    EXPECT_EQ(ToHex(actual), ToHex(ExpectedEmptyStore(actual, opened, closed)));

    ISFFile file = ParseISF(actual);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 1u);
    EXPECT_EQ(file.items[0].kind, 5);
    EXPECT_EQ(file.items[0].timeMs, file.blocks[0].baseTime);
}

// The time field holds the item's distance from the block's base time in the narrowest width that
// fits, and the flags tell which width was used. The largest value of each width is not used in
// that width: 254 still takes one byte, but 255 takes two (FF 00), and 4294967295 already takes
// the absolute form.
TEST(ISFStore, TimeFieldWidthAtEveryBoundary)
{
    struct Case
    {
        s64 deltaMs;
        u64 ticks; // below one ms, dropped
        u8 widthBits;
        const char* field; // empty: the absolute time in 8 bytes
    };
    // The last case lies one tick before the base time: -1 ms plus 9999 ticks. A negative distance
    // has no short form, so the absolute time is stored.
    const Case cases[] = {
        {0, 0, 0x00, "00"},
        {1, 9999, 0x00, "01"},
        {254, 0, 0x00, "FE"},
        {255, 0, 0x20, "FF 00"},
        {65534, 0, 0x20, "FE FF"},
        {65535, 0, 0x40, "FF FF 00 00"},
        {4294967294LL, 0, 0x40, "FE FF FF FF"},
        {4294967295LL, 0, 0x60, ""},
        {-1, 9999, 0x60, ""},
    };

    TempDir dir;
    std::string path = dir.File("widths.isf");
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(path), 0u);
    u64 base = FirstBlockBase(path);
    // FirstBlockBase gives 0 when the file is still too short to hold a block, so this also shows
    // that the first block is on disk before any further item is written.
    ASSERT_NE(base, 0u);
    for (const Case& c : cases)
        ASSERT_EQ(Write(store, 3, Hex("01 02 03"), AtMs(base + c.deltaMs, c.ticks)), 0u);
    ASSERT_EQ(store.CloseFileStore(), 0u);

    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 1 + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const ISFItem& item = file.items[1 + i];
        SCOPED_TRACE(c.deltaMs);
        EXPECT_EQ(item.flags, 0x01 | c.widthBits);
        // The signed delta is converted to unsigned here, and the sum wraps around: for -1 it
        // gives base - 1, as intended.
        u64 t = base + c.deltaMs;
        EXPECT_EQ(item.timeMs, t);
        Bytes field(file.raw.begin() + item.recordOffset, file.raw.begin() + item.recordOffset + item.timeWidth);
        if (*c.field != 0) {
            EXPECT_EQ(ToHex(field), c.field);
        } else {
            Bytes absolute(8);
            PutLE(absolute, 0, t, 8);
            EXPECT_EQ(ToHex(field), ToHex(absolute));
        }
        EXPECT_EQ(ToHex(item.bytes), "01 02 03");
    }
}

// The tool-version item is the first of each file, so 8191 further items
// fill one block exactly and 8192 need a second.
TEST(ISFStore, BlocksAreMadeLazilyOnePerFullBlock)
{
    TempDir dir;
    for (u32 items : {8192u, 8193u}) {
        SCOPED_TRACE(items);
        std::string path = dir.File("blocks" + std::to_string(items) + ".isf");
        cISFStore store;
        ASSERT_EQ(store.OpenNewFileStore(path), 0u);
        u64 base = FirstBlockBase(path);
        // Starts at 1 because the tool-version item is number 0. Item i is then also
        // file.items[i], with a time of base + i.
        for (u32 i = 1; i < items; ++i)
            ASSERT_EQ(Write(store, 3, Numbered(i), AtMs(base + i)), 0u);
        ASSERT_EQ(store.CloseFileStore(), 0u);

        ISFFile file = ReadISF(path);
        ASSERT_EQ(file.error, "");
        EXPECT_EQ(file.count, items);
        ASSERT_EQ(file.items.size(), items);
        for (u32 i = 1; i < items; ++i)
            ASSERT_EQ(file.items[i].bytes, Numbered(i)) << i;

        if (items == 8192) {
            ASSERT_EQ(file.blocks.size(), 1u);
            EXPECT_EQ(file.blocks[0].next, 0u);
            // Nothing but one block record and the trailer follows the last record, so filling the
            // block exactly must not leave an empty second block behind.
            EXPECT_EQ(file.raw.size(), file.items.back().recordOffset + file.items.back().timeWidth + 8 + 16 + 16);
            continue;
        }
        ASSERT_EQ(file.blocks.size(), 2u);
        const ISFItem& last = file.items[8192];
        const ISFItem& before = file.items[8191];
        // The second block follows the 8192nd record; its entry 0 points right behind it.
        u64 second = before.recordOffset + before.timeWidth + before.bytes.size();
        EXPECT_EQ(file.blocks[0].next, second);
        EXPECT_EQ(file.blocks[1].offset, second);
        // A new block takes its base time from the item that caused it, here item 8192 at base +
        // 8192, and not from the clock. That item's distance is therefore 0 and its time field one
        // byte, as the size check below counts on.
        EXPECT_EQ(file.blocks[1].baseTime, base + 8192);
        EXPECT_EQ(last.block, 1u);
        EXPECT_EQ(last.recordOffset, second + 57360);
        // Entry 0 in its 7 bytes: kind 1 with a one-byte time field, position 0 counted from the
        // end of the block, length 8.
        EXPECT_EQ(ToHex(Bytes(file.raw.begin() + second, file.raw.begin() + second + 7)), "01 00 00 00 00 08 00");
        EXPECT_EQ(file.raw.size(), last.recordOffset + 1 + 8 + 2 * 16 + 16);
    }
}

// Writing with no file open is not an error: the result is 0 and the item is lost. Callers can't
// tell from the result that it was stored.
TEST(ISFStore, WithoutAnOpenFileItemsAreDropped)
{
    TempDir dir;
    cISFStore store;
    EXPECT_EQ(store.CloseFileStore(), 0u);
    EXPECT_EQ(Write(store, 3, Hex("01 02"), AtMs(1000)), 0u);

    std::string path = dir.File("after.isf");
    ASSERT_EQ(store.OpenNewFileStore(path), 0u);
    ASSERT_EQ(store.CloseFileStore(), 0u);
    EXPECT_EQ(Write(store, 3, Hex("01 02"), AtMs(1000)), 0u);
    EXPECT_EQ(store.CloseFileStore(), 0u) << "closing twice";
    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.items.size(), 1u);
}

TEST(ISFStore, InvalidItemsAreRefused)
{
    struct Case
    {
        u32 type;
        u32 length;
        bool data;
        const char* line;
    };
    const Case cases[] = {
        {11, 3, true, "jni/ISFStore:478: invalid item written\n"},
        {3, 3, false, "jni/ISFStore:478: invalid item written\n"},
        {3, 0, true, "jni/ISFStore:527: invalid item written\n"},
        {3, 16641, true, "jni/ISFStore:527: invalid item written\n"},
    };
    Bytes big(16641, 0x01);
    TempDir dir;
    // The same refusals are expected with and without an open file. Since a valid item gives 0
    // when no file is open, the arguments must be checked before the store looks for a file.
    for (bool open : {false, true}) {
        cISFStore store;
        if (open) {
            ASSERT_EQ(store.OpenNewFileStore(dir.File("x.isf")), 0u);
        }
        for (const Case& c : cases) {
            LogCapture log;
            EXPECT_EQ(store.WriteItem(static_cast<eProtocolType>(c.type), c.length, c.data ? big.data() : nullptr,
                                      AtMs(1)),
                      22u);
            EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line}) << c.type << " " << c.length;
        }
        EXPECT_EQ(store.WriteItem(nullptr, AtMs(1), ITEM_DERIVE), 22u);
    }
    // The store went out of scope at the end of the loop's second pass, which finished this file.
    // Its single item is the tool version, so no refused item left a trace.
    ISFFile file = ReadISF(dir.File("x.isf"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.items.size(), 1u);

    // The largest item is taken.
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(dir.File("big.isf")), 0u);
    EXPECT_EQ(store.WriteItem(PROTOCOL_FROM_TARGET, 16640, big.data(), AtMs(1)), 0u);
    ASSERT_EQ(store.CloseFileStore(), 0u);
    file = ReadISF(dir.File("big.isf"));
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 2u);
    EXPECT_EQ(file.items[1].bytes, Bytes(16640, 0x01));
}

TEST(ISFStore, AcceptedProtocolTypes)
{
    // The edges of the accepted ranges 0-10, 30-38, 60-141 and 508-514, and
    // the stored kind of a plain command (01) under each accepted type.
    struct Case
    {
        u32 type;
        u32 result;
        int kind; // -1: nothing stored
    };
    const Case cases[] = {
        {0, 0, 1},    {3, 0, 1},    {4, 0, 2},     {10, 0, 1},  {11, 22, -1},  {29, 22, -1},
        {30, 0, 1},   {38, 0, 1},   {39, 22, -1},  {59, 22, -1}, {60, 0, 1},   {141, 0, 1},
        {142, 22, -1}, {507, 22, -1}, {508, 0, 1}, {513, 0, 1}, {514, 0, 7},   {515, 22, -1},
        {0xFFFFFFFF, 22, -1},
    };
    TempDir dir;
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(dir.File("types.isf")), 0u);
    LogCapture quiet;
    const u8 byte = 0x01;
    // Kinds of the accepted items in writing order. Refused types leave no gap, so stored[i]
    // belongs to file.items[1 + i].
    std::vector<int> stored;
    for (const Case& c : cases) {
        EXPECT_EQ(store.WriteItem(static_cast<eProtocolType>(c.type), 1, &byte, AtMs(1)), c.result) << c.type;
        if (c.kind >= 0)
            stored.push_back(c.kind);
    }
    ASSERT_EQ(store.CloseFileStore(), 0u);

    ISFFile file = ReadISF(dir.File("types.isf"));
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 1 + stored.size()); // the tool-version item first
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(file.items[1 + i].kind, stored[i]) << i;
        EXPECT_EQ(ToHex(file.items[1 + i].bytes), "01") << i;
    }
}

TEST(ISFStore, ReopeningFinishesTheOldFileFirst)
{
    TempDir dir;
    std::string first = dir.File("first.isf");
    std::string second = dir.File("second.isf");
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(first), 0u);
    ASSERT_EQ(Write(store, 3, Hex("01 AA"), GetCurrentFiletime()), 0u);
    ASSERT_EQ(store.OpenNewFileStore(second), 0u);
    ASSERT_EQ(Write(store, 3, Hex("01 BB"), GetCurrentFiletime()), 0u);
    ASSERT_EQ(Write(store, 3, Hex("01 CC"), GetCurrentFiletime()), 0u);

    // Read while the second file is still open: the first must already be complete when the second
    // OpenNewFileStore returns.
    ISFFile old = ReadISF(first);
    ASSERT_EQ(old.error, "");
    ASSERT_EQ(old.items.size(), 2u);
    EXPECT_EQ(ToHex(old.items[1].bytes), "01 AA");

    // The same path again: the open file is finished, then emptied and begun anew.
    ASSERT_EQ(store.OpenNewFileStore(second), 0u);
    ASSERT_EQ(store.CloseFileStore(), 0u);
    ISFFile again = ReadISF(second);
    ASSERT_EQ(again.error, "");
    // The items BB and CC went with the emptied file; only the new tool-version item remains, in a
    // file the size of a fresh one.
    EXPECT_EQ(again.items.size(), 1u);
    EXPECT_EQ(again.raw.size(), 57562u);
}

TEST(ISFStore, UnopenablePathKeepsTheOpenFile)
{
    TempDir dir;
    std::string path = dir.File("kept.isf");
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(path), 0u);
    // A failed open must leave the current file untouched and still open, so the item written
    // afterwards has to land in kept.isf.
    EXPECT_EQ(store.OpenNewFileStore(dir.File("missing/dir/x.isf")), 9u);
    EXPECT_EQ(store.OpenNewFileStore(""), 9u);
    EXPECT_EQ(access(dir.File("missing").c_str(), F_OK), -1);
    ASSERT_EQ(Write(store, 3, Hex("01 DD"), GetCurrentFiletime()), 0u);
    ASSERT_EQ(store.CloseFileStore(), 0u);

    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 2u);
    EXPECT_EQ(ToHex(file.items[1].bytes), "01 DD");
}

TEST(ISFStore, DestroyingTheStoreFinishesTheFile)
{
    TempDir dir;
    std::string path = dir.File("destroyed.isf");
    {
        cISFStore store;
        ASSERT_EQ(store.OpenNewFileStore(path), 0u);
        ASSERT_EQ(Write(store, 3, Hex("01 EE"), GetCurrentFiletime()), 0u);
    }
    // No CloseFileStore was called, so the trailer that the parser needs can only come from the
    // destructor at the end of the scope above.
    ISFFile file = ReadISF(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.items.size(), 2u);
}
