/*
 * Checks a packed 12-byte record header viewed in place over raw bytes: length at offset 0, log id
 * at 2, 64-bit time stamp at 4, all little-endian, with the payload after it. The tests cover the
 * size check of the cast, field access without alignment, and the payload bounds worked out from
 * the stored length.
 */
#include <gtest/gtest.h>

#include "Diag/Log/Record.h"
#include "FakeFileImpl.h"
#include "Lang/BufferCast.h"
#include "Support/LangThrown.h"

namespace {

using Diag::Log::Record;

TEST(LogRecordTest, CastNeedsTheWholeHeader)
{
    std::vector<unsigned char> const bytes = MakeRecord(12, 0x1FF0, 1);
    EXPECT_NO_THROW(Lang::buffer_cast<Record const*>(bytes.data(), 12ull));
    LangThrown const thrown = CatchLang([&] { Lang::buffer_cast<Record const*>(bytes.data(), 11ull); });
    EXPECT_TRUE(thrown.Is<Lang::InsufficientBufferException>());
    EXPECT_EQ(thrown.what, "Insufficient bytes (11) for cast to N4Diag3Log6RecordE (12)");
}

// The fields at an odd address, written and read back byte by byte; a read
// through a typed 64-bit pointer would trip the alignment checks.
TEST(LogRecordTest, FieldsAtAnOddAddress)
{
    unsigned char bytes[1 + 12 + 2] = {};
    // The payload starts at 1 + 12 = 13 and, with the length of 14 set below, ends at 1 + 14 = 15.
    Record* const record = Lang::buffer_cast<Record*>(bytes + 1, sizeof bytes - 1);
    record->setLength(14);
    record->setLogId(0x1FEB);
    record->setTimeStamp(Diag::Log::TimeStamp(0x0102030405060708ull));
    EXPECT_EQ(Hex(bytes, 13), "00" "0e00" "eb1f" "0807060504030201");
    EXPECT_EQ(record->getLength(), 14);
    EXPECT_EQ(record->getLogId(), 0x1FEB);
    EXPECT_EQ(record->getTimeStamp().getValue(), 0x0102030405060708ull);
    EXPECT_EQ(record->getPayloadLength(), 2u);
    EXPECT_EQ(record->getPayload(), bytes + 13);
    EXPECT_EQ(record->getEndPayload(), bytes + 15);
}

TEST(LogRecordTest, PayloadLengthNeverWraps)
{
    struct Row
    {
        unsigned short length;
        unsigned long long payload;
    };
    Row const rows[] = {
        // length  payload length
        {0, 0},
        {5, 0},
        {12, 0},
        {13, 1},
        {65535, 65523},
    };
    for (Row const& row : rows) {
        // Only the header needs storage, even for length 65535: the payload pointers are
        // subtracted, never read through. Length 5 must give 0, since 5 - 12 would wrap to a huge
        // unsigned count.
        unsigned char bytes[12] = {};
        Record* const record = reinterpret_cast<Record*>(bytes);
        record->setLength(row.length);
        EXPECT_EQ(record->getPayloadLength(), row.payload) << row.length;
        EXPECT_EQ(record->getEndPayload() - record->getPayload(), static_cast<long long>(row.payload));
    }
}

} // namespace
