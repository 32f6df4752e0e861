/*
 * Checks the layout, the validity rules and the typed decoding of diagnostic log packets. BuildLog
 * writes a 16-byte header with two equal length fields, a code and a timestamp, low byte first,
 * and the data behind it. BuiltLog turns such a packet into plain bytes that a test can damage.
 * NewBuffer wraps bytes for an sDiagLog or sDiagOTALog view, which takes ownership, so each view
 * gets a buffer of its own. The OTA tests build one log per row and compare the type numbers
 * decoded from its data.
 */
#include "Shared/DiagLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Shared/ByteOrder.h"
#include "Support/Bytes.h"
#include "Support/SharedBufferBytes.h"

namespace {

constexpr u64 kTime = 0x0807060504030201ULL;

// A fresh buffer for a view to own.
sSharedBuffer* NewBuffer(const Bytes& bytes, u32 type = 3)
{
    return new sSharedBuffer(bytes.data(), static_cast<u32>(bytes.size()), type);
}

Bytes BuiltLog(u32 code, const Bytes& data)
{
    // data() of an empty vector need not be null, so "no data" is passed as an explicit null. The
    // unique_ptr frees the packet once its bytes are copied out.
    std::unique_ptr<sSharedBuffer> built(
        sDiagLog::BuildLog(code, kTime, data.empty() ? nullptr : data.data(), static_cast<u32>(data.size())));
    return BytesOf(built.get());
}

TEST(DiagLog, BuildLog)
{
    // Five data bytes make both length fields 12 + 5 = 17 (0x11) and the packet 17 + 4 = 21 bytes.
    // The temporary from Hex is gone after this statement, so the next check also needs BuildLog
    // to have copied the data.
    std::unique_ptr<sSharedBuffer> built(sDiagLog::BuildLog(0x412F, kTime, Hex("AA BB CC DD EE").data(), 5));
    EXPECT_EQ(ToHex(BytesOf(built.get())), "10 00 11 00 11 00 2F 41 01 02 03 04 05 06 07 08 AA BB CC DD EE");
    EXPECT_EQ(built->protocolType, 3u);
    EXPECT_EQ(built->refCount, 0u);

    std::vector<u8> big(9000, 0x5A);
    // Data beyond 8192 bytes is cut off, and the length fields follow the copied size: 8192 + 12 =
    // 8204.
    built.reset(sDiagLog::BuildLog(0x1234, kTime, big.data(), 9000));
    ASSERT_EQ(built->length, 16u + 8192u);
    EXPECT_EQ(GetLE16(built->data + 2), 8204u);
    EXPECT_EQ(GetLE16(built->data + 4), 8204u);
    EXPECT_EQ(built->data[16 + 8191], 0x5A);

    built.reset(sDiagLog::BuildLog(0x1412F, kTime, nullptr, 20));
    EXPECT_EQ(ToHex(BytesOf(built.get())), "10 00 0C 00 0C 00 2F 41 01 02 03 04 05 06 07 08")
        << "null data, and only the low 16 bits of the code";
}

TEST(DiagLog, Validity)
{
    const Bytes good = BuiltLog(0x412F, Hex("01 02 03"));
    // The good log is 19 bytes with both lengths 15; here L2 becomes 16 while L1 stays 15.
    Bytes unequalLengths = good;
    unequalLengths[4] = 0x10;
    // Now 20 bytes, while L1 + 4 is still 19.
    Bytes wrongTotal = good;
    wrongTotal.push_back(0);
    Bytes notLog = good;
    notLog[0] = 0x11;
    Bytes padNotChecked = good;
    padNotChecked[1] = 0x77;

    // Valid means protocol type 3, command 0x10 and either a full 16-byte header whose lengths
    // agree, or exactly four bytes with L1 zero. In the five-byte row L1 is 1, so L1 + 4 does
    // match the size, and it still fails because the header is incomplete.
    struct
    {
        const char* name;
        Bytes bytes;
        u32 type;
        bool valid;
    } const cases[] = {
        {"built log", good, 3, true},
        {"header only", BuiltLog(0x1004, {}), 3, true},
        {"byte 1 is not checked", padNotChecked, 3, true},
        {"L1 differs from L2", unequalLengths, 3, false},
        {"L1 + 4 is not the length", wrongTotal, 3, false},
        {"towards the target", good, 4, false},
        {"protocol type 5", good, 5, false},
        {"not command 0x10", notLog, 3, false},
        {"empty log", Hex("10 00 00 00"), 3, true},
        {"4 bytes with L1 not 0", Hex("10 00 01 00"), 3, false},
        {"5 bytes", Hex("10 00 01 00 01"), 3, false},
        {"15 bytes", Bytes(good.begin(), good.begin() + 15), 3, false},
        {"1 byte", Hex("10"), 3, false},
    };
    for (const auto& c : cases) {
        sDiagLog view(NewBuffer(c.bytes, c.type));
        EXPECT_EQ(view.IsValid(), c.valid) << c.name;
        EXPECT_EQ(view.Validate(), c.valid) << c.name;
        EXPECT_EQ(view.GetLog() != nullptr, c.valid) << c.name;
    }
}

TEST(DiagLog, Getters)
{
    sDiagLog view(NewBuffer(BuiltLog(0x412F, Hex("01 02 03"))));
    ASSERT_TRUE(view.IsValid());
    EXPECT_EQ(view.GetLogCode(), 0x412Fu);
    EXPECT_EQ(view.GetTimestamp(), kTime);
    unsigned int length = 99;
    const u8* data = view.GetLogData(length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ToHex(data, length), "01 02 03");

    sDiagLog headerOnly(NewBuffer(BuiltLog(0x1004, {})));
    EXPECT_EQ(headerOnly.GetLogCode(), 0x1004u);
    EXPECT_EQ(headerOnly.GetTimestamp(), kTime);
    length = 99;
    // A header without data still has a code and a time, but the data pointer is null and the
    // length is set to 0.
    EXPECT_EQ(headerOnly.GetLogData(length), nullptr);
    EXPECT_EQ(length, 0u);

    // Not valid, and valid without a header: no code, time or data.
    for (const Bytes& bytes : {Hex("10 00 00 00"), BuiltLog(0x412F, Hex("01"))}) {
        // The four-byte log keeps type 3 and is valid; the built log gets type 4, which makes it
        // invalid.
        u32 type = bytes.size() == 4 ? 3 : 4;
        sDiagLog other(NewBuffer(bytes, type));
        EXPECT_EQ(other.GetLogCode(), 0xFFFFFFFFu);
        EXPECT_EQ(other.GetTimestamp(), 0u);
        length = 99;
        EXPECT_EQ(other.GetLogData(length), nullptr);
        EXPECT_EQ(length, 0u);
    }
    sDiagLog none(nullptr);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetLog(), nullptr);
    EXPECT_EQ(none.GetLogCode(), 0xFFFFFFFFu);
}

