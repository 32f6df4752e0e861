#include "jni/ISFStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "jni/StoreTestSupport.h"

namespace {

// A store on a fresh file; Items() closes it and reads back what it wrote
// after the tool-version item.
class ItemKinds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(mStore.OpenNewFileStore(Path()), 0u);
        mBase = FirstBlockBase(Path());
        mLog.Clear();
    }

    std::string Path() const { return mDir.File("kinds.isf"); }

    u32 Put(u32 type, const Bytes& bytes) { return Write(mStore, type, bytes, AtMs(mBase + ++mMs)); }

    std::vector<ISFItem> Items()
    {
        EXPECT_EQ(mStore.CloseFileStore(), 0u);
        mFile = ReadISF(Path());
        EXPECT_EQ(mFile.error, "");
        if (mFile.items.empty())
            return {};
        return std::vector<ISFItem>(mFile.items.begin() + 1, mFile.items.end());
    }

    // The bytes between an item's time field and its item bytes.
    Bytes AuxBytes(const ISFItem& item) const
    {
        auto at = mFile.raw.begin() + static_cast<long>(item.recordOffset + item.timeWidth);
        return Bytes(at, at + 4);
    }

    TempDir mDir;
    cISFStore mStore;
    u64 mBase = 0;
    u64 mMs = 0;
    ISFFile mFile;
    LogCapture mLog;
};

// A 0x60 packet sent to the target whose byte 13 sets the hint byte.
Bytes HintEvent(u8 command, u8 hint, u16 field = 0x0103)
{
    Bytes b(14, 0);
    b[0] = command;
    b[3] = static_cast<u8>(field);
    b[4] = static_cast<u8>(field >> 8);
    b[13] = hint;
    return b;
}

// Kind-8 log codes, as listed for the store.
const std::vector<u16> kListed = {4100,  4101,  4102,  4103,  4104,  4168,  4169,  4172,  4173,  4178,  4179,
                                  4214,  4215,  4216,  4217,  4220,  4229,  4230,  4240,  4241,  4310,  4311,
                                  4312,  5000,  5001,  5003,  5004,  5005,  5147,  5148,  5279,  16687, 20783,
                                  21030, 21040, 28986, 31546, 40960, 41216, 41217, 41218, 41219};

} // namespace

TEST_F(ItemKinds, KindTable)
{
    struct Case
    {
        u32 type;
        const char* bytes;
        u8 kind;
    };
    const Case cases[] = {
        {3, "10 00 0B 00 0B 00 04 10 00 00 00 00 00 00 00", 0}, // log shorter than 16 bytes
        {3, "10 00 0C 00 0C 00 8A 13 00 00 00 00 00 00 00 00", 5}, // code 5002
        {3, "10 00 0C 00 0C 00 8B 13 00 00 00 00 00 00 00 00", 8}, // code 5003
        {3, "10 00 0C 00 0C 00 FD 1F 00 00 00 00 00 00 00 00", 5},
        {3, "1F 00", 6},
        {3, "79 00 00", 6},
        {3, "92", 6},
        {3, "4B 12 00 00", 9},
        {3, "80 11 00 00", 9},
        {4, "4B 12 00 00", 10},
        {4, "80 01 00 00", 10},
        {4, "10 00 0C 00 0C 00 04 10 00 00 00 00 00 00 00 00", 2},
        {4, "60 00 00", 2},
        {3, "74 00 00", 1},
        {3, "74 00 01", 4},
        {3, "60 00 00", 1},
        {3, "60 00 00 00", 4},
        {3, "60", 4},
        {3, "13 80 11 00", 1},
        {3, "01", 1},
        {3, "99", 1},
        {0, "63 00", 1},
        {141, "1F", 6},
    };
    for (const Case& c : cases)
        ASSERT_EQ(Put(c.type, Hex(c.bytes)), 0u);

    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(items[i].kind, cases[i].kind) << cases[i].type << ": " << cases[i].bytes;
        EXPECT_FALSE(items[i].hasAux);
        EXPECT_EQ(ToHex(items[i].bytes), cases[i].bytes);
    }
    EXPECT_TRUE(mLog.Texts().empty()) << "0x99 is still a known command";
}

