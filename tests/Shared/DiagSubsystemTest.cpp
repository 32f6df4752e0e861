/*
 * Checks packets exchanged with diagnostic subsystems in both directions, and the debug buffer
 * commands built on them. A packet starts with command byte 0x4B or 0x80, a subsystem id and a
 * 16-bit command, low byte first; an 0x80 response has a status and four more bytes before its
 * data. NewBuffer gives a packet its protocol type, 3 from the target and 4 towards it, and a view
 * takes the buffer over and judges it by type, header and length. Built requests are passed back
 * to the matching view, which must accept them.
 */
#include "Shared/DiagDebugBuffer.h"
#include "Shared/DiagLog.h"
#include "Shared/DiagSubsystemCmd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Support/Bytes.h"
#include "Support/SharedBufferBytes.h"

namespace {

sSharedBuffer* NewBuffer(const Bytes& bytes, u32 type)
{
    return new sSharedBuffer(bytes.data(), static_cast<u32>(bytes.size()), type);
}

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    for (u8 byte : b)
        out.push_back(byte);
    return out;
}

// A packet must hold its full header: 4 bytes, or 12 for an 0x80 response. The direction decides,
// so an 0x80 request passes with 4 bytes while an 0x80 response fails with 11.
TEST(DiagSubsystemCmd, Validity)
{
    struct
    {
        const char* name;
        Bytes bytes;
        u32 type;
        bool valid;
    } const cases[] = {
        {"0x4B of 4 bytes", Hex("4B 12 35 00"), 3, true},
        {"0x4B towards the target", Hex("4B 12 35 00 01"), 4, true},
        {"0x4B of 3 bytes", Hex("4B 12 35"), 3, false},
        {"0x80 response of 11 bytes", Hex("80 12 35 00 00 00 00 00 01 00 01"), 3, false},
        {"0x80 response of 12 bytes", Hex("80 12 35 00 00 00 00 00 01 00 01 00"), 3, true},
        {"0x80 request of 4 bytes", Hex("80 12 35 00"), 4, true},
        {"0x80 request of 3 bytes", Hex("80 12 35"), 4, false},
        {"other command", Hex("4C 12 35 00"), 3, false},
        {"protocol type 5", Hex("4B 12 35 00"), 5, false},
    };
    for (const auto& c : cases) {
        sDiagSubsystemCmd view(NewBuffer(c.bytes, c.type));
        EXPECT_EQ(view.IsValid(), c.valid) << c.name;
        EXPECT_EQ(view.Validate(), c.valid) << c.name;
        EXPECT_EQ(view.GetHeader() != nullptr, c.valid) << c.name;
    }
}

