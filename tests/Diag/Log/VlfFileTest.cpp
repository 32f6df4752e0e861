// VLF files: records built byte by byte from the file layout (24-byte header:
// subscription id, reserved, processor id, PC ticks, then the log record),
// round trips through the facade, the scan's stop at the first bad record,
// the packet buffer, seeking, appends and closing, and the item views.
#include "Diag/Log/VlfFileImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Diag/Log/File.h"
#include "Diag/Log/VlfPacketImpl.h"
#include "Lang/OutOfRangeException.h"
#include "Support/Bytes.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"
#include "Support/RecordingProgress.h"
#include "Support/RecordingStream.h"
#include "Support/TempDir.h"
#include "messaging/ProgressReporter.h"

namespace {

using Diag::Log::Record;
using Diag::Log::VlfFileImpl;
using System::Io::FileAccessMode;
using System::Time::DateTime;

constexpr unsigned long long kStamp = 0x1122334455667788ull;

// Bytes 0 to 11 of a stored record.
Bytes Head(unsigned char subscriptionId, unsigned short processorId, long long ticks)
{
    Bytes out;
    AppendLE(out, subscriptionId, 1);
    AppendLE(out, 0, 1); // reserved
    AppendLE(out, processorId, 2);
    AppendLE(out, static_cast<unsigned long long>(ticks), 8);
    return out;
}

// A well-formed stored record.
Bytes Good(unsigned short logCode, Bytes const& payload)
{
    return Head(1, 2, 3) + LogRecord(logCode, kStamp, payload);
}

// A stored record whose length field says length, whatever follows.
Bytes Bad(unsigned short length, Bytes const& payload)
{
    return Head(1, 2, 3) + BadLogRecord(length, 0x412F, kStamp, payload);
}

Bytes RecordBytes(Record const* record)
{
    unsigned char const* const p = reinterpret_cast<unsigned char const*>(record);
    return Bytes(p, p + record->getLength());
}

Rc::Pointer<Diag::Log::File> OpenFacade(std::string const& path, FileAccessMode::Enum access)
{
    return Diag::Log::File::open(System::Path(path.c_str()), access, Lang::String("test"), 0, 0, Lang::String(""), {},
                                 {}, nullptr, nullptr);
}

// A VLF file over a stream that records its calls.
struct Attached
{
    explicit Attached(Bytes const& content)
    {
        recorder.create(content);
        impl = VlfFileImpl::attach(Rc::Pointer<System::Io::BasicStream<unsigned char>>(recorder), nullptr);
    }
    int Seeks() const
    {
        int n = 0;
        for (std::string const& call : recorder->calls)
            n += call.rfind("seek", 0) == 0 ? 1 : 0;
        return n;
    }
    Rc::Pointer<RecordingStream> recorder;
    Rc::Pointer<Diag::Log::FileImpl> impl;
};

TEST(VlfFileTest, RecordsRoundTripWithIdsAndPcTime)
{
    TempDir dir;
    std::string const path = dir.File("log.vlf");
    struct Row
    {
        unsigned char sub;
        unsigned short proc;
        long long ticks;
        Bytes record;
    };
    Row const rows[] = {
        // sub  proc    PC ticks                 log record
        {0, 1, 133000000000000000ll, LogRecord(0x412F, kStamp, Hex("01 02 03"))},
        {255, 255, 0, LogRecord(0x1FEA, kStamp, {})},
        {7, 0xBEEF, 0x7FFFFFFFFFFFFFFFll, LogRecord(0x1FF0, kStamp, Bytes(300, 0xA5))},
    };
    Bytes expected;
    {
        Rc::Pointer<Diag::Log::File> file = OpenFacade(path, FileAccessMode::ReadWrite);
        for (Row const& row : rows) {
            file->appendPacket(AsRecord(row.record), DateTime::fromTicks(row.ticks), row.sub, row.proc);
            expected = expected + Head(row.sub, row.proc, row.ticks) + row.record;
        }
        EXPECT_EQ(file->getPacketCount(), 3u);
    }
    EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(expected)); // the first record at offset 0

