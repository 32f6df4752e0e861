// The response writer: packets written byte for byte into a recording fake
// format (header, payload, the PC time and ids handed beside them), built
// here from the record layouts: raw responses and requests, log items, event
// reports, the dispatch, the refusals of short and oversize commands; the
// annotation, header and DIAG version packets.
#include "Diag/Log/FileCreator.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Diag/Log/DiagVersionRecord.h"
#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/File.h"
#include "Diag/Log/IsfFileImpl.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/Bytes.h"
#include "Support/Files.h"
#include "Support/LangThrown.h"
#include "Support/RecordingPublisher.h"
#include "Support/TempDir.h"

#include "FakeFileImpl.h"
#include "MessageImages.h"

namespace {

using Diag::Log::FileCreator;
using System::Time::DateTime;

// 1980-01-06 00:00 UTC, where DIAG time stamps count from.
constexpr long long kEpochTicks = 119604384000000000ll;
// One second after it: 800 units of 1.25 ms, the time stamp 800 << 16.
constexpr long long kPcTicks = kEpochTicks + 10000000;
char const* const kPcStamp = "00 00 20 03 00 00 00 00";

Bytes Filled(std::size_t n, std::uint8_t value)
{
    return Bytes(n, value);
}

struct Target
{
    FakeLog log;
    Rc::Pointer<Diag::Log::FileImpl> file = MakeFake(log);

