// The packet view over hand-made item views, and through the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/IsfFileImpl.h"
#include "Diag/Log/IsfItemImpl.h"
#include "Diag/Log/IsfPacketImpl.h"
#include "IsfImage.h"
#include "Lang/InsufficientBufferException.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"
#include "Support/TempDir.h"

using Diag::Log::IsfItemImpl;
using Diag::Log::IsfPacketImpl;

namespace {

constexpr Diag::CommandDirection::Enum kRequest = Diag::CommandDirection::Request;
constexpr Diag::CommandDirection::Enum kResponse = Diag::CommandDirection::Response;

// The index 7 and the 1234 ticks are fixed so that the tests can check that a packet takes both
// from its item. The bytes are copied into a buffer of the item's own.
Rc::Pointer<Diag::Log::ItemImpl> Item(Bytes const& bytes, Diag::CommandDirection::Enum direction = kResponse,
                                      unsigned long long index = 7)
{
    Rc::Pointer<IsfItemImpl::Buffer> buffer;
    buffer.create();
    buffer->resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer->data());
    Rc::Pointer<IsfItemImpl> item;
    item.create(index, System::Time::DateTime::fromTicks(1234), direction, buffer);
    return item;
}

// The packet builds its record while it is created, so a refused item throws out of this call and
// not out of a later getRecord.
Rc::Pointer<IsfPacketImpl> Packet(Bytes const& bytes, Diag::CommandDirection::Enum direction = kResponse)
{
    Rc::Pointer<IsfPacketImpl> packet;
    packet.create(Item(bytes, direction));
    return packet;
}

// The record as its length field gives it.
Bytes RecordBytes(Rc::Pointer<Diag::Log::PacketImpl> const& packet)
{
    // The length comes from the record's own header, so the zero padding behind the record stays
    // out of the comparison.
    auto const* start = reinterpret_cast<unsigned char const*>(packet->getRecord());
    return Bytes(start, start + packet->getRecord()->getLength());
}

// Little-endian as well: 11 to 88 read as 0x8877665544332211.
Bytes const kStamp = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
constexpr unsigned long long kStampValue = 0x8877665544332211ull;

// An extended message: type 0 (DIAG stamp), no arguments, the stamp, line,
// subsystem id and mask, then an empty format and file name.
Bytes const kMessage = Join({{0x00, 0x00, 0x00}, kStamp, {0x10, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00}});