TEST(DiagSubsystemCmd, Getters)
{
    // Byte 0x25 is the debug buffer subsystem, and 08 01 read low byte first is command 0x0108.
    sDiagSubsystemCmd view(NewBuffer(Hex("4B 25 08 01 AA BB"), 3));
    eDiagSubsysID id = DIAG_SUBSYS_NONE;
    unsigned int command = 0;
    ASSERT_TRUE(view.GetSubsystemDispatch(id, command));
    EXPECT_EQ(id, DIAG_SUBSYS_DEBUG_BUFFER);
    EXPECT_EQ(command, 0x108u);
    // The response part starts behind the four common bytes, for 0x4B as well.
    EXPECT_EQ(view.GetRspHeader(), view.GetHeader() + 4);

    sDiagSubsystemCmd invalid(NewBuffer(Hex("4B 25 08"), 3));
    // Known values show what a failed call does to its outputs: the id is overwritten, the command
    // is not. Callers have to go by the return value.
    id = DIAG_SUBSYS_DEBUG_BUFFER;
    command = 77;
    EXPECT_FALSE(invalid.GetSubsystemDispatch(id, command));
    EXPECT_EQ(static_cast<u32>(id), 0xFFFFFFFFu);
    EXPECT_EQ(command, 77u) << "the command is left as it was";
    id = DIAG_SUBSYS_DEBUG_BUFFER;
    EXPECT_FALSE(invalid.GetSubsystemID(id));
    EXPECT_EQ(id, DIAG_SUBSYS_NONE);
    EXPECT_FALSE(invalid.GetSubsystemCmd(command));
    EXPECT_EQ(invalid.GetRspHeader(), nullptr);

    sDiagSubsystemCmd request(NewBuffer(Hex("80 12 35 00 01"), 4));
    EXPECT_EQ(request.GetRspHeader(), nullptr) << "only packets from the target";

    // Data starts at offset 4 for 0x4B and for requests, and at offset 12 for an 0x80 response. A
    // nonzero status in such a response hides the data even when bytes follow, as the trailing 07
    // in the status 1 row shows.
    struct
    {
        const char* name;
        Bytes bytes;
        u32 type;
        const char* data; // null: no data
    } const data[] = {
        {"0x4B", Hex("4B 12 35 00 01 02"), 3, "01 02"},
        {"0x4B without data", Hex("4B 12 35 00"), 3, nullptr},
        {"0x80 request", Hex("80 12 35 00 01 02"), 4, "01 02"},
        {"0x80 response, status 0", Hex("80 12 35 00 00 00 00 00 01 00 01 00 07"), 3, "07"},
        {"0x80 response, status 1", Hex("80 12 35 00 01 00 00 00 01 00 01 00 07"), 3, nullptr},
        {"0x80 response without data", Hex("80 12 35 00 00 00 00 00 01 00 01 00"), 3, nullptr},
    };
    for (const auto& c : data) {
        sDiagSubsystemCmd cmd(NewBuffer(c.bytes, c.type));
        // GetData leaves the length alone when there is no data, unlike sDiagLog::GetLogData,
        // which sets it to 0.
        unsigned int length = 999;
        const u8* got = cmd.GetData(length);
        if (c.data == nullptr) {
            EXPECT_EQ(got, nullptr) << c.name;
            EXPECT_EQ(length, 999u) << c.name << ": length untouched";
        } else {
            ASSERT_NE(got, nullptr) << c.name;
            EXPECT_EQ(ToHex(got, length), c.data) << c.name;
        }
    }
}

TEST(DiagSubsystemCmd, BuildCmdHeadersAndCaps)
{
    // A counting pattern, so data copied from a wrong offset shows unless it is off by a multiple
    // of 256.
    std::vector<u8> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<u8>(i);
    // The cap applies to the whole packet, 8208 bytes, so the room for data depends on the header:
    // 8208 - 12 = 8196 bytes behind a second-version response header, 8208 - 4 = 8204 behind the
    // short one. The final flag shows only in the 12-byte header, where the last four bytes are 01
    // 00 01 00 instead of zeros.
    struct
    {
        const char* name;
        u32 id;
        u32 command;
        bool request;
        u32 length;
        bool second;
        bool final;
        const char* header;
        u32 total;
        u32 type;
    } const cases[] = {
        {"second-version final response", 18, 53, false, 10000, true, true, "80 12 35 00 00 00 00 00 01 00 01 00",
         8208, 3},
        {"second-version response", 18, 53, false, 3, true, false, "80 12 35 00 00 00 00 00 00 00 00 00", 15, 3},
        {"second-version request", 18, 53, true, 10000, true, true, "80 12 35 00", 8208, 4},
        {"first-version response", 18, 53, false, 10000, false, true, "4B 12 35 00", 8208, 3},
        {"first-version request", 37, 7, true, 1, false, false, "4B 25 07 00", 5, 4},
        {"low bytes of id and command", 0x1FF, 0x12345, false, 0, false, false, "4B FF 45 23", 4, 3},
    };
    for (const auto& c : cases) {
        std::unique_ptr<sSharedBuffer> built(
            sDiagSubsystemCmd::BuildCmd(c.id, c.command, c.request, data.data(), c.length, c.second, c.final));
        ASSERT_NE(built, nullptr) << c.name;
        Bytes header = Hex(c.header);
        EXPECT_EQ(built->length, c.total) << c.name;
        EXPECT_EQ(built->protocolType, c.type) << c.name;
        EXPECT_EQ(ToHex(built->data, header.size()), ToHex(header)) << c.name;
        // What remains behind the header must be the start of the input: a total of 15 with a
        // 12-byte header leaves the first 3 bytes.
        u32 copied = c.total - static_cast<u32>(header.size());
        EXPECT_EQ(Bytes(built->data + header.size(), built->data + c.total), Bytes(data.begin(), data.begin() + copied))
            << c.name;
    }
    // The length of 100 must not count when the pointer is null; the result is the bare 12-byte
    // header.
    std::unique_ptr<sSharedBuffer> empty(sDiagSubsystemCmd::BuildCmd(18, 53, false, nullptr, 100, true, true));
    EXPECT_EQ(ToHex(BytesOf(empty.get())), "80 12 35 00 00 00 00 00 01 00 01 00") << "null data is no data";
}