    std::string Record(std::size_t n) const { return ToHex(log.records.at(n)); }
    long long PcTicks(std::size_t n) const { return log.beside.at(n).pcTicks; }
    std::string Ids(std::size_t n) const
    {
        return std::to_string(log.beside.at(n).subscriptionId) + "/" + std::to_string(log.beside.at(n).processorId);
    }
};

DateTime Pc()
{
    return DateTime::fromTicks(kPcTicks);
}

// ---------------------------------------------------------------------------
// Raw responses and requests

TEST(FileCreatorTest, AnyOtherResponseIsStoredWholeUnderTheCallersCodeWithThePcTimesStamp)
{
    Target target;
    Bytes const command = Hex("4B 12 34 00 01");
    FileCreator().writeResponse(target.file, CommandOf(command), Pc(), Diag::Log::LogId::ResponseLogId, 3, 7);
    ASSERT_EQ(target.log.records.size(), 1u);
    EXPECT_EQ(target.Record(0), std::string("11 00 F0 1F ") + kPcStamp + " 4B 12 34 00 01");
    EXPECT_EQ(target.PcTicks(0), kPcTicks);
    EXPECT_EQ(target.Ids(0), "3/7");
    // The payload is handed over in place, not copied behind the header.
    EXPECT_EQ(target.log.appends, std::vector<std::string>{"payload apart 5"});
}

TEST(FileCreatorTest, ARequestIsNeverDispatchedAndCarriesNoIds)
{
    Target target;
    // 0x10 as a response would be unwrapped as a log item.
    FileCreator().writeRequest(target.file, CommandOf(Hex("10 00 0C 00")), DateTime(),
                               Diag::Log::LogId::RequestLogId);
    ASSERT_EQ(target.log.records.size(), 1u);
    // The zero PC time gives the stamp 0, which reads back as the epoch.
    EXPECT_EQ(target.Record(0), "10 00 EA 1F 00 00 00 00 00 00 00 00 10 00 0C 00");
    EXPECT_EQ(target.PcTicks(0), kEpochTicks);
    EXPECT_EQ(target.Ids(0), "255/255");
}

TEST(FileCreatorTest, CommandsWithoutBytesAreRefusedAndNothingIsWritten)
{
    Target target;
    FileCreator const creator;
    EXPECT_TRUE(CatchLang([&] {
                    creator.writeResponse(target.file, CommandOf({}), Pc(), Diag::Log::LogId::ResponseLogId, 255, 255);
                }).Is<Lang::InsufficientBufferException>());
    EXPECT_TRUE(CatchLang([&] {
                    creator.writeRequest(target.file, CommandOf({}), Pc(), Diag::Log::LogId::RequestLogId);
                }).Is<Lang::InsufficientBufferException>());
    EXPECT_TRUE(target.log.records.empty());
}

// 65,523 command bytes fill a record of 65,535; one more is refused whole,
// as a request and as a response, never cut.
TEST(FileCreatorTest, ARecordLongerThanItsLengthFieldIsRefusedNotCut)
{
    FileCreator const creator;
    for (bool request : {false, true}) {
        Target target;
        Bytes command = Filled(65523, 0x5A);
        command[0] = 0x4B;
        auto const write = [&](Bytes const& bytes) {
            return CatchLang([&] {
                if (request)
                    creator.writeRequest(target.file, CommandOf(bytes), Pc(), Diag::Log::LogId::RequestLogId);
                else
                    creator.writeResponse(target.file, CommandOf(bytes), Pc(), Diag::Log::LogId::ResponseLogId, 1, 2);
            });
        };
        EXPECT_EQ(write(command).type, nullptr);
        ASSERT_EQ(target.log.records.size(), 1u);
        EXPECT_EQ(GetLE16(target.log.records[0].data()), 65535u);
        EXPECT_EQ(target.log.records[0].size(), 65535u);

        command.push_back(0x5A);
        LangThrown const refused = write(command);
        EXPECT_TRUE(refused.Is<Lang::OutOfRangeException>());
        EXPECT_EQ(refused.what, "length (65536) out of range [0, 65535]");
        EXPECT_EQ(refused.where, std::string("Diag/Log/FileCreator(93) : ") + (request ? "writeRequest" : "writeResponse"));
        EXPECT_EQ(target.log.records.size(), 1u);
    }
}

// ---------------------------------------------------------------------------
// Log responses

// A log response: code 0x10, the 3-byte log-response header, then the item.
Bytes LogResponse(unsigned short declaredLength, unsigned short logCode, std::size_t present)
{
    Bytes item = LE(declaredLength, 2) + LE(logCode, 2) + Hex("00 00 33 22 11 00 00 00");
    for (std::size_t i = 0; item.size() < present; ++i)
        item.push_back(static_cast<std::uint8_t>(0xA0 + i));
    item.resize(present);
    return Hex("10 00") + LE(declaredLength, 2) + item;
}

// The item's own stamp 0x1122330000: unit 0x112233 (1,122,867 x 12,500 ticks).
constexpr long long kItemStampTicks = kEpochTicks + 1122867ll * 12500;

TEST(FileCreatorTest, ALogItemIsCutToTheFrameAndKeepsItsStampUnlessThePcTimeIsKnown)
{
    struct Row
    {
        unsigned short declared;
        std::size_t present;
        bool pcTime;
        unsigned short expected;
    };
    Row const rows[] = {
        // declared  present  PC time  packet length
        {100, 40, false, 40}, // longer than the frame: cut to what is there
        {100, 40, true, 40},
        {20, 30, false, 20}, // bytes after the declared end are ignored
        {12, 12, false, 12}, // a header alone is a packet
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.declared) + "/" + std::to_string(row.present));
        Target target;
        Bytes const command = LogResponse(row.declared, 0x412F, row.present);
        FileCreator().writeResponse(target.file, CommandOf(command), row.pcTime ? Pc() : DateTime(),
                                    Diag::Log::LogId::ResponseLogId, 4, 9);
        ASSERT_EQ(target.log.records.size(), 1u);
        Bytes expected = LE(row.expected, 2) + Hex("2F 41") +
                         (row.pcTime ? Hex(kPcStamp) : Hex("00 00 33 22 11 00 00 00")) +
                         Bytes(command.begin() + 16, command.begin() + 4 + row.expected);
        EXPECT_EQ(target.Record(0), ToHex(expected));
        EXPECT_EQ(target.PcTicks(0), row.pcTime ? kPcTicks : kItemStampTicks);
        EXPECT_EQ(target.Ids(0), "4/9");
        EXPECT_EQ(target.log.appends, std::vector<std::string>{"payload apart " + std::to_string(row.expected - 12)});
    }
}