// In most rows the record is a 12-byte header, with a log id chosen by command and direction,
// followed by the command bytes: a five-byte request gives 12 + 5 = 17 bytes under 0x1FEA, and the
// same bytes as a response go under 0x1FF0. A log response is different: it already carries a
// record, which is taken out from behind its four leading bytes. Event reports and annotations
// drop their code byte, so the five-byte event item without events gives 12 + 4 = 16.
TEST(IsfPacketTest, BuildsTheRecordOfEachCommand)
{
    struct Row
    {
        char const* name;
        Bytes item;
        // The direction selects the log id, and for 0x1D also whether a stamp is read: a response
        // puts it into the header, a request leaves 0 there. The two message commands take their
        // stamp from the message, and the 0x1F row does so even as a request.
        Diag::CommandDirection::Enum direction;
        Bytes record;
        // How many bytes can be read from the start of the record. Most records are padded with
        // zeros to 4096 bytes; the annotation and the bad packet are exactly as long as their
        // record, 12 + 2 = 14 and 12 + 18 = 30.
        unsigned long long buffer;
    } const rows[] = {
        {"log response", Join({{0x10, 0x00, 0x14, 0x00}, LogRecordHeader(16, 0x1234, kStampValue), {1, 2, 3, 4}}),
         kResponse, Join({LogRecordHeader(16, 0x1234, kStampValue), {1, 2, 3, 4}}), 4096},
        // The record's length field claims more than the item holds: it is
        // cut to the 16 bytes there.
        {"log record longer than its item",
         Join({{0x10, 0x00, 0x10, 0x00}, LogRecordHeader(0xFFFF, 0x1010, kStampValue), {0xAA, 0xBB, 0xCC, 0xDD}}),
         kResponse, Join({LogRecordHeader(16, 0x1010, kStampValue), {0xAA, 0xBB, 0xCC, 0xDD}}), 4096},
        {"request", {0x4B, 0x12, 0x00, 0x28, 0x00}, kRequest, Join({LogRecordHeader(17, 0x1FEA, 0), {0x4B, 0x12, 0x00, 0x28, 0x00}}),
         4096},
        {"response", {0x4B, 0x12, 0x00, 0x28, 0x00}, kResponse,
         Join({LogRecordHeader(17, 0x1FF0, 0), {0x4B, 0x12, 0x00, 0x28, 0x00}}), 4096},
        {"time-stamp response", Join({{0x1D}, kStamp}), kResponse, Join({LogRecordHeader(21, 0x1FF0, kStampValue), {0x1D}, kStamp}),
         4096},
        {"time-stamp request", Join({{0x1D}, kStamp}), kRequest, Join({LogRecordHeader(21, 0x1FEA, 0), {0x1D}, kStamp}), 4096},
        {"extended message", Join({{0x79}, kMessage}), kResponse, Join({LogRecordHeader(32, 0x1FEB, kStampValue), {0x79}, kMessage}),
         4096},
        {"message", Join({{0x1F}, kMessage}), kRequest, Join({LogRecordHeader(32, 0x1FEC, kStampValue), {0x1F}, kMessage}), 4096},
        {"short event report", {0x60, 0x01, 0x02, 0x03}, kRequest, Join({LogRecordHeader(16, 0x1FEA, 0), {0x60, 1, 2, 3}}), 4096},
        {"event report without events", {0x60, 0x01, 0x00, 0xAA, 0xBB}, kResponse,
         Join({LogRecordHeader(16, 0x1FFB, 0), {0x01, 0x00, 0xAA, 0xBB}}), 4096},
        // One event, id 5, short stamp 0x0012: the stamp goes to bits 8-23.
        {"event report", {0x60, 0x04, 0x00, 0x05, 0x80, 0x12, 0x00}, kResponse,
         Join({LogRecordHeader(18, 0x1FFB, 0x1200), {0x04, 0x00, 0x05, 0x80, 0x12, 0x00}}), 4096},
        {"annotation, UTF-8", {0xFD, 0x00, 0x00, 0x00, 0x80, 'h', 'i'}, kResponse, Join({LogRecordHeader(14, 0x1FFC, 0), {'h', 'i'}}),
         14},
        {"bad packet", {0xFF, 0x01, 0x02}, kResponse,
         Join({LogRecordHeader(30, 0x1FFC, 0), {'E', 'r', 'r', 'o', 'r', ':', ' ', 'B', 'a', 'd', ' ', 'p', 'a', 'c', 'k', 'e', 't', 0}}),
         30},
        {"version-2 header", {0x98, 0x02, 0x05, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x7D, 0x01}, kResponse,
         Join({LogRecordHeader(14, 0x1FF0, 0), {0x7D, 0x01}}), 4096},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Rc::Pointer<IsfPacketImpl> packet = Packet(row.item, row.direction);
        EXPECT_EQ(RecordBytes(packet), row.record);
        // The buffer holds the record and, padded, zeros after it.
        auto const* start = reinterpret_cast<unsigned char const*>(packet->getRecord());
        // For the exact records this range is empty; for the 17-byte request it is the 4096 - 17 =
        // 4079 bytes of padding.
        Bytes rest(start + row.record.size(), start + row.buffer);
        EXPECT_EQ(rest, Bytes(row.buffer - row.record.size(), 0));
        EXPECT_EQ(packet->getLogIndex(), 7u);
        EXPECT_EQ(packet->getPcTime().toTimeSpan().toTicks(), 1234);
    }
}

