/*
 * Checks the conversion between sets of log codes and bit masks, and the requests and responses
 * that carry such masks. The top four bits of a code name the equipment, and the lower twelve are
 * the item, which is the bit number in that equipment's mask. Builders return packets as shared
 * buffers, and views judge them by protocol type, length and fields: type 4 for requests, type 3
 * for responses. The 5D packets store each mask byte bit-reversed, the 73 packets do not. Tests
 * preload outputs with marker values to prove that a refused call leaves them alone.
 */
#include "Shared/DiagLogMask.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "Shared/ByteOrder.h"
#include "Support/Bytes.h"
#include "Support/SharedBufferBytes.h"

namespace {

typedef std::set<unsigned int> tCodes;

// Equipment 1 has the codes 0x1000 to 0x1FFF, and equipment 2 those from 0x2000 to 0x2FFF.
const eLogEquipID kEquip1 = static_cast<eLogEquipID>(1);
const eLogEquipID kEquip2 = static_cast<eLogEquipID>(2);

// The buffer has no owner yet. Callers pass it straight to a view, which takes the reference and
// frees it.
sSharedBuffer* NewBuffer(const Bytes& bytes, u32 type)
{
    return new sSharedBuffer(bytes.data(), static_cast<u32>(bytes.size()), type);
}

// 5D, the bit count n, then maskBytes bytes of mask.
Bytes MaskEx(u16 n, size_t maskBytes)
{
    Bytes bytes = {0x5D, 0, 0};
    PutLE16(bytes.data() + 1, n);
    bytes.resize(3 + maskBytes, 0);
    return bytes;
}

// Returns the mask as text. All three bytes start as EE, so those the function did not write can
// be told from those it cleared.
std::string Mask(u32 bits, eLogEquipID equipment, const tCodes& codes, bool reverse)
{
    Bytes mask(3, 0xEE);
    BuildLogMaskFromCodes(mask.data(), bits, equipment, codes, reverse);
    return ToHex(mask);
}

TEST(LogMask, MaskFromCodes)
{
    // Items 0 and 3 give 1 + 8 = 09 in the first byte, and item 10 is bit 2 of the second, 04.
    // Reversing mirrors each byte on its own, giving 90 and 20. Sixteen bits fill two bytes, so
    // the third stays EE.
    const tCodes codes = {0x1000, 0x1003, 0x100A};
    EXPECT_EQ(Mask(16, kEquip1, codes, false), "09 04 EE");
    EXPECT_EQ(Mask(16, kEquip1, codes, true), "90 20 EE");
    EXPECT_EQ(Mask(16, kEquip2, codes, false), "00 00 EE");
    EXPECT_EQ(Mask(10, kEquip1, codes, false), "09 00 EE") << "item 10 is not below 10 bits";
    // Only 0x1001 belongs to equipment 1. The other codes would set bits 0, 2 and 5 if the
    // equipment were ignored.
    EXPECT_EQ(Mask(24, kEquip1, {0x0005, 0x1001, 0x2000, 0x2002}, false), "02 00 00");
    EXPECT_EQ(Mask(1, kEquip1, {0x1000}, false), "01 EE EE");

    // Bad arguments leave the mask alone.
    EXPECT_EQ(Mask(16, static_cast<eLogEquipID>(16), codes, false), "EE EE EE");
    EXPECT_EQ(Mask(0, kEquip1, codes, false), "EE EE EE");
    EXPECT_EQ(Mask(4097, kEquip1, codes, false), "EE EE EE");
    // There is no mask to compare; the test is that the call returns.
    BuildLogMaskFromCodes(nullptr, 16, kEquip1, codes, false);
}

TEST(LogMask, CodesFromMask)
{
    const Bytes plain = Hex("09 04"), reversed = Hex("90 20");
    tCodes codes;
    BuildLogCodesFromMask(plain.data(), 16, kEquip1, codes, false);
    EXPECT_EQ(codes, (tCodes{0x1000, 0x1003, 0x100A}));

    codes = {0x7777};
    BuildLogCodesFromMask(reversed.data(), 16, kEquip1, codes, true);
    EXPECT_EQ(codes, (tCodes{0x1000, 0x1003, 0x100A, 0x7777})) << "codes already there stay";
    EXPECT_EQ(ToHex(reversed), "90 20") << "the caller's mask is not reversed";

    codes.clear();
    // The 04 in the second byte is bit 10, which lies outside a 10-bit mask, so 0x200A must not
    // appear.
    BuildLogCodesFromMask(plain.data(), 10, kEquip2, codes, false);
    EXPECT_EQ(codes, (tCodes{0x2000, 0x2003}));

    codes.clear();
    // An equipment that does not fit four bits, a count of 0 and a missing mask each add nothing.
    BuildLogCodesFromMask(plain.data(), 16, static_cast<eLogEquipID>(16), codes, false);
    BuildLogCodesFromMask(plain.data(), 0, kEquip1, codes, false);
    BuildLogCodesFromMask(nullptr, 16, kEquip1, codes, false);
    EXPECT_TRUE(codes.empty());

    // The count is in bytes and the work is done in place, with the same pointer returned. For
    // example 12 is 0001 0010 and becomes 0100 1000, which is 48, while A5 reads the same both
    // ways.
    Bytes bytes = Hex("01 0F A5 12 FF 00");
    EXPECT_EQ(ReverseBits(bytes.data(), 5), bytes.data());
    EXPECT_EQ(ToHex(bytes), "80 F0 A5 48 FF 00");
}

// Random code sets go to a mask and back unchanged, for the codes the mask
// can hold.
TEST(LogMask, RoundTrip)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // Covers the whole accepted range, 1 to 4096 bits.
        u32 bits = 1 + random() % 4096;
        eLogEquipID equipment = static_cast<eLogEquipID>(random() % 16);
        bool reverse = (random() & 1) != 0;
        tCodes codes, expected;
        for (int i = 0; i < 40; ++i) {
            // Codes of every equipment are drawn, so most must be left out of the mask, and the
            // expected set is worked out separately from the code's two parts.
            unsigned int code = random() % 0x10000;
            codes.insert(code);
            if (code >> 12 == equipment && (code & 0xFFF) < bits)
                expected.insert(code);
        }
        // The widest mask takes 512 bytes, and one more byte stays behind it as a guard.
        Bytes mask(513, 0xEE);
        BuildLogMaskFromCodes(mask.data(), bits, equipment, codes, reverse);
        tCodes back;
        BuildLogCodesFromMask(mask.data(), bits, equipment, back, reverse);
        ASSERT_EQ(back, expected) << bits << " bits, equipment " << equipment;
        // Rounding up gives the number of mask bytes, which is also the index of the first byte
        // behind them: 10 bits take 2 bytes, so byte 2 must be untouched.
        EXPECT_EQ(mask[(bits + 7) / 8], 0xEE) << "nothing written past the mask";
    }
}

