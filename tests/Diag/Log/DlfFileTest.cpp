/*
 * Checks DLF files from both sides: the packets and items the reader hands out, and the bytes that
 * end up on disk. Tests either write a file image and open it through Open, or append to an open
 * file, close it and compare the file's bytes. The two sides may differ on purpose: event reports
 * stay whole in the file but are listed as one packet per event, and loopback records get a new
 * time stamp only when read. PacketOver leaves the file out and lays a single record in a buffer,
 * so that the item view can be tested alone.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/DlfPacketImpl.h"
#include "Diag/Log/File.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/OutOfRangeException.h"
#include "MessageImages.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"
#include "Support/TempDir.h"

namespace {

using Diag::Log::DlfFileImpl;
using Diag::Log::FileImpl;
using System::Io::FileAccessMode;

// The log code of the event reports, which the reader splits into one packet per event.
constexpr std::uint16_t kEvent = 0x1FFB;

// Opens without progress reporting, so a null reporter has to be accepted. What open throws passes
// through to the caller, which the tests catch with CatchLang.
Rc::Pointer<FileImpl> Open(std::string const& path, FileAccessMode::Enum access)
{
    return DlfFileImpl::open(System::Path(path.c_str()), access, nullptr);
}

// Copies one packet's record out of the file object. The count comes from the record's own length
// field, so bytes that follow the record in the packet's span are left out of comparisons.
Bytes RecordBytes(Rc::Pointer<FileImpl> const& file, unsigned long long n)
{
    // Held by name until the copy is made, because the record pointer below leads into the
    // packet's memory.
    Rc::Pointer<Diag::Log::PacketImpl> const packet = file->getPacket(n);
    Diag::Log::Record const* record = packet->getRecord();
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(record);
    return Bytes(bytes, bytes + record->getLength());
}

// Appends the command of these bytes, code first, as a response item.
void AppendCommand(Rc::Pointer<FileImpl> const& file, Bytes const& bytes)
{
    // The payload goes through the file's command conversion, unlike Append below, which hands
    // over a finished record. The zero time matters: the tests expect a stamp of 0 in the records
    // made from these commands.
    file->appendItem(Diag::CommandDirection::Response, CommandOf(bytes), System::Time::DateTime(), 255, 255);
}

// The log codes of every packet, in hexadecimal, space-separated.
std::string LogCodes(Rc::Pointer<FileImpl> const& file)
{
    std::string out;
    for (unsigned long long n = 0; n < file->getPacketCount(); ++n) {
        // Four hexadecimal digits, a space and the terminating zero take 6 of the 8 bytes.
        char text[8];
        std::snprintf(text, sizeof text, "%04X ", file->getPacket(n)->getRecord()->getLogId());
        out += text;
    }
    return out;
}

// Appends a finished record. The zero time passed here does not replace the record's own stamp:
// the files written this way are compared with the original records, stamps included.
void Append(Rc::Pointer<FileImpl> const& file, Bytes const& record)
{
    file->appendPacket(AsRecord(record), System::Time::DateTime(), 255, 255);
}

// A scan ends in one of two ways. A tail under 12 bytes, a length from 1 to 11 or a length past
// the end stops it quietly and keeps the packets found so far. A length of 0 makes open throw,
// unless all bytes from there to the end are zero.
TEST(DlfFileTest, ScanTable)
{
    // With the 12-byte header, these records take 15, 12 and 52 bytes; b is the smallest record
    // that counts as one.
    Bytes const a = LogRecord(0x0A01, 1, {1, 2, 3});
    Bytes const b = LogRecord(0x0B02, 2, {});
    Bytes const c = LogRecord(0x0C03, 3, Bytes(40, 0xCC));
    struct Row
    {
        char const* name;
        Bytes image;
        char const* codes; // null: open throws
        char const* thrown;
    };
    // The index in a message is the number of packets found before the bad header: after a, b and
    // c it is 3. In the row with one other byte at the end, the check for zeros must reach the
    // last byte of the tail to tell it from reserved space.
    Row const rows[] = {
        // name                        image                                         codes         thrown
        {"empty file", {}, "", ""},
        {"a record of length 12", b, "0B02 ", ""},
        {"a tail under 12 bytes", Join({a, b, Bytes(11, 0xEE)}), "0A01 0B02 ", ""},
        {"a length past the end", Join({a, LogRecordHeader(100, 0x0B02, 0), Bytes(20, 1)}), "0A01 ", ""},
        {"length 0 first", Join({LogRecordHeader(0, 1, 0), a}), nullptr,
         "Packet with length of zero at index 0; cannot continue parsing"},
        {"length 0 after 3 records", Join({a, b, c, LogRecordHeader(0, 1, 0), a}), nullptr,
         "Packet with length of zero at index 3; cannot continue parsing"},
        {"a bad record, then zero bytes", Join({a, c, LogRecordHeader(5, 1, 0), Bytes(64, 0)}), "0A01 0C03 ", ""},
        {"a bad record, then a good one", Join({a, LogRecordHeader(7, 1, 0), Bytes(3, 0), b}), "0A01 ", ""},
        // Nothing but zeros from a length of 0 to the end: space reserved
        // ahead, or lost to a power cut; the records before it stay.
        {"four records, then 4,096 zero bytes", Join({a, b, c, a, Bytes(4096, 0)}), "0A01 0B02 0C03 0A01 ", ""},
        {"a zero header alone", Bytes(12, 0), "", ""},
        {"a zero tail longer than the read buffer", Join({b, Bytes(3 << 20, 0)}), "0B02 ", ""},
        {"a zero tail with one other byte at its end", Join({a, b, Bytes(4095, 0), Bytes(1, 0x01)}), nullptr,
         "Packet with length of zero at index 2; cannot continue parsing"},
        {"length 0 with a log code, then zeros", Join({a, LogRecordHeader(0, 1, 0), Bytes(100, 0)}), nullptr,
         "Packet with length of zero at index 1; cannot continue parsing"},
    };
    TempDir dir;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const path = dir.File("scan.dlf");
        WriteFileBytes(path, row.image);
        // Declared inside the loop, so that the file of one row is released before the next row
        // rewrites the same path. It stays null when open throws, which is why the codes are read
        // only in rows that expect some.
        Rc::Pointer<FileImpl> file;
        LangThrown thrown = CatchLang([&] { file = Open(path, FileAccessMode::Read); });
        // The text is empty when nothing was thrown, so this line also checks the rows that must
        // open.
        EXPECT_EQ(thrown.what, row.thrown);
        if (row.codes != nullptr) {
            EXPECT_EQ(LogCodes(file), row.codes);
        }
    }
}

TEST(DlfFileTest, LastPacketCarriesTheTailAndIsCapped)
{
    TempDir dir;
    Bytes const a = LogRecord(0x0A01, 1, {1, 2, 3});
    // A bad record early in a large rest: the last good packet's span is at
    // most one largest record.
    WriteFileBytes(dir.File("tail.dlf"), Join({a, LogRecordHeader(3, 1, 0), Bytes(300000, 0x11)}));
    Rc::Pointer<FileImpl> file = Open(dir.File("tail.dlf"), FileAccessMode::Read);
    ASSERT_EQ(file->getPacketCount(), 1u);
    Rc::Pointer<Diag::Log::PacketImpl> packet = file->getPacket(0);
    auto* dlf = dynamic_cast<DlfFileImpl*>(file.get());
    ASSERT_NE(dlf, nullptr);
    unsigned char const* record = reinterpret_cast<unsigned char const*>(packet->getRecord());
    EXPECT_EQ(Bytes(record, record + a.size()), a);
    // The low byte of the bad header's length, directly behind the 15 bytes of the good record.
    EXPECT_EQ(record[a.size()], 3); // the bad header follows in the span
    unsigned char const* data = static_cast<Diag::Log::DlfPacketImpl const*>(packet.get())->getResponsePayload();
    // The file holds 300,012 bytes after the good record, but the span ends 65,535 bytes from the
    // record's start, the largest value of its 16-bit length. The other 3 bytes are the response
    // form's prefix, which lies before the record.
    EXPECT_EQ(static_cast<Diag::Log::DlfPacketImpl const*>(packet.get())->getEndData() - data, 65535 + 3);
}

// Appends and reads share one open file here, so a read must not move the place where the next
// append lands, and an append must not disturb later reads.
TEST(DlfFileTest, ReadOutOfOrderAppendReopen)
{
    TempDir dir;
    std::string const path = dir.File("log.dlf");
    std::vector<Bytes> records;
    for (int i = 0; i < 7; ++i)
        records.push_back(LogRecord(static_cast<std::uint16_t>(0x0100 + i), 1000 + i, Bytes(i * 5, i)));
    {
        Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::ReadWrite);
        EXPECT_EQ(file->getPacketCount(), 0u);
        for (int i = 0; i < 6; ++i)
            Append(file, records[i]);
        EXPECT_EQ(RecordBytes(file, 5), records[5]);
        EXPECT_EQ(RecordBytes(file, 2), records[2]);
        // Follows a read of packet 2. Written at the position that read left behind, this record
        // would overwrite an earlier one, and the comparison with the whole file below would fail.
        Append(file, records[6]);
        Append(file, LogRecordHeader(11, 0x0999, 0)); // below 12: not written
        EXPECT_EQ(file->getPacketCount(), 7u);
        EXPECT_EQ(RecordBytes(file, 6), records[6]);
        // Valid indexes are 0 to 6, so 7 is the first one past the end.
        LangThrown thrown = CatchLang([&] { file->getPacket(7); });
        EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
        EXPECT_EQ(thrown.what, "nPacket (7) out of range");
        file->close();
    }
    // The records lie back to back with no file header, and the refused 11-byte one left no trace.
    EXPECT_EQ(ReadFileBytes(path), Join(records));
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::Read);
    ASSERT_EQ(file->getPacketCount(), 7u);
    for (unsigned n = 0; n < 7; ++n)
        EXPECT_EQ(RecordBytes(file, n), records[n]);
}

// The facade fetches a packet a second time for its time stamp: fetches of
// the same packet in a row, around others and around appends, each give the
// packet as the file holds it (a loopback record re-stamped once only).
TEST(DlfFileTest, RepeatedFetchesGiveTheFileBytes)
{
    TempDir dir;
    std::string const path = dir.File("again.dlf");
    Bytes loopback = {0x4B, 18, 40, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    // The stamp expected on reading is made of payload bytes 4 to 11, low byte first: 1, 2, ... 8
    // give 0x0807060504030201. The record is stored with stamp 9.
    Bytes const stamped = LogRecord(0x1FF0, 0x0807060504030201ull, loopback);
    std::vector<Bytes> records = {LogRecord(0x1FF0, 9, loopback), LogRecord(0x0A01, 1, {1, 2, 3}),
                                  LogRecord(0x0A02, 2, Bytes(40, 7))};
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::ReadWrite);
    for (Bytes const& record : records)
        Append(file, record);
    std::vector<Bytes> const expected = {stamped, records[1], records[2]};
    // The order has the same packet twice in a row, returns to it after others, and ends on the
    // loopback packet, whose stamp must come out the same each time.
    for (unsigned n : {0u, 0u, 1u, 1u, 0u, 2u, 2u, 1u, 0u, 0u})
        EXPECT_EQ(RecordBytes(file, n), expected[n]) << "packet " << n;
    // The last packet's span ends at the data's end, which an append moves.
    Bytes const more = LogRecord(0x0A03, 3, Bytes(5, 9));
    Append(file, more);
    // Packet 2 was the last one when it was fetched before. Its span now has to end where the new
    // record begins, and its own bytes stay the same.
    EXPECT_EQ(RecordBytes(file, 2), records[2]);
    EXPECT_EQ(RecordBytes(file, 3), more);
    Append(file, records[1]);
    EXPECT_EQ(RecordBytes(file, 3), more);
    EXPECT_EQ(RecordBytes(file, 4), records[1]);
    EXPECT_EQ(RecordBytes(file, 4), records[1]);
    file->close();
    // The first record still has stamp 9 on disk: the new stamp is given to the packet only and
    // never written back.
    EXPECT_EQ(ReadFileBytes(path), Join({records[0], records[1], records[2], more, records[1]}));
    EXPECT_EQ(CatchLang([&] { file->getPacket(0); }).what, "File is closed");
}

TEST(DlfFileTest, ReadAccessRefusesAppendsAndCloseEndsTheFile)
{
    TempDir dir;
    std::string const path = dir.File("read.dlf");
    Bytes const a = LogRecord(0x0A01, 1, {1, 2, 3});
    WriteFileBytes(path, a);
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::Read);
    LangThrown thrown = CatchLang([&] { Append(file, a); });
    EXPECT_EQ(thrown.what, "File is open for reading only");
    // The refused append changes neither the packet count nor the file.
    EXPECT_EQ(file->getPacketCount(), 1u);
    EXPECT_EQ(ReadFileBytes(path), a);

    // Fetched before the close and read after it: a packet keeps its bytes alive without the file.
    Rc::Pointer<Diag::Log::PacketImpl> kept = file->getPacket(0);
    file->close();
    // Closing a second time must do nothing and not throw.
    file->close();
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one list.
    for (auto call : {+[](FileImpl& f) { f.getPacketCount(); }, +[](FileImpl& f) { f.getPacket(0); },
                      +[](FileImpl& f) { f.getItemCount(); }}) {
        EXPECT_EQ(CatchLang([&] { call(*file); }).what, "File is closed");
    }
    unsigned char const* record = reinterpret_cast<unsigned char const*>(kept->getRecord());
    EXPECT_EQ(Bytes(record, record + a.size()), a);

    EXPECT_EQ(CatchLang([&] { Open(dir.File("missing.dlf"), FileAccessMode::Read); }).what,
              "File: " + dir.File("missing.dlf") + " does not exist.");
}

// Write access drops what the file held. The old record is gone from the count at once and from
// the disk after the close.
TEST(DlfFileTest, OpeningForWritingStartsAnEmptyFile)
{
    TempDir dir;
    std::string const path = dir.File("old.dlf");
    WriteFileBytes(path, LogRecord(0x0A01, 1, {1}));
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::Write);
    EXPECT_EQ(file->getPacketCount(), 0u);
    file->close();
    EXPECT_TRUE(ReadFileBytes(path).empty());
}

TEST(DlfFileTest, BadPacketCommandWritesTheAnnotation)
{
    TempDir dir;
    std::string const path = dir.File("bad.dlf");
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::ReadWrite);
    unsigned char const code = 0xFF;
    // The code comes with a payload length of 0. The append does not throw, and an annotation with
    // an error text takes the command's place in the file.
    file->appendItem(Diag::CommandDirection::Response, static_cast<Diag::CommandId::Enum>(code), &code, 0,
                     System::Time::DateTime(), 255, 255);
    file->close();
    std::string const text = "Error: Bad packet";
    Bytes payload(text.begin(), text.end());
    // The terminating zero belongs to this record, unlike in annotations made from a string
    // command, where the text ends without one.
    payload.push_back(0);
    Bytes const expected = LogRecord(0x1FFC, 0, payload);
    // 12 bytes of header, 17 of text and the terminating zero.
    ASSERT_EQ(expected.size(), 30u);
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// The name has no extension, and the facade still reads the file as DLF.
TEST(DlfFileTest, FacadeOpensDlf)
{
    TempDir dir;
    std::string const path = dir.File("facade");
    Bytes const a = LogRecord(0x0A01, 7, {9});
    WriteFileBytes(path, Join({a, a}));
    Rc::Pointer<Diag::Log::File> file = Diag::Log::File::open(System::Path(path.c_str()), FileAccessMode::Read, "t",
                                                              1, 0, "1.0", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(file->getPacketCount(), 2u);
    EXPECT_EQ(file->getTimeStamp(1).getValue(), 7u);
}

// Packets over a record, laid out as getPacket lays them out.
Rc::Pointer<Diag::Log::DlfPacketImpl> PacketOver(Bytes const& record)
{
    // Byte 0 stays zero, bytes 1 and 2 repeat the record's length, and the record starts at byte
    // 3. Those three bytes in front let a response payload begin before the record without a copy.
    // A record of up to 4,093 bytes fits.
    Rc::Pointer<System::Memory::SharedBuffer> buffer = System::Memory::MallocSharedBuffer::create(4096);
    std::memset(buffer->data(), 0, 4096);
    buffer->data()[1] = record[0];
    buffer->data()[2] = record[1];
    std::memcpy(buffer->data() + 3, record.data(), record.size());
    Rc::Pointer<Diag::Log::DlfPacketImpl> packet;
    // The index 4 is what the item view test later expects as the log index.
    packet.create(4, buffer);
    return packet;
}

// There are two layouts. Wrapped commands have their payload at offset 13, behind the 12-byte
// header and one code byte. Other records are a response as a whole, so their payload begins with
// the 3 prefix bytes: a 40-byte log packet gives 43.
TEST(DlfFileTest, ItemViewTable)
{
    constexpr long kResponseForm = -3; // the payload starts 3 bytes before the record
    // A marker, not an offset: the real offsets in the table are -3 and 13. A null payload differs
    // from an empty one, since the row with only a response code has length 0 but a pointer to the
    // record's end.
    constexpr long kNull = -1;
    struct Row
    {
        char const* name;
        Bytes record;
        unsigned commandId;
        bool request;
        long payloadOffset; // from the record's start
        unsigned long long payloadLength;
    };
    Bytes request = LogRecord(0x1FEA, 1, {0x4B, 1, 2, 3, 4, 5, 6, 7});
    Row const rows[] = {
        // name               record                                 id    request offset         length
        {"request", request, 0x4B, true, 13, 7},
        {"bare response", LogRecord(0x1FF0, 1, {}), 0x10, false, kNull, 0},
        {"response code only", LogRecord(0x1FFA, 1, {0x0C}), 0x0C, false, 13, 0},
        {"extended message", LogRecord(0x1FEB, 1, {0x22, 1, 2}), 0x79, false, 13, 2},
        {"log packet", LogRecord(0xB0C0, 1, Bytes(28, 9)), 0x10, false, kResponseForm, 43},
        {"event", LogRecord(0x1FFB, 1, {0, 0}), 0x60, false, kResponseForm, 17},
        {"message", LogRecord(0x1FEC, 1, {5}), 0x1F, false, kResponseForm, 16},
        {"legacy message", LogRecord(0x1018, 1, {}), 0x1F, false, kResponseForm, 15},
        {"reserved code", LogRecord(0x1FF5, 1, {}), 0x10, false, kResponseForm, 15},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Rc::Pointer<Diag::Log::DlfPacketImpl> packet = PacketOver(row.record);
        Rc::Pointer<Diag::Log::DlfItemImpl> item;
        item.create(4, packet);
        unsigned char const* record = reinterpret_cast<unsigned char const*>(packet->getRecord());
        EXPECT_EQ(static_cast<unsigned>(static_cast<Diag::CommandId::Enum>(item->getCommandId())), row.commandId);
        EXPECT_EQ(static_cast<Diag::CommandDirection::Enum>(item->getDirection()) == Diag::CommandDirection::Request,
                  row.request);
        EXPECT_EQ(item->getPayloadLength(), row.payloadLength);
        if (row.payloadOffset == kNull)
            EXPECT_EQ(item->getPayload(), nullptr);
        else
            EXPECT_EQ(item->getPayload(), record + row.payloadOffset);
        // Holds for the bare response too, whose payload pointer is null.
        EXPECT_EQ(item->getEndPayload(), record + row.record.size());
        EXPECT_EQ(item->getLogIndex(), 4u);
        EXPECT_EQ(item->getSubscriptionId(), 255);
        EXPECT_EQ(item->getProcessorId(), 255);
        EXPECT_TRUE(item->getPcTime().isZero());
        EXPECT_EQ(packet->getSubscriptionId(), 255);
        EXPECT_EQ(packet->getProcessorId(), 255);
        EXPECT_TRUE(packet->getPcTime().isZero());
    }
    // The log packet's response form: a zero byte and the record length.
    Rc::Pointer<Diag::Log::DlfPacketImpl> packet = PacketOver(rows[4].record);
    // 40 is the 12-byte header and 28 bytes of payload, low byte first.
    EXPECT_EQ(Bytes(packet->getResponsePayload(), packet->getResponsePayload() + 3), (Bytes{0x00, 40, 0x00}));

    // GPS and annotation records name their pseudo commands.
    for (auto [code, command] : {std::pair{0x1FEE, 0xFE}, std::pair{0x1FFC, 0xFD}}) {
        Rc::Pointer<Diag::Log::DlfItemImpl> item;
        item.create(0, PacketOver(LogRecord(static_cast<std::uint16_t>(code), 1, {1})));
        EXPECT_EQ(static_cast<unsigned>(static_cast<Diag::CommandId::Enum>(item->getCommandId())),
                  static_cast<unsigned>(command));
    }

    // Through the file: item n is packet n.
    TempDir dir;
    WriteFileBytes(dir.File("items.dlf"), Join({LogRecord(0x0A01, 1, {}), request}));
    Rc::Pointer<FileImpl> file = Open(dir.File("items.dlf"), FileAccessMode::Read);
    EXPECT_EQ(file->getItemCount(), 2u);
    Rc::Pointer<Diag::Log::ItemImpl> item = file->getItem(1);
    EXPECT_EQ(item->getLogIndex(), 1u);
    EXPECT_EQ(static_cast<unsigned>(static_cast<Diag::CommandId::Enum>(item->getCommandId())), 0x4Bu);
    // The command code 0x4B is not part of the payload.
    EXPECT_EQ(Bytes(item->getPayload(), item->getEndPayload()), (Bytes{1, 2, 3, 4, 5, 6, 7}));
}

// The split record of one event: its id with a full stamp and the data.
Bytes SplitRecord(std::uint16_t id, std::uint64_t stamp, Bytes const& data)
{
    // Bits 13 and 14 of the id word give the data size: 0, 1 or 2 bytes directly, while 3 means
    // that a length byte follows. Five bytes with id 0x0A give 0x600A. The top bit stays clear,
    // which marks a full 8-byte stamp.
    std::uint16_t const code = data.size() > 2 ? 3 : static_cast<std::uint16_t>(data.size());
    Bytes const event = EventOf(static_cast<std::uint16_t>(id | code << 13), stamp, data);
    return LogRecord(kEvent, stamp, EventPayloadOf({event}));
}

// The reports are already in the file when it is opened. A record before and after each report
// shows that splitting neither loses a neighbour nor shifts the scan.
TEST(DlfFileTest, SplitReportsWhenScanned)
{
    Bytes const lead = LogRecord(0x0A01, 1, {});
    std::uint64_t const stamp = 0x12345678;
    // The top bit of an id word marks a 16-bit stamp, which replaces bits 8 to 23 of the report's
    // stamp: 0x12345678 with 0xABCD gives 0x12ABCD78. The lowest byte and those above bit 23 come
    // from the report.
    Bytes const three = LogRecord(kEvent, stamp,
                                 EventPayloadOf({EventOf(0x8005, 0xABCD, {}), EventOf(0xA006, 0x1111, {0x61}),
                                                 EventOf(0xC007, 0x2222, {0x71, 0x72})}));
    Bytes const single = LogRecord(kEvent, stamp, EventPayloadOf({EventOf(0x2009, stamp, {1})}));
    Bytes const lengths = LogRecord(kEvent, stamp, EventPayloadOf({EventOf(0xE00A, 0x0100, {1, 2, 3, 4, 5}),
                                                                  EventOf(0xC00B, 0x0200, {6, 7})}));
    Bytes cut = LogRecord(kEvent, stamp, EventPayloadOf({EventOf(0x000C, stamp + 1, {}), EventOf(0x000D, 9, {})}));
    cut.resize(cut.size() - 3); // the second event's stamp runs past the payload
    // The cut takes the record from 34 to 31 bytes, so both length fields must follow, this one to
    // 31 and the event payload's to 17. With the old length the record would swallow 3 bytes of
    // the next one. The high bytes stay zero.
    cut[0] = static_cast<std::uint8_t>(cut.size());
    cut[12] = static_cast<std::uint8_t>(cut.size() - 14);
    // One byte cannot hold the 16-bit length an event payload starts with, so the scan lists no
    // packet for this report but still steps over its 13 bytes.
    Bytes const oneByte = LogRecord(kEvent, stamp, {0x00});
    struct Row
    {
        char const* name;
        Bytes report;
        std::vector<Bytes> packets;
    };
    Row const rows[] = {
        {"three short-stamp events", three,
         {SplitRecord(5, 0x12ABCD78, {}), SplitRecord(6, 0x12111178, {0x61}), SplitRecord(7, 0x12222278, {0x71, 0x72})}},
        {"one full-stamp event equal to the report", single, {single}},
        {"5 and 2 data bytes", lengths,
         {SplitRecord(0x0A, 0x12010078, {1, 2, 3, 4, 5}), SplitRecord(0x0B, 0x12020078, {6, 7})}},
        {"second event cut short", cut, {SplitRecord(0x0C, stamp + 1, {})}},
        {"a one-byte payload", oneByte, {}},
    };
    TempDir dir;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFileBytes(dir.File("events.dlf"), Join({lead, row.report, lead}));
        Rc::Pointer<FileImpl> file = Open(dir.File("events.dlf"), FileAccessMode::Read);
        ASSERT_EQ(file->getPacketCount(), row.packets.size() + 2);
        EXPECT_EQ(RecordBytes(file, 0), lead);
        for (size_t i = 0; i < row.packets.size(); ++i)
            EXPECT_EQ(RecordBytes(file, i + 1), row.packets[i]) << i;
        EXPECT_EQ(RecordBytes(file, row.packets.size() + 1), lead);
    }
    // 12 bytes of header, 2 of payload length, 2 of id, 8 of stamp, a length byte and 5 of data.
    // With 2 bytes of data there is no length byte, which gives 26.
    EXPECT_EQ(SplitRecord(0x0A, 0, {1, 2, 3, 4, 5}).size(), 30u);
    EXPECT_EQ(SplitRecord(0x0B, 0, {6, 7}).size(), 26u);
}

// Appending numbers the packets as it goes, and a later scan of the same file numbers them again.
// The two agree except for the one-byte report, which is listed when appended but not when
// scanned.
TEST(DlfFileTest, SplitReportsWhenAppended)
{
    TempDir dir;
    std::string const path = dir.File("append.dlf");
    std::uint64_t const stamp = 0x5000;
    Bytes const two = LogRecord(kEvent, stamp, EventPayloadOf({EventOf(0x8001, 0x0011, {}), EventOf(0x0002, 77, {})}));
    Bytes const oneByte = LogRecord(kEvent, stamp, {0x00});
    // The second event has a length byte, but its stamp runs past the end:
    // decoding it throws.
    Bytes const broken =
        LogRecord(kEvent, stamp, Join({Bytes{10, 0}, EventOf(0x8003, 0x0022, {}), Bytes{0x04, 0x60, 1, 2, 3, 4}}));
    Bytes const tail = LogRecord(0x0A01, 9, {1});
    {
        Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::ReadWrite);
        Append(file, two);
        EXPECT_EQ(file->getPacketCount(), 2u);
        Append(file, oneByte);
        EXPECT_EQ(file->getPacketCount(), 3u);
        EXPECT_EQ(RecordBytes(file, 2), oneByte);
        // A report that fails part-way keeps its first event; later appends
        // and reads stay in step.
        Append(file, broken);
        Append(file, tail);
        // Two events of the first report, the one-byte report itself, the first event of the
        // broken report, and the tail. The append of the broken report must not throw, as nothing
        // here would catch it.
        EXPECT_EQ(file->getPacketCount(), 5u);
        EXPECT_EQ(RecordBytes(file, 3), SplitRecord(3, 0x2200, {}));
        EXPECT_EQ(RecordBytes(file, 4), tail);
        file->close();
    }
    // Reports are written whole, the broken one included; splitting affects only how packets are
    // listed.
    EXPECT_EQ(ReadFileBytes(path), Join({two, oneByte, broken, tail}));
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::Read);
    // The one-byte report is not listed when scanned.
    ASSERT_EQ(file->getPacketCount(), 4u);
    EXPECT_EQ(RecordBytes(file, 0), SplitRecord(1, 0x1100, {}));
    EXPECT_EQ(RecordBytes(file, 1), SplitRecord(2, 77, {}));
    // This was packet 3 before reopening; without the one-byte report it moves to 2.
    EXPECT_EQ(RecordBytes(file, 2), SplitRecord(3, 0x2200, {}));
    EXPECT_EQ(RecordBytes(file, 3), tail);
}

// Records every progress call as text.
class RecordingProgress : public App::ProgressReporter
{
public:
    // One string for all calls, so that a single comparison checks their order as well as their
    // values.
    std::string calls;

    void setRange(unsigned long long lower, unsigned long long upper) override
    {
        calls += "range " + std::to_string(lower) + " " + std::to_string(upper) + "; ";
    }
    void setText(Lang::String const& text) override { calls += "text " + std::string(text.str()) + "; "; }
    void start() override { calls += "start; "; }
    void setPosition(unsigned long long position) override { calls += std::to_string(position) + "; "; }
    void advance(unsigned long long step) override { calls += "advance " + std::to_string(step) + "; "; }
    void finish() override { calls += "finish"; }
};

TEST(DlfFileTest, ScanReportsProgress)
{
    TempDir dir;
    WriteFileBytes(dir.File("progress.dlf"), Join({LogRecord(1, 0, {1, 2}), LogRecord(2, 0, {}), Bytes(3, 0)}));
    RecordingProgress progress;
    DlfFileImpl::open(System::Path(dir.File("progress.dlf").c_str()), FileAccessMode::Read, &progress);
    // The records take 14 and 12 bytes, so the positions 14 and 26 are the ends of records. The
    // range covers the whole file, and the 3 bytes of tail bring no further position.
    EXPECT_EQ(progress.calls, "text Reading...%p%; range 0 29; start; 14; 26; finish");
}

TEST(DlfFileTest, LoopbackRecordsReadWithTheirOwnTime)
{
    TempDir dir;
    Bytes const time = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes loopback = {0x4B, 18, 40, 0};
    loopback.insert(loopback.end(), time.begin(), time.end());
    Bytes other = loopback;
    // The one byte that differs from the loopback payload; it alone must keep the record's stamp
    // at 9.
    other[2] = 43;
    WriteFileBytes(dir.File("loop.dlf"), Join({LogRecord(0x1FF0, 9, loopback), LogRecord(0x1FF0, 9, other)}));
    Rc::Pointer<FileImpl> file = Open(dir.File("loop.dlf"), FileAccessMode::Read);
    EXPECT_EQ(RecordBytes(file, 0), LogRecord(0x1FF0, 0x0807060504030201ull, loopback));
    EXPECT_EQ(RecordBytes(file, 1), LogRecord(0x1FF0, 9, other));
}

TEST(DlfFileTest, AnnotationsConvertBothWays)
{
    TempDir dir;
    std::string const path = dir.File("note.dlf");
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::ReadWrite);
    // A UTF-16 annotation command: code 0xFD, header 0, "hé".
    AppendCommand(file, {0xFD, 0, 0, 0, 0, 'h', 0, 0xE9, 0});
    // Too short for the string command's header.
    EXPECT_TRUE(CatchLang([&] { AppendCommand(file, {0xFD, 0, 0}); }).Is<Lang::InsufficientBufferException>());
    file->close();
    // The record has the text in UTF-8; the NUL after it is not part of it.
    Bytes const record = LogRecord(0x1FFC, 0, {'h', 0xC3, 0xA9});
    // Also shows that the command refused above as too short wrote nothing.
    EXPECT_EQ(ReadFileBytes(path), record);

    // Read back, the item is the string command again, with a zero unit.
    WriteFileBytes(path, record);
    file = Open(path, FileAccessMode::Read);
    Rc::Pointer<Diag::Log::ItemImpl> read = file->getItem(0);
    EXPECT_EQ(static_cast<unsigned>(static_cast<Diag::CommandId::Enum>(read->getCommandId())), 0xFDu);
    Bytes const payload(read->getPayload(), read->getEndPayload());
    // Four zero header bytes, two UTF-16 units with the low byte first, and the zero unit. The
    // code 0xFD is not part of the payload.
    EXPECT_EQ(payload, Bytes({0, 0, 0, 0, 'h', 0, 0xE9, 0, 0, 0}));
}

TEST(DlfFileTest, GpsFixesConvertBothWays)
{
    TempDir dir;
    std::string const path = dir.File("gps.dlf");
    Rc::Pointer<FileImpl> file = Open(path, FileAccessMode::ReadWrite);
    // Code 0xFE and the fix latitude 37.42199, longitude -122.08405, altitude
    // 12.5, heading 45.6, speed 10.0, time 123456.789.
    Bytes command = {0xFE};
    for (double v : {37.42199, -122.08405, 12.5, 45.6, 10.0, 123456.789})
        AppendLE(command, std::bit_cast<std::uint64_t>(v), 8);
    // Two 32-bit numbers complete the fix. The second is above 255 on purpose, as the record keeps
    // one byte of each.
    AppendLE(command, 7, 4);
    AppendLE(command, 300, 4);
    AppendCommand(file, command);
    // One byte short of the fix.
    EXPECT_TRUE(CatchLang([&] { AppendCommand(file, Bytes(command.begin(), command.end() - 1)); })
                    .Is<Lang::InsufficientBufferException>());
    file->close();
    // The time is read as hours, minutes and seconds, so 123456.789 is 12:34:56.789 and becomes
    // 45296.789 seconds. Longitude comes before latitude, both signed and multiplied by 100,000:
    // -122.08405 becomes -12208405.
    std::string const texts = " 45296.789-12208405+3742199+12.5000046012";
    Bytes payload(texts.begin(), texts.end());
    // The low byte of 300, since 300 - 256 = 44. The two numbers are stored in the reverse of the
    // command's order.
    payload.push_back(44);
    payload.push_back(7);
    EXPECT_EQ(ReadFileBytes(path), LogRecord(0x1FEE, 0, payload));

    file = Open(path, FileAccessMode::Read);
    Rc::Pointer<Diag::Log::ItemImpl> read = file->getItem(0);
    EXPECT_EQ(static_cast<unsigned>(static_cast<Diag::CommandId::Enum>(read->getCommandId())), 0xFEu);
    // Six doubles and two 32-bit numbers, without the code.
    ASSERT_EQ(read->getEndPayload() - read->getPayload(), 56);
    Bytes const back(read->getPayload(), read->getEndPayload());
    Bytes latitude;
    AppendLE(latitude, std::bit_cast<std::uint64_t>(37.42199), 8);
    // Compared bit for bit: after the trip through text the latitude must be the same double
    // again.
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 8), latitude);
    // The numbers are back in the command's order, but 300 returns as 44, because the record kept
    // only its low byte.
    EXPECT_EQ(Bytes(back.begin() + 48, back.end()), Bytes({7, 0, 0, 0, 44, 0, 0, 0}));
}

} // namespace