TEST_F(ItemKinds, ListedLogCodesGiveKind8)
{
    for (u32 code = 4096; code < 0x10000; ++code) {
        bool listed = std::find(kListed.begin(), kListed.end(), code) != kListed.end();
        if (listed || code % 97 == 0 || code == 5002 || code == 4105 || code == 4099) {
            ASSERT_EQ(Put(3, LogPacket(static_cast<u16>(code), 20)), 0u);
        }
    }
    for (const ISFItem& item : Items()) {
        u16 code = static_cast<u16>(item.bytes[6] | (item.bytes[7] << 8));
        bool listed = std::find(kListed.begin(), kListed.end(), code) != kListed.end();
        EXPECT_EQ(item.kind, listed ? 8 : 5) << code;
    }
}

TEST_F(ItemKinds, UnknownCommandIsLoggedAndStored)
{
    ASSERT_EQ(Put(3, Hex("9A 01")), 0u);
    ASSERT_EQ(Put(4, Hex("FF")), 0u);
    EXPECT_EQ(mLog.Texts(), (std::vector<std::string>{"jni/ISFStore:637: Bad Diag type 154\n",
                                                      "jni/ISFStore:637: Bad Diag type 255\n"}));
    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, 1);
    EXPECT_EQ(items[1].kind, 2);
}

TEST_F(ItemKinds, GivenKindIsWrittenAsItsLowFiveBits)
{
    LogCapture log;
    sSharedBuffer item(Hex("10 00").data(), 2, 3);
    ASSERT_EQ(mStore.WriteItem(&item, AtMs(mBase), static_cast<eItemType>(3)), 0u);
    ASSERT_EQ(mStore.WriteItem(&item, AtMs(mBase), static_cast<eItemType>(35)), 0u);
    sSharedBuffer unknown(Hex("9A").data(), 1, 3);
    ASSERT_EQ(mStore.WriteItem(&unknown, AtMs(mBase), ITEM_MESSAGE), 0u);
    // Protocol type 514 is stored as kind 7.
    ASSERT_EQ(Put(514, Hex("01 02")), 0u);
    EXPECT_TRUE(log.Texts().empty()) << "a given kind skips the command check";

    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, 3);
    EXPECT_EQ(items[1].kind, 3);
    EXPECT_EQ(items[2].kind, 6);
    EXPECT_EQ(items[3].kind, 7);
}

TEST_F(ItemKinds, HintByteTravelsWithItsLogCodes)
{
    const Bytes log1004 = LogPacket(0x1004);
    ASSERT_EQ(Put(3, log1004), 0u);                     // 0: no hint yet
    ASSERT_EQ(Put(4, HintEvent(0x60, 13)), 0u);         // above 12: ignored
    ASSERT_EQ(Put(3, HintEvent(0x60, 7)), 0u);          // not sent to the target
    ASSERT_EQ(Put(4, HintEvent(0x60, 5, 0x0104)), 0u);  // other event id
    ASSERT_EQ(Put(3, log1004), 0u);                     // 4: still none
    ASSERT_EQ(Put(4, HintEvent(0x60, 2)), 0u);
    ASSERT_EQ(Put(3, log1004), 0u);                     // 6: aux 2
    ASSERT_EQ(Put(4, HintEvent(0x74, 9, 0xF103)), 0u);  // high bits of the id are ignored
    ASSERT_EQ(Put(3, LogPacket(5003)), 0u);             // 8: aux 9
    Bytes short60 = HintEvent(0x60, 3);
    short60.pop_back();
    ASSERT_EQ(Put(4, short60), 0u);                     // 13 bytes: ignored
    Bytes ext(28, 0);
    ext[0] = 0x63;
    ext[27] = 12;
    ASSERT_EQ(Put(4, Bytes(ext.begin(), ext.end() - 1)), 0u); // 27 bytes: ignored
    ASSERT_EQ(Put(3, LogPacket(4240)), 0u);             // 11: aux 9
    ASSERT_EQ(Put(514, ext), 0u);                       // protocol 4 with kind 7 still sets it
    ASSERT_EQ(Put(3, LogPacket(5005)), 0u);             // 13: aux 12
    ASSERT_EQ(Put(3, LogPacket(0x1048)), 0u);           // 14: kind 8 without aux
    ASSERT_EQ(Put(3, LogPacket(5002)), 0u);             // 15: kind 5
    ASSERT_EQ(Put(3, LogPacket(0x412F)), 0u);           // 16: no subsystem hint yet

    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), 17u);
    const std::vector<std::pair<size_t, std::optional<u32>>> expected = {
        {0, {}}, {4, {}}, {6, 2}, {8, 9}, {11, 9}, {13, 12}, {14, {}}, {16, {}}};
    for (const auto& [index, aux] : expected) {
        SCOPED_TRACE(index);
        EXPECT_EQ(items[index].kind, 8);
        EXPECT_EQ(items[index].hasAux, aux.has_value());
        EXPECT_EQ(items[index].flags & 0x80, aux ? 0x80 : 0);
        if (aux) {
            EXPECT_EQ(items[index].aux, *aux);
        }
    }
    EXPECT_EQ(items[15].kind, 5);
    for (size_t i : {1, 3, 5, 7, 9, 10})
        EXPECT_FALSE(items[i].hasAux) << i;

    // The auxiliary value sits between the time field and the item bytes.
    const ISFItem& item = items[6];
    EXPECT_EQ(ToHex(AuxBytes(item)), "02 00 00 00");
    EXPECT_EQ(item.bytes, log1004);
}