// The header in front of a command is stripped when the record is built, so the ids can be had
// from the packet's getters alone. A plain item answers 255 for both.
TEST(IsfPacketTest, KeepsTheItemsIdsOutOfTheRecord)
{
    Rc::Pointer<IsfPacketImpl> plain = Packet({0x4B, 0x12});
    EXPECT_EQ(plain->getSubscriptionId(), 255);
    EXPECT_EQ(plain->getProcessorId(), 255);
    Rc::Pointer<IsfPacketImpl> v1 = Packet({0x98, 0x01, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x4B, 0x12});
    EXPECT_EQ(v1->getSubscriptionId(), 3);
    EXPECT_EQ(v1->getProcessorId(), 2);
    // The eight header bytes are gone: 12 + 2 = 14, not 22.
    EXPECT_EQ(RecordBytes(v1), Join({LogRecordHeader(14, 0x1FF0, 0), {0x4B, 0x12}}));
    Rc::Pointer<IsfPacketImpl> v2 = Packet({0x98, 0x02, 0x05, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x7D});
    // A version-2 header names a processor but no subscription, hence 255 next to 5.
    EXPECT_EQ(v2->getSubscriptionId(), 255);
    EXPECT_EQ(v2->getProcessorId(), 5);
}

TEST(IsfPacketTest, GpsFixBecomesItsTextRecord)
{
    // A zero fix: the builder's own record, cut to its length field.
    Rc::Pointer<IsfPacketImpl> packet = Packet(Join({{0xFE}, Bytes(56, 0)}));
    // The 56 zero bytes behind the code become a 12-byte header and 43 bytes of text. The length
    // 55 is tied to the text that zero values print as, so a change of number format shows up
    // here.
    Diag::Log::Record const* record = packet->getRecord();
    EXPECT_EQ(record->getLogId(), 0x1FEE);
    EXPECT_EQ(record->getLength(), 55);
    EXPECT_EQ(record->getTimeStamp().getValue(), 0u);
}

// The counts in the messages are the bytes left for the structure, not the item's size. In the
// second row the item has 1 + 10 = 11 bytes and its record starts at offset 4, so 7 remain of the
// 12 that a record header needs. In the first row the item ends at 3, before the record would even
// start. The last two rows are complete commands whose record would be one byte too long for the
// u16 length field: 12 + 1 + 65523 = 65536, and 12 + 65524 for the event, which loses its code
// byte.
TEST(IsfPacketTest, RefusesItemsTooShortForTheirRecord)
{
    struct Row
    {
        char const* name;
        Bytes item;
        Diag::CommandDirection::Enum direction;
        std::string what;
    } const rows[] = {
        {"log response of 2 bytes", {0x10, 0x00, 0x14}, kResponse, "invalid buffer pointers"},
        {"log response of 10 bytes", Join({{0x10}, Bytes(10)}), kResponse,
         "Insufficient bytes (7) for cast to N4Diag3Log6RecordE (12)"},
        {"time-stamp response", {0x1D, 1, 2, 3, 4, 5, 6, 7}, kResponse,
         "Insufficient bytes (7) for cast to N4Diag3Log9TimeStampE (8)"},
        {"message", Join({{0x79}, Bytes(18)}), kResponse,
         "Insufficient bytes (18) for cast to N4Diag29ExtendedMessageResponseRecordE (19)"},
        {"annotation", {0xFD, 0, 0, 0}, kResponse, "Insufficient bytes (3) for cast to N4Diag13StringCommandE (4)"},
        {"GPS fix", Join({{0xFE}, Bytes(55)}), kResponse, "Insufficient bytes (55) for cast to N4Diag10GpsCommandE (56)"},
        {"command past the length field", Join({{0x4B}, Bytes(65523)}), kResponse, "Item too long for a log record"},
        {"event past the length field", Join({{0x60}, Bytes(65524)}), kResponse, "Item too long for a log record"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CatchLang([&] { Packet(row.item, row.direction); }).what, row.what);
    }
    // Never failing whatever the payload: a time-stamp request, a short event.
    EXPECT_EQ(Packet({0x1D}, kRequest)->getRecord()->getLength(), 13);
    // The longest command that fits: 12 + 1 + 65522 = 65535.
    EXPECT_EQ(Packet(Join({{0x4B}, Bytes(65522)}))->getRecord()->getLength(), 65535);
}