TEST(LogMaskEx, Requests)
{
    // No view takes this buffer, so the pointer has to free it.
    std::unique_ptr<sSharedBuffer> count(sDiagLogMaskExReq::BuildGetBitCountReq());
    EXPECT_EQ(ToHex(BytesOf(count.get())), "5D 00 00");
    EXPECT_EQ(count->protocolType, 4u);

    sSharedBuffer* set = sDiagLogMaskExReq::BuildSetMaskReq(10, {0x1001});
    ASSERT_NE(set, nullptr);
    // The count 10 is stored low byte first, and two mask bytes follow. Item 1 is 02 in a plain
    // mask and 40 once the byte is reversed.
    EXPECT_EQ(ToHex(BytesOf(set)), "5D 0A 00 40 00");
    // From here the view owns the buffer, so set must not be deleted.
    sDiagLogMaskExReq view(set);
    ASSERT_TRUE(view.IsValid());
    EXPECT_TRUE(view.DoesContainLogMask());
    EXPECT_EQ(view.GetRequestedBits(), 10u);
    unsigned int bits = 0;
    tCodes codes;
    ASSERT_TRUE(view.GetRequestedLogCodes(bits, codes));
    EXPECT_EQ(bits, 10u);
    EXPECT_EQ(codes, tCodes{0x1001});

    // Counts outside 1 to 4096 give no buffer at all.
    EXPECT_EQ(sDiagLogMaskExReq::BuildSetMaskReq(0, {0x1001}), nullptr);
    EXPECT_EQ(sDiagLogMaskExReq::BuildSetMaskReq(4097, {0x1001}), nullptr);
    std::unique_ptr<sSharedBuffer> widest(sDiagLogMaskExReq::BuildSetMaskReq(4096, {0x1FFF}));
    // Three bytes of header and 4096 / 8 = 512 of mask. Item 4095 is the top bit of the last byte,
    // at 3 + 511 = 514, and reversing moves it to the bottom.
    ASSERT_EQ(widest->length, 515u);
    EXPECT_EQ(widest->data[514], 0x01) << "item 4095, bit-reversed";

    // A request must have exactly the length its count calls for. Ten bits need 3 + 2 = 5 bytes,
    // so 4 and 6 are both refused. A count of 0 is the question for the bit count and may carry no
    // mask.
    struct
    {
        const char* name;
        Bytes bytes;
        u32 type;
        bool valid;
        bool mask;
    } const cases[] = {
        {"get bit count", Hex("5D 00 00"), 4, true, false},
        {"set 10 bits", Hex("5D 0A 00 40 00"), 4, true, true},
        {"set 10 bits, one byte short", Hex("5D 0A 00 40"), 4, false, false},
        {"set 10 bits, a byte too many", Hex("5D 0A 00 40 00 00"), 4, false, false},
        {"bit count 0 with a mask", Hex("5D 00 00 00"), 4, false, false},
        {"4097 bits", MaskEx(4097, 513), 4, false, false},
        {"4096 bits", MaskEx(4096, 512), 4, true, true},
        {"2 bytes", Hex("5D 00"), 4, false, false},
        {"from the target", Hex("5D 00 00"), 3, false, false},
        {"other command", Hex("5E 00 00"), 4, false, false},
    };
    for (const auto& c : cases) {
        sDiagLogMaskExReq req(NewBuffer(c.bytes, c.type));
        EXPECT_EQ(req.IsValid(), c.valid) << c.name;
        EXPECT_EQ(req.DoesContainLogMask(), c.mask) << c.name;
        // Reset for each row, so that a request without a mask can be seen to leave the count
        // unchanged.
        bits = 77;
        EXPECT_EQ(req.GetLogMask(bits) != nullptr, c.mask) << c.name;
        if (!c.mask) {
            EXPECT_EQ(bits, 77u) << c.name;
        }
    }
}