TEST_F(ItemKinds, SubsystemHintTravelsWithWCDMARRCLogs)
{
    ASSERT_EQ(Put(4, Hex("4B 09 00 00 34 12 56")), 0u);
    ASSERT_EQ(Put(3, LogPacket(0x412F)), 0u);          // 1: aux 0x561234
    ASSERT_EQ(Put(4, Hex("4B 09 00 01 00 00 77")), 0u); // byte 3 not zero
    ASSERT_EQ(Put(4, Hex("4B 09 00 00 00 00")), 0u);    // 6 bytes
    ASSERT_EQ(Put(3, Hex("4B 09 00 00 99 99 99")), 0u); // from the target
    ASSERT_EQ(Put(3, LogPacket(0x412F)), 0u);          // 5: unchanged
    ASSERT_EQ(Put(4, Hex("80 09 00 00 FF FF FF 01")), 0u);
    ASSERT_EQ(Put(3, LogPacket(0x412F)), 0u);          // 7: 0xFFFFFF
    ASSERT_EQ(Put(3, LogPacket(0x1004)), 0u);          // 8: the hint byte is still unset

    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].kind, 10);
    EXPECT_EQ(items[4].kind, 9);
    EXPECT_EQ(items[1].aux, 0x561234u);
    EXPECT_EQ(ToHex(AuxBytes(items[1])), "34 12 56 00");
    EXPECT_EQ(items[5].aux, 0x561234u);
    EXPECT_EQ(items[7].aux, 0xFFFFFFu);
    for (size_t i : {1, 5, 7})
        EXPECT_TRUE(items[i].hasAux && items[i].kind == 8) << i;
    EXPECT_FALSE(items[8].hasAux);
}

TEST_F(ItemKinds, HintsOutliveTheFile)
{
    ASSERT_EQ(Put(4, HintEvent(0x60, 4)), 0u);
    ASSERT_EQ(Put(4, Hex("4B 09 00 00 01 00 00")), 0u);
    ASSERT_EQ(mStore.CloseFileStore(), 0u);

    std::string next = mDir.File("next.isf");
    ASSERT_EQ(mStore.OpenNewFileStore(next), 0u);
    ASSERT_EQ(Write(mStore, 3, LogPacket(4100), GetCurrentFiletime()), 0u);
    ASSERT_EQ(Write(mStore, 3, LogPacket(0x412F), GetCurrentFiletime()), 0u);
    ASSERT_EQ(mStore.CloseFileStore(), 0u);
    ISFFile file = ReadISF(next);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[1].aux, 4u);
    EXPECT_EQ(file.items[2].aux, 1u);
}