TEST(FileCreatorTest, ALogItemShorterThanAHeaderIsSkippedWithAWarningNamingItsIndex)
{
    for (auto const& [declared, present] : {std::pair{8, 16}, std::pair{11, 16}}) {
        Target target;
        for (int i = 0; i < 17; ++i)
            target.log.records.push_back(MakeRecord(12, 1, 0));
        RecordingPublisher publisher;
        FileCreator const creator(Lang::String("tool"), 1, 2, Lang::String("v"), {}, {}, &publisher);
        creator.writeResponse(target.file, CommandOf(LogResponse(static_cast<unsigned short>(declared), 0x412F, present)),
                              Pc(), Diag::Log::LogId::ResponseLogId, 255, 255);
        EXPECT_EQ(target.log.records.size(), 17u);
        EXPECT_EQ(publisher.messages,
                  std::vector<std::string>{"1|VMDL Conversion|Invalid log item|Invalid length for item at index 17"});
    }
}

TEST(FileCreatorTest, ALogResponseTooShortForItsHeadersThrows)
{
    for (std::size_t size : {1u, 3u, 4u, 15u}) {
        Target target;
        Bytes command = LogResponse(12, 0x412F, 12);
        command.resize(size);
        EXPECT_TRUE(CatchLang([&] {
                        FileCreator().writeResponse(target.file, CommandOf(command), Pc(),
                                                    Diag::Log::LogId::ResponseLogId, 255, 255);
                    }).Is<Lang::InsufficientBufferException>())
            << size;
        EXPECT_TRUE(target.log.records.empty());
    }
}

// ---------------------------------------------------------------------------
// Event responses

// Three events: a full stamp with a 1-byte payload, a short stamp with 2
// bytes, a full stamp with a length byte and 5 bytes.
Bytes ThreeEvents()
{
    Bytes const events = Hex("23 21  00 00 33 22 11 00 00 00  AA") + // id 0x123, code 1
                         Hex("56 C4  EF BE  B1 B2") +                 // id 0x456, code 2, short stamp
                         Hex("89 67  00 00 00 00 20 00 00 00  05  C1 C2 C3 C4 C5"); // id 0x789, code 3
    return Hex("60") + LE(events.size(), 2) + events;
}

TEST(FileCreatorTest, EachEventBecomesAPacketOfItsOwnInFullForm)
{
    Target target;
    FileCreator().writeResponse(target.file, CommandOf(ThreeEvents()), DateTime(), Diag::Log::LogId::ResponseLogId, 5,
                                6);
    ASSERT_EQ(target.log.records.size(), 3u);
    // The short stamp BEEF replaces bits 8-23 of the first event's stamp.
    EXPECT_EQ(target.Record(0), "19 00 FB 1F 00 00 33 22 11 00 00 00 0B 00 23 21 00 00 33 22 11 00 00 00 AA");
    EXPECT_EQ(target.Record(1), "1A 00 FB 1F 00 EF BE 22 11 00 00 00 0C 00 56 44 00 EF BE 22 11 00 00 00 B1 B2");
    // 5 bytes: length 30, event payload 16, the length byte at 24.
    EXPECT_EQ(target.Record(2),
              "1E 00 FB 1F 00 00 00 00 20 00 00 00 10 00 89 67 00 00 00 00 20 00 00 00 05 C1 C2 C3 C4 C5");
    EXPECT_EQ(target.PcTicks(0), kItemStampTicks);
    EXPECT_EQ(target.PcTicks(2), kEpochTicks + 0x200000ll * 12500);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(target.Ids(i), "5/6");
    EXPECT_EQ(target.log.appends, (std::vector<std::string>{"record", "payload behind 13", "record",
                                                             "payload behind 14", "record", "payload behind 18"}));
}