TEST(LogMaskEx, Responses)
{
    // Responses are judged differently from requests: bytes after the mask are accepted, a count
    // of 0 is not, and the command byte alone is valid but carries no mask. For 16 bits at least 3
    // + 2 = 5 bytes are needed.
    struct
    {
        const char* name;
        Bytes bytes;
        u32 type;
        bool valid;
        bool mask;
        u32 supported;
    } const cases[] = {
        {"lone command byte", Hex("5D"), 3, true, false, 0},
        {"16 bits", Hex("5D 10 00 90 20"), 3, true, true, 16},
        {"16 bits, longer", Hex("5D 10 00 90 20 00"), 3, true, true, 16},
        {"16 bits, one byte short", Hex("5D 10 00 90"), 3, false, false, 0},
        {"no bits", Hex("5D 00 00"), 3, false, false, 0},
        {"2 bytes", Hex("5D 10"), 3, false, false, 0},
        {"4097 bits", MaskEx(4097, 513), 3, false, false, 0},
        {"towards the target", Hex("5D 10 00 90 20"), 4, false, false, 0},
    };
    for (const auto& c : cases) {
        sDiagLogMaskExRsp rsp(NewBuffer(c.bytes, c.type));
        EXPECT_EQ(rsp.IsValid(), c.valid) << c.name;
        EXPECT_EQ(rsp.DoesContainLogMask(), c.mask) << c.name;
        EXPECT_EQ(rsp.GetSupportedBits(), c.supported) << c.name;
    }

    sDiagLogMaskExRsp rsp(NewBuffer(Hex("5D 10 00 90 20"), 3));
    unsigned int bits = 0;
    tCodes codes;
    ASSERT_TRUE(rsp.GetValidLogCodes(bits, codes));
    EXPECT_EQ(bits, 16u);
    // The bytes 90 20 are turned back into 09 04 before the items 0, 3 and 10 are read from them.
    EXPECT_EQ(codes, (tCodes{0x1000, 0x1003, 0x100A}));

    sDiagLogMaskExRsp lone(NewBuffer(Hex("5D"), 3));
    bits = 77;
    // The packet is valid, so this failure comes from the absent mask.
    EXPECT_FALSE(lone.GetValidLogCodes(bits, codes));
    EXPECT_EQ(bits, 77u);
}