TEST_F(ItemKinds, HeldResponsesAreReplacedAndReplayedAtEveryClose)
{
    Bytes first = Hex("4B 12 35 00 01 01 01");
    Bytes second = Hex("4B 12 35 00 02 02");
    ASSERT_EQ(Put(3, first), 0u);
    ASSERT_EQ(Put(3, second), 0u);
    u64 beforeClose = GetCurrentFiletime() / kTicksPerMs;
    std::vector<ISFItem> items = Items();
    u64 afterClose = GetCurrentFiletime() / kTicksPerMs;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].bytes, first);
    EXPECT_EQ(items[1].bytes, second);
    EXPECT_EQ(items[2].bytes, second) << "only the newer response is held";
    EXPECT_EQ(items[2].kind, 9);
    EXPECT_GE(items[2].timeMs, beforeClose);
    EXPECT_LE(items[2].timeMs, afterClose);

    // The next file of the same store gets it again at its close.
    std::string next = mDir.File("next.isf");
    ASSERT_EQ(mStore.OpenNewFileStore(next), 0u);
    ASSERT_EQ(mStore.CloseFileStore(), 0u);
    ISFFile file = ReadISF(next);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 2u);
    EXPECT_EQ(file.items[1].bytes, second);
}

TEST_F(ItemKinds, WhichResponsesAreHeld)
{
    const char* held[] = {
        "4B 12 37 00", "4B 12 39 00 AA", "4B 12 3A 00", "4B 12 3B 00", "4B 12 3C 00", "4B 12 51 00", "4B 12 52 00",
    };
    for (const char* bytes : held)
        ASSERT_EQ(Put(3, Hex(bytes)), 0u);
    const std::pair<u32, const char*> notHeld[] = {
        {4, "4B 12 35 00"},    // health requests
        {3, "4B 12 36 00"},    // not a health command
        {3, "4B 12 35"},       // too short
        {3, "4B 13 35 00"},    // other subsystem
        {4, "13 80 12 07"},    // a rejected request only counts from the target
        {3, "80 12 77"},       // too short
    };
    for (const auto& [type, bytes] : notHeld)
        ASSERT_EQ(Put(type, Hex(bytes)), 0u);
    // File lists: sent to the target, or from it, or rejected.
    ASSERT_EQ(Put(4, Hex("80 12 00 01 AA")), 0u);   // key 0x0100
    ASSERT_EQ(Put(3, Hex("13 80 12 01 BB")), 0u);   // key 0x0112
    ASSERT_EQ(Put(3, Hex("80 12 00 01 CC")), 0u);   // key 0x0100 again: replaces AA
    // A file list under a health key replaces the health response.
    ASSERT_EQ(Put(4, Hex("80 12 52 00 DD")), 0u);

    std::vector<ISFItem> items = Items();
    const size_t written = std::size(held) + std::size(notHeld) + 4;
    ASSERT_EQ(items.size(), written + 9);
    std::vector<std::string> replayed;
    for (size_t i = written; i < items.size(); ++i)
        replayed.push_back(ToHex(items[i].bytes));
    EXPECT_EQ(replayed, (std::vector<std::string>{"4B 12 37 00", "4B 12 39 00 AA", "4B 12 3A 00", "4B 12 3B 00",
                                                  "4B 12 3C 00", "4B 12 51 00", "80 12 52 00 DD", "80 12 00 01 CC",
                                                  "13 80 12 01 BB"}));
    // Replayed items keep their protocol type: the file list sent to the target is kind 10.
    EXPECT_EQ(items[written + 6].kind, 10);
}