    Rc::Pointer<Diag::Log::File> file = OpenFacade(path, FileAccessMode::Read);
    ASSERT_EQ(file->getPacketCount(), 3u);
    EXPECT_EQ(file->getItemCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Rc::Pointer<Diag::Log::Packet> packet = file->getPacket(i);
        EXPECT_EQ(packet->getFilePosition(), i);
        EXPECT_EQ(packet->getSubscriptionId(), rows[i].sub);
        EXPECT_EQ(packet->getProcessorId(), rows[i].proc);
        EXPECT_EQ(packet->getPcTime().toTimeSpan().toTicks(), rows[i].ticks);
        EXPECT_EQ(packet->getTimeStamp().getValue(), kStamp);
        EXPECT_EQ(ToHex(RecordBytes(packet->getRecord())), ToHex(rows[i].record));
        Rc::Pointer<Diag::Log::Item> item = file->getItem(i);
        EXPECT_EQ(item->getFilePosition(), i);
        EXPECT_EQ(item->getSubscriptionId(), rows[i].sub);
        EXPECT_EQ(item->getProcessorId(), rows[i].proc);
        EXPECT_EQ(item->getPcTime().toTimeSpan().toTicks(), rows[i].ticks);
    }
}

TEST(VlfFileTest, EmptyFileHasOnlyTheEndEntry)
{
    TempDir dir;
    std::string const path = dir.File("empty.vlf");
    WriteFileBytes(path, {});
    Rc::Pointer<Diag::Log::FileImpl> impl = VlfFileImpl::open(System::Path(path.c_str()), FileAccessMode::Read, nullptr);
    EXPECT_EQ(impl->getPacketCount(), 0u);
    EXPECT_EQ(impl->getItemCount(), 0u);
    LangThrown const t = CatchLang([&] { impl->getPacket(0); });
    EXPECT_TRUE(t.Is<Lang::OutOfRangeException>());
    EXPECT_NE(t.what.find("nPacket"), std::string::npos) << t.what;
}

TEST(VlfFileTest, OpeningForWritingStartsAnEmptyFile)
{
    TempDir dir;
    std::string const path = dir.File("old.vlf");
    WriteFileBytes(path, Good(0x412F, Hex("01")) + Good(0x412F, Hex("02")));
    Rc::Pointer<Diag::Log::FileImpl> impl =
        VlfFileImpl::open(System::Path(path.c_str()), FileAccessMode::Write, nullptr);
    EXPECT_EQ(impl->getPacketCount(), 0u);
    Bytes const record = LogRecord(0x412F, kStamp, Hex("AA"));
    impl->appendPacket(AsRecord(record), DateTime(), 9, 8);
    impl->close();
    EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(Head(9, 8, 0) + record));
}

// Which records of a file are indexed: the scan stops at the first bad one.
TEST(VlfFileTest, ScanIndexesUpToTheFirstBadRecord)
{
    Bytes const a = Good(0x412F, Hex("01 02"));
    Bytes const empty = Good(0x412F, {}); // L = 12: 24 bytes
    struct Row
    {
        char const* name;
        Bytes content;
        unsigned long long packets;
        unsigned long long lastSpan;   // from the last packet's start to the end entry
        unsigned short lastLength;     // the last packet's record length
    };
    Row const rows[] = {
        // case                          content                                                 packets  last span            last L
        {"L = 12 occupies 24 bytes",     empty + a,                                              2, a.size(),                   14},
        {"L = 12 last",                  a + empty,                                              2, 24,                         12},
        {"header cut short at the end",  a + empty + Bytes(23, 0x5A),                            2, 24 + 23,                    12},
        {"payload far past the end",     a + Bad(0xFFFF, {}) + a,                                1, a.size() + 24 + a.size(),  14},
        {"payload past the end by one",  a + Bad(40, Bytes(27, 0)),                              1, a.size() + 24 + 27,        14},
        {"L below 12",                   a + Bad(11, {}) + a,                                    1, a.size() + 24 + a.size(),  14},
        {"L of 0 first",                 Bad(0, {}) + a,                                         0, 0,                          0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Attached file(row.content);
        ASSERT_EQ(file.impl->getPacketCount(), row.packets);
        if (row.packets == 0)
            continue;
        Rc::Pointer<Diag::Log::PacketImpl> last = file.impl->getPacket(row.packets - 1);
        auto const* vlf = dynamic_cast<Diag::Log::VlfPacketImpl const*>(last.get());
        ASSERT_NE(vlf, nullptr);
        // Buffer offset 13 holds the span minus 12; the record keeps its own L.
        EXPECT_EQ(GetLE16(vlf->getResponsePayload() + 1), row.lastSpan - 12);
        EXPECT_EQ(last->getRecord()->getLength(), row.lastLength);
    }
}

TEST(VlfFileTest, ScanReportsEachIndexedRecord)
{
    Bytes const content = Good(0x412F, Hex("01")) + Good(0x412F, {}) + Bytes(5, 0);
    Rc::Pointer<RecordingStream> recorder;
    recorder.create(content);
    RecordingProgress progress;
    Rc::Pointer<Diag::Log::FileImpl> impl =
        VlfFileImpl::attach(Rc::Pointer<System::Io::BasicStream<unsigned char>>(recorder), &progress);
    EXPECT_EQ(impl->getPacketCount(), 2u);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"text Reading...%p%", "range 0 54", "start", "at 25", "at 49",
                                                        "finish"}));
}