TEST(LogConfig, RequestBuilders)
{
    // The words are stored low byte first: command, operation, and then, where the operation needs
    // them, equipment and bit count. The mask request leaves out 0x2001, which belongs to another
    // equipment, and its 09 04 is not reversed.
    struct
    {
        const char* name;
        sSharedBuffer* built;
        const char* bytes;
        u32 op;
    } const cases[] = {
        {"disable logging", sDiagLogConfigReq::BuildDisableLoggingReq(), "73 00 00 00 00 00 00 00", 0},
        {"get ranges", sDiagLogConfigReq::BuildGetRangesReq(), "73 00 00 00 01 00 00 00", 1},
        {"get mask", sDiagLogConfigReq::BuildGetMaskReq(static_cast<eLogEquipID>(15)),
         "73 00 00 00 04 00 00 00 0F 00 00 00", 4},
        {"set mask", sDiagLogConfigReq::BuildSetMaskReq(16, kEquip1, {0x1000, 0x1003, 0x100A, 0x2001}),
         "73 00 00 00 03 00 00 00 01 00 00 00 10 00 00 00 09 04", 3},
    };
    for (const auto& c : cases) {
        // Stops the test before a null pointer is read in the lines below.
        ASSERT_NE(c.built, nullptr) << c.name;
        EXPECT_EQ(ToHex(BytesOf(c.built)), c.bytes) << c.name;
        EXPECT_EQ(c.built->protocolType, 4u) << c.name;
        // The view takes over the row's buffer and frees it at the end of the pass.
        sDiagLogConfigReq view(c.built);
        EXPECT_TRUE(view.IsValid()) << c.name;
        EXPECT_EQ(view.GetRequestedOp(), c.op) << c.name;
    }

    // The builders refuse an equipment above 15 and a count outside 1 to 4096 by returning null.
    EXPECT_EQ(sDiagLogConfigReq::BuildGetMaskReq(static_cast<eLogEquipID>(16)), nullptr);
    EXPECT_EQ(sDiagLogConfigReq::BuildSetMaskReq(0, kEquip1, {}), nullptr);
    EXPECT_EQ(sDiagLogConfigReq::BuildSetMaskReq(4097, kEquip1, {}), nullptr);
    EXPECT_EQ(sDiagLogConfigReq::BuildSetMaskReq(16, static_cast<eLogEquipID>(16), {}), nullptr);
    std::unique_ptr<sSharedBuffer> widest(sDiagLogConfigReq::BuildSetMaskReq(4096, kEquip2, {0x2FFF}));
    // The four words before the mask take 16 bytes. Item 4095 is the top bit of the last byte, 16
    // + 511 = 527, and stays 80 because this mask is not reversed.
    ASSERT_EQ(widest->length, 16u + 512u);
    EXPECT_EQ(widest->data[527], 0x80);
}

// The 0x73 packet: command u32, operation u32, then the u32 fields given,
// then extra bytes.
Bytes Config(u32 op, std::initializer_list<u32> fields, const Bytes& extra = {})
{
    // Starts with both words zero, so the three upper bytes of the command word stay 0.
    Bytes bytes(8, 0);
    bytes[0] = 0x73;
    PutLE32(bytes.data() + 4, op);
    for (u32 field : fields) {
        // Grows first, because the field is then written into the last four bytes.
        bytes.resize(bytes.size() + 4);
        PutLE32(bytes.data() + bytes.size() - 4, field);
    }
    for (u8 byte : extra)
        bytes.push_back(byte);
    return bytes;
}

