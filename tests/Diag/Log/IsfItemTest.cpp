/*
 * Checks how an item view finds its command, ids and time stamps behind optional leading headers,
 * and which calls throw when those headers are cut short or unknown. A helper copies a byte list
 * into a shared buffer and wraps it as an item with a fixed time and direction, so a test states
 * raw bytes alone. The first test reads well-formed items from a table; the second feeds broken
 * ones and compares the text of the exception. The getters are asked one by one, since some still
 * answer on bytes that make others throw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Diag/Log/IsfItemImpl.h"
#include "Lang/InsufficientBufferException.h"
#include "Support/Bytes.h"
#include "Support/LangThrown.h"

using Diag::Log::IsfItemImpl;

namespace {

// The default index 12 is the one quoted in the expected messages; the 77 ticks come back from
// getPcTime.
Rc::Pointer<IsfItemImpl> View(Bytes const& bytes, unsigned long long index = 12)
{
    Rc::Pointer<IsfItemImpl::Buffer> buffer;
    buffer.create();
    buffer->resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer->data());
    Rc::Pointer<IsfItemImpl> item;
    item.create(index, System::Time::DateTime::fromTicks(77), Diag::CommandDirection::Response, buffer);
    return item;
}

// Marker 0xCF, then eight little-endian bytes: 01 to 08 read as 0x0807060504030201.
Bytes const kStamp = {0xCF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
constexpr unsigned long long kStampValue = 0x0807060504030201ull;
// Marker 0x98, version 1, a u16 processor id (2), then a four-byte subscription field (3). The
// wide row below stores 04 01 there and reads as 4, so the low byte alone counts.
Bytes const kV1 = {0x98, 0x01, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00};
// Version 2: processor 5, name length 3, offset type 1, an eight-byte little-endian offset, then
// the name: 14 + 3 bytes.
Bytes const kV2 = {0x98, 0x02, 0x05, 0x00, 0x03, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x61, 0x62, 0x63};

int CommandId(Rc::Pointer<IsfItemImpl> const& item)
{
    return static_cast<Diag::CommandId::Enum>(item->getCommandId());
}

TEST(IsfItemTest, FindsTheCommandBehindItsHeaders)
{
    struct Row
    {
        char const* name;
        Bytes bytes;
        int command;
        unsigned long long payload;
        int subscription;
        int processor;
        unsigned long long stamp;
        bool ulog;
    } const rows[] = {
        {"no headers", {0x4B, 0x12, 0x00}, 0x4B, 2, 255, 255, ~0ull, false},
        {"version 1", Join({kV1, {0x10}, Bytes(16, 0xEE)}), 0x10, 16, 3, 2, ~0ull, false},
        {"version 1, wide subscription", Join({{0x98, 0x01, 0x02, 0x00, 0x04, 0x01, 0x00, 0x00, 0x10}, Bytes(16)}),
         0x10, 16, 4, 2, ~0ull, false},
        {"version 2", Join({kV2, {0x7D, 0x01}}), 0x7D, 1, 255, 5, ~0ull, true},
        {"version 2, inner stamp", Join({kV2, kStamp, {0x7D, 0x01}}), 0x7D, 1, 255, 5, kStampValue, true},
        {"outer stamp", Join({kStamp, {0x79, 0x01, 0x02}}), 0x79, 2, 255, 255, kStampValue, false},
        {"version 1, inner stamp", Join({kV1, kStamp, {0x10, 0x01}}), 0x10, 1, 3, 2, kStampValue, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = View(row.bytes);
        EXPECT_EQ(CommandId(item), row.command);
        EXPECT_EQ(item->getPayloadLength(), row.payload);
        EXPECT_EQ(item->getEndPayload(), item->getPayload() + row.payload);
        EXPECT_EQ(item->getSubscriptionId(), row.subscription);
        EXPECT_EQ(item->getProcessorId(), row.processor);
        EXPECT_EQ(item->getHardwareTimeStamp(), row.stamp);
        // On a version-1 item this call needs 13 bytes behind the first one, 14 in all, or it
        // throws; shorter rows are not asked.
        if (row.bytes.size() >= 14) {
            EXPECT_EQ(item->isUlogIncluded(), row.ulog);
        }
        EXPECT_EQ(item->getLogIndex(), 12u);
        EXPECT_EQ(item->getPcTime().toTimeSpan().toTicks(), 77);
    }

    auto ulog = View(Join({kV2, {0x7D, 0x01}}));
    EXPECT_EQ(ulog->getUlogTimeOffsetType(), 1);
    EXPECT_EQ(ulog->getUlogTimeOffset(), 0x8070605040302010ull);
    EXPECT_EQ(std::string(ulog->getUlogName().str()), "abc");
}

TEST(IsfItemTest, MalformedHeadersThrowWhereTheyAreMet)
{
    auto stampOnly = View(kStamp);
    EXPECT_EQ(CatchLang([&] { stampOnly->getCommandId(); }).what, "Invalid item at index 12");
    EXPECT_EQ(stampOnly->getHardwareTimeStamp(), kStampValue);

    // An unknown version stops the calls that must step over the header, while the id getters fall
    // back to 255.
    auto version3 = View({0x98, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10});
    EXPECT_EQ(CatchLang([&] { version3->getCommandId(); }).what, "Unknown header for item 12");
    EXPECT_EQ(CatchLang([&] { version3->getHardwareTimeStamp(); }).what, "Unknown header for item 12");
    EXPECT_EQ(version3->getSubscriptionId(), 255);
    EXPECT_EQ(version3->getProcessorId(), 255);
    EXPECT_FALSE(version3->isUlogIncluded());

    // 8 + 3 = 11 bytes: 10 behind the marker, short of 13, yet the command at offset 8 is still
    // found.
    auto shortV1 = View(Join({kV1, {0x10, 0x01, 0x02}}));
    LangThrown const ulog = CatchLang([&] { shortV1->isUlogIncluded(); });
    EXPECT_TRUE(ulog.Is<Lang::InsufficientBufferException>());
    EXPECT_EQ(ulog.what, "Insufficient bytes (10) for cast to N4Diag18MultiSimResponseV2E (13)");
    EXPECT_EQ(CatchLang([&] { shortV1->getUlogName(); }).what, ulog.what);
    EXPECT_EQ(CommandId(shortV1), 0x10);

    // The command would start at offset 8, which is already the end.
    auto headerOnly = View(kV1);
    LangThrown const bare = CatchLang([&] { headerOnly->getCommandId(); });
    EXPECT_EQ(bare.what, "Invalid item at index 12");
    EXPECT_EQ(bare.where, "Diag/Log/IsfItemImpl(351) : getCommandPayload");
    EXPECT_EQ(CatchLang([&] { View(kV1, 4)->getHardwareTimeStamp(); }).what, "Invalid item at index 4");

    // Nothing past the end is read: an empty item, a lone marker, a name
    // longer than the item.
    for (Bytes const& bytes : {Bytes{}, Bytes{0x98}, Bytes{0xCF}, Join({Bytes(kV2.begin(), kV2.begin() + 14), {0x10}})}) {
        auto item = View(bytes);
        EXPECT_EQ(CatchLang([&] { item->getCommandId(); }).what, "Invalid item at index 12");
    }
    EXPECT_EQ(View({})->getSubscriptionId(), 255);
    EXPECT_EQ(View({0x98})->getProcessorId(), 255);
    EXPECT_EQ(View({})->getHardwareTimeStamp(), ~0ull);
    auto longName = View(Join({Bytes(kV2.begin(), kV2.begin() + 14), {0x10}}));
    EXPECT_EQ(CatchLang([&] { longName->getUlogName(); }).what, "Invalid item at index 12");
    // A stamp cut to two of its eight bytes cannot be stepped over, so even the id getter throws.
    EXPECT_EQ(CatchLang([&] { View({0xCF, 1, 2})->getSubscriptionId(); }).where,
              "Diag/Log/IsfItemImpl(120) : getSubscriptionId");
}

} // namespace
