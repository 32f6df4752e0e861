/*
 * Checks the reading, writing and walking of packed event records overlaid directly on byte
 * vectors. At gives the typed view of a buffer and End its limit, which bounds the accessors that
 * go beyond the id word. That word decides the layout: bit 15 picks a 2-byte stamp over an 8-byte
 * one, and bits 13 and 14 give a payload of 0, 1 or 2 bytes or announce a length byte. Refused
 * setters are also checked for bytes they must not touch. Walk turns an iteration into a string of
 * offsets that a table can compare.
 */
#include <gtest/gtest.h>

#include "Diag/Log/EventRecord.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"

namespace {

using Diag::Log::EventPayload;
using Diag::Log::EventRecord;
using Diag::Log::TimeStamp;

// The record points into bytes and nothing is checked here, so the vector must outlive it and must
// not be resized while it is in use.
EventRecord* At(Bytes& bytes)
{
    return reinterpret_cast<EventRecord*>(bytes.data());
}

unsigned char const* End(Bytes const& bytes)
{
    return bytes.data() + bytes.size();
}

TEST(EventRecordTest, ShortStampExpandsAgainstTheReference)
{
    Bytes bytes = EventOf(0x8005, 0xABCD, {});
    EventRecord const* event = At(bytes);
    EXPECT_EQ(static_cast<unsigned>(event->getEventId()), 5u);
    EXPECT_EQ(event->getTimeStampLength(), 2u);
    EXPECT_EQ(event->getPayloadLength(End(bytes)), 0u);
    EXPECT_EQ(event->getEventLength(End(bytes)), 4u);
    // The short stamp replaces bits 8 to 23 of the reference: 0x12345678 keeps 0x12 and 0x78 and
    // takes 0xABCD between them.
    EXPECT_EQ(event->getEventTimeStamp(End(bytes), TimeStamp(0x12345678)).getValue(), 0x12ABCD78u);
    // A full stamp ignores the reference.
    Bytes full = EventOf(0x0005, 0x1122334455667788ull, {});
    EXPECT_EQ(At(full)->getEventTimeStamp(End(full), TimeStamp(1)).getValue(), 0x1122334455667788ull);
}

TEST(EventRecordTest, LengthByteForm)
{
    // Bits 13 and 14 are both set, so a length byte follows the stamp and the payload starts at 2
    // + 8 + 1 = 11. The data length counts what follows the id word: 8 + 1 + 200 = 209.
    Bytes bytes = EventOf(0x6000, 7, Bytes(200, 0x5A));
    EventRecord const* event = At(bytes);
    EXPECT_TRUE(event->isLongPayload());
    EXPECT_EQ(event->getPayloadLength(End(bytes)), 200u);
    EXPECT_EQ(event->getDataLength(End(bytes)), 209u);
    EXPECT_EQ(event->getEventLength(End(bytes)), 211u);
    EXPECT_EQ(event->getPayload(End(bytes)), bytes.data() + 11);
    // The length byte itself lies at end: refused, not read past end.
    Bytes cut(bytes.begin(), bytes.begin() + 10);
    EXPECT_TRUE(CatchLang([&] { At(cut)->getPayloadLength(End(cut)); }).Is<Lang::InsufficientBufferException>());
}

TEST(EventRecordTest, SettersKeepTheOtherBits)
{
    // The id takes the low 13 bits: 0xF000 keeps its top three bits, 0xE000, and with 0x1ABC
    // becomes 0xFABC, low byte first.
    Bytes bytes = {0x00, 0xF0};
    At(bytes)->setEventId(static_cast<Diag::Log::EventId::Enum>(0x1ABC));
    EXPECT_EQ(bytes, (Bytes{0xBC, 0xFA}));

    Bytes record(2 + 8 + 1 + 3, 0);
    EventRecord* event = At(record);
    // Length 2 fits the two-bit code (2 << 13 = 0x4000), so the length byte stays unwritten.
    // Length 3 needs code 3 and the byte at offset 10.
    event->setPayloadLength(End(record), 2);
    EXPECT_EQ(record[1], 0x40);
    EXPECT_EQ(record[10], 0);
    event->setPayloadLength(End(record), 3);
    EXPECT_EQ(record[1], 0x60);
    EXPECT_EQ(record[10], 3);
    // More than the record holds: the range error, the length byte unwritten.
    LangThrown thrown = CatchLang([&] { event->setPayloadLength(End(record), 4); });
    EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(thrown.what, "length (4) out of range [0, 3]");
    EXPECT_EQ(record[10], 3);
    // A 255-byte payload is written whole.
    Bytes large(2 + 8 + 1 + 255, 0);
    At(large)->setPayloadLength(End(large), 255);
    EXPECT_EQ(At(large)->getPayloadLength(End(large)), 255u);
}

TEST(EventRecordTest, SetPayloadIsBoundedByEnd)
{
    Bytes record(2 + 8 + 1 + 9, 0);
    EventRecord* event = At(record);
    event->setPayloadLength(End(record), 9);
    Bytes source(10, 0x77);
    LangThrown thrown = CatchLang([&] { event->setPayload(End(record), source.data(), 10); });
    EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(thrown.what, "nBytes (10) out of range [0, 9]");
    // The refused copy must not have written even the first payload byte.
    EXPECT_EQ(record[11], 0);
    event->setPayload(End(record), source.data(), 9);
    EXPECT_EQ(record.back(), 0x77);

    // A full stamp needs 8 bytes where this record has 2, so writing it would run over the payload
    // byte.
    Bytes shortStamp = EventOf(0x8001, 0x1234, {0x01});
    Bytes before = shortStamp;
    thrown = CatchLang([&] { At(shortStamp)->setEventTimeStamp(End(shortStamp), TimeStamp(9)); });
    EXPECT_EQ(thrown.what, "Attempting to set a short event time stamp");
    EXPECT_EQ(shortStamp, before);
}

TEST(EventRecordTest, ShortTimeStampBytesAreRefused)
{
    // Word 0x2000 calls for a full stamp, but only 5 of its 8 bytes are present.
    Bytes bytes = {0x00, 0x20, 1, 2, 3, 4, 5};
    EventRecord const* event = At(bytes);
    LangThrown thrown = CatchLang([&] { event->getEventTimeStamp(End(bytes), TimeStamp()); });
    EXPECT_TRUE(thrown.Is<Lang::InsufficientBufferException>());
    EXPECT_NE(thrown.what.find("FullTimeStampPayload"), std::string::npos) << thrown.what;
    // Code 1 reads the id word alone.
    EXPECT_EQ(event->getEventLength(End(bytes)), 11u);
    EXPECT_EQ(event->getPayloadLength(End(bytes)), 1u);
    // With code 3 the length depends on the byte at offset 10, and the buffer has 7 bytes.
    bytes[1] = 0x60;
    EXPECT_TRUE(CatchLang([&] { event->getEventLength(End(bytes)); }).Is<Lang::InsufficientBufferException>());
}

// Walks a payload and gives the offsets of its records, "!" for a throw.
std::string Walk(Bytes& bytes)
{
    EventPayload const* payload = reinterpret_cast<EventPayload const*>(bytes.data());
    std::string out;
    try {
        // Offsets count from the start of the payload, so the first event lies at 2, behind the
        // byte count. Offsets found before a throw stay in the string.
        for (EventRecord const* event = payload->getFirstRecord(End(bytes)); event != nullptr;
             event = payload->getNextRecord(event, End(bytes)))
            out += std::to_string(event->idWord - bytes.data()) + " ";
    } catch (Lang::InsufficientBufferException const&) {
        out += "!";
    }
    return out;
}

TEST(EventRecordTest, WalkTable)
{
    Bytes const a = EventOf(0x8001, 0x1111, {});        // 4 bytes
    Bytes const b = EventOf(0xA002, 0x2222, {0x42});    // 5 bytes
    Bytes const c = EventOf(0x0003, 0x33, {});          // 10 bytes
    struct Row
    {
        char const* name;
        Bytes bytes;
        char const* walk;
    };
    // The count includes the stray byte (4 + 5 + 1 = 10), so a third record would start at 11 with
    // one byte left, too few for an id word.
    Bytes stray = EventPayloadOf({a, b, Bytes{0x99}});
    // The count still says 14 but 11 bytes follow it. The second event starts at 6, needs 10 bytes
    // and has 7, so the walk ends there without a throw.
    Bytes clamped = EventPayloadOf({a, c});
    clamped.resize(clamped.size() - 3);
    Row rows[] = {
        // name                     bytes                        walk
        {"length 0", {0x00, 0x00, 0x01, 0x80}, ""},
        {"length 1", {0x01, 0x00, 0x01, 0x80}, ""},
        {"three events", EventPayloadOf({a, b, c}), "2 6 11 "},
        {"a stray byte after the last", stray, "2 6 !"},
        {"count beyond the bytes", clamped, "2 "},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Walk(row.bytes), row.walk);
    }
    // Index 2 is the row with three events, so the payload is well formed and the null iterator
    // alone causes the throw.
    EventPayload const* payload = reinterpret_cast<EventPayload const*>(rows[2].bytes.data());
    LangThrown thrown = CatchLang([&] { payload->getNextRecord(nullptr, End(rows[2].bytes)); });
    EXPECT_TRUE(thrown.Is<Lang::NullPointerException>());
    EXPECT_EQ(thrown.what, "Event iterator is NULL");
}

} // namespace
