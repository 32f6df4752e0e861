// ISF files written through IsfFileImpl, read back by the independent test
// reader (tests/Support/ISFReader.h) and by IsfFileImpl itself, and compared
// byte for byte with the item store's files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/File.h"
#include "Diag/Log/GpsRecord.h"
#include "Diag/Log/IsfFileImpl.h"
#include "Diag/Log/IsfItemImpl.h"
#include "Lang/InsufficientBufferException.h"
#include "Support/ISFReader.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"
#include "Support/TempDir.h"
#include "jni/ISFStore.h"

using Diag::CommandDirection;
using Diag::Log::IsfFileImpl;
using System::Time::DateTime;

namespace {

// A whole number of milliseconds well above zero, so that a test can also place an item one
// millisecond before it.
constexpr std::uint64_t kBase = 13'000'000'000'000ull; // ms since 1601, in 2012
constexpr long long kTicksPerMs = 10000;
constexpr unsigned char kNone = 255;
// One index block: 8192 entries of 7 bytes are 57,344, and the link and the base time add 8 each.
constexpr std::uint64_t kBlock = 57360;

// The extra ticks place a time between two milliseconds, which the rounding rows need.
DateTime At(std::uint64_t ms, long long extraTicks = 0)
{
    return DateTime::fromTicks(static_cast<long long>(ms) * kTicksPerMs + extraTicks);
}

Rc::Pointer<Diag::Log::FileImpl> Open(std::string const& path, System::Io::FileAccessMode::Enum access)
{
    return IsfFileImpl::open(System::Path(path.c_str()), "tool", 1, 2, "1.2", access);
}

Rc::Pointer<Diag::Log::FileImpl> OpenWrite(std::string const& path)
{
    return Open(path, System::Io::FileAccessMode::ReadWrite);
}

// getSize and flush are called on the ISF class itself, so the tests cast down to it. The cast to
// a reference throws if the file is of another class.
IsfFileImpl& Isf(Rc::Pointer<Diag::Log::FileImpl> const& file)
{
    return dynamic_cast<IsfFileImpl&>(*file);
}

// 255 for both ids means that the item has none, and no header is stored for it. One id that
// differs from 255 is enough to get the eight-byte header.
void Append(Rc::Pointer<Diag::Log::FileImpl> const& file, CommandDirection::Enum direction, std::uint8_t code,
            Bytes const& payload, DateTime const& time, unsigned char sub = kNone, unsigned short proc = kNone)
{
    file->appendItem(direction, static_cast<Diag::CommandId::Enum>(code), payload.data(), payload.size(), time, sub,
                     proc);
}

// Ids are left out, so items made this way carry no header.
void AppendRecord(Rc::Pointer<Diag::Log::FileImpl> const& file, Bytes const& record, DateTime const& time = At(kBase))
{
    file->appendPacket(AsRecord(record), time, kNone, kNone);
}

// From the command byte to the end, with headers stepped over; this is comparable with what was
// appended, whether or not ids were stored.
Bytes ItemBytes(Rc::Pointer<Diag::Log::ItemImpl> const& item)
{
    auto const& view = dynamic_cast<Diag::Log::IsfItemImpl const&>(*item);
    return Bytes(view.getCommandPayload(), view.getEndPayload());
}

// A rising pattern makes a shifted or cut payload visible. It wraps at a byte: first 0x40 and n =
// 5 gives 40 41 42 43 44.
Bytes Filled(std::size_t n, std::uint8_t first = 0)
{
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// The payload of a log response carrying a record of the code: 0, u16
// length, the record.
Bytes ResponsePayload(std::uint16_t code, std::size_t recordPayload)
{
    // 3 bytes in front, a 12-byte record header and the payload: 3 + 12 + 5 = 20 for a record
    // payload of 5.
    return LogResponsePayload(LogRecord(code, 0x1122334455667788ull, Filled(recordPayload, 0x40)));
}

// The 56-byte GPS command payload: doubles, then the two auxiliary values.
Bytes GpsPayload()
{
    // Six doubles of 8 bytes and two four-byte values make the 56.
    Bytes out;
    for (double value : {37.42199, -122.08405, 12.5, 45.6, 10.0, 123456.789}) {
        std::uint64_t bits = 0;
        // Copies the bit pattern of the double, so that it can be appended as a little-endian
        // integer.
        std::memcpy(&bits, &value, sizeof bits);
        AppendLE(out, bits, 8);
    }
    out.insert(out.end(), {7, 0, 0, 0, 44, 0, 0, 0});
    return out;
}

// Its 0x1FEE record, time stamp 0.
Bytes GpsLogRecord()
{
    std::vector<unsigned char> out;
    Bytes const payload = GpsPayload();
    // Builds the expected record with the command's own conversion, so the text in it is not
    // spelled out here.
    reinterpret_cast<Diag::GpsCommand const*>(payload.data())->toLogPacket(out);
    return Bytes(out.begin(), out.end());
}

class IsfWriteTest : public ::testing::Test
{
protected:
    std::string Path(char const* name = "log.isf") { return dir.File(name); }

    // The file read back whole by the test reader.
    ISFFile Reread(std::string const& path)
    {
        // An error in the layout fails the test but does not stop it, and what the reader did
        // collect is still returned.
        ISFFile file = ReadISF(path);
        EXPECT_EQ(file.error, "");
        return file;
    }

    // A new directory for each test, since the fixture is built anew for each one.
    TempDir dir;
};

// Item kinds, time fields and stored bytes, one item per row, in a file of
// one block whose base time is kBase.
TEST_F(IsfWriteTest, ItemsAreClassifiedTimedAndStored)
{
    constexpr auto Req = CommandDirection::Request;
    constexpr auto Rsp = CommandDirection::Response;
    // What goes in (direction to proc) and what the file must then hold (kind to stored). Each row
    // is one item, and all of them share block 0, so a time depends on the block's base and not on
    // the row before.
    struct Row
    {
        char const* what;
        CommandDirection::Enum direction;
        std::uint8_t code;
        Bytes payload;
        // Unsigned on purpose: ~0 added to kBase wraps around to kBase - 1.
        std::uint64_t offsetMs; // from kBase; wraps for the time before it
        long long extraTicks;
        unsigned char sub;
        unsigned short proc;
        std::uint8_t kind;
        std::uint32_t width;
        // The time after rounding to whole milliseconds, with 5,000 of the 10,000 ticks going up.
        std::uint64_t timeMs;
        // Spelled out where an id header is put in front or the code byte is left out. The header
        // is 98 01, the processor as u16 and the subscription as u32, so processor 256 alone gives
        // 98 01 00 01 FF 00 00 00.
        Bytes stored; // empty: the code byte and the payload
    };
    Bytes const logResponse = ResponsePayload(0x1010, 5); // 20 bytes
    ASSERT_EQ(logResponse.size(), 20u);
    // The kind follows from the code and, for some codes, from direction or payload. Code 0x10
    // looks at the log id inside: 0xD0E3 gives 8, 0xD0E4 gives 5. Code 0x80 as a response looks at
    // the u16 values at payload offsets 7 and 9: 5 and 1 give kind 13, while a zero id or a count
    // of 0x8000 gives 12. The time field grows two values before its range ends: 253 fits one
    // byte, 254 takes two, and an item before the base takes eight.
    std::vector<Row> const rows = {
        {"first item, base", Rsp, 0x10, logResponse, 0, 0, kNone, kNone, 5, 1, kBase, {}},
        {"log response, 100 ms", Rsp, 0x10, logResponse, 100, 0, kNone, kNone, 5, 1, kBase + 100, {}},
        {"with subscription 1", Rsp, 0x10, logResponse, 100, 0, 1, kNone, 5, 1, kBase + 100,
         Bytes{0x98, 0x01, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10} + logResponse},
        {"subscription 0", Rsp, 0x7C, {0x01}, 0, 0, 0, kNone, 1, 1, kBase,
         {0x98, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x01}},
        {"processor 256", Rsp, 0x7C, {}, 0, 0, kNone, 256, 1, 1, kBase,
         {0x98, 0x01, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x7C}},
        {"GPS fix, no code byte", Req, 0xFE, GpsPayload(), 0, 0, kNone, kNone, 3, 1, kBase, GpsPayload()},
        {"annotation, no code byte", Rsp, 0xFD, {0, 0, 0, 0x80, 'h', 'i'}, 0, 0, kNone, kNone, 7, 1, kBase,
         {0, 0, 0, 0x80, 'h', 'i'}},
        {"bad packet, no code byte", Rsp, 0xFF, {0xAA}, 0, 0, kNone, kNone, 0, 1, kBase, {0xAA}},
        {"bad packet with ids", Rsp, 0xFF, {}, 0, 0, 3, 4, 0, 1, kBase,
         {0x98, 0x01, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00}},
        {"253 ms: 1 byte", Rsp, 0x7C, {}, 253, 0, kNone, kNone, 1, 1, kBase + 253, {}},
        {"254 ms: 2 bytes", Rsp, 0x7C, {}, 254, 0, kNone, kNone, 1, 2, kBase + 254, {}},
        {"65,533 ms: 2 bytes", Rsp, 0x7C, {}, 65533, 0, kNone, kNone, 1, 2, kBase + 65533, {}},
        {"65,534 ms: 4 bytes", Rsp, 0x7C, {}, 65534, 0, kNone, kNone, 1, 4, kBase + 65534, {}},
        {"4,294,967,293 ms: 4 bytes", Rsp, 0x7C, {}, 4294967293, 0, kNone, kNone, 1, 4, kBase + 4294967293, {}},
        {"4,294,967,294 ms: 8 bytes", Rsp, 0x7C, {}, 4294967294, 0, kNone, kNone, 1, 8, kBase + 4294967294, {}},
        {"before the base: 8 bytes", Rsp, 0x7C, {}, ~0ull, 0, kNone, kNone, 1, 8, kBase - 1, {}},
        {"5,000 ticks round up", Rsp, 0x7C, {}, 0, 5000, kNone, kNone, 1, 1, kBase + 1, {}},
        {"4,999 ticks round down", Rsp, 0x7C, {}, 0, 4999, kNone, kNone, 1, 1, kBase, {}},
        {"over-the-air log 0x412F", Rsp, 0x10, ResponsePayload(0x412F, 0), 0, 0, kNone, kNone, 8, 1, kBase, {}},
        {"last over-the-air 0xD0E3", Req, 0x10, ResponsePayload(0xD0E3, 0), 0, 0, kNone, kNone, 8, 1, kBase, {}},
        {"not over-the-air 0xD0E4", Req, 0x10, ResponsePayload(0xD0E4, 0), 0, 0, kNone, kNone, 5, 1, kBase, {}},
        {"log 0x19B6", Rsp, 0x10, ResponsePayload(0x19B6, 0), 0, 0, kNone, kNone, 16, 1, kBase, {}},
        {"message 0x1F", Req, 0x1F, {1, 2}, 0, 0, kNone, kNone, 6, 1, kBase, {}},
        {"extended message 0x79", Rsp, 0x79, {1}, 0, 0, kNone, kNone, 6, 1, kBase, {}},
        {"hashed message 0x92", Rsp, 0x92, {1}, 0, 0, kNone, kNone, 6, 1, kBase, {}},
        {"hashed message 0x99", Req, 0x99, {}, 0, 0, kNone, kNone, 6, 1, kBase, {}},
        {"subsystem response", Rsp, 0x4B, {0x12, 0x00, 0x28}, 0, 0, kNone, kNone, 9, 1, kBase, {}},
        {"subsystem request", Req, 0x4B, {0x12, 0x00, 0x28}, 0, 0, kNone, kNone, 10, 1, kBase, {}},
        {"v2 response, id 5, count 0x8000", Rsp, 0x80, {1, 2, 0, 0, 0, 0, 0, 5, 0, 0x00, 0x80}, 0, 0, kNone, kNone,
         12, 1, kBase, {}},
        {"v2 response, id 0, count 1", Rsp, 0x80, {1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, 0, kNone, kNone, 12, 1,
         kBase, {}},
        {"v2 response, id 5, count 1", Rsp, 0x80, {1, 2, 0, 0, 0, 0, 0, 5, 0, 1, 0}, 0, 0, kNone, kNone, 13, 1,
         kBase, {}},
        {"v2 request", Req, 0x80, {}, 0, 0, kNone, kNone, 14, 1, kBase, {}},
        {"command 0x9D", Req, 0x9D, {}, 0, 0, kNone, kNone, 15, 1, kBase, {}},
        {"event report", Rsp, 0x60, {2, 0, 0xAA, 0xBB}, 0, 0, kNone, kNone, 4, 1, kBase, {}},
        {"event report of length 0", Rsp, 0x60, {0, 0}, 0, 0, kNone, kNone, 1, 1, kBase, {}},
        {"event report of 1 byte", Rsp, 0x60, {5}, 0, 0, kNone, kNone, 1, 1, kBase, {}},
        {"event request", Req, 0x60, {2, 0, 0xAA, 0xBB}, 0, 0, kNone, kNone, 2, 1, kBase, {}},
        {"other request", Req, 0x7C, {}, 0, 0, kNone, kNone, 2, 1, kBase, {}},
    };

    std::string const path = Path();
    {
        // The first row lies at kBase, and the first item sets the base time of its block; the
        // offsets in the table count from there.
        Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(path);
        for (Row const& row : rows)
            Append(file, row.direction, row.code, row.payload, At(kBase + row.offsetMs, row.extraTicks), row.sub,
                   row.proc);
        file->close();
    }

    ISFFile const isf = Reread(path);
    ASSERT_EQ(isf.items.size(), rows.size());
    EXPECT_EQ(isf.count, rows.size());
    ASSERT_EQ(isf.blocks.size(), 1u);
    EXPECT_EQ(isf.blocks[0].baseTime, kBase);
    Rc::Pointer<Diag::Log::FileImpl> const back = Open(path, System::Io::FileAccessMode::Read);
    ASSERT_EQ(back->getItemCount(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row const& row = rows[i];
        SCOPED_TRACE(row.what);
        // An empty field in the table stands for the plain case, the code byte followed by the
        // payload.
        Bytes const stored = row.stored.empty() ? Bytes{row.code} + row.payload : row.stored;
        EXPECT_EQ(isf.items[i].kind, row.kind);
        EXPECT_EQ(isf.items[i].timeWidth, row.width);
        // This writer leaves the optional auxiliary value out, also for the over-the-air kinds.
        EXPECT_FALSE(isf.items[i].hasAux);
        EXPECT_EQ(isf.items[i].timeMs, row.timeMs);
        EXPECT_EQ(isf.items[i].bytes, stored);

        // Our reader: the time, the direction of the kind, the code byte of
        // GPS fixes and annotations back behind any header. A bad packet
        // (kind 0) is read with its stored bytes as they are, as the item
        // store's kind-0 items are, so it does not come back as 0xFF.
        if (row.kind == 0)
            continue;
        // The second reading goes through the class under test and must undo what the storing did:
        // header, missing code byte and time offset.
        Rc::Pointer<Diag::Log::ItemImpl> const item = back->getItem(i);
        EXPECT_EQ(item->getPcTime().toTimeSpan().toTicks(), static_cast<long long>(row.timeMs) * kTicksPerMs);
        EXPECT_EQ(item->getCommandId(), row.code);
        // The kind is all that is left of the direction. A GPS fix, a log packet or a message
        // appended as a request therefore does not read back as one; kinds 2, 10 and 14 do.
        bool const request = row.kind == 2 || row.kind == 10 || row.kind == 14;
        EXPECT_EQ(item->getDirection() == CommandDirection::Request, request);
        // With a processor alone the header holds 255 as the subscription, so that row also reads
        // back as 255.
        EXPECT_EQ(item->getSubscriptionId(), row.sub == kNone && row.proc == kNone ? kNone : row.sub);
    }
}

TEST_F(IsfWriteTest, TheFirstItemReservesItsBlockUntilTheFirstFlush)
{
    std::string const path = Path();
    Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(path);
    // The size counts the four magic bytes before an item exists; no block is reserved yet.
    EXPECT_EQ(Isf(file).getSize(), 4u);
    Bytes const logResponse = ResponsePayload(0x1010, 5);
    Append(file, CommandDirection::Response, 0x10, logResponse, At(kBase));
    // The block's place, a 1-byte time field and 21 stored bytes.
    EXPECT_EQ(Isf(file).getSize(), 4 + kBlock + 22);
    Append(file, CommandDirection::Response, 0x10, logResponse, At(kBase + 100), 1, kNone);
    // Here the header adds 8: 1 time byte + 8 + 21 = 30.
    EXPECT_EQ(Isf(file).getSize(), 4 + kBlock + 22 + 30);
    // Items not yet flushed are read from memory.
    EXPECT_EQ(file->getItemCount(), 2u);
    // The view steps over the id header, so the item's bytes equal those of the first one although
    // more are stored.
    EXPECT_EQ(ItemBytes(file->getItem(1)), Bytes{0x10} + logResponse);
    EXPECT_EQ(file->getItem(1)->getSubscriptionId(), 1);
    // Moves the items from memory to the file; reading item 0 afterwards must give the same bytes
    // from there.
    Isf(file).flush();
    EXPECT_EQ(ItemBytes(file->getItem(0)), Bytes{0x10} + logResponse);
    file->close();
    // Closing adds one 16-byte directory entry for the single block and the 16-byte trailer.
    EXPECT_EQ(std::filesystem::file_size(path), 4 + kBlock + 22 + 30 + 16 + 16);
}

TEST_F(IsfWriteTest, BlocksAreLinkedListedInTheDirectoryAndCountedInTheTrailer)
{
    // A block filled to its last entry, the same plus one item, and two full blocks plus one. The
    // first count must not leave an empty second block behind.
    for (std::uint64_t count : {8192ull, 8193ull, 16385ull}) {
        SCOPED_TRACE(count);
        // The same path in each round: the exact counts below also show that opening for writing
        // starts a new file.
        std::string const path = Path();
        std::uint64_t dataBytes = 0;
        {
            Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(path);
            for (std::uint64_t i = 0; i < count; ++i) {
                Bytes const payload = Filled(i % 7, static_cast<std::uint8_t>(i));
                Append(file, CommandDirection::Response, 0x7C, payload, At(kBase + i));
                // Sums the records of block 0, to know where block 1 must begin. Offsets 0 to 253
                // take a one-byte time field, the later ones two bytes; the code byte adds 1, and
                // payloads run from 0 to 6 bytes.
                if (i < 8192)
                    dataBytes += (i < 254 ? 1 : 2) + 1 + payload.size();
            }
            file->close();
        }
        ISFFile const isf = Reread(path);
        // Rounds up: 8192 gives 1, 8193 gives 2 and 16,385 gives 3.
        std::uint64_t const blocks = (count + 8191) / 8192;
        ASSERT_EQ(isf.blocks.size(), blocks);
        EXPECT_EQ(isf.count, count);
        ASSERT_EQ(isf.items.size(), count);
        EXPECT_EQ(isf.blocks[0].offset, 4u);
        if (blocks > 1) {
            // Block 1 right behind the records of block 0, with the 8193rd
            // item's time as its base.
            EXPECT_EQ(isf.blocks[1].offset, 4 + kBlock + dataBytes);
            EXPECT_EQ(isf.blocks[1].baseTime, kBase + 8192);
            // The record of item 8192 follows its block directly. With its own time as the base
            // its offset is 0, so one byte is enough again.
            EXPECT_EQ(isf.items[8192].recordOffset, isf.blocks[1].offset + kBlock);
            EXPECT_EQ(isf.items[8192].timeWidth, 1u);
        }
        // A zero link marks the last block; the blocks before it point to the next.
        EXPECT_EQ(isf.blocks.back().next, 0u);
        Bytes const& raw = isf.raw;
        // The opening magic 0xAB603108 in little-endian order; the trailer ends with 0xAB603107.
        EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 4), (Bytes{0x08, 0x31, 0x60, 0xAB}));
        EXPECT_EQ(Bytes(raw.end() - 4, raw.end()), (Bytes{0x07, 0x31, 0x60, 0xAB}));
        EXPECT_EQ(isf.items.back().bytes, Bytes{0x7C} + Filled((count - 1) % 7, static_cast<std::uint8_t>(count - 1)));

        Rc::Pointer<Diag::Log::FileImpl> const back = Open(path, System::Io::FileAccessMode::Read);
        EXPECT_EQ(back->getItemCount(), count);
        // Reading the last item needs the right block and entry, for 16,384 the first entry of the
        // third block.
        EXPECT_EQ(ItemBytes(back->getItem(count - 1)), isf.items.back().bytes);
    }
}

TEST_F(IsfWriteTest, ClosingWritesTheDirectoryOnceAndOnlyAfterItems)
{
    // 1 item of L stored bytes with a 1-byte time field.
    std::string const one = Path("one.isf");
    Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(one);
    Append(file, CommandDirection::Request, 0x4B, {1, 2, 3}, At(kBase));
    file->close();
    // Magic, block, a one-byte time field, four stored bytes (0x4B and three more), one directory
    // entry and the trailer.
    std::uint64_t const size = 4 + kBlock + 1 + 4 + 16 + 16;
    EXPECT_EQ(std::filesystem::file_size(one), size);
    file->close(); // nothing more
    Isf(file).flush();
    EXPECT_EQ(std::filesystem::file_size(one), size);
    // A closed file reports no items, although the file on disk holds one.
    EXPECT_EQ(file->getItemCount(), 0u);
    // An append after the close must throw, since the directory and the trailer are already behind
    // the last record.
    LangThrown const closed = CatchLang([&] { Append(file, CommandDirection::Request, 0x4B, {}, At(kBase)); });
    EXPECT_EQ(closed.what, "File is closed");
    EXPECT_EQ(CatchLang([&] { AppendRecord(file, LogRecord(0x1010, 0, {})); }).what, "File is closed");
    // A record too short to be one is not even looked at.
    Bytes shortRecord = LogRecord(0x1010, 0, {});
    // Sets the low byte of the length field to 11, one below the 12-byte header. Such a record is
    // dropped before the closed state is checked, hence no exception here, unlike the complete
    // record above.
    shortRecord[0] = 11;
    EXPECT_EQ(CatchLang([&] { AppendRecord(file, shortRecord); }).type, nullptr);
    EXPECT_EQ(Reread(one).items.size(), 1u);

    // No item: the magic alone.
    std::string const empty = Path("empty.isf");
    // Without an item there is no block to list, so closing adds neither directory nor trailer,
    // and the reader must accept the four bytes as an empty file.
    OpenWrite(empty)->close();
    EXPECT_EQ(ReadFileBytes(empty), (Bytes{0x08, 0x31, 0x60, 0xAB}));
    EXPECT_EQ(Open(empty, System::Io::FileAccessMode::Read)->getItemCount(), 0u);

    // The last release of a file nobody closed closes it.
    std::string const dropped = Path("dropped.isf");
    // The temporary pointer is the sole holder, so its end at the semicolon releases the file.
    Append(OpenWrite(dropped), CommandDirection::Response, 0x7C, {9}, At(kBase));
    EXPECT_EQ(Reread(dropped).items.size(), 1u);
}

// Records as appendPacket turns them into items.
TEST_F(IsfWriteTest, RecordsBecomeTheCommandsTheyWereMadeFrom)
{
    // A record and the item it must become. An empty stored field means that the bytes are not
    // compared in the loop; that is the GPS row, which is checked on its own below.
    struct Row
    {
        char const* what;
        Bytes record;
        std::uint8_t kind;
        Bytes stored;
    };
    Bytes const gpsRecord = GpsLogRecord();
    Bytes const log = LogRecord(0x1234, 0xABCD, {});
    // A record under one of the special ids gives up its 12-byte header and becomes the command
    // inside; under another id it is wrapped whole as a log response. Code 0x92 is stored as 0x79,
    // with the rest unchanged. The event gets 0x60 in front, and with nothing after the header
    // just that byte is left, which makes it kind 1. The annotation becomes a four-byte zero and
    // the text in two-byte units with a zero unit at the end: 4 + 2 * 2 + 2 = 10 bytes.
    std::vector<Row> const rows = {
        {"other code, length 12: a log response", log, 5,
         Bytes{0x10, 0x00, 0x0C, 0x00} + log},
        {"response 0x1FF0", LogRecord(0x1FF0, 0, {0x4B, 0x12, 0x28, 0x00}), 9, {0x4B, 0x12, 0x28, 0x00}},
        {"response 0x1FFA", LogRecord(0x1FFA, 0, {0x7C, 0x01}), 1, {0x7C, 0x01}},
        {"request 0x1FEA", LogRecord(0x1FEA, 0, {0x4B, 0x12}), 10, {0x4B, 0x12}},
        {"message 0x1FEC", LogRecord(0x1FEC, 0, {0x1F, 0x05}), 6, {0x1F, 0x05}},
        {"extended message 0x1FEB", LogRecord(0x1FEB, 0, Bytes{0x79} + Filled(19)), 6,
         Bytes{0x79} + Filled(19)},
        {"rewritten hashed message", LogRecord(0x1FEB, 0, Bytes{0x92} + Filled(19)), 6,
         Bytes{0x79} + Filled(19)},
        {"event 0x1FFB", LogRecord(0x1FFB, 0, {0x02, 0x00, 0x11, 0x22}), 4, {0x60, 0x02, 0x00, 0x11, 0x22}},
        {"event of length 12", LogRecord(0x1FFB, 0, {}), 1, {0x60}},
        {"GPS fix 0x1FEE", gpsRecord, 3, {}},
        {"annotation 0x1FFC", LogRecord(0x1FFC, 0, {'h', 'i'}), 7, {0, 0, 0, 0, 'h', 0, 'i', 0, 0, 0}},
    };
    std::string const path = Path();
    Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(path);
    for (Row const& row : rows)
        AppendRecord(file, row.record);
    // Commands of no bytes: nothing appended.
    AppendRecord(file, LogRecord(0x1FEA, 0, {}));
    // A bare 12-byte header under 0x1FEA, 0x1FF0 or 0x1FEB holds no command byte, so there is
    // nothing to store. The item count below would give away an empty item.
    AppendRecord(file, LogRecord(0x1FF0, 0, {}));
    AppendRecord(file, LogRecord(0x1FEB, 0, {}));
    file->close();

    ISFFile const isf = Reread(path);
    ASSERT_EQ(isf.items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(isf.items[i].kind, rows[i].kind);
        if (!rows[i].stored.empty()) {
            EXPECT_EQ(isf.items[i].bytes, rows[i].stored);
        }
    }
    // The GPS command the record reads as: its fields come back.
    ASSERT_EQ(isf.items[9].bytes.size(), 56u);
    std::vector<unsigned char> fix;
    // The record holds text, so the numbers come back as far as the text carries them. The
    // expected bytes are therefore made by the same conversion and not taken from GpsPayload.
    Diag::GpsCommand::fromLogPacket(reinterpret_cast<Diag::Log::Record const*>(gpsRecord.data()), fix);
    EXPECT_EQ(isf.items[9].bytes, Bytes(fix.begin(), fix.end()));

    // Read back as packets: the log record as it was, the message under
    // 0x1FEB with the code 0x79.
    Rc::Pointer<Diag::Log::FileImpl> const back = Open(path, System::Io::FileAccessMode::Read);
    Rc::Pointer<Diag::Log::PacketImpl> const first = back->getPacket(0);
    auto const* const firstBytes = reinterpret_cast<std::uint8_t const*>(first->getRecord());
    EXPECT_EQ(Bytes(firstBytes, firstBytes + 12), log);
    // Index 6 is the row that went in with code 0x92. Its packet has the code byte and 19 more
    // behind the header, 12 + 20, and the byte at offset 12 is the new code.
    Rc::Pointer<Diag::Log::PacketImpl> const message = back->getPacket(6);
    EXPECT_EQ(message->getRecord()->getLogId(), 0x1FEB);
    EXPECT_EQ(message->getRecord()->getLength(), 12 + 20);
    EXPECT_EQ(reinterpret_cast<std::uint8_t const*>(message->getRecord())[12], 0x79);
}

// Each refusal must leave the file as it was: no reserved block, no entry, no item. The limit is
// the entry's u16 length, so 65,535 stored bytes are the most. The code byte counts, and so do the
// eight header bytes: 1 + 65,535 and 8 + 1 + 65,527 both come to 65,536. A bad packet is stored
// without its code byte and can be one byte longer.
TEST_F(IsfWriteTest, ItemsTheLayoutCannotHoldAreRefusedBeforeAnythingChanges)
{
    constexpr auto Rsp = CommandDirection::Response;
    struct Row
    {
        char const* what;
        std::uint8_t code;
        std::size_t length;
        unsigned char sub;
        // Selects the exception class expected. The too-short payloads report how many bytes were
        // left for the structure: 14 - 3 = 11 for the first row.
        bool insufficient; // else a Lang::Exception of its own
        char const* text;
    };
    std::vector<Row> const rows = {
        {"log response of 14 bytes", 0x10, 14, kNone, true, "Insufficient bytes (11) for cast to N4Diag3Log6RecordE (12)"},
        {"log response of 2 bytes", 0x10, 2, kNone, true, "Insufficient bytes (2) for cast to N4Diag17LogResponseRecordE (3)"},
        {"v2 response of 10 bytes", 0x80, 10, kNone, true, "Insufficient bytes (10) for cast to N4Diag17SubsystemV2RecordE (11)"},
        {"GPS fix of 55 bytes", 0xFE, 55, kNone, true, "Insufficient bytes (55) for cast to N4Diag10GpsCommandE (56)"},
        {"annotation of 3 bytes", 0xFD, 3, kNone, true, "Insufficient bytes (3) for cast to N4Diag13StringCommandE (4)"},
        {"bad packet of no bytes", 0xFF, 0, kNone, false, "Empty item cannot be stored in an ISF file"},
        {"65,535 payload bytes", 0x7C, 65535, kNone, false, "Item too long for an ISF file"},
        {"65,527 payload bytes with ids", 0x7C, 65527, 1, false, "Item too long for an ISF file"},
        {"bad packet of 65,536 bytes", 0xFF, 65536, kNone, false, "Item too long for an ISF file"},
    };
    std::string const path = Path();
    Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(path);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes const payload(row.length, 0x01);
        // The time is kBase + 7, not kBase. Had a refused item set the base of block 0, the check
        // of the base time after the loop would find it.
        LangThrown const thrown = CatchLang([&] { Append(file, Rsp, row.code, payload, At(kBase + 7), row.sub); });
        if (row.insufficient) {
            EXPECT_TRUE(thrown.Is<Lang::InsufficientBufferException>());
        } else {
            EXPECT_TRUE(thrown.Is<Lang::Exception>());
            // Compares the start of the place and leaves out the number behind it.
            EXPECT_EQ(thrown.where.rfind("Diag/Log/IsfFileImpl(", 0), 0u) << thrown.where;
        }
        EXPECT_EQ(thrown.what, row.text);
        // Still the magic alone, so the refusal came before a block was reserved.
        EXPECT_EQ(Isf(file).getSize(), 4u);
        EXPECT_EQ(file->getItemCount(), 0u);
    }
    // The largest items that fit, after the refusals: item 0 of block 0,
    // whose base is its own time.
    Append(file, Rsp, 0x7C, Bytes(65534, 0x02), At(kBase));
    Append(file, Rsp, 0x7C, Bytes(65526, 0x03), At(kBase), 1);
    Append(file, Rsp, 0xFF, Bytes(65535, 0x04), At(kBase));
    file->close();
    ISFFile const isf = Reread(path);
    ASSERT_EQ(isf.items.size(), 3u);
    EXPECT_EQ(isf.blocks[0].baseTime, kBase);
    for (ISFItem const& item : isf.items)
        EXPECT_EQ(item.bytes.size(), 65535u);
}

TEST_F(IsfWriteTest, AFileOpenedForReadingRefusesAppends)
{
    std::string const path = Path();
    {
        // No close call here: the end of the scope releases the file, which closes it before the
        // bytes are read.
        Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(path);
        Append(file, CommandDirection::Response, 0x7C, {1}, At(kBase));
    }
    Bytes const before = ReadFileBytes(path);
    Rc::Pointer<Diag::Log::FileImpl> const file = Open(path, System::Io::FileAccessMode::Read);
    LangThrown const item = CatchLang([&] { Append(file, CommandDirection::Response, 0x7C, {2}, At(kBase)); });
    EXPECT_TRUE(item.Is<Lang::Exception>());
    EXPECT_EQ(item.what, "File is open for reading only");
    // The place is compared whole, with its number, so this text has to follow when the number in
    // the implementation changes.
    EXPECT_EQ(item.where, "Diag/Log/IsfFileImpl(79) : appendItem");
    // A complete record gets the same answer as an item; it has to be long enough to get as far as
    // this check.
    EXPECT_EQ(CatchLang([&] { AppendRecord(file, LogRecord(0x1010, 0, {})); }).what, "File is open for reading only");
    EXPECT_EQ(file->getItemCount(), 1u);
    file->close();
    // Neither the refused appends nor the close may touch a file opened for reading.
    EXPECT_EQ(ReadFileBytes(path), before);
}

// A writer that ends without closing leaves what its flushes wrote, which
// the reader recovers. The child ends with the C streams flushed, as a
// process that exits does, but without closing the file.
class IsfWriteDeathTest : public IsfWriteTest
{
protected:
    // Appends n items of `stored` stored bytes each (all in the same
    // millisecond: 1-byte time fields), flushes after `flushAfter` items
    // when that is not 0, then ends the process.
    void WriteAndExit(std::string const& path, std::size_t n, std::size_t stored, std::size_t flushAfter)
    {
        // The pointer is still held when the process ends. _exit runs no destructors, so the file
        // is not closed and gets no directory or trailer.
        Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(path);
        for (std::size_t i = 0; i < n; ++i) {
            // The code byte is one of the stored bytes, hence stored - 1. The fill is the item's
            // number, which tells the items apart after recovery.
            Append(file, CommandDirection::Response, 0x7C, Bytes(stored - 1, static_cast<std::uint8_t>(i)), At(kBase));
            // i + 1 starts at 1, so a flushAfter of 0 does not match and the items stay in memory
            // until the buffer itself is written.
            if (i + 1 == flushAfter)
                Isf(file).flush();
        }
        // _exit does not flush the C streams, so bytes already handed to them would be lost
        // without this call.
        std::fflush(nullptr);
        _exit(0);
    }
};

TEST_F(IsfWriteDeathTest, AnUnclosedFileKeepsWhatWasFlushed)
{
    std::string const path = Path();
    // The writer runs in a child process, so its _exit does not end the test; the parent then
    // opens the file the child left on disk.
    EXPECT_EXIT(WriteAndExit(path, 5, 10, 3), ::testing::ExitedWithCode(0), "");
    Rc::Pointer<Diag::Log::FileImpl> const file = Open(path, System::Io::FileAccessMode::Read);
    // Items 3 and 4 came after the flush and are lost; the three before it survive without
    // directory or trailer.
    ASSERT_EQ(file->getItemCount(), 3u);
    EXPECT_EQ(ItemBytes(file->getItem(2)), Bytes{0x7C} + Bytes(9, 2));

    // Ended right after item 8,193 started block 1: block 0 went out
    // linked to block 1's place, at the end of the file.
    std::string const linked = Path("linked.isf");
    EXPECT_EXIT(WriteAndExit(linked, 8193, 10, 0), ::testing::ExitedWithCode(0), "");
    // Each record has 1 time byte and 10 stored bytes. Block 1 and its item are still in memory,
    // so the file ends where block 0's link points, and the reader must stop there without an
    // error.
    EXPECT_EQ(std::filesystem::file_size(linked), 4 + kBlock + 8192 * 11);
    Rc::Pointer<Diag::Log::FileImpl> const recovered = Open(linked, System::Io::FileAccessMode::Read);
    ASSERT_EQ(recovered->getItemCount(), 8192u);
    // The fill is the low byte of 8191, which is 255.
    EXPECT_EQ(ItemBytes(recovered->getItem(8191)), Bytes{0x7C} + Bytes(9, static_cast<std::uint8_t>(8191)));

    // Ended before the first flush: the magic alone, which holds no items.
    std::string const empty = Path("empty.isf");
    EXPECT_EXIT(WriteAndExit(empty, 1, 10, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Open(empty, System::Io::FileAccessMode::Read)->getItemCount(), 0u);
}

// The limit works on the size after the next record: if that would reach 1,048,576, what is held
// is written first. A record is 1 time byte plus the stored bytes.
TEST_F(IsfWriteDeathTest, TheBufferIsWrittenBeforeItWouldFill)
{
    // Records of 65,536 bytes: 15 fill 983,040 bytes and the 16th would
    // reach 1,048,576, so the 15 go out first (with the block, whose entry
    // 15 then points past the file's end).
    std::string const path = Path("full.isf");
    EXPECT_EXIT(WriteAndExit(path, 16, 65535, 0), ::testing::ExitedWithCode(0), "");
    // Entry 15 is in the block but its record is not in the file, so the reader has to leave it
    // out.
    EXPECT_EQ(Open(path, System::Io::FileAccessMode::Read)->getItemCount(), 15u);

    // Records of 65,535 bytes: 16 stay below it, nothing is written.
    std::string const below = Path("below.isf");
    // 16 * 65,535 = 1,048,560, which is 16 short of the limit.
    EXPECT_EXIT(WriteAndExit(below, 16, 65534, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(below), (Bytes{0x08, 0x31, 0x60, 0xAB}));
    // A 17th reaches it: the 16 are written.
    EXPECT_EXIT(WriteAndExit(below, 17, 65534, 0), ::testing::ExitedWithCode(0), "");
    // The seventeenth record forced the write and was itself still in memory when the process
    // ended.
    EXPECT_EQ(Open(below, System::Io::FileAccessMode::Read)->getItemCount(), 16u);
}

// The item store writes the same items into the same bytes, where both
// choose the same kind and time field.
TEST_F(IsfWriteTest, TheItemStoreWritesTheSameBytes)
{
    std::string const storePath = Path("store.isf");
    cISFStore store;
    ASSERT_EQ(store.OpenNewFileStore(storePath), kISFOk);
    // The store's tool-version item made block 0 with its own time as base.
    Bytes const start = ReadFileBytes(storePath);
    // The bytes of the base time are read from the file while the store is open, so the whole
    // block must be there already.
    ASSERT_GE(start.size(), 4 + kBlock);
    std::uint64_t base = 0;
    // Puts the little-endian base time together from its highest byte down. It sits 57,352 bytes
    // into the block, which itself starts behind the magic.
    for (int i = 7; i >= 0; --i)
        base = (base << 8) | start[4 + 57352 + static_cast<std::size_t>(i)];

    // The store takes the command byte and the payload as one run of bytes, while appendItem wants
    // them apart; they are split further down.
    struct Item
    {
        u32 type;
        Bytes bytes; // command byte first
        std::uint64_t ms;
    };
    // The times are measured from the store's own base and cover the four widths: 253 takes one
    // byte, 300 takes two, 70,000 takes four and base - 1 takes eight.
    std::vector<Item> items = {
        {PROTOCOL_FROM_TARGET, Bytes{0x10} + ResponsePayload(0x1010, 30), base + 100},
        {PROTOCOL_TO_TARGET, {0x7C, 0x01}, base + 200},
        {PROTOCOL_TO_TARGET, {0x4B, 0x21, 0x01, 0x00}, base + 253},
        {PROTOCOL_FROM_TARGET, {0x4B, 0x21, 0x01, 0x00, 0x05}, base + 300},
        {PROTOCOL_FROM_TARGET, Bytes{0x79} + Filled(30), base + 65000},
        {PROTOCOL_FROM_TARGET, {0x60, 0x02, 0x00, 0x11, 0x22}, base + 70000},
        {PROTOCOL_FROM_TARGET, {0x7C, 0x02}, base - 1},
    };
    // With the tool item and the seven above this makes 8208 items, 16 more than a block holds, so
    // linking and the base of the second block are compared too.
    for (std::uint64_t i = 0; i < 8200; ++i)
        items.push_back({PROTOCOL_FROM_TARGET, {0x7C, static_cast<std::uint8_t>(i)}, base + 80000 + i});
    for (Item const& item : items)
        ASSERT_EQ(store.WriteItem(static_cast<eProtocolType>(item.type), static_cast<u32>(item.bytes.size()),
                                  item.bytes.data(), item.ms * kTicksPerMs),
                  kISFOk);
    ASSERT_EQ(store.CloseFileStore(), kISFOk);
    ISFFile const stored = Reread(storePath);
    // One more than was written here: the tool-version item that the store adds on opening.
    ASSERT_EQ(stored.items.size(), items.size() + 1);

    // The same items, the tool-version item first, through IsfFileImpl.
    std::string const ownPath = Path("own.isf");
    {
        Rc::Pointer<Diag::Log::FileImpl> const file = OpenWrite(ownPath);
        ISFItem const& tool = stored.items[0];
        Bytes const payload(tool.bytes.begin() + 1, tool.bytes.end());
        // This item must go first and at its stored time, because it gives block 0 the same base.
        // With another base the time fields would differ from the store's.
        Append(file, CommandDirection::Response, tool.bytes[0], payload, At(tool.timeMs));
        for (Item const& item : items) {
            Bytes const rest(item.bytes.begin() + 1, item.bytes.end());
            Append(file,
                   item.type == PROTOCOL_TO_TARGET ? CommandDirection::Request : CommandDirection::Response,
                   item.bytes[0], rest, At(item.ms));
        }
        file->close();
    }
    Bytes const own = ReadFileBytes(ownPath);
    // The sizes are compared first, so that a difference in length stops the test before the byte
    // comparison.
    ASSERT_EQ(own.size(), stored.raw.size());
    EXPECT_TRUE(own == stored.raw);
}

// saveAs from DLF: the packets of the ISF copy are those of the source.
TEST_F(IsfWriteTest, SavingADlfFileAsIsfKeepsItsPackets)
{
    // The way through ISF turns each record into an item and back. Records with other ids are
    // wrapped and unwrapped, those under 0x1FF0 and 0x1FEA lose their header and get a new one,
    // and the GPS record goes through its binary command. The two annotations differ by the NUL at
    // the end alone.
    std::vector<Bytes> const records = {
        LogRecord(0x1010, 0x0102030405060708ull, Filled(9)),
        LogRecord(0x412F, 0x1111, Filled(40, 3)),
        LogRecord(0x1FF0, 0, {0x7C, 0x05, 0x06}),
        LogRecord(0x1FEA, 0, {0x4B, 0x21, 0x01, 0x00}),
        LogRecord(0x1FFC, 0, {'n', 'o', 't', 'e', 0}),
        LogRecord(0x1FFC, 0, {'n', 'o', 't', 'e'}),
        GpsLogRecord(),
        LogRecord(0x1010, 0x99, {}),
    };
    // Index of the second annotation, the one packet that does not come back byte for byte.
    constexpr std::size_t kAnnotationWithoutNul = 5;
    std::string const source = Path("source.dlf");
    {
        Rc::Pointer<Diag::Log::FileImpl> const dlf =
            Diag::Log::DlfFileImpl::open(System::Path(source.c_str()), System::Io::FileAccessMode::ReadWrite, nullptr);
        // The records go in as they are, so the source file gives the bytes to compare with.
        for (Bytes const& record : records)
            dlf->appendPacket(reinterpret_cast<Diag::Log::Record const*>(record.data()), At(0), kNone, kNone);
        dlf->close();
    }
    Rc::Pointer<Diag::Log::File> const from =
        Diag::Log::File::open(System::Path(source.c_str()), System::Io::FileAccessMode::Read, "t", 1, 0, "1.0",
                              Rc::Pointer<Diag::VShrink3Hash>(), Rc::Pointer<Diag::VShrink4Hash>(), nullptr, nullptr);
    ASSERT_EQ(from->getPacketCount(), records.size());
    std::string const copy = Path("copy.isf");
    from->saveAs(System::Path(copy.c_str()), "t", 1, 0, "1.0", nullptr, nullptr);

    // One item for each packet: no record was dropped and none was added on the way.
    EXPECT_EQ(Reread(copy).items.size(), records.size());
    Rc::Pointer<Diag::Log::File> const to =
        Diag::Log::File::open(System::Path(copy.c_str()), System::Io::FileAccessMode::Read, "t", 1, 0, "1.0",
                              Rc::Pointer<Diag::VShrink3Hash>(), Rc::Pointer<Diag::VShrink4Hash>(), nullptr, nullptr);
    ASSERT_EQ(to->getPacketCount(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Takes as many bytes as the record's length field says, so a wrong length in the copy
        // fails as well.
        auto const bytes = [](Diag::Log::Record const* record) {
            auto const* start = reinterpret_cast<std::uint8_t const*>(record);
            return Bytes(start, start + record->getLength());
        };
        Rc::Pointer<Diag::Log::Packet> const original = from->getPacket(i);
        Rc::Pointer<Diag::Log::Packet> const saved = to->getPacket(i);
        // Makes sure that the DLF source itself returns what was put in, so that a difference in
        // the copy comes from the saving.
        EXPECT_EQ(bytes(original->getRecord()), records[i]);
        if (i == kAnnotationWithoutNul) {
            // The string command's zero unit comes back as a NUL in the text.
            EXPECT_EQ(bytes(saved->getRecord()), LogRecord(0x1FFC, 0, {'n', 'o', 't', 'e', 0}));
        } else {
            EXPECT_EQ(bytes(saved->getRecord()), records[i]);
        }
        // The records were appended without ids, and the copy must not invent some.
        EXPECT_EQ(saved->getSubscriptionId(), original->getSubscriptionId());
        EXPECT_EQ(saved->getProcessorId(), original->getProcessorId());
    }
}

} // namespace