TEST(FileCreatorTest, WithAPcTimeEventPacketsTakeItsStampAndTheFirstShortStampIsCompletedFromIt)
{
    Target target;
    Bytes const events = Hex("56 C4 EF BE B1 B2");
    FileCreator().writeEventResponse(target.file, CommandOf(Hex("60") + LE(events.size(), 2) + events), Pc(), 255, 255);
    ASSERT_EQ(target.log.records.size(), 1u);
    // 0x03200000 with bits 8-23 replaced: 0x03BEEF00.
    EXPECT_EQ(target.Record(0),
              std::string("1A 00 FB 1F ") + kPcStamp + " 0C 00 56 44 00 EF BE 03 00 00 00 00 B1 B2");
    EXPECT_EQ(target.PcTicks(0), kPcTicks);
}

TEST(FileCreatorTest, AReportWithoutEventsBecomesAnAnnotation)
{
    Target target;
    FileCreator().writeResponse(target.file, CommandOf(Hex("60 00 00")), Pc(), Diag::Log::LogId::ResponseLogId, 1, 2);
    ASSERT_EQ(target.log.records.size(), 1u);
    Bytes const text = Hex("45 76 65 6E 74 20 72 65 73 70 6F 6E 73 65 20 77 69 74 68 20 6E 6F 20 72 65 63 6F 72 64 73");
    EXPECT_EQ(target.Record(0), ToHex(LE(12 + text.size(), 2) + Hex("FC 1F") + Hex(kPcStamp) + text));
    EXPECT_EQ(target.PcTicks(0), kPcTicks);
    EXPECT_EQ(target.Ids(0), "1/2");
}

// A first event whose payload runs past the command is refused where it
// would be copied, before any byte beyond the command is read.
TEST(FileCreatorTest, AnEventRunningPastTheCommandIsNotReadBeyondIt)
{
    struct Row
    {
        char const* events;
        std::size_t written;
        char const* what;
    };
    Row const rows[] = {
        // a length byte of 200 with 3 bytes there
        {"89 67 00 00 00 00 20 00 00 00 C8 C1 C2 C3", 0, "nBytes (200) out of range [0, 3]"},
        // code 2 with one byte there
        {"23 41 00 00 33 22 11 00 00 00 AA", 0, "nBytes (2) out of range [0, 1]"},
        // the stamp itself cut short
        {"23 21 00 00 33", 0, ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.events);
        Target target;
        Bytes const events = Hex(row.events);
        // The payload length claims more than the command holds.
        Bytes const command = Hex("60") + LE(events.size() + 40, 2) + events;
        LangThrown const t = CatchLang([&] { FileCreator().writeEventResponse(target.file, CommandOf(command), Pc(), 1, 2); });
        ASSERT_NE(t.type, nullptr);
        if (*row.what != 0) {
            EXPECT_TRUE(t.Is<Lang::OutOfRangeException>());
            EXPECT_EQ(t.what, row.what);
            EXPECT_EQ(t.where, "Diag/Log/FileCreator(260) : writeEventResponse");
        } else {
            EXPECT_TRUE(t.Is<Lang::InsufficientBufferException>());
        }
        EXPECT_EQ(target.log.records.size(), row.written);
    }
}

TEST(FileCreatorTest, AnEventResponseTooShortForItsPayloadHeaderThrows)
{
    for (char const* bytes : {"60", "60 02"}) {
        Target target;
        EXPECT_TRUE(CatchLang([&] {
                        FileCreator().writeResponse(target.file, CommandOf(Hex(bytes)), Pc(),
                                                    Diag::Log::LogId::ResponseLogId, 255, 255);
                    }).Is<Lang::InsufficientBufferException>());
        EXPECT_TRUE(target.log.records.empty());
    }
}

// ---------------------------------------------------------------------------
// The dispatch

// Messages and nested frames go to their own writers, which never store
// them under the caller's log code; any other code is stored raw under it.
TEST(FileCreatorTest, OnlyUndispatchedCodesAreStoredUnderTheCallersLogCode)
{
    unsigned short const callersCode = 0x1234;
    for (unsigned code = 0; code < 256; ++code) {
        Target target;
        Bytes command = Filled(40, 0);
        command[0] = static_cast<std::uint8_t>(code);
        try {
            FileCreator().writeResponse(target.file, CommandOf(command), Pc(), static_cast<Diag::Log::LogId::Enum>(callersCode),
                                        255, 255);
        } catch (Lang::Exception const&) {
            // A writer may refuse these bytes; it must not have stored them raw.
        }
        bool const dispatched = code == 0x10 || code == 0x60 || code == 0x79 || code == 0x92 || code == 0x98 ||
                                code == 0x99 || code == 0x9B;
        bool raw = false;
        for (auto const& record : target.log.records)
            raw = raw || GetLE16(record.data() + 2) == callersCode;
        EXPECT_EQ(raw, !dispatched) << code;
    }
}

