/*
 * Drives the log file facade mostly over a fake implementation that counts reads and closes, notes
 * each append as a line of text and tells when it is closed or deleted. Each test fills a FakeLog
 * with records, attaches a facade to it, calls the facade and then checks both the answer and what
 * reached the log. Because the log is shared state that the fake still writes to while it is being
 * deleted, it has to outlive the facade. The write-loss test at the end leaves the fake aside and
 * works on real files, with too little room for the records.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "FakeFileImpl.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/FailingWrites.h"
#include "Support/LangThrown.h"
#include "Support/TempDir.h"

namespace {

using Diag::Log::File;
using Diag::Log::Format;

// The log is declared before the file in each test, so it is destroyed after it and can still take
// the notes of the last close and deletion.
Rc::Pointer<File> Attach(FakeLog& log)
{
    return File::attach(MakeFake(log), nullptr);
}

bool StartsWith(std::string const& text, std::string const& start)
{
    // A text shorter than start needs no check of its own: compare takes only the characters that
    // are there, and the shorter piece is then unequal.
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(std::string const& text, std::string const& end)
{
    // The size check has to come first. With a shorter text the unsigned difference would wrap to
    // a huge position and compare would throw std::out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(LogFileTest, FormatByExtension)
{
    struct Row
    {
        char const* path;
        Format::Enum format;
    };
    // The match is case-sensitive and looks at the last extension of the file name alone. So
    // "a.isf.bak" and "dir.vlf/log" both end up as Dlf, which is also the answer for no extension
    // or an unknown one.
    Row const rows[] = {
        // path            format
        {"a.isf", Format::Isf},
        {"a.ISF", Format::Dlf},
        {"a", Format::Dlf},
        {"a.dlf", Format::Dlf},
        {"a.vmdl", Format::Vmdl},
        {"a.b.vmdl2", Format::Vmdl2},
        {"a.vlf", Format::Vlf},
        {"a.Vlf", Format::Dlf},
        {"dir.vlf/log", Format::Dlf},
        {"/logs/dir.isf/run.vmdl", Format::Vmdl},
        {"a.isf.bak", Format::Dlf},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(static_cast<Format::Enum>(File::getFormat(System::Path(row.path))), row.format);
    }
}

TEST(LogFileTest, NonZeroStampsAreCachedAndZeroIsReadAgain)
{
    FakeLog log;
    // The arguments are the record's length, its log id and its time stamp; 12 bytes is a bare
    // header without payload.
    log.records = {MakeRecord(12, 1, 5), MakeRecord(12, 2, 0), MakeRecord(14, 3, 7)};
    Rc::Pointer<File> const file = Attach(log);
    // Attaching reads no packet; the cache fills on demand.
    EXPECT_EQ(log.getPacketCalls, 0);

    EXPECT_EQ(file->getTimeStamp(0).getValue(), 5u);
    EXPECT_EQ(log.getPacketCalls, 1);
    // The file's record changes; the cache keeps what it read.
    log.records[0] = MakeRecord(12, 1, 6);
    EXPECT_EQ(file->getTimeStamp(0).getValue(), 5u);
    EXPECT_EQ(log.getPacketCalls, 1);

    // A cached zero cannot be told from an entry not yet read, so both calls go to the file: one
    // read before, two here, three in all.
    EXPECT_EQ(file->getTimeStamp(1).getValue(), 0u);
    EXPECT_EQ(file->getTimeStamp(1).getValue(), 0u);
    EXPECT_EQ(log.getPacketCalls, 3);
    // A stamp that turns non-zero is cached from then on.
    log.records[1] = MakeRecord(12, 2, 9);
    EXPECT_EQ(file->getTimeStamp(1).getValue(), 9u);
    EXPECT_EQ(file->getTimeStamp(1).getValue(), 9u);
    EXPECT_EQ(log.getPacketCalls, 4);

    // The packet's own getter goes through the same cache.
    Rc::Pointer<Diag::Log::Packet> const packet = file->getPacket(2);
    EXPECT_EQ(packet->getTimeStamp().getValue(), 7u);
    EXPECT_EQ(packet->getTimeStamp().getValue(), 7u);
    // Two more reads than before: one for fetching the packet, one for its first time stamp. The
    // second stamp comes from the cache.
    EXPECT_EQ(log.getPacketCalls, 6);

    LangThrown const past = CatchLang([&] { file->getTimeStamp(3); });
    EXPECT_TRUE(past.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(past.what, "n (3) out of range");
    // The range check comes before any read, so the failed call leaves the count alone.
    EXPECT_EQ(log.getPacketCalls, 6);
}

// Three blocks of the file-backed cache (512 entries a block).
TEST(LogFileTest, CacheAcrossBlocks)
{
    FakeLog log;
    // 1100 entries fill two blocks of 512 and put 76 in the third, so both block borders and a
    // partly used block are covered.
    unsigned long long const count = 1100;
    // Every third stamp is zero and the others differ from each other, so an entry looked up in
    // the wrong block or slot shows up as a wrong value.
    for (unsigned long long n = 0; n < count; ++n)
        log.records.push_back(MakeRecord(12, 1, n % 3 == 0 ? 0 : 0x10000 + n));
    Rc::Pointer<File> const file = Attach(log);
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned long long n = 0; n < count; ++n)
            ASSERT_EQ(file->getTimeStamp(n).getValue(), n % 3 == 0 ? 0 : 0x10000 + n) << n;
    }
    // Every packet read once, the zero stamps (every third) twice.
    EXPECT_EQ(log.getPacketCalls, static_cast<int>(count + (count + 2) / 3));
}

TEST(LogFileTest, EmptyFileHasAnEmptyCache)
{
    FakeLog log;
    Rc::Pointer<File> const file = Attach(log);
    EXPECT_EQ(file->getPacketCount(), 0u);
    EXPECT_EQ(file->getItemCount(), 0u);
    // With no packets even index 0 is past the end, and the call must throw before it touches a
    // cache block.
    LangThrown const thrown = CatchLang([&] { file->getTimeStamp(0); });
    EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(thrown.what, "n (0) out of range");
}

// The stamp cache keeps the range it had when the file was attached. An appended packet raises the
// packet count and can be fetched, but its index is out of range for getTimeStamp.
TEST(LogFileTest, AppendedPacketsAreCountedButNotCached)
{
    FakeLog log;
    log.records = {MakeRecord(12, 1, 5)};
    Rc::Pointer<File> const file = Attach(log);
    std::vector<unsigned char> const record = MakeRecord(15, 0x1FF0, 8);
    // No size is passed along, so the length has to come from the record's own header.
    file->appendPacket(reinterpret_cast<Diag::Log::Record const*>(record.data()), System::Time::DateTime(), 255,
                       255);
    EXPECT_EQ(file->getPacketCount(), 2u);
    EXPECT_EQ(file->getPacket(1)->getLogId(), 0x1FF0);
    LangThrown const thrown = CatchLang([&] { file->getTimeStamp(1); });
    EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(thrown.what, "n (1) out of range");
    EXPECT_EQ(file->getTimeStamp(0).getValue(), 5u);
}

TEST(LogFileTest, ClosedFile)
{
    FakeLog log;
    log.records = {MakeRecord(13, 1, 5), MakeRecord(12, 2, 6)};
    Rc::Pointer<File> const file = Attach(log);
    // Puts entry 0 into the cache and leaves entry 1 unread, which is what the two stamp checks
    // after the close depend on.
    EXPECT_EQ(file->getTimeStamp(0).getValue(), 5u);
    // Both handles are taken while the file is open, since getPacket and getItem throw once it is
    // closed.
    Rc::Pointer<Diag::Log::Packet> const kept = file->getPacket(0);
    Rc::Pointer<Diag::Log::Item> const keptItem = file->getItem(0);

    file->close();
    EXPECT_EQ(log.closeCalls, 1);
    EXPECT_TRUE(log.closed);
    // The facade held the only reference; the handles keep only their views.
    EXPECT_TRUE(log.deleted);

    EXPECT_EQ(file->getPacketCount(), 0u);
    EXPECT_EQ(file->getItemCount(), 0u);
    EXPECT_FALSE(file->getImpl());
    for (char const* function : {"getPacket", "getItem"}) {
        LangThrown const thrown = CatchLang([&] {
            // The std::string makes this a comparison of characters; two plain char pointers would
            // be compared by address.
            if (std::string(function) == "getPacket")
                file->getPacket(0);
            else
                file->getItem(0);
        });
        EXPECT_TRUE(thrown.Is<Lang::Exception>()) << function;
        EXPECT_EQ(thrown.what, "File is closed");
        // Only the two ends of the location are compared, so what stands between the parentheses
        // may change without breaking the test.
        EXPECT_TRUE(StartsWith(thrown.where, "Diag/Log/File(")) << thrown.where;
        EXPECT_TRUE(EndsWith(thrown.where, std::string(") : ") + function)) << thrown.where;
    }
    std::vector<unsigned char> const record = MakeRecord(12, 1, 1);
    LangThrown const append = CatchLang([&] {
        file->appendPacket(reinterpret_cast<Diag::Log::Record const*>(record.data()), System::Time::DateTime(), 255,
                           255);
    });
    // Appending to a closed file fails as a null pointer, not with the "File is closed" error of
    // the getters.
    EXPECT_TRUE(append.Is<Lang::NullPointerException>());

    // Cached entries are still served; others need the file.
    EXPECT_EQ(file->getTimeStamp(0).getValue(), 5u);
    // Index 1 is inside the cache's range, so this is not a range error; the entry was never read,
    // and reading it now needs the implementation that is gone.
    LangThrown const uncached = CatchLang([&] { file->getTimeStamp(1); });
    EXPECT_TRUE(uncached.Is<Lang::Exception>());
    EXPECT_EQ(uncached.what, "File is closed");

    // Closing again is harmless and does not reach the implementation a second time.
    file->close();
    EXPECT_EQ(log.closeCalls, 1);

    // Handles fetched before keep their bytes.
    EXPECT_EQ(kept->getLength(), 13);
    // Of the 13 bytes, 12 are header, which leaves one payload byte of value 1. The item view
    // takes that same byte as its command id.
    EXPECT_EQ(kept->getPayload()[0], 1);
    EXPECT_EQ(keptItem->getCommandId(), 1);
}

TEST(LogFileTest, LastReleaseFinalizesEvenWhenCloseThrows)
{
    // The contract alone: the last release closes, swallows and deletes.
    {
        FakeLog log;
        log.closeThrows = true;
        Rc::Pointer<Diag::Log::FileImpl> impl = MakeFake(log);
        // Nobody could catch an exception from a last release, so the failure of close must stay
        // inside and the deletion must still happen.
        EXPECT_NO_THROW(impl.reset());
        EXPECT_EQ(log.closeCalls, 1);
        EXPECT_TRUE(log.deleted);
    }
    // Through the facade: its destructor's close throws and is swallowed;
    // the implementation's last release closes once more.
    {
        FakeLog log;
        log.closeThrows = true;
        Rc::Pointer<File> file = Attach(log);
        EXPECT_NO_THROW(file.reset());
        EXPECT_EQ(log.closeCalls, 2);
        EXPECT_TRUE(log.deleted);
    }
    // An explicit close passes the exception on and leaves the facade
    // closed; the implementation goes with its last reference.
    {
        FakeLog log;
        log.records = {MakeRecord(12, 1, 5)};
        log.closeThrows = true;
        Rc::Pointer<File> const file = Attach(log);
        // The facade has to let go of its reference even while the exception is on its way out;
        // otherwise the deletion checked below would wait for the facade itself.
        LangThrown const thrown = CatchLang([&] { file->close(); });
        EXPECT_EQ(thrown.what, "close failed");
        EXPECT_TRUE(log.deleted);
        // The log holds one record, so a count of zero means closed and not merely empty.
        EXPECT_EQ(file->getPacketCount(), 0u);
    }
    // A file nobody closed is closed when the facade goes.
    {
        FakeLog log;
        // The returned pointer is a temporary that dies at the end of this statement, and the
        // facade goes with it. As this close succeeds, the last release does not close again: one
        // call here, against two when close throws.
        Attach(log);
        EXPECT_TRUE(log.closed);
        EXPECT_EQ(log.closeCalls, 1);
        EXPECT_TRUE(log.deleted);
    }
}

// An implementation needs only one working form of append for items; the other forms convert their
// arguments and pass them on. The fake's notes show which forms were reached, and in what order.
TEST(LogFileTest, AppendFormsPassOnToTheFormThatWorks)
{
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;
    unsigned char const payload[] = {0x01, 0x02, 0x03};
    Rc::Pointer<Buffer> buffer;
    buffer.create();
    buffer->assign(payload, sizeof payload);
    System::Time::DateTime const pc;

    // The command form does the work; the pointer form builds a command.
    {
        FakeLog log;
        Rc::Pointer<File> const file = Attach(log);
        file->appendItem(Diag::CommandDirection::Response, static_cast<Diag::CommandId::Enum>(0x4B), payload,
                         sizeof payload, pc, 255, 255);
        file->appendItem(Diag::CommandDirection::Request, static_cast<Diag::CommandId::Enum>(0x10), buffer, pc, 255,
                         255);
        // A null payload of length 0 is allowed and gives a command of the id byte alone, noted as
        // "7f".
        file->appendItem(Diag::CommandDirection::Request, static_cast<Diag::CommandId::Enum>(0x7F), nullptr, 0, pc,
                         255, 255);
        // A command note holds the direction as a number, then the command's bytes in hex with the
        // id in front: 0x4B and 01 02 03 become "4b010203". The buffer form notes its size and
        // then passes on, so the second call leaves two entries.
        std::vector<std::string> const expected = {"command 1 4b010203", "buffer 3", "command 0 10010203",
                                                   "command 0 7f"};
        EXPECT_EQ(log.appends, expected);
    }
    // The pointer form does the work; the command form splits its command.
    {
        FakeLog log;
        log.itemWork = "pointer";
        Rc::Pointer<File> const file = Attach(log);
        Rc::Pointer<Diag::Command> command;
        // A command keeps its id in its first byte, so the buffer 01 02 03 is read as id 1 with
        // the payload 02 03.
        command.create(buffer);
        file->appendItem(Diag::CommandDirection::Response, command, pc, 255, 255);
        file->appendItem(Diag::CommandDirection::Request, static_cast<Diag::CommandId::Enum>(0x60), buffer, pc, 255,
                         255);
        // Pointer notes give the id in decimal and apart from the payload, so 0x60 appears as 96.
        std::vector<std::string> const expected = {"pointer 1 1 0203", "buffer 3", "pointer 0 96 010203"};
        EXPECT_EQ(log.appends, expected);

        Rc::Pointer<Diag::Command> empty;
        // A command over a null buffer has no bytes at all, so splitting off its one-byte id must
        // fail; the message names the 0 bytes present and the 1 needed.
        empty.create(Rc::Pointer<Buffer>());
        LangThrown const thrown =
            CatchLang([&] { file->appendItem(Diag::CommandDirection::Response, empty, pc, 255, 255); });
        EXPECT_TRUE(thrown.Is<Lang::InsufficientBufferException>());
        EXPECT_EQ(thrown.what, "Insufficient bytes (0) for cast to N4Diag13CommandRecordE (1)");
        // Still the three entries from before: the split fails before anything is appended.
        EXPECT_EQ(log.appends.size(), 3u);
    }
    // The record form passes the bytes behind the header on.
    {
        FakeLog log;
        Rc::Pointer<File> const file = Attach(log);
        // A length of 15 leaves 3 payload bytes behind the 12-byte header, hence "payload behind
        // 3".
        std::vector<unsigned char> const record = MakeRecord(15, 0x1FF0, 8);
        file->appendPacket(reinterpret_cast<Diag::Log::Record const*>(record.data()), pc, 255, 255);
        // The length in the header counts header and payload together, so 14 matches the two bytes
        // in separate.
        std::vector<unsigned char> const header = MakeRecord(14, 0x1FF0, 9);
        unsigned char const separate[] = {0xAA, 0xBB};
        file->appendPacket(reinterpret_cast<Diag::Log::Record const*>(header.data()), separate, pc, 255, 255);
        std::vector<std::string> const expected = {"record", "payload behind 3", "payload apart 2"};
        EXPECT_EQ(log.appends, expected);
        // The stored record is the 12 header bytes followed by AA BB. The two bytes that lie
        // behind the header in its own buffer must not be used.
        EXPECT_EQ(Hex(log.records[1].data(), log.records[1].size()), Hex(header.data(), 12) + "aabb");
    }
}

TEST(LogFileTest, PacketAndItemHandles)
{
    FakeLog log;
    log.subscriptionId = 3;
    log.processorId = 513;
    log.records = {MakeRecord(12, 0x1FEA, 1), MakeRecord(5, 0x1FEB, 2), MakeRecord(13, 0x1FEC, 3),
                   MakeRecord(20, 0x4B, 4)};
    Rc::Pointer<File> const file = Attach(log);

    struct Row
    {
        unsigned short length;
        unsigned long long payloadLength;
    };
    // A record may claim fewer bytes than its header has. For a length of 5 the payload length
    // must then be 0; a plain unsigned 5 - 12 would wrap to a huge number. A length of 20 gives 20
    // - 12 = 8.
    Row const rows[] = {
        // length  payload length
        {12, 0},
        {5, 0},
        {13, 1},
        {20, 8},
    };
    for (unsigned long long n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        Rc::Pointer<Diag::Log::Packet> const packet = file->getPacket(n);
        EXPECT_EQ(packet->getFilePosition(), n);
        EXPECT_EQ(packet->getLength(), rows[n].length);
        EXPECT_EQ(packet->getPayloadLength(), rows[n].payloadLength);
        // The payload starts 12 bytes into the record whatever the length says, so begin and end
        // coincide for the first two rows.
        EXPECT_EQ(packet->getPayload(), reinterpret_cast<unsigned char const*>(packet->getRecord()) + 12);
        EXPECT_EQ(packet->getEndPayload(), packet->getPayload() + rows[n].payloadLength);
        EXPECT_EQ(packet->getSubscriptionId(), 3);
        EXPECT_EQ(packet->getProcessorId(), 513);
        EXPECT_EQ(packet->getPcTime().toTimeSpan().toTicks(), static_cast<long long>(1000 + n));
        // The packet knows the facade it came from, which is how its time stamp gets to the shared
        // cache.
        EXPECT_EQ(packet->getFile(), file.get());
    }
    EXPECT_EQ(file->getPacket(2)->getLogId(), 0x1FEC);
    EXPECT_EQ(file->getPacket(2)->getPayload()[0], 1);

    // Copies share the view and the file; assignment takes both over.
    Rc::Pointer<Diag::Log::Packet> const first = file->getPacket(0);
    Rc::Local<Diag::Log::Packet> copy(*first);
    EXPECT_EQ(copy.getRecord(), first->getRecord());
    EXPECT_EQ(copy.getFile(), file.get());
    Rc::Pointer<Diag::Log::Packet> const third = file->getPacket(3);
    // Going through a Packet reference picks the assignment of Packet itself, not that of the
    // Rc::Local around it.
    Diag::Log::Packet& value = copy;
    value = *third;
    EXPECT_EQ(copy.getRecord(), third->getRecord());
    value = copy; // itself, through its second name
    // Self-assignment must not drop the view before taking it over again, or the record would be
    // lost here.
    EXPECT_EQ(copy.getRecord(), third->getRecord());

    // Without an owning file there is no time stamp.
    Rc::Local<Diag::Log::Packet> orphan(file->getImpl()->getPacket(0), nullptr);
    EXPECT_EQ(orphan.getLength(), 12);
    EXPECT_TRUE(CatchLang([&] { orphan.getTimeStamp(); }).Is<Lang::NullPointerException>());

    // Items: the view's fields.
    Rc::Pointer<Diag::Log::Item> const item = file->getItem(3);
    EXPECT_EQ(item->getFilePosition(), 3u);
    EXPECT_EQ(item->getDirection(), Diag::CommandDirection::Response);
    EXPECT_EQ(item->getCommandId(), 1);
    EXPECT_EQ(item->getPayloadLength(), 7u);
    EXPECT_EQ(item->getEndPayload() - item->getPayload(), 7);
    EXPECT_EQ(item->getPayload()[0], 2);
    // The fake gives its items fixed numbers of their own, different from the 3 and 513 set for
    // packets, so a mix-up of the two views would show.
    EXPECT_EQ(item->getSubscriptionId(), 1);
    EXPECT_EQ(item->getProcessorId(), 2);
    EXPECT_EQ(item->getPcTime().toTimeSpan().toTicks(), 77);
    EXPECT_EQ(item->getFile(), file.get());
    Rc::Local<Diag::Log::Item> itemCopy(*item);
    EXPECT_EQ(itemCopy.getPayload(), item->getPayload());

    // Format errors pass through.
    EXPECT_EQ(CatchLang([&] { file->getPacket(4); }).what, "packet (4) out of range");
    EXPECT_EQ(CatchLang([&] { file->getItem(9); }).what, "item (9) out of range");
}

TEST(LogFileTest, HandlesNeedAView)
{
    // A handle without a view is refused in its constructor, so the getters can rely on having
    // one.
    LangThrown const packet =
        CatchLang([] { Rc::Local<Diag::Log::Packet> p(Rc::Pointer<Diag::Log::PacketImpl>(), nullptr); });
    EXPECT_TRUE(packet.Is<Lang::NullPointerException>());
    EXPECT_EQ(packet.what, "Packet implementation ptr is null");
    LangThrown const item = CatchLang([] { Rc::Local<Diag::Log::Item> i(Rc::Pointer<Diag::Log::ItemImpl>(), nullptr); });
    EXPECT_TRUE(item.Is<Lang::NullPointerException>());
    EXPECT_EQ(item.what, "Item implementation ptr is null");
}

TEST(LogFileTest, SaveAsRefusesReadOnlyFormatsBeforeOpening)
{
    TempDir dir;
    FakeLog log;
    log.records = {MakeRecord(12, 1, 5)};
    Rc::Pointer<File> const file = Attach(log);
    // The second name has two dots, so the refusal must go by the last extension too.
    for (char const* name : {"copy.vmdl", "copy.b.vmdl2"}) {
        SCOPED_TRACE(name);
        std::string const path = dir.File(name);
        LangThrown const thrown = CatchLang(
            [&] { file->saveAs(System::Path(path.c_str()), "tool", 1, 2, "1.2", nullptr, nullptr); });
        EXPECT_TRUE(thrown.Is<Lang::Exception>());
        EXPECT_EQ(thrown.what, "VMDL and VMDL2 files cannot be written");
        EXPECT_TRUE(StartsWith(thrown.where, "Diag/Log/File(")) << thrown.where;
        EXPECT_TRUE(EndsWith(thrown.where, ") : saveAs")) << thrown.where;
        // The refusal has to come before the target is created, or an empty file would be left
        // behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The source is untouched as well: no packet was read and the file is still open.
    EXPECT_EQ(log.getPacketCalls, 0);
    EXPECT_EQ(log.closeCalls, 0);
}

// Records appended through the facade that cannot all reach the file: the
// close, or the saveAs that closes its copy, reports the loss. Thirty
// 200-byte log records, 6,000 bytes in all, for 4,096 bytes of room; an
// ISF file also just short of its trailer, whose last bytes wait in the C
// stream's buffer until the file closes.
TEST(LogFileTest, ALostWriteFailsTheCloseAndTheCopy)
{
    TempDir dir;
    // Kept apart from dir, where room runs out further down, so that the source file does not take
    // part in that.
    TempDir sources;
    std::vector<std::vector<unsigned char>> records;
    for (unsigned short i = 0; i < 30; ++i)
        records.push_back(MakeRecord(200, static_cast<unsigned short>(0x1010 + i), 1000 + i));
    auto const open = [](std::string const& path, System::Io::FileAccessMode::Enum access) {
        return File::open(System::Path(path.c_str()), access, "tool", 1, 2, "1.2", {}, {}, nullptr, nullptr);
    };
    // The file is returned still open so that the caller closes it explicitly. Merely dropping it
    // would close it in the destructor, which swallows the very error this test looks for.
    auto const write = [&](std::string const& path) {
        Rc::Pointer<File> const file = open(path, System::Io::FileAccessMode::ReadWrite);
        for (std::vector<unsigned char> const& record : records)
            file->appendPacket(reinterpret_cast<Diag::Log::Record const*>(record.data()), System::Time::DateTime(),
                               255, 255);
        return file;
    };
    std::string const source = sources.File("source.dlf");
    write(source)->close();
    std::string const whole = sources.File("whole.isf");
    write(whole)->close();
    // Measured on a complete file written without a limit, so that the ISF rows can stop just
    // short of its end.
    std::uint64_t const isfSize = std::filesystem::file_size(whole);

    // Appends then close, or saveAs of the source; what the call did.
    auto const check = [&](std::string const& path, bool saveAs) {
        LangThrown const thrown = CatchLang([&] {
            if (saveAs)
                open(source, System::Io::FileAccessMode::Read)
                    ->saveAs(System::Path(path.c_str()), "tool", 1, 2, "1.2", nullptr, nullptr);
            else
                write(path)->close();
        });
        // The outcome travels as text because both helpers below run this function and hand its
        // string back; the assertions are then made outside them.
        return std::string(thrown.type != nullptr ? "reported: " + thrown.what : "returned normally");
    };
    struct Row
    {
        char const* name;
        bool saveAs;
        std::uint64_t room; // 0: the ISF file less 8 bytes
    } const rows[] = {
        {"log.dlf", false, 4096}, {"log.vlf", false, 4096}, {"log.isf", false, 0},
        {"copy.dlf", true, 4096}, {"copy.vlf", true, 4096}, {"copy.isf", true, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const path = dir.File(row.name);
        // A room of 0 stands for eight bytes less than the complete ISF file, so nearly all of it
        // fits and only the end is lost.
        std::string const limited =
            WithFileSizeLimit(row.room != 0 ? row.room : isfSize - 8, [&] { return check(path, row.saveAs); });
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(limited.rfind("reported: ", 0), 0u) << limited;
    }
    // A 64 KiB device with 4 KiB free.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const path = dir.File(row.name);
        // Here the rows' room is not used: all six get 4,096 bytes, which is too little for 30
        // records of 200 bytes in each format.
        std::string const full = OnFullTmpfs(dir.Path(), 4096, [&] { return check(path, row.saveAs); });
        SKIP_WITHOUT_FAILING_DEVICE(full);
        EXPECT_EQ(full.rfind("reported: ", 0), 0u) << full;
    }
}

} // namespace