TEST(VlfFileTest, PacketBufferHoldsTheResponseForm)
{
    // A 24-byte record: 4096 data bytes, zero behind the record.
    Attached small(Good(0x412F, {}));
    Rc::Pointer<Diag::Log::PacketImpl> packet = small.impl->getPacket(0);
    auto const* vlf = dynamic_cast<Diag::Log::VlfPacketImpl const*>(packet.get());
    ASSERT_NE(vlf, nullptr);
    unsigned char const* const response = vlf->getResponsePayload();
    EXPECT_EQ(ToHex(response, 15), ToHex(Hex("00 0C 00") + LogRecord(0x412F, kStamp, {})));
    EXPECT_EQ(reinterpret_cast<unsigned char const*>(packet->getRecord()), response + 3);
    for (int i = 15; i < 4096 - 12; ++i)
        ASSERT_EQ(response[i], 0) << i;

    // Bytes after a good record that the scan left out (here more than the
    // largest record) are read only up to the largest span: the u16 at 13
    // does not wrap.
    Attached big(Good(0x412F, Hex("77")) + Bad(5, Bytes(70000, 0xEE)));
    ASSERT_EQ(big.impl->getPacketCount(), 1u);
    packet = big.impl->getPacket(0);
    vlf = dynamic_cast<Diag::Log::VlfPacketImpl const*>(packet.get());
    EXPECT_EQ(GetLE16(vlf->getResponsePayload() + 1), 0xFFFF);
    EXPECT_EQ(ToHex(RecordBytes(packet->getRecord())), ToHex(LogRecord(0x412F, kStamp, Hex("77"))));
    EXPECT_EQ(vlf->getResponsePayload()[3 + 0xFFFF - 1], 0xEE); // the last byte of the span read
}

TEST(VlfFileTest, ReadingInOrderSeeksOnce)
{
    Bytes content;
    for (int i = 0; i < 8; ++i)
        content = content + Good(0x412F, Bytes(static_cast<size_t>(i), static_cast<std::uint8_t>(i)));
    Attached file(content);
    file.recorder->calls.clear();
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(file.impl->getPacket(i)->getRecord()->getPayloadLength(), i);
    EXPECT_EQ(file.Seeks(), 1); // the scan left the stream at the end

    file.recorder->calls.clear();
    EXPECT_EQ(file.impl->getPacket(5)->getRecord()->getPayload()[0], 5);
    EXPECT_EQ(file.impl->getPacket(2)->getRecord()->getPayload()[0], 2);
    EXPECT_EQ(file.Seeks(), 2);
}