TEST_F(ItemKinds, DebugBufferItemResponseGivesItsEmbeddedItem)
{
    // 4B 25 08 00, 4 bytes passed through, item kind 2, status 0, the item.
    const Bytes log = LogPacket(0x1004);
    Bytes response = Hex("4B 25 08 00 AA BB CC DD 02 00 00 00 00");
    response.insert(response.end(), log.begin(), log.end());
    Bytes v2 = response;
    v2[0] = 0x80;
    Bytes failed = response;
    failed[9] = 1;
    const Bytes health = Hex("4B 12 35 00 07");
    Bytes wrappedHealth = Hex("4B 25 08 00 00 00 00 00 01 00 00 00 00");
    wrappedHealth.insert(wrappedHealth.end(), health.begin(), health.end());
    Bytes nested = Hex("4B 25 08 00 00 00 00 00 02 00 00 00 00");
    nested.insert(nested.end(), response.begin(), response.end());

    ASSERT_EQ(Put(4, HintEvent(0x60, 6)), 0u);
    ASSERT_EQ(Put(3, response), 0u);                                    // 1, 2
    ASSERT_EQ(Put(3, v2), 0u);                                          // 3, 4
    ASSERT_EQ(Put(3, failed), 0u);                                      // 5
    ASSERT_EQ(Put(3, Bytes(response.begin(), response.begin() + 13)), 0u); // 6: no item
    ASSERT_EQ(Put(4, response), 0u);                                    // 7: sent to the target
    ASSERT_EQ(Put(3, Hex("4B 25 07 00 00 00 00 00 02 00 00 00 00 10 00")), 0u); // 8: other command
    ASSERT_EQ(Put(3, wrappedHealth), 0u);                               // 9, 10
    ASSERT_EQ(Put(3, nested), 0u);                                      // 11, 12: one level only

    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), 13u) << "the unwrapped health response is not held";
    const std::pair<size_t, const Bytes*> embedded[] = {{2, &log}, {4, &log}, {10, &health}, {12, &response}};
    for (const auto& [index, bytes] : embedded) {
        SCOPED_TRACE(index);
        EXPECT_EQ(items[index].bytes, *bytes);
        EXPECT_EQ(items[index].timeMs, items[index - 1].timeMs) << "the wrapping item's time";
    }
    EXPECT_EQ(items[2].kind, 8);
    EXPECT_EQ(items[2].aux, 6u);
    EXPECT_EQ(items[10].kind, 9);
    for (size_t i : {1, 3, 5, 6, 8, 9, 11, 12})
        EXPECT_EQ(items[i].kind, 9) << i;
    EXPECT_EQ(items[7].kind, 10);
}

// A get-item response nested in others is unwrapped one level: the item
// inside the outermost is stored as it is, whatever it holds. The deepest
// nest that fits an item (1278 levels around a log packet) gives two items,
// not 1279 items of 10 MB, and no recursion.
TEST_F(ItemKinds, NestedDebugBufferResponsesAreUnwrappedOneLevel)
{
    const Bytes log = LogPacket(0x1004);
    const Bytes header = Hex("4B 25 08 00 00 00 00 00 02 00 00 00 00");
    auto wrap = [&header](const Bytes& inner) {
        Bytes b = header;
        b.insert(b.end(), inner.begin(), inner.end());
        return b;
    };
    // Responses nested one, two and three deep around the log packet.
    const Bytes one = wrap(log);
    const Bytes two = wrap(one);
    const Bytes three = wrap(two);
    Bytes deepest = log;
    while (deepest.size() + header.size() <= kMaxItemLength)
        deepest = wrap(deepest);
    ASSERT_EQ(deepest.size(), 16630u);

    ASSERT_EQ(Put(3, three), 0u);
    ASSERT_EQ(Put(3, deepest), 0u);
    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].bytes, three);
    EXPECT_EQ(items[1].bytes, two);
    EXPECT_EQ(items[2].bytes, deepest);
    EXPECT_EQ(items[3].bytes, Bytes(deepest.begin() + 13, deepest.end()));
    for (const ISFItem& item : items)
        EXPECT_EQ(item.kind, 9);
}

namespace {

// Fields written most-significant bit first, as the broadcast messages are.
class BitString
{
public:
    void Put(u32 value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (mBits % 8 == 0)
                mBytes.push_back(0);
            if ((value >> i) & 1)
                mBytes.back() |= static_cast<u8>(0x80 >> (mBits % 8));
            ++mBits;
        }
    }
    const Bytes& Get() const { return mBytes; }

private:
    Bytes mBytes;
    size_t mBits = 0;
};