TEST(LogConfig, Requests)
{
    // Only the lowest byte of the command word identifies the packet, so a changed second byte
    // must not matter.
    Bytes paddedCommand = Config(0, {});
    paddedCommand[1] = 0x12;
    Bytes sevenBytes = Config(0, {});
    sevenBytes.pop_back();
    // Each operation has its own exact length: 8 bytes for 0 and 1, 12 for get mask, and 16 plus
    // the mask for set mask. For 16 bits that is 18, so one mask byte is too few. The row without
    // room for the count has 13 bytes, although the count ends at byte 16.
    struct
    {
        const char* name;
        Bytes bytes;
        u32 type;
        bool valid;
    } const cases[] = {
        {"disable", Config(0, {}), 4, true},
        {"disable with a byte more", Config(0, {}, Hex("00")), 4, false},
        {"only the command byte is checked", paddedCommand, 4, true},
        {"get ranges", Config(1, {}), 4, true},
        {"operation 2", Config(2, {}), 4, false},
        {"operation 5", Config(5, {}), 4, false},
        {"7 bytes", sevenBytes, 4, false},
        {"set 16 bits", Config(3, {1, 16}, Hex("09 04")), 4, true},
        {"set 16 bits, a byte short", Config(3, {1, 16}, Hex("09")), 4, false},
        {"set 0 bits", Config(3, {1, 0}), 4, false},
        {"set for equipment 16", Config(3, {16, 16}, Hex("09 04")), 4, false},
        {"set 4097 bits", Config(3, {1, 4097}, Bytes(513, 0)), 4, false},
        {"set, no room for the count", Config(3, {1}, Hex("00")), 4, false},
        {"get mask", Config(4, {15}), 4, true},
        {"get mask for equipment 16", Config(4, {16}), 4, false},
        {"get mask with a byte more", Config(4, {1}, Hex("00")), 4, false},
        {"from the target", Config(0, {}), 3, false},
    };
    for (const auto& c : cases) {
        sDiagLogConfigReq req(NewBuffer(c.bytes, c.type));
        EXPECT_EQ(req.IsValid(), c.valid) << c.name;
        if (!c.valid) {
            // Operation 5 is itself refused in the table, so this answer cannot be mistaken for
            // that of a valid request.
            EXPECT_EQ(req.GetRequestedOp(), 5u) << c.name;
        }
    }

    // With 12 bits item 10 is inside the mask, so the 04 in the second byte yields 0x200A.
    sDiagLogConfigReq set(NewBuffer(Config(3, {2, 12}, Hex("09 04")), 4));
    // A start value that differs from the expected answer shows that the call really stored
    // something.
    eLogEquipID equipment = LOG_EQUIP_ID_LAST;
    ASSERT_TRUE(set.GetEquipIDForReq(equipment));
    EXPECT_EQ(equipment, kEquip2);
    unsigned int bits = 0;
    tCodes codes;
    ASSERT_TRUE(set.GetRequestedLogCodes(bits, equipment, codes));
    EXPECT_EQ(bits, 12u);
    EXPECT_EQ(codes, (tCodes{0x2000, 0x2003, 0x200A}));

    sDiagLogConfigReq get(NewBuffer(Config(4, {7}), 4));
    ASSERT_TRUE(get.GetEquipIDForReq(equipment));
    EXPECT_EQ(equipment, 7u);
    bits = 99;
    EXPECT_EQ(get.GetLogMask(bits, equipment), nullptr) << "only a set-mask request has a mask";
    EXPECT_EQ(bits, 99u);

    sDiagLogConfigReq disable(NewBuffer(Config(0, {}), 4));
    equipment = kEquip1;
    // Disabling concerns no single equipment, so there is none to return.
    EXPECT_FALSE(disable.GetEquipIDForReq(equipment));
    EXPECT_EQ(equipment, kEquip1);
}