// ---------------------------------------------------------------------------
// The tool header

Bytes Text(std::string const& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(FileCreatorTest, TheHeaderNamesTheToolAndKeepsTheCallersTimeBesideIt)
{
    Target target;
    FileCreator const creator(Lang::String("T-Tool"), 1, 2, Lang::String("1.0"), {}, {}, nullptr);
    // Three ticks past the second: the stamp rounds the sub-count up to 1.
    creator.writeHeader(target.file, Lang::String("Vellicor Memory-Device Log"), DateTime::fromTicks(kPcTicks + 3));
    ASSERT_EQ(target.log.records.size(), 1u);
    Bytes const text = Text("Vellicor Memory-Device Log converted by T-Tool");
    EXPECT_EQ(target.Record(0), ToHex(LE(12 + text.size(), 2) + Hex("FC 1F 00 04 20 03 00 00 00 00") + text));
    EXPECT_EQ(target.PcTicks(0), kPcTicks + 3);
    EXPECT_EQ(target.Ids(0), "255/255");
}

TEST(FileCreatorTest, AnEmptyHeaderOfADefaultWriterAndAnAnnotationAtTheZeroTime)
{
    Target target;
    FileCreator().writeHeader(target.file, Lang::String(""), DateTime());
    FileCreator().writeAnnotationPacket(target.file, Lang::String("x"), DateTime(), 3, 4);
    ASSERT_EQ(target.log.records.size(), 2u);
    EXPECT_EQ(target.Record(0), ToHex(Hex("19 00 FC 1F 00 00 00 00 00 00 00 00") + Text("converted by ")));
    EXPECT_EQ(target.PcTicks(0), 0);
    EXPECT_EQ(target.Record(1), "0D 00 FC 1F 00 00 00 00 00 00 00 00 78");
    EXPECT_EQ(target.PcTicks(1), 0);
    EXPECT_EQ(target.Ids(1), "3/4");
}

TEST(FileCreatorTest, AnAnnotationLongerThanARecordIsRefusedNotCut)
{
    Target target;
    FileCreator const creator;
    creator.writeAnnotationPacket(target.file, Lang::String(std::string(65523, 'a')), Pc(), 255, 255);
    ASSERT_EQ(target.log.records.size(), 1u);
    EXPECT_EQ(target.log.records[0].size(), 65535u);
    // writeHeader adds "converted by " to a text that fits alone.
    for (auto const& write : {std::function<void()>([&] {
                                  creator.writeAnnotationPacket(target.file, Lang::String(std::string(65524, 'a')),
                                                                Pc(), 255, 255);
                              }),
                              std::function<void()>([&] {
                                  creator.writeHeader(target.file, Lang::String(std::string(65510, 'a')), Pc());
                              })}) {
        LangThrown const t = CatchLang(write);
        EXPECT_TRUE(t.Is<Lang::OutOfRangeException>());
        EXPECT_EQ(t.where, "Diag/Log/FileCreator(93) : writeAnnotationPacket");
    }
    EXPECT_EQ(target.log.records.size(), 1u);
}

// The version packet from its layout: header, then the 149-byte record.
Bytes VersionPacket(std::string const& stamp, unsigned short major, unsigned short minor, Bytes const& version,
                    Bytes const& tool, unsigned time32, unsigned short millisecond)
{
    Bytes packet = Hex("A1 00 FD 1F") + Hex(stamp) + LE(major, 2) + LE(minor, 2);
    packet = packet + version + Filled(7 - version.size(), 0);
    packet = packet + tool + Filled(16 - tool.size(), 0);
    packet = packet + Filled(24, 0);
    packet = packet + Text("Oct 26 2017") + Filled(7, 0);
    packet = packet + LE(time32, 4) + Filled(4, 0) + LE(millisecond, 2) + Filled(70, 0);
    EXPECT_EQ(packet.size(), 161u);
    return packet;
}

TEST(FileCreatorTest, TheDiagVersionPacketByToolNameVersionTextAndVersionTime)
{
    // 2017-10-26 12:00:00.250 UTC.
    long long const versionTicks = 116444736000000000ll + 1509019200ll * 10000000 + 2500000;
    struct Row
    {
        char const* toolName;
        char const* version;
        long long versionTicks;
        Bytes storedTool;
        Bytes storedVersion;
        unsigned time32;
        unsigned short millisecond;
    };
    Row const rows[] = {
        // 15 bytes stay, zero-filled to 16; no time: its fields stay zero
        {"ABCDEFGHIJKLMNO", "1.2", 0, Text("ABCDEFGHIJKLMNO"), Text("1.2"), 0, 0},
        // 16 bytes are replaced; 8 bytes of version keep their first 7
        {"ABCDEFGHIJKLMNOP", "1.2.3.45", versionTicks, Text("ZNT-TOOLS"), Text("1.2.3.4"), 1509019200, 250},
        // empty texts leave their fields zero
        {"", "", versionTicks, {}, {}, 1509019200, 250},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.toolName);
        Target target;
        FileCreator const creator(Lang::String(row.toolName), 0x0102, 0xA0B0, Lang::String(row.version), {}, {},
                                  nullptr);
        creator.writeDiagVersionPacket(target.file, DateTime::fromTicks(row.versionTicks),
                                       DateTime::fromTicks(kPcTicks + 3));
        ASSERT_EQ(target.log.records.size(), 1u);
        EXPECT_EQ(target.Record(0), ToHex(VersionPacket("00 04 20 03 00 00 00 00", 0x0102, 0xA0B0, row.storedVersion,
                                                        row.storedTool, row.time32, row.millisecond)));
        // The stamp read back, not the time given.
        EXPECT_EQ(target.PcTicks(0), kPcTicks + 305);
        EXPECT_EQ(target.Ids(0), "255/255");
        EXPECT_EQ(target.log.appends, (std::vector<std::string>{"record", "payload behind 149"}));
    }
}