enum eView { kInfoRsp, kRangeReq, kRangeRsp, kItemReq, kItemRsp, kClearReq, kClearRsp };

// Picks the view class by enumerator, so one table can hold rows for different views. The
// temporary view takes over the buffer and is gone on return, so callers must not touch the buffer
// afterwards.
bool ViewIsValid(eView view, sSharedBuffer* buffer)
{
    // There is no default label, so compilers that warn about unhandled enumerators point here
    // when eView grows.
    switch (view) {
    case kInfoRsp:
        return sDiagDbgSSGetInfoRsp(buffer).Validate();
    case kRangeReq:
        return sDiagDbgSSGetRangeReq(buffer).Validate();
    case kRangeRsp:
        return sDiagDbgSSGetRangeRsp(buffer).Validate();
    case kItemReq:
        return sDiagDbgSSGetItemReq(buffer).Validate();
    case kItemRsp:
        return sDiagDbgSSGetItemRsp(buffer).Validate();
    case kClearReq:
        return sDiagDbgSSClearReq(buffer).Validate();
    case kClearRsp:
        return sDiagDbgSSClearRsp(buffer).Validate();
    }
    return false;
}

TEST(DiagDebugBuffer, ViewValidity)
{
    // Subsystem 37, command 6. A successful info response has these 4 bytes, 4 of status, 1 count
    // byte and 8 per timestamp: for a count of 2 that is 4 + 4 + 1 + 16 = 25.
    const Bytes info = Hex("4B 25 06 00");
    const Bytes ok = Hex("00 00 00 00");
    const Bytes failed = Hex("02 00 00 00");
    const Bytes stamps = Hex("01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18");
    // Requests and the range and clear responses need an exact length, an item response at least
    // 13 bytes. An info response is measured against its count only if the status is 0 and the
    // count is not; otherwise extra bytes or missing timestamps are accepted. The command is
    // compared as 16 bits, so 07 01 is not command 7.
    struct
    {
        const char* name;
        eView view;
        Bytes bytes;
        u32 type;
        bool valid;
    } const cases[] = {
        {"info: status 0, count 2, 25 bytes", kInfoRsp, Concat(Concat(info, ok), Concat(Hex("02"), stamps)), 3, true},
        {"info: status 0, count 2, 24 bytes", kInfoRsp,
         Concat(Concat(info, ok), Concat(Hex("02"), Bytes(stamps.begin(), stamps.end() - 1))), 3, false},
        {"info: status 0, count 2, 26 bytes", kInfoRsp,
         Concat(Concat(info, ok), Concat(Hex("02"), Concat(stamps, Hex("00")))), 3, false},
        {"info: status 0, count 0, longer", kInfoRsp, Concat(Concat(info, ok), Hex("00 AA BB")), 3, true},
        {"info: failed status, any length", kInfoRsp, Concat(Concat(info, failed), Hex("05 01")), 3, true},
        {"info: 8 bytes", kInfoRsp, Concat(info, ok), 3, false},
        {"info: command 7", kInfoRsp, Hex("4B 25 07 00 00 00 00 00 00"), 3, false},
        {"range request", kRangeReq, Hex("4B 25 07 00 01"), 4, true},
        {"range request of 6 bytes", kRangeReq, Hex("4B 25 07 00 01 00"), 4, false},
        {"range request to subsystem 36", kRangeReq, Hex("4B 24 07 00 01"), 4, false},
        {"range request, command high byte", kRangeReq, Hex("4B 25 07 01 01"), 4, false},
        {"range response", kRangeRsp, Hex("4B 25 07 00 00 00 00 00 10 00 00 00"), 3, true},
        {"second-version range response", kRangeRsp, Hex("80 25 07 00 00 00 00 00 10 00 00 00"), 3, true},
        {"range response of 11 bytes", kRangeRsp, Hex("4B 25 07 00 00 00 00 00 10 00 00"), 3, false},
        {"item request", kItemReq, Hex("4B 25 08 00 05 00 00 00"), 4, true},
        {"item request of 9 bytes", kItemReq, Hex("4B 25 08 00 05 00 00 00 00"), 4, false},
        {"item response of 13 bytes", kItemRsp, Hex("4B 25 08 00 00 00 00 00 02 00 00 00 00"), 3, true},
        {"item response of 12 bytes", kItemRsp, Hex("4B 25 08 00 00 00 00 00 02 00 00 00"), 3, false},
        {"clear request", kClearReq, Hex("4B 25 09 00 00"), 4, true},
        {"clear request, command 8", kClearReq, Hex("4B 25 08 00 00"), 4, false},
        {"clear response", kClearRsp, Hex("4B 25 09 00 00 00 00 00"), 3, true},
        {"clear response of 9 bytes", kClearRsp, Hex("4B 25 09 00 00 00 00 00 00"), 3, false},
        {"clear response not a subsystem command", kClearRsp, Hex("4C 25 09 00 00 00 00 00"), 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewIsValid(c.view, NewBuffer(c.bytes, c.type)), c.valid) << c.name;
}

TEST(DiagDebugBuffer, InfoAndRangeResponses)
{
    sDiagDbgSSGetInfoRsp info(
        NewBuffer(Hex("4B 25 06 00 00 00 00 00 02 01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18"), 3));
    ASSERT_TRUE(info.IsValid());
    EXPECT_TRUE(info.GetStatus());
    // The 42 shows that GetTimestamps appends and keeps what the vector already holds.
    std::vector<unsigned long long> stamps = {42};
    EXPECT_TRUE(info.GetTimestamps(stamps));
    EXPECT_EQ(stamps, (std::vector<unsigned long long>{42, 0x0807060504030201ULL, 0x1817161514131211ULL}));

    // The count says 3 but no timestamps follow. With status 1 the view is still valid, and
    // nothing is read from it.
    sDiagDbgSSGetInfoRsp failed(NewBuffer(Hex("4B 25 06 00 01 00 00 00 03"), 3));
    ASSERT_TRUE(failed.IsValid());
    EXPECT_FALSE(failed.GetStatus());
    stamps.clear();
    EXPECT_FALSE(failed.GetTimestamps(stamps));
    EXPECT_TRUE(stamps.empty());

    sDiagDbgSSGetRangeRsp range(NewBuffer(Hex("4B 25 07 00 00 00 00 00 10 20 30 40"), 3));
    unsigned int value = 0;
    ASSERT_TRUE(range.GetRange(value));
    EXPECT_EQ(value, 0x40302010u);
    EXPECT_EQ(range.GetResponse(), range.GetHeader());
    // Status 00 01 00 00 is 256. Its first byte is zero, so the failure is noticed only if more
    // than that byte is compared. The range bytes are present but must not be reported.
    sDiagDbgSSGetRangeRsp rangeFailed(NewBuffer(Hex("4B 25 07 00 00 01 00 00 10 20 30 40"), 3));
    value = 5;
    EXPECT_FALSE(rangeFailed.GetStatus());
    EXPECT_FALSE(rangeFailed.GetRange(value));
    EXPECT_EQ(value, 5u);

    sDiagDbgSSClearRsp cleared(NewBuffer(Hex("4B 25 09 00 00 00 00 00"), 3));
    EXPECT_TRUE(cleared.GetStatus());
    // Here the third status byte carries the failure.
    sDiagDbgSSClearRsp notCleared(NewBuffer(Hex("4B 25 09 00 00 00 01 00"), 3));
    EXPECT_FALSE(notCleared.GetStatus());
}

TEST(DiagDebugBuffer, ItemResponseCarriesAnItem)
{
    std::unique_ptr<sSharedBuffer> log(sDiagLog::BuildLog(0x412F, 7, Hex("04 01 00 00").data(), 4));
    const Bytes head = Hex("4B 25 08 00 AA BB CC DD");
    // Kind byte, then the status at offset 9.
    sDiagDbgSSGetItemRsp rsp(NewBuffer(Concat(Concat(head, Hex("02 00 00 00 00")), BytesOf(log.get())), 3));
    ASSERT_TRUE(rsp.IsValid());
    EXPECT_TRUE(rsp.GetStatus());
    EXPECT_TRUE(rsp.IsLog());
    EXPECT_FALSE(rsp.IsMessage());
    EXPECT_FALSE(rsp.IsEvent());
    // GetItem returns a buffer of its own that the caller has to take over. It holds just the
    // inner packet, which can then be parsed like any other log.
    sSharedBuffer* item = rsp.GetItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->protocolType, 3u);
    EXPECT_EQ(BytesOf(item), BytesOf(log.get()));
    sDiagLog inner(item); // the view owns the copy from here on
    EXPECT_TRUE(inner.IsValid());
    EXPECT_EQ(inner.GetLogCode(), 0x412Fu);

    // Kind 1 is a message, 2 a log and 4 an event.
    for (u8 kind : {1, 4}) {
        sDiagDbgSSGetItemRsp other(NewBuffer(Concat(head, Bytes{kind, 0, 0, 0, 0, 0x10}), 3));
        EXPECT_EQ(other.IsMessage(), kind == 1);
        EXPECT_EQ(other.IsEvent(), kind == 4);
    }

    sDiagDbgSSGetItemRsp bare(NewBuffer(Concat(head, Hex("02 00 00 00 00")), 3));
    ASSERT_TRUE(bare.IsValid());
    EXPECT_EQ(bare.GetItem(), nullptr) << "13 bytes hold no item";

    // Kind 2, status 256 and one item byte: the failed status overrules both the kind and the
    // bytes behind it.
    sDiagDbgSSGetItemRsp failed(NewBuffer(Concat(head, Hex("02 00 01 00 00 10")), 3));
    ASSERT_TRUE(failed.IsValid());
    EXPECT_FALSE(failed.GetStatus());
    EXPECT_FALSE(failed.IsLog()) << "kind 2 but a failed status";
    EXPECT_EQ(failed.GetItem(), nullptr);
}