// Payload bit k of segment s.
u32 PayloadBit(u32 s, u32 k)
{
    return (k * 7 + s * 3) % 5 < 2;
}

// A 0x412F packet from the broadcast channel (type 4): 11 bits skipped,
// the segment type, SIB type, count or index, 222 payload bits.
Bytes BroadcastSegment(u32 segmentType, u32 sib, u32 countOrIndex, u32 s)
{
    BitString message;
    message.Put(0, 11);
    message.Put(segmentType, 4);
    message.Put(sib, 5);
    message.Put(countOrIndex, 4);
    for (u32 k = 0; k < 222; ++k)
        message.Put(PayloadBit(s, k), 1);
    Bytes packet = LogPacket(0x412F, 20 + message.Get().size());
    packet[16] = 4;
    packet[17] = 0x21;
    packet[18] = static_cast<u8>(message.Get().size());
    packet[19] = 0;
    std::copy(message.Get().begin(), message.Get().end(), packet.begin() + 20);
    return packet;
}

} // namespace

TEST_F(ItemKinds, ThreeWCDMASegmentsGiveAFourthItem)
{
    ASSERT_EQ(Put(4, Hex("4B 09 00 00 05 00 00")), 0u); // subsystem hint 5
    const Bytes first = BroadcastSegment(1, 11, 2, 0);
    const Bytes next = BroadcastSegment(2, 11, 0, 1);
    const Bytes last = BroadcastSegment(10, 11, 1, 2);
    ASSERT_EQ(Put(3, first), 0u);
    ASSERT_EQ(Put(3, next), 0u);
    FILETIME lastTime = AtMs(mBase + ++mMs, 4321);
    ASSERT_EQ(Write(mStore, 3, last, lastTime), 0u);

    // The completed block: 254 (broadcast), the identifier byte, its length
    // less 4, the SIB type and the 666 payload bits padded to 84 bytes.
    BitString record;
    record.Put(254, 8);
    record.Put(0x21, 8);
    record.Put(85, 8);
    record.Put(0, 8);
    record.Put(11, 8);
    for (u32 s = 0; s < 3; ++s)
        for (u32 k = 0; k < 222; ++k)
            record.Put(PayloadBit(s, k), 1);
    ASSERT_EQ(record.Get().size(), 89u);
    u64 stamp = 0;
    FiletimeToCDMA(lastTime, stamp);
    Bytes expected = LogPacket(0x412F, 16 + 89);
    for (int i = 0; i < 8; ++i)
        expected[8 + i] = static_cast<u8>(stamp >> (8 * i));
    std::copy(record.Get().begin(), record.Get().end(), expected.begin() + 16);

    std::vector<ISFItem> items = Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1].bytes, first);
    EXPECT_EQ(items[2].bytes, next);
    EXPECT_EQ(items[3].bytes, last);
    EXPECT_EQ(ToHex(items[4].bytes), ToHex(expected));
    EXPECT_EQ(items[4].timeMs, lastTime / kTicksPerMs) << "the completing packet's time";
    for (size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(items[i].kind, 8) << i;
        EXPECT_EQ(items[i].aux, 5u) << i;
    }
}

TEST_F(ItemKinds, PartialWCDMABlocksOutliveTheFile)
{
    ASSERT_EQ(Put(3, BroadcastSegment(1, 3, 1, 0)), 0u);
    ASSERT_EQ(Items().size(), 1u);

    std::string next = mDir.File("next.isf");
    ASSERT_EQ(mStore.OpenNewFileStore(next), 0u);
    ASSERT_EQ(Write(mStore, 3, BroadcastSegment(10, 3, 0, 1), GetCurrentFiletime()), 0u);
    ASSERT_EQ(mStore.CloseFileStore(), 0u);
    ISFFile file = ReadISF(next);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.items.size(), 3u);
    const Bytes& block = file.items[2].bytes;
    ASSERT_EQ(block.size(), 16u + 5 + 56) << "444 payload bits in 56 bytes";
    EXPECT_EQ(ToHex(Bytes(block.begin() + 16, block.begin() + 21)), "FE 21 39 00 03");
}