// The field's own refusal (here of a cut UTF-8 sequence) passes through.
TEST(FileCreatorTest, AToolNameThatCannotBeStoredIsRefusedAndNothingIsWritten)
{
    Target target;
    FileCreator const creator(Lang::String("bad \xC3"), 1, 1, Lang::String(""), {}, {}, nullptr);
    EXPECT_THROW(creator.writeDiagVersionPacket(target.file, Pc(), Pc()), std::range_error);
    EXPECT_TRUE(target.log.records.empty());
}

// ---------------------------------------------------------------------------
// Through real files: DLF and VLF writers hand every command but their own
// pseudo commands to a default writer, so a command appended there becomes
// exactly the packets written above.

struct Appended
{
    bool request;
    Bytes command;
    bool pcTime;
    unsigned char subscriptionId;
    unsigned short processorId;
};

std::vector<Appended> const& Commands()
{
    static std::vector<Appended> const commands = {
        {false, Hex("4B 12 34 00 01"), true, 3, 7},     // raw
        {true, Hex("4B 32 03 00"), true, 3, 7},         // a request keeps no ids
        {false, LogResponse(100, 0x412F, 40), false, 4, 9},
        {false, LogResponse(8, 0x412F, 16), true, 4, 9}, // skipped
        {false, ThreeEvents(), false, 5, 6},
        {false, Hex("60 00 00"), true, 1, 2},           // the annotation
        {false, Hex("FD 00 00 00 80 68 69"), false, 255, 255}, // raw in a VLF file only
    };
    return commands;
}