TEST(DiagDebugBuffer, RequestBuilders)
{
    struct
    {
        const char* name;
        // A function, so that a buffer is created only when its row runs.
        std::function<sSharedBuffer*()> build;
        const char* bytes;
        eView view;
    } const cases[] = {
        {"get range", [] { return sDiagDbgSSGetRangeReq::BuildRequest(0xA5); }, "4B 25 07 00 A5", kRangeReq},
        {"get item", [] { return sDiagDbgSSGetItemReq::BuildRequest(0x01020304); }, "4B 25 08 00 04 03 02 01",
         kItemReq},
        {"clear", [] { return sDiagDbgSSClearReq::BuildRequest(3); }, "4B 25 09 00 03", kClearReq},
    };
    for (const auto& c : cases) {
        // Stays a raw pointer because the last check hands it to a view, which takes it over.
        // Bytes and type therefore have to be checked before that call.
        sSharedBuffer* built = c.build();
        ASSERT_NE(built, nullptr) << c.name;
        EXPECT_EQ(ToHex(BytesOf(built)), c.bytes) << c.name;
        EXPECT_EQ(built->protocolType, 4u) << c.name;
        EXPECT_TRUE(ViewIsValid(c.view, built)) << c.name << ": its own view accepts it";
    }
}

} // namespace