TEST(LogConfig, Responses)
{
    // The response has a status word after the operation, then one count for each of the 16
    // equipments: 12 + 16 * 4 = 76 bytes.
    Bytes ranges = Config(1, {0});
    for (u32 id = 0; id < 16; ++id) {
        ranges.resize(ranges.size() + 4);
        // Each count contains its own equipment number, so a value read from the wrong place would
        // be noticed: equipment 9 must give 109.
        PutLE32(ranges.data() + ranges.size() - 4, 100 + id);
    }
    ASSERT_EQ(ranges.size(), 76u);
    // The first three words take 12 bytes, so 11 are too few. A mask response adds the equipment
    // and the count, 20 bytes in all, before the mask. In the row with 2^32 - 1 bits, rounding up
    // in 32 bits would wrap round to 0 mask bytes and make the 20 bytes look complete, so the
    // count has to be limited as well.
    struct
    {
        const char* name;
        Bytes bytes;
        u32 type;
        bool valid;
    } const cases[] = {
        {"disabled", Config(0, {0}), 3, true},
        {"mask set", Config(3, {2}), 3, true},
        {"status 3", Config(0, {3}), 3, false},
        {"11 bytes", Bytes(ranges.begin(), ranges.begin() + 11), 3, false},
        {"operation 2", Config(2, {0}), 3, false},
        {"ranges", ranges, 3, true},
        {"ranges of 75 bytes", Bytes(ranges.begin(), ranges.end() - 1), 3, false},
        {"mask of 0 bits", Config(4, {0, 1, 0}), 3, true},
        {"mask of 16 bits", Config(4, {0, 1, 16}, Hex("09 04")), 3, true},
        {"mask of 16 bits, a byte short", Config(4, {0, 1, 16}, Hex("09")), 3, false},
        {"mask without its count", Config(4, {0, 1}, Hex("10 00 00")), 3, false},
        {"mask of 2^32 - 1 bits", Config(4, {0, 1, 0xFFFFFFFF}), 3, false},
        {"towards the target", Config(0, {0}), 4, false},
    };
    for (const auto& c : cases) {
        sDiagLogConfigRsp rsp(NewBuffer(c.bytes, c.type));
        EXPECT_EQ(rsp.IsValid(), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(rsp.GetRequestedOp(), 5u) << c.name;
        }
    }

    sDiagLogConfigRsp counts(NewBuffer(ranges, 3));
    EXPECT_TRUE(counts.DoesContainBits());
    EXPECT_FALSE(counts.DoesContainLogMask());
    EXPECT_TRUE(counts.GetStatus());
    std::map<eLogEquipID, unsigned int> supported = counts.GetSupportedBits();
    ASSERT_EQ(supported.size(), 16u);
    EXPECT_EQ(supported.begin()->first, 0u);
    EXPECT_EQ(supported.rbegin()->first, 15u);
    EXPECT_EQ(supported[static_cast<eLogEquipID>(9)], 109u);

    Bytes failedRanges = ranges;
    // Byte 8 is the low byte of the status word. Status 1 keeps the packet valid but means
    // failure, so the counts that follow must not be reported.
    failedRanges[8] = 1;
    sDiagLogConfigRsp failed(NewBuffer(failedRanges, 3));
    EXPECT_TRUE(failed.IsValid());
    EXPECT_FALSE(failed.GetStatus());
    EXPECT_FALSE(failed.DoesContainBits());
    EXPECT_TRUE(failed.GetSupportedBits().empty());

    sDiagLogConfigRsp mask(NewBuffer(Config(4, {0, 1, 16}, Hex("09 04")), 3));
    ASSERT_TRUE(mask.DoesContainLogMask());
    unsigned int bits = 0;
    eLogEquipID equipment = LOG_EQUIP_ID_LAST;
    tCodes codes;
    ASSERT_TRUE(mask.GetValidLogCodes(bits, equipment, codes));
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(equipment, kEquip1);
    EXPECT_EQ(codes, (tCodes{0x1000, 0x1003, 0x100A}));

    sDiagLogConfigRsp empty(NewBuffer(Config(4, {0, 1, 0}), 3));
    bits = 99;
    // A response may carry a mask of 0 bits, unlike a set request: the pointer is still given, and
    // the count is overwritten with 0.
    EXPECT_NE(empty.GetLogMask(bits, equipment), nullptr);
    EXPECT_EQ(bits, 0u);
    bits = 99;
    EXPECT_FALSE(empty.GetValidLogCodes(bits, equipment, codes)) << "a mask of no bits has no codes";
    EXPECT_EQ(bits, 99u);
}

} // namespace