TEST(IsfPacketTest, FilePacketsAreItsItemsAsRecords)
{
    IsfImage image;
    // The block's base time is in milliseconds; an item's own time is added to it, so the first
    // item below lies at 1005 ms.
    image.Block(1000);
    image.Item(10, {0x4B, 0x12, 0x00}, 5);                                      // a subsystem request
    image.Item(5, Join({{0x10, 0x00, 0x10, 0x00}, LogRecordHeader(12, 0x1010, 9)}), 6); // a log response
    // For kind 3 the reader puts the code byte 0xFE back in front, and the packet then sees a full
    // GPS command.
    image.Item(3, Bytes(56, 0), 7);                                             // a GPS fix, code byte not stored
    image.Close();
    TempDir dir;
    std::string const path = dir.File("packets.isf");
    image.Save(path);

    auto file = Diag::Log::IsfFileImpl::open(System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::Read);
    ASSERT_EQ(file->getPacketCount(), 3u);
    auto request = file->getPacket(0);
    EXPECT_EQ(request->getRecord()->getLogId(), 0x1FEA);
    EXPECT_EQ(request->getPcTime().toTimeSpan().toTicks(), file->getItem(0)->getPcTime().toTimeSpan().toTicks());
    // 1000 + 5 milliseconds, at 10,000 ticks each.
    EXPECT_EQ(request->getPcTime().toTimeSpan().toTicks(), 1005 * 10000ll);
    EXPECT_EQ(file->getPacket(1)->getRecord()->getLogId(), 0x1010);
    EXPECT_EQ(file->getPacket(1)->getRecord()->getTimeStamp().getValue(), 9u);
    EXPECT_EQ(file->getPacket(2)->getRecord()->getLogId(), 0x1FEE);
    EXPECT_EQ(file->getPacket(2)->getLogIndex(), 2u);
    // Packets outlive the file.
    file->close();
    // The request was fetched before the close and is still held, so its 12 + 3 bytes must stay
    // readable.
    EXPECT_EQ(RecordBytes(request), Join({LogRecordHeader(15, 0x1FEA, 0), {0x4B, 0x12, 0x00}}));
}

// Packets fetched in turn, each let go before the next one comes (so the
// file may make its packet again), are what fresh views over the items
// make of them, down to the zeros of the padding; a packet still held
// keeps its record, and one that cannot be made leaves the next one whole.
TEST(IsfPacketTest, PacketsFetchedInTurnAreFreshViewsOfTheirItems)
{
    // The order of the rows matters. Each long or exact record is followed by a shorter one, so
    // that bytes left over from the packet before would show up, either in the record or in its
    // padding.
    struct Row
    {
        char const* name;
        unsigned char kind;
        Bytes stored;
        unsigned long long buffer; // 0: the item makes no packet
    } const rows[] = {
        {"response longer than the padding", 1, Join({{0x4B}, Bytes(5000, 0xA5)}), 5013},
        {"short response after it", 1, {0x4B, 0x12}, 4096},
        {"long annotation", 7, Join({{0x00, 0x00, 0x00, 0x80}, Bytes(2000, 'x')}), 2012},
        {"GPS fix", 3, Bytes(56, 0), 55},
        {"short response after exact records", 1, {0x4B, 0x13}, 4096},
        {"annotation", 7, {0x00, 0x00, 0x00, 0x80, 'h', 'i'}, 14},
        {"log response too short for a record", 5, {0x10, 0x00, 0x14}, 0},
        {"request", 2, Join({{0x4B}, Bytes(300, 0x5A)}), 4096},
        {"log response", 5, Join({{0x10, 0x00, 0x10, 0x00}, LogRecordHeader(16, 0x1010, 9), {1, 2, 3, 4}}), 4096},
    };
    IsfImage image;
    image.Block(1000);
    for (Row const& row : rows)
        image.Item(row.kind, row.stored);
    image.Close();
    TempDir dir;
    std::string const path = dir.File("turns.isf");
    image.Save(path);
    auto file = Diag::Log::IsfFileImpl::open(System::Path(path.c_str()), "", 0, 0, "", System::Io::FileAccessMode::Read);

    // Compares a given number of bytes and not the record's length, which brings the padding into
    // the comparison.
    auto const held = [](Diag::Log::PacketImpl const& packet, unsigned long long size) {
        auto const* start = reinterpret_cast<unsigned char const*>(packet.getRecord());
        return Bytes(start, start + size);
    };
    // The second round starts after the last row, so the 5013-byte response is also built where a
    // packet has been before.
    for (int round = 0; round < 2; ++round) {
        for (unsigned long long n = 0; n < std::size(rows); ++n) {
            Row const& row = rows[n];
            SCOPED_TRACE(row.name);
            if (row.buffer == 0) {
                // The expected text is taken from a fresh view over the same item, so this test
                // does not depend on the wording. The failed row is followed by a request, which
                // must come out whole.
                std::string const what = CatchLang([&] { Rc::Local<IsfPacketImpl> fresh(file->getItem(n)); }).what;
                EXPECT_EQ(CatchLang([&] { file->getPacket(n); }).what, what);
                continue;
            }
            Rc::Local<IsfPacketImpl> const fresh(file->getItem(n));
            // Released at the end of each pass, before the next fetch; this is what allows the
            // file to use its packet again.
            Rc::Pointer<Diag::Log::PacketImpl> const packet = file->getPacket(n);
            EXPECT_EQ(held(*packet, row.buffer), held(fresh, row.buffer));
            EXPECT_EQ(packet->getLogIndex(), n);
        }
    }
    // This one stays held during the two fetches below, so the file must not build them in its
    // memory.
    Rc::Pointer<Diag::Log::PacketImpl> const kept = file->getPacket(7);
    Bytes const keptBytes = held(*kept, 4096);
    EXPECT_EQ(file->getPacket(8)->getRecord()->getLogId(), 0x1010);
    // Row 1 has two command bytes: 12 + 2 = 14.
    EXPECT_EQ(file->getPacket(1)->getRecord()->getLength(), 14);
    EXPECT_EQ(held(*kept, 4096), keptBytes);
    EXPECT_EQ(kept->getLogIndex(), 7u);
}