void AppendAll(Diag::Log::FileImpl& file)
{
    for (Appended const& a : Commands())
        file.appendItem(a.request ? Diag::CommandDirection::Request : Diag::CommandDirection::Response,
                        CommandOf(a.command), a.pcTime ? Pc() : DateTime(), a.subscriptionId, a.processorId);
}

// The first count commands through a default writer, as the DLF and VLF
// writers hand them on.
void Convert(Rc::Pointer<Diag::Log::FileImpl> const& file, std::size_t count)
{
    FileCreator const creator;
    for (std::size_t i = 0; i < count; ++i) {
        Appended const& a = Commands()[i];
        DateTime const pc = a.pcTime ? Pc() : DateTime();
        if (a.request)
            creator.writeRequest(file, CommandOf(a.command), pc, Diag::Log::LogId::RequestLogId);
        else
            creator.writeResponse(file, CommandOf(a.command), pc, Diag::Log::LogId::ResponseLogId, a.subscriptionId,
                                  a.processorId);
    }
}

// What the writer makes of the commands, into the recording fake.
FakeLog Converted(std::size_t count)
{
    Target target;
    Convert(target.file, count);
    return target.log;
}

Bytes Packet(Rc::Pointer<Diag::Log::Packet> const& packet)
{
    unsigned char const* const p = reinterpret_cast<unsigned char const*>(packet->getRecord());
    return Bytes(p, p + packet->getRecord()->getLength());
}