// The facade fetches a packet a second time for its time stamp: fetches of
// the same packet in a row, around others and around appends, each give the
// stored record as the file holds it, and one in a row leaves the stream
// alone. A short read is not kept: the next fetch reads again.
TEST(VlfFileTest, RepeatedFetchesGiveTheFileBytes)
{
    std::vector<Bytes> const stored = {Head(1, 2, 3) + LogRecord(0x412F, kStamp, Hex("01 02 03")),
                                       Head(4, 5, 6) + LogRecord(0x1FF0, kStamp, Bytes(40, 7)),
                                       Head(7, 8, 9) + LogRecord(0x412F, kStamp, {})};
    Attached file(stored[0] + stored[1] + stored[2]);
    auto const fetched = [&](unsigned n) {
        Rc::Pointer<Diag::Log::PacketImpl> const packet = file.impl->getPacket(n);
        return ToHex(Head(packet->getSubscriptionId(), packet->getProcessorId(),
                          packet->getPcTime().toTimeSpan().toTicks()) +
                     RecordBytes(packet->getRecord()));
    };
    for (unsigned n : {0u, 0u, 1u, 1u, 0u, 2u, 2u, 1u, 0u, 0u})
        EXPECT_EQ(fetched(n), ToHex(stored[n])) << "packet " << n;
    file.recorder->calls.clear();
    EXPECT_EQ(fetched(0), ToHex(stored[0]));
    EXPECT_TRUE(file.recorder->calls.empty());

    // The last packet's span ends at the data's end, which an append moves.
    Bytes const record = LogRecord(0x412F, kStamp, Hex("AA BB"));
    file.impl->appendPacket(AsRecord(record), DateTime::fromTicks(12), 10, 11);
    Bytes const appended = Head(10, 11, 12) + record;
    EXPECT_EQ(fetched(2), ToHex(stored[2]));
    EXPECT_EQ(fetched(3), ToHex(appended));
    file.impl->appendPacket(AsRecord(record), DateTime::fromTicks(12), 10, 11);
    EXPECT_EQ(fetched(3), ToHex(appended));
    EXPECT_EQ(fetched(4), ToHex(appended));
    EXPECT_EQ(fetched(4), ToHex(appended));

    // A byte gone under the reader gives a short read (it stays zero), which
    // is not kept.
    Bytes const content = file.recorder->content;
    EXPECT_EQ(fetched(1), ToHex(stored[1]));
    file.recorder->content.resize(content.size() - 1);
    Bytes shortened = appended;
    shortened.back() = 0;
    EXPECT_EQ(fetched(4), ToHex(shortened));
    file.recorder->content = content;
    EXPECT_EQ(fetched(4), ToHex(appended));

    file.impl->close();
    EXPECT_EQ(ToHex(file.recorder->content), ToHex(stored[0] + stored[1] + stored[2] + appended + appended));
    LangThrown const t = CatchLang([&] { file.impl->getPacket(0); });
    EXPECT_TRUE(t.Is<Lang::Exception>());
    EXPECT_EQ(t.what, "File is closed");
}

TEST(VlfFileTest, AppendAfterReadingWritesAtTheEnd)
{
    Bytes const first = Good(0x412F, Hex("01 02 03"));
    Attached file(first + Good(0x412F, Hex("04")));
    file.impl->getPacket(0);
    Bytes const record = LogRecord(0x1FEB, kStamp, Hex("79 00"));
    file.impl->appendPacket(AsRecord(record), DateTime::fromTicks(5), 6, 7);
    // A record shorter than its header is dropped silently.
    Bytes const tooShort = BadLogRecord(11, 0x412F, kStamp, {});
    file.impl->appendPacket(AsRecord(tooShort), DateTime(), 0, 0);
    file.impl->close();
    EXPECT_EQ(ToHex(file.recorder->content), ToHex(first + Good(0x412F, Hex("04")) + Head(6, 7, 5) + record));
}

// Appends to a file opened for reading are refused before anything changes.
TEST(VlfFileTest, FileOpenedForReadingRefusesAppends)
{
    TempDir dir;
    std::string const path = dir.File("read.vlf");
    Bytes const content = Good(0x412F, Hex("01"));
    WriteFileBytes(path, content);
    Rc::Pointer<Diag::Log::FileImpl> impl = VlfFileImpl::open(System::Path(path.c_str()), FileAccessMode::Read, nullptr);
    Bytes const record = LogRecord(0x412F, kStamp, Hex("02"));
    LangThrown const t = CatchLang([&] { impl->appendPacket(AsRecord(record), DateTime(), 0, 0); });
    EXPECT_TRUE(t.Is<Lang::Exception>());
    EXPECT_EQ(t.what, "File is open for reading only");
    EXPECT_EQ(impl->getPacketCount(), 1u);
    EXPECT_EQ(ToHex(RecordBytes(impl->getPacket(0)->getRecord())), ToHex(LogRecord(0x412F, kStamp, Hex("01"))));
    impl->close();
    EXPECT_EQ(ToHex(ReadFileBytes(path)), ToHex(content));
}