// A log record that claims more bytes than its item holds is saved with
// the bytes there, as its packet presents it.
TEST(IsfPacketTest, ARecordLongerThanItsItemIsSavedAsItsPacket)
{
    IsfImage image;
    image.Block(1000);
    // The header claims 0xFFFF bytes, but 12 + 4 = 16 are there. The length in front of the
    // record, 0x10, is the true one.
    Bytes const record = Join({LogRecordHeader(0xFFFF, 0x1010, kStampValue), {0xAA, 0xBB, 0xCC, 0xDD}});
    image.Item(5, Join({{0x10, 0x00, 0x10, 0x00}, record}), 6);
    image.Close();
    TempDir dir;
    std::string const path = dir.File("long.isf");
    image.Save(path);
    // One call opens both files, the ISF source and the DLF copy, so the two are read through the
    // same interface.
    auto const open = [](std::string const& name) {
        return Diag::Log::File::open(System::Path(name.c_str()), System::Io::FileAccessMode::Read, "", 0, 0, "", {}, {},
                                     nullptr, nullptr);
    };
    Rc::Pointer<Diag::Log::File> const file = open(path);
    ASSERT_EQ(file->getPacketCount(), 1u);
    // The packet already shows the cut length; the copy below must agree with it.
    EXPECT_EQ(file->getPacket(0)->getLength(), 16);
    std::string const copy = dir.File("long.dlf");
    // Saving has to write the cut record. With 0xFFFF left in the header, the copy would announce
    // 65,535 bytes for a record of 16.
    file->saveAs(System::Path(copy.c_str()), "", 0, 0, "", nullptr, nullptr);
    Rc::Pointer<Diag::Log::File> const saved = open(copy);
    ASSERT_EQ(saved->getPacketCount(), 1u);
    Rc::Pointer<Diag::Log::Packet> const packet = saved->getPacket(0);
    auto const* const bytes = reinterpret_cast<unsigned char const*>(packet->getRecord());
    // The length field itself must read 16 in the copy, with id, stamp and payload unchanged.
    EXPECT_EQ(Bytes(bytes, bytes + packet->getLength()),
              Join({LogRecordHeader(16, 0x1010, kStampValue), {0xAA, 0xBB, 0xCC, 0xDD}}));
}

} // namespace