TEST(FileCreatorFilesTest, CommandsAppendedToAVlfFileAreTheWritersPacketsWithTheirPcTimesAndIds)
{
    TempDir dir;
    std::string const path = dir.File("commands.vlf");
    Rc::Pointer<Diag::Log::FileImpl> file =
        Diag::Log::VlfFileImpl::open(System::Path(path.c_str()), System::Io::FileAccessMode::ReadWrite, nullptr);
    AppendAll(*file);
    file->close();

    FakeLog const expected = Converted(Commands().size());
    ASSERT_EQ(expected.records.size(), 8u); // raw, request, item, three events, annotation, raw 0xFD
    Bytes image;
    for (std::size_t i = 0; i < expected.records.size(); ++i) {
        // Subscription id, a zero byte, processor id, the PC ticks, the record.
        FakeLog::Beside const& beside = expected.beside[i];
        image = image + LE(beside.subscriptionId, 1) + LE(0, 1) + LE(beside.processorId, 2) +
                LE(static_cast<unsigned long long>(beside.pcTicks), 8) + expected.records[i];
    }
    std::string const text = FileText(path);
    EXPECT_EQ(ToHex(Bytes(text.begin(), text.end())), ToHex(image));

    Rc::Pointer<Diag::Log::File> const read = Diag::Log::File::open(
        System::Path(path.c_str()), System::Io::FileAccessMode::Read, "t", 1, 0, "1.0", nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(read->getPacketCount(), expected.records.size());
    for (std::size_t i = 0; i < expected.records.size(); ++i)
        EXPECT_EQ(ToHex(Packet(read->getPacket(i))), ToHex(expected.records[i])) << i;
}

TEST(FileCreatorFilesTest, CommandsAppendedToADlfFileAreTheWritersPackets)
{
    TempDir dir;
    std::string const path = dir.File("commands.dlf");
    Rc::Pointer<Diag::Log::FileImpl> file =
        Diag::Log::DlfFileImpl::open(System::Path(path.c_str()), System::Io::FileAccessMode::ReadWrite, nullptr);
    AppendAll(*file);
    file->close();

    // The annotation command is the DLF writer's own: its text record.
    FakeLog const expected = Converted(Commands().size() - 1);
    ASSERT_EQ(expected.records.size(), 7u);
    Bytes image;
    for (Bytes const& record : expected.records)
        image = image + record;
    Bytes const annotation = Hex("0E 00 FC 1F 00 00 00 00 00 00 00 00 68 69");
    std::string const text = FileText(path);
    EXPECT_EQ(ToHex(Bytes(text.begin(), text.end())), ToHex(image + annotation));

    Rc::Pointer<Diag::Log::File> const read = Diag::Log::File::open(
        System::Path(path.c_str()), System::Io::FileAccessMode::Read, "t", 1, 0, "1.0", nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(read->getPacketCount(), 8u);
    for (std::size_t i = 0; i < expected.records.size(); ++i)
        EXPECT_EQ(ToHex(Packet(read->getPacket(i))), ToHex(expected.records[i])) << i;
}

// An ISF file keeps commands, not records: each packet goes in as the
// command it stands for and comes back with the same log code and payload
// and the ids it was written with (the stamps are the ISF view's own). An
// annotation comes back with the zero the string command keeps after its
// text; a 0xFD response would come back as an annotation, so it is left out.
TEST(FileCreatorFilesTest, PacketsWrittenToAnIsfFileComeBackWithTheirCodesPayloadsAndIds)
{
    TempDir dir;
    std::string const path = dir.File("commands.isf");
    System::Path const where(path.c_str());
    std::size_t const count = Commands().size() - 1;
    Rc::Pointer<Diag::Log::FileImpl> file = Diag::Log::IsfFileImpl::open(
        where, Lang::String("t"), 1, 0, Lang::String("1.0"), System::Io::FileAccessMode::ReadWrite);
    Convert(file, count);
    file->close();

    FakeLog const expected = Converted(count);
    ASSERT_EQ(expected.records.size(), 7u);
    Rc::Pointer<Diag::Log::FileImpl> const read = Diag::Log::IsfFileImpl::open(
        where, Lang::String("t"), 1, 0, Lang::String("1.0"), System::Io::FileAccessMode::Read);
    ASSERT_EQ(read->getPacketCount(), expected.records.size());
    for (std::size_t i = 0; i < expected.records.size(); ++i) {
        SCOPED_TRACE(i);
        Rc::Pointer<Diag::Log::PacketImpl> const packet = read->getPacket(i);
        Diag::Log::Record const* const record = packet->getRecord();
        Bytes want = expected.records[i];
        if (GetLE16(want.data() + 2) == Diag::Log::LogId::AnnotationLogId) {
            want.push_back(0);
            PutLE16(want.data(), static_cast<unsigned short>(want.size()));
        }
        EXPECT_EQ(record->getLength(), GetLE16(want.data()));
        EXPECT_EQ(record->getLogId(), GetLE16(want.data() + 2));
        EXPECT_EQ(ToHex(record->getPayload(), record->getPayloadLength()), ToHex(Bytes(want.begin() + 12, want.end())));
        EXPECT_EQ(packet->getSubscriptionId(), expected.beside[i].subscriptionId);
        EXPECT_EQ(packet->getProcessorId(), expected.beside[i].processorId);
    }
}

// A refused command leaves the file as it was, and the next one is written.
TEST(FileCreatorFilesTest, AnOversizeCommandIsRefusedByTheFileAndTheNextOneIsWritten)
{
    TempDir dir;
    for (char const* name : {"big.dlf", "big.vlf"}) {
        std::string const path = dir.File(name);
        bool const vlf = std::string(name).ends_with(".vlf");
        System::Path const where(path.c_str());
        Rc::Pointer<Diag::Log::FileImpl> file =
            vlf ? Diag::Log::VlfFileImpl::open(where, System::Io::FileAccessMode::ReadWrite, nullptr)
                : Diag::Log::DlfFileImpl::open(where, System::Io::FileAccessMode::ReadWrite, nullptr);
        Bytes big = Filled(65524, 0);
        big[0] = 0x4B;
        LangThrown const t = CatchLang([&] {
            file->appendItem(Diag::CommandDirection::Response, CommandOf(big), Pc(), 255, 255);
        });
        EXPECT_TRUE(t.Is<Lang::OutOfRangeException>()) << name;
        EXPECT_EQ(file->getPacketCount(), 0u);
        file->appendItem(Diag::CommandDirection::Request, CommandOf(Hex("4B 01")), Pc(), 255, 255);
        EXPECT_EQ(file->getPacketCount(), 1u);
        file->close();
        EXPECT_EQ(FileText(path).size(), vlf ? 26u : 14u) << name;
    }
}

} // namespace