// WCDMA log data: channel type, identifier, u16 message length, message.
Bytes WCDMAData(u8 channel, const Bytes& message)
{
    // The length goes low byte first and counts the message only: channel 4 with message 12 34
    // gives 04 07 02 00 12 34.
    Bytes data = {channel, 0x07, static_cast<u8>(message.size()), static_cast<u8>(message.size() >> 8)};
    for (u8 byte : message)
        data.push_back(byte);
    return data;
}

// Zero bytes except at the listed positions. Each position must be below size, as the writes are
// unchecked.
Bytes Filled(size_t size, std::initializer_list<std::pair<size_t, u8>> set)
{
    Bytes bytes(size, 0);
    for (const auto& [at, value] : set)
        bytes[at] = value;
    return bytes;
}

// Validity and type are separate results: a log can be valid and still have an empty or shortened
// type list when its data ends too early. CDMA 5004 reads d[2], so two bytes are valid but give no
// type.
TEST(DiagOTALog, ValidityAndTypes)
{
    typedef std::vector<u32> V;
    // Bits in the WCDMA rows count from the top bit of the first byte. Channel 4 with 12 34 is
    // 0001 0010 0011 0100, where bits 11 to 14 are 1010, giving 10. Channel 1 with its first bit
    // set reads five bits from bit 37 on: 111 from 07 and 11 from C0, giving 31. Channel 5 with 2C
    // takes t from 00 and the subtype from 1011, giving 0 and 11.
    struct
    {
        const char* name;
        u32 code;
        Bytes data;
        bool valid;
        // The expected GetOTAType result; for WCDMA the channel comes first. 0xFF cut to 6 bits is
        // 63, and the UMTS byte F2 gives 2. UMB with the top bit set joins two bytes low byte
        // first, so 81 02 is 0x0281.
        V type;
    } const cases[] = {
        {"code outside the table", 4105, Hex("00 01 02"), false, {}},
        {"code without a technology", 40960, {}, true, {}},
        {"41219 without a technology", 41219, Hex("01"), true, {}},
        // CDMA
        {"CDMA 4100 keeps 6 bits", 4100, Hex("00 FF"), true, {63}},
        {"CDMA 4101", 4101, Hex("00 FF"), true, {255}},
        {"CDMA 4240", 4240, Hex("00 C5"), true, {0xC5}},
        {"CDMA one byte", 4101, Hex("00"), false, {}},
        {"CDMA no data", 4101, {}, false, {}},
        {"CDMA 4311 top bit: d[2], 6 bits", 4311, Hex("80 11 FF"), true, {63}},
        {"CDMA 4310 no top bit: d[1]", 4310, Hex("00 11 FF"), true, {0x11}},
        {"CDMA 4312 top bit, 2 bytes: d[1]", 4312, Hex("80 11"), true, {0x11}},
        {"CDMA 5003 keeps 6 bits", 5003, Hex("00 00 FF"), true, {63}},
        {"CDMA 5005", 5005, Hex("00 00 FF"), true, {255}},
        {"CDMA 5004 too short for d[2]", 5004, Hex("00 00"), true, {}},
        {"CDMA 5000 needs 4 bytes", 5000, Hex("00 00 00"), false, {}},
        {"CDMA 5000 keeps 6 bits", 5000, Hex("00 00 00 FF"), true, {63}},
        {"CDMA 5001", 5001, Hex("00 00 00 FF"), true, {255}},
        // CDMA1xEV
        {"1xEV 4229 two bytes, no type", 4229, Hex("01 02"), true, {}},
        {"1xEV 4214 needs 12 bytes", 4214, Bytes(11, 0), false, {}},
        {"1xEV 4214 12 bytes, too short for d[13]", 4214, Bytes(12, 0), true, {}},
        {"1xEV 4214 13 bytes, too short for d[13]", 4214, Bytes(13, 0), true, {}},
        {"1xEV 4220", 4220, Filled(14, {{12, 0x85}, {13, 0xC3}}), true, {5, 0xC3}},
        {"1xEV type 11 shifts", 4215, Filled(14, {{12, 11}, {13, 0xC3}}), true, {11, 3}},
        {"1xEV type 22 appends d[8] >> 5", 4216, Filled(14, {{8, 0x40}, {12, 22}, {13, 1}}), true, {22, 1, 2}},
        {"1xEV type 22, d[8] below 32", 4217, Filled(14, {{8, 31}, {12, 22}, {13, 1}}), true, {22, 1}},
        // GSM
        {"GSM", 20783, Hex("12 34"), true, {0x12, 0x34}},
        {"GSM 21040", 21040, Hex("12 34 56"), true, {0x12, 0x34}},
        {"GSM one byte", 21030, Hex("12"), false, {}},
        // UMTS
        {"UMTS 28986", 28986, Hex("00 00 00 00 00 F2 FF"), true, {2, 255}},
        {"UMTS 28986 s = 3 keeps 6 bits", 28986, Hex("00 00 00 00 00 03 FF"), true, {3, 63}},
        {"UMTS 28986 six bytes", 28986, Hex("00 00 00 00 00 03"), false, {}},
        {"UMTS 31546 s = 9", 31546, Hex("00 00 00 00 00 00 09 FF"), true, {9, 63}},
        {"UMTS 31546 seven bytes", 31546, Hex("00 00 00 00 00 00 09"), false, {}},
        // UMB
        {"UMB one byte: too short", 5147, Hex("01"), true, {}},
        {"UMB", 5148, Filled(18, {{16, 0x12}, {17, 0x34}}), true, {0x12, 0x34}},
        {"UMB top bit", 5147, Filled(35, {{16, 0x81}, {17, 0x02}, {34, 0x55}}), true, {0x0281, 0x55}},
        {"UMB top bit, too short for d[34]", 5147, Filled(34, {{16, 0x81}}), true, {}},
        // WLAN
        {"WLAN", 5279, Hex("00 2A"), true, {0x2A}},
        {"WLAN one byte: too short", 5279, Hex("00"), true, {}},
        // WCDMA
        {"WCDMA 4: bits 11-14", 16687, WCDMAData(4, Hex("12 34")), true, {4, 10}},
        {"WCDMA 4: message too short", 16687, WCDMAData(4, Hex("12")), true, {4}},
        {"WCDMA 255: first byte", 16687, WCDMAData(255, Hex("13 00")), true, {255, 19}},
        {"WCDMA 254: first byte", 16687, WCDMAData(254, Hex("05")), true, {254, 5}},
        {"WCDMA 9: empty message", 16687, WCDMAData(9, {}), true, {9}},
        {"WCDMA 0: 2 bits after bit 0", 16687, WCDMAData(0, Hex("60")), true, {0, 3}},
        {"WCDMA 1: extension bit moves to 37", 16687, WCDMAData(1, Hex("80 00 00 00 07 C0")), true, {1, 31}},
        {"WCDMA 3: extension past the end", 16687, WCDMAData(3, Hex("80")), true, {3}},
        {"WCDMA 2: 3 bits", 16687, WCDMAData(2, Hex("50")), true, {2, 5}},
        {"WCDMA 5: t and subtype", 16687, WCDMAData(5, Hex("2C")), true, {5, 0, 11}},
        {"WCDMA 5: t not 0", 16687, WCDMAData(5, Hex("80")), true, {5, 2}},
        {"WCDMA 5: subtype missing", 16687, WCDMAData(5, {}), true, {5}},
        {"WCDMA 6", 16687, WCDMAData(6, Hex("80")), true, {6, 1}},
        {"WCDMA 7", 16687, WCDMAData(7, Hex("A0")), true, {7, 10}},
        {"WCDMA 8", 16687, WCDMAData(8, Hex("C0")), true, {8, 3}},
        {"WCDMA unknown channel", 16687, WCDMAData(10, Hex("FF")), true, {10}},
        {"WCDMA length mismatch", 16687, Hex("04 00 05 00 12 34"), false, {}},
        {"WCDMA three bytes", 16687, Hex("04 00 00"), false, {}},
    };
    for (const auto& c : cases) {
        sDiagOTALog view(NewBuffer(BuiltLog(c.code, c.data)));
        // Rows that are not valid expect an empty type list, so GetOTAType may not decode data the
        // view has rejected.
        EXPECT_EQ(view.IsValid(), c.valid) << c.name;
        EXPECT_EQ(view.GetOTAType(), c.type) << c.name;
    }
}