TEST(VlfFileTest, ClosedFileRefusesEverything)
{
    Attached file(Good(0x412F, {}));
    file.impl->close();
    EXPECT_TRUE(file.recorder->closed);
    file.impl->close(); // nothing more
    Bytes const record = LogRecord(0x412F, kStamp, {});
    auto const closed = [](LangThrown const& t) { return t.Is<Lang::Exception>() && t.what == "File is closed"; };
    EXPECT_TRUE(closed(CatchLang([&] { file.impl->getPacketCount(); })));
    EXPECT_TRUE(closed(CatchLang([&] { file.impl->getItemCount(); })));
    EXPECT_TRUE(closed(CatchLang([&] { file.impl->getPacket(0); })));
    EXPECT_TRUE(closed(CatchLang([&] { file.impl->getItem(0); })));
    EXPECT_TRUE(closed(CatchLang([&] { file.impl->appendPacket(AsRecord(record), DateTime(), 0, 0); })));
}

// The item view of each kind of record. GPS fixes (0x1FEE) and annotations
// (0x1FFC) are log responses here, unlike in DLF files.
TEST(VlfItemTest, CommandAndPayloadByLogCodeWithGpsAndAnnotationAsLogResponsesUnlikeDlf)
{
    enum Payload { Absent, AfterFirstByte, ResponseForm };
    struct Row
    {
        unsigned short logCode;
        Bytes payload;
        unsigned direction;
        unsigned commandId;
        Payload form;
    };
    Row const rows[] = {
        // log code  record payload    direction  command  item payload
        {0x1FEA, Hex("4B 12 34"), 0, 0x4B, AfterFirstByte},
        {0x1FEA, {}, 0, 0x10, Absent},
        {0x1FEA, Hex("4B"), 0, 0x4B, AfterFirstByte},
        {0x1FEB, Hex("92 01 02"), 1, 0x79, AfterFirstByte},
        {0x1FEC, Hex("01"), 1, 0x1F, ResponseForm},
        {0x1FED, Hex("01"), 1, 0x10, ResponseForm},
        {0x1FEE, Hex("FE 01"), 1, 0x10, ResponseForm},
        {0x1FEF, Hex("01"), 1, 0x10, ResponseForm},
        {0x1FF0, Hex("7D 5D"), 1, 0x7D, AfterFirstByte},
        {0x1FF0, {}, 1, 0x10, Absent},
        {0x1FF1, Hex("01"), 1, 0x10, ResponseForm},
        {0x1FF9, Hex("01"), 1, 0x10, ResponseForm},
        {0x1FFA, Hex("0C 01"), 1, 0x0C, AfterFirstByte},
        {0x1FFB, Hex("02 00 01 02"), 1, 0x60, ResponseForm},
        {0x1FFC, Hex("41 42 00"), 1, 0x10, ResponseForm},
        {0x1018, Hex("01"), 1, 0x1F, ResponseForm},
        {0x412F, Bytes(28, 0x33), 1, 0x10, ResponseForm},
        {0x412F, {}, 1, 0x10, ResponseForm},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.logCode << " payload " << ToHex(row.payload));
        Bytes const record = LogRecord(row.logCode, kStamp, row.payload);
        Attached file(Head(4, 0x0506, 777) + record);
        Rc::Pointer<Diag::Log::ItemImpl> item = file.impl->getItem(0);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getLogIndex(), 0u);
        EXPECT_EQ(static_cast<unsigned>(item->getDirection()), row.direction);
        EXPECT_EQ(static_cast<unsigned>(item->getCommandId()), row.commandId);
        EXPECT_EQ(item->getSubscriptionId(), 4);
        EXPECT_EQ(item->getProcessorId(), 0x0506);
        EXPECT_EQ(item->getPcTime().toTimeSpan().toTicks(), 777);
        unsigned char const* const payload = item->getPayload();
        Bytes shown;
        if (payload != nullptr)
            shown.assign(payload, item->getEndPayload());
        EXPECT_EQ(item->getPayloadLength(), shown.size());
        switch (row.form) {
        case Absent:
            EXPECT_EQ(payload, nullptr);
            EXPECT_EQ(item->getPayloadLength(), 0u);
            break;
        case AfterFirstByte:
            EXPECT_EQ(ToHex(shown), ToHex(Bytes(row.payload.begin() + 1, row.payload.end())));
            break;
        case ResponseForm: // 0, the u16 length, the whole record
            EXPECT_EQ(ToHex(shown), ToHex(Bytes{0} + Bytes{static_cast<std::uint8_t>(record.size()), 0} + record));
            break;
        }
    }
}

} // namespace