// The getters for one technology take code and data as arguments, yet answer only if the view
// itself is valid and the code belongs to their technology.
TEST(DiagOTALog, TypeGettersCheckViewAndTechnology)
{
    const Bytes gsm = Hex("12 34");
    sDiagOTALog view(NewBuffer(BuiltLog(20783, gsm)));
    ASSERT_TRUE(view.IsValid());
    EXPECT_EQ(view.GetOTATypeGSM(20783, gsm.data(), 2), (std::vector<u32>{0x12, 0x34}));
    EXPECT_TRUE(view.GetOTATypeGSM(4100, gsm.data(), 2).empty()) << "code of another technology";
    EXPECT_TRUE(view.GetOTATypeCDMA(20783, gsm.data(), 2).empty());
    EXPECT_TRUE(view.GetOTATypeWLAN(5279, gsm.data(), 0).empty());

    // Code and data are the same as above; protocol type 4 alone makes the view invalid, and good
    // arguments do not make up for it.
    sDiagOTALog invalid(NewBuffer(BuiltLog(20783, gsm), 4));
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_TRUE(invalid.GetOTATypeGSM(20783, gsm.data(), 2).empty());

    // The same four bytes are a valid sDiagLog, so the OTA view is the stricter one.
    sDiagOTALog empty(NewBuffer(Hex("10 00 00 00")));
    EXPECT_FALSE(empty.IsValid()) << "an empty log has no code";
}

} // namespace
