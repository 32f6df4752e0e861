// The response writer's extended messages and hashed messages: the packets
// they append (header, payload, PC time, ids) against a recording file, the
// texts of the hash table in a rewritten message, and the reports and raw
// packets of hashed messages that cannot be converted.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FakeFileImpl.h"
#include "MessageImages.h"
#include "Diag/Log/DlfFileImpl.h"
#include "Diag/Log/ExtendedMessage.h"
#include "Diag/Log/File.h"
#include "Diag/Log/FileCreator.h"
#include "Diag/Log/VlfFileImpl.h"
#include "Lang/BufferCast.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"
#include "Support/RecordingPublisher.h"
#include "Support/TempDir.h"
#include "messaging/MessagePublisher.h"
#include "messaging/PublisherSupport.h"

namespace {

using Diag::Log::FileCreator;
using System::Time::DateTime;

// 2018-01-01 00:00 UTC (GNU date: 1514764800 s after 1970) in DateTime
// ticks, and as a mode-2 DIAG time stamp: 959,040,000,000 units of 1.25 ms
// after 1980-01-06, no sub-count.
constexpr unsigned long long kTicks2018 = (1514764800ull + 11644473600ull) * 10000000ull;
// 2018-01-01 lies 1,198,800,000 s after 1980-01-06; at 800 units per second that is
// 959,040,000,000. The unit count starts at bit 16, so the shift leaves the low 16 bits zero.
constexpr unsigned long long kStamp2018 = 959040000000ull << 16;
// 1980-01-06 00:00 UTC, the time of DIAG time stamp 0.
constexpr long long kDiagEpochTicks = 119604384000000000ll;

// The two ids differ from each other, and the processor id needs more than one byte, so swapping
// them or narrowing the second to a byte would fail ExpectPacket.
constexpr unsigned char kSubscriptionId = 3;
constexpr unsigned short kProcessorId = 0x102;

// A hashed message of 10 bytes, shorter than either fixed part.
Bytes ShortOf(std::uint8_t code)
{
    // Nine bytes follow the code. That is the count the cast reports quote, below both the 23
    // bytes VShrink3 needs and the 17 VShrink4 needs.
    return {code, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

// A well-formed VShrink4 message: the code and 17 bytes.
Bytes VShrink4Of()
{
    // The 17 bytes after the code are exactly what the VShrink4 cast asks for, so this is the
    // shortest message it accepts.
    Bytes command = {0x99};
    for (std::uint8_t i = 1; i <= 17; ++i)
        command.push_back(i);
    return command;
}

// A hashed message: code 0x92, the 19-byte header (argument count from the
// arguments), the hash, the arguments, then any trailing bytes.
Bytes VShrink3Of(std::uint8_t type, std::uint64_t stamp, std::uint32_t hash, std::vector<std::uint32_t> const& arguments,
                 Bytes const& trailing = {})
{
    // The arguments can't be given to MessageOf, because the hash has to stand between header and
    // arguments. The 0x0102 and 0x0C put here are read back later as line number 0x0102 and level
    // 2.
    Bytes header = MessageOf(type, stamp, 0x0102, 0x0C, {}, {});
    // Byte 1 of the header is the argument count. Once the code is put in front it is byte 2 of
    // the command, where the argument count test overwrites it.
    header[1] = static_cast<std::uint8_t>(arguments.size());
    Bytes out = Join({{0x92}, header});
    // The hash fills bytes 20 to 23, so arguments start at byte 24 and a message with n of them is
    // 24 + 4n bytes long before anything trailing.
    AppendLE(out, hash, 4);
    for (std::uint32_t argument : arguments)
        AppendLE(out, argument, 4);
    // Trailing bytes are left out of the argument count, so the message claims to end before them.
    return Join({out, trailing});
}

Rc::Pointer<Diag::VShrink3Hash> TableOf(std::string const& text)
{
    Rc::Pointer<Diag::VShrink3Hash> table;
    table.create();
    std::istringstream in(text);
    // A table line reads hash:file:format with the hash in decimal. The version line is optional:
    // some tests here leave it out.
    table->parse(in);
    return table;
}

// A writer over the table and the publisher, and a recording file.
struct Writer
{
    explicit Writer(Rc::Pointer<Diag::VShrink3Hash> const& table = Rc::Pointer<Diag::VShrink3Hash>())
        : creator("tool", 1, 2, "1.2", table, Rc::Pointer<Diag::VShrink4Hash>(), &publisher), file(MakeFake(log))
    {
    }

    // Members are initialised in this order, whatever the constructor's list says: the creator is
    // handed the publisher's address and the file is made over the log, so both must be declared
    // first. A copied Writer would still refer to the publisher and log of the original.
    RecordingPublisher publisher;
    FileCreator creator;
    FakeLog log;
    Rc::Pointer<Diag::Log::FileImpl> file;

    Rc::Pointer<Diag::Log::FileImpl> target() const { return file; }
};

// Packet n of the log: its bytes, and the PC time (the packet's time stamp
// read back) and the ids handed over beside it.
void ExpectPacket(FakeLog const& log, std::size_t n, std::uint16_t logCode, std::uint64_t stamp, Bytes const& payload)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, not the calling test, so
    // callers check the number of records themselves before going on.
    ASSERT_LT(n, log.records.size());
    // LogRecord builds the full expected packet, so length, log code, stamp and payload are
    // compared in one step.
    EXPECT_EQ(log.records[n], LogRecord(logCode, stamp, payload));
    // The expected time is derived from the stamp, not from the time the test passed in. For stamp
    // 0 this gives the 1980 epoch in ticks rather than 0.
    EXPECT_EQ(log.beside[n].pcTicks,
              Diag::Log::TimeStamp(stamp).toDateTime(Diag::Log::Mode::Mode2).toTimeSpan().toTicks());
    // The ids are compared with the constants, so a test that writes with other ids, such as 1 and
    // 1, can't use this helper.
    EXPECT_EQ(log.beside[n].subscriptionId, kSubscriptionId);
    EXPECT_EQ(log.beside[n].processorId, kProcessorId);
}

bool Is(RecordingPublisher::Report const& report, std::type_info const& type)
{
    // Compares the exact type: an exception derived from the expected one does not match.
    return *report.type == type;
}

std::string Str(Lang::String const& text)
{
    return text.str();
}

TEST(FileCreatorMessages, ExtendedMessageIsStoredWhole)
{
    struct Row
    {
        char const* name;
        // 0 marks the value as a DIAG time stamp, taken over as it is; 1 marks it as DateTime
        // ticks, which have to be converted.
        std::uint8_t type;
        std::uint64_t value;
        // 0 stands for no PC time, and then the message's own time decides the packet's stamp.
        long long pcTicks;
        // The stamp expected in the packet header. In the third row the message says 5 but the PC
        // time wins, so the header holds kStamp2018 while the 5 survives inside the payload.
        std::uint64_t stamp;
    };
    for (Row const& row : std::vector<Row>{
             {"DIAG stamp, no PC time", 0, 1000000, 0, 1000000},
             {"ticks, no PC time", 1, kTicks2018, 0, kStamp2018},
             {"DIAG stamp, PC time", 0, 5, static_cast<long long>(kTicks2018), kStamp2018},
             // The message's own ticks are not converted when a PC time replaces them.
             {"bad ticks, PC time", 1, 1ull << 63, static_cast<long long>(kTicks2018), kStamp2018},
         }) {
        SCOPED_TRACE(row.name);
        Writer w;
        // 20 bytes: the code and the header, no arguments, no texts.
        Bytes const command = Join({{0x79}, MessageOf(row.type, row.value, 7, 1, {}, {})});
        ASSERT_EQ(command.size(), 20u);
        w.creator.writeExtendedMessage(w.target(), CommandOf(command), DateTime::fromTicks(row.pcTicks),
                                       kSubscriptionId, kProcessorId);
        ASSERT_EQ(w.log.records.size(), 1u);
        // 12 bytes of packet header and the 20 of the command.
        EXPECT_EQ(w.log.records[0].size(), 32u);
        // The payload is the command with its code 0x79 still in front, unchanged even where the
        // header's stamp comes from the PC time.
        ExpectPacket(w.log, 0, 0x1FEB, row.stamp, command);
        // Handed on as a pointer into the command.
        EXPECT_EQ(w.log.appends, (std::vector<std::string>{"payload apart 20"}));
    }
}

TEST(FileCreatorMessages, ExtendedMessageFailuresPropagate)
{
    Writer w;
    DateTime const none;
    // 0, 1 and 19 bytes: no code, a code without a header, and a header one byte short of the 19
    // it needs.
    for (Bytes const& command : {Bytes{}, Bytes{0x79}, Join({{0x79}, Bytes(18, 0)})}) {
        SCOPED_TRACE(command.size());
        EXPECT_TRUE(CatchLang([&] {
                        w.creator.writeExtendedMessage(w.target(), CommandOf(command), none, 1, 1);
                    }).Is<Lang::InsufficientBufferException>());
    }
    // Bit 63 in a tick count: no date.
    LangThrown const ticks = CatchLang([&] {
        // Without a PC time the ticks must be converted, so the value that passed in the test
        // above is refused here.
        w.creator.writeExtendedMessage(w.target(), CommandOf(Join({{0x79}, MessageOf(1, 1ull << 63, 0, 0, {}, {})})),
                                       none, 1, 1);
    });
    EXPECT_TRUE(ticks.Is<Lang::OutOfRangeException>());

    // The record's 16-bit length: 65,523 command bytes fit, one more does not.
    Bytes command = Join({{0x79}, MessageOf(0, 9, 0, 0, {}, {})});
    // 65,523 + 12 header bytes = 65,535, the largest value of a 16-bit length. The filler lies
    // behind the fixed header, which stays valid.
    command.resize(65523, 'x');
    w.creator.writeExtendedMessage(w.target(), CommandOf(command), none, 1, 1);
    // A count of one also shows that none of the refused commands above left a record behind.
    ASSERT_EQ(w.log.records.size(), 1u);
    EXPECT_EQ(w.log.records[0].size(), 65535u);
    command.push_back('x');
    LangThrown const tooLong =
        CatchLang([&] { w.creator.writeExtendedMessage(w.target(), CommandOf(command), none, 1, 1); });
    EXPECT_TRUE(tooLong.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(tooLong.what, "length (65536) out of range [0, 65535]");
    // The length check is shared, yet the text names the calling method. The number in brackets is
    // part of the text, so a change of that position changes this expectation.
    EXPECT_EQ(tooLong.where, "Diag/Log/FileCreator(93) : writeExtendedMessage");
    EXPECT_EQ(w.log.records.size(), 1u);
    // This writer lets its exceptions reach the caller and publishes nothing, unlike the hashed
    // message writers below, which report and store the raw command.
    EXPECT_TRUE(w.publisher.reports.empty());
}

TEST(FileCreatorMessages, VShrink3MessageIsRewrittenWithTheTablesTexts)
{
    // Hash 0x1234 (4660): a 7-byte format and a 3-byte file name.
    Writer w(TableOf("<version>3\n4660:a.c:%d + %d\n"));
    // Type 1 makes the stamp a tick count that needs converting. 0xFFFFFFFF is there to show that
    // %d reads arguments as signed.
    Bytes const command = VShrink3Of(1, kTicks2018, 0x1234, {3, 0xFFFFFFFF});
    ASSERT_EQ(command.size(), 32u);
    w.creator.writeVShrink3ExtendedMessage(w.target(), CommandOf(command), DateTime(), kSubscriptionId,
                                           kProcessorId);
    ASSERT_EQ(w.log.records.size(), 1u);
    Bytes const& record = w.log.records[0];
    // 34 + 8 + 7 + 3: code and header as they came, the arguments, the texts.
    EXPECT_EQ(record.size(), 52u);
    // Bytes 20 to 23, the hash, are dropped and both texts go to the end with their zeros: 20 + 8
    // + (8 + 4) = 40. Byte 0 therefore still holds 0x92 in the stored payload.
    Bytes const payload = Join({Bytes(command.begin(), command.begin() + 20),
                                  Bytes(command.begin() + 24, command.end()), Texts("%d + %d", "a.c")});
    ASSERT_EQ(payload.size(), 40u);
    // The message's own ticks, converted.
    ExpectPacket(w.log, 0, 0x1FEB, kStamp2018, payload);
    EXPECT_EQ(w.log.appends, (std::vector<std::string>{"payload apart 40"}));

    // From byte 1 on it reads as an extended message.
    auto const* message =
        Lang::buffer_cast<Diag::ExtendedMessageResponseRecord const*>(record.data() + 13, 39ull);
    // The texts lie behind a variable number of arguments, so the getters need the end of the
    // record as their bound. The cast above starts at 13, past the 12-byte header and the code,
    // which leaves 39 of the 40 payload bytes.
    unsigned char const* const end = record.data() + record.size();
    EXPECT_EQ(Str(message->getFormatString(end)), "%d + %d");
    EXPECT_EQ(Str(message->getFileName(end)), "a.c");
    EXPECT_EQ(Str(message->getOutputString(end)), "3 + -1");
    EXPECT_EQ(message->getLineNumber(), 0x0102);
    EXPECT_EQ(message->getLevel(), 2u);
    EXPECT_TRUE(w.publisher.reports.empty());
}

TEST(FileCreatorMessages, VShrink3MessageThroughADefaultWriter)
{
    // A default writer's table is empty: every hash is missing.
    FileCreator const creator;
    FakeLog log;
    Rc::Pointer<Diag::Log::FileImpl> const file = MakeFake(log);
    // One argument and two trailing bytes: 24 + 4 + 2 = 30 bytes, of which the message proper ends
    // at 28.
    Bytes const command = VShrink3Of(0, 77, 0xABCD, {9}, {0xEE, 0xEE});
    creator.writeVShrink3ExtendedMessage(file, CommandOf(command), DateTime::fromTicks(kTicks2018), kSubscriptionId,
                                         kProcessorId);
    // A missing hash still counts as a conversion: the record gets log code 0x1FEB and substitute
    // texts, and the argument 9 is kept though the substitute format does not use it.
    ASSERT_EQ(log.records.size(), 1u);
    // The bytes after the arguments are not part of the message.
    Bytes const payload = Join({Bytes(command.begin(), command.begin() + 20),
                                  Bytes(command.begin() + 24, command.begin() + 28),
                                  Texts("`VSR MSG: Hash <0000ABCD> not found.", "UnknownFile")});
    // The PC time's stamp replaces the message's.
    ExpectPacket(log, 0, 0x1FEB, kStamp2018, payload);
}

TEST(FileCreatorMessages, ShortHashedMessagesAreReportedAndStoredRaw)
{
    struct Row
    {
        char const* name;
        std::uint8_t code;
        // A pointer to the member function lets one test body drive both writers, which share this
        // signature.
        void (FileCreator::*write)(Rc::Pointer<Diag::Log::FileImpl> const&, Rc::Pointer<Diag::Command> const&,
                                   DateTime const&, unsigned char, unsigned short) const;
        // The type's name as typeid gives it under the Itanium C++ ABI, followed by the bytes the
        // cast needs. For VShrink3 that is the 19-byte header and the 4-byte hash, 23.
        std::string record;
        std::string context;
    };
    for (Row const& row : std::vector<Row>{
             {"VShrink3", 0x92, &FileCreator::writeVShrink3ExtendedMessage,
              "N4Diag37VShrink3ExtendedMessageResponseRecordE (23)",
              "Diag/Log/FileCreatorMessages(125) : writeVShrink3ExtendedMessage"},
             {"VShrink4", 0x99, &FileCreator::writeVShrink4ExtendedMessage,
              "N4Diag37VShrink4ExtendedMessageResponseRecordE (17)",
              "Diag/Log/FileCreatorMessages(180) : writeVShrink4ExtendedMessage"},
         }) {
        SCOPED_TRACE(row.name);
        Writer w;
        Bytes const command = ShortOf(row.code);
        // No PC time: time stamp 0, handed on as the DIAG epoch.
        (w.creator.*row.write)(w.target(), CommandOf(command), DateTime(), kSubscriptionId, kProcessorId);
        ASSERT_EQ(w.publisher.reports.size(), 1u);
        RecordingPublisher::Report const& report = w.publisher.reports[0];
        EXPECT_TRUE(Is(report, typeid(Lang::InsufficientBufferException)));
        // The count leaves out the command code: 10 bytes in the command, 9 for the cast.
        EXPECT_EQ(report.what, "Insufficient bytes (9) for cast to " + row.record);
        EXPECT_EQ(report.context, row.context);
        ASSERT_EQ(w.log.records.size(), 1u);
        EXPECT_EQ(w.log.records[0].size(), 22u);
        // The fallback keeps the command whole under log code 0, which tells it apart from a
        // converted message.
        ExpectPacket(w.log, 0, 0, 0, command);
        EXPECT_EQ(w.log.beside[0].pcTicks, kDiagEpochTicks);

        // An empty command fails its code's cast the same way.
        Writer empty;
        (empty.creator.*row.write)(empty.target(), CommandOf({}), DateTime(), kSubscriptionId, kProcessorId);
        // A second Writer is used so that its report and record counts start from zero.
        ASSERT_EQ(empty.publisher.reports.size(), 1u);
        EXPECT_EQ(empty.publisher.reports[0].what, "Insufficient bytes (0) for cast to N4Diag13CommandRecordE (1)");
        ASSERT_EQ(empty.log.records.size(), 1u);
        // The record is the 12-byte header alone. Even an empty command leaves a packet here,
        // whereas the extended message writer throws on one.
        ExpectPacket(empty.log, 0, 0, 0, {});
    }
}

TEST(FileCreatorMessages, ReportReachesThePublishersSubscribers)
{
    struct Subscriber
    {
        std::vector<std::string> messages;
        void onMessage(App::Message* m)
        {
            // Joins level, summary and details with bars, so one string comparison covers the
            // whole message.
            messages.push_back(std::to_string(m->getLevel()) + "|" + m->getSummary().str() + "|" +
                               m->getDetails().str());
        }
    } subscriber;
    App::MessagePublisher publisher;
    Subscribe(publisher, Publisher::Delegate(&subscriber, &Subscriber::onMessage));
    FileCreator const creator("", 0, 0, "", Rc::Pointer<Diag::VShrink3Hash>(), Rc::Pointer<Diag::VShrink4Hash>(),
                              &publisher);
    FakeLog log;
    creator.writeVShrink3ExtendedMessage(MakeFake(log), CommandOf(ShortOf(0x92)), DateTime(), 255, 255);
    // The exception's text becomes the summary and the place of the catch goes into the details,
    // at level 2.
    EXPECT_EQ(subscriber.messages,
              (std::vector<std::string>{"2|Insufficient bytes (9) for cast to "
                                        "N4Diag37VShrink3ExtendedMessageResponseRecordE (23)|Caught at: "
                                        "Diag/Log/FileCreatorMessages(125) : writeVShrink3ExtendedMessage"}));
    // Publishing does not replace the fallback: the raw command is stored as well.
    EXPECT_EQ(log.records.size(), 1u);
}

TEST(FileCreatorMessages, ArgumentCountPastTheCommandIsRefused)
{
    struct Row
    {
        char const* name;
        unsigned count;
        // A message is complete from 24 + 4 x count bytes on. For 255 arguments that is 1,044,
        // while 36 bytes hold only three.
        unsigned long long size; // command bytes
        bool converted;
    };
    for (Row const& row : std::vector<Row>{
             {"no arguments", 0, 24, true},
             {"one argument, all there", 1, 28, true},
             {"one argument, none there", 1, 24, false},
             {"two arguments, one there", 2, 28, false},
             {"255 arguments, three there", 255, 36, false},
             {"255 arguments, all there", 255, 24 + 4 * 255, true},
         }) {
        SCOPED_TRACE(row.name);
        Writer w(TableOf("1:f.c:x\n"));
        Bytes command = VShrink3Of(0, 5, 1, {});
        // Overwrites the count after the message was built without arguments, so that the claim
        // and the bytes present can differ.
        command[2] = static_cast<std::uint8_t>(row.count);
        // No row is shorter than the 24 bytes already there, so this only adds argument bytes and
        // never cuts the header or hash.
        command.resize(row.size, 0x41);
        w.creator.writeVShrink3ExtendedMessage(w.target(), CommandOf(command), DateTime(), kSubscriptionId,
                                               kProcessorId);
        ASSERT_EQ(w.log.records.size(), 1u);
        if (row.converted) {
            EXPECT_TRUE(w.publisher.reports.empty());
            // 34 is the packet header (12), code and message header (20) and two terminating
            // zeros; 1 and 3 are the lengths of "x" and "f.c". With no arguments the record has 38
            // bytes.
            EXPECT_EQ(w.log.records[0].size(), 34 + 4 * row.count + 1 + 3);
            continue;
        }
        ASSERT_EQ(w.publisher.reports.size(), 1u);
        RecordingPublisher::Report const& report = w.publisher.reports[0];
        EXPECT_TRUE(Is(report, typeid(Lang::InsufficientBufferException)));
        // Here the count is that of the whole command, code included, unlike in the cast reports:
        // 28 bytes with two arguments claimed gives "(28) for 2 arguments (32)".
        EXPECT_EQ(report.what, "Insufficient bytes (" + std::to_string(row.size) + ") for " +
                                   std::to_string(row.count) + " arguments (" + std::to_string(24 + 4 * row.count) +
                                   ")");
        // where is the place of the throw and context the place of the catch, so the two differ
        // although both name the same method.
        EXPECT_EQ(report.where, "Diag/Log/FileCreatorMessages(133) : writeVShrink3ExtendedMessage");
        EXPECT_EQ(report.context, "Diag/Log/FileCreatorMessages(125) : writeVShrink3ExtendedMessage");
        // The raw packet gets stamp 0, not the message's own 5: a message that can't be converted
        // contributes no time.
        ExpectPacket(w.log, 0, 0, 0, command);
    }
}

TEST(FileCreatorMessages, RewrittenMessagePastTheRecordLengthIsRefused)
{
    // No arguments and the file name "a.c": 37 + format bytes.
    for (std::size_t formatLength : {65498u, 65499u}) {
        SCOPED_TRACE(formatLength);
        // 12 + 20 + (format + 1) + (3 + 1) is 37 + format, so 65,498 gives 65,535 and 65,499 gives
        // one too many. The command itself has only 24 bytes; it is the table's text that makes
        // the record too long.
        Writer w(TableOf("1:a.c:" + std::string(formatLength, 'f') + "\n"));
        Bytes const command = VShrink3Of(0, 5, 1, {});
        w.creator.writeVShrink3ExtendedMessage(w.target(), CommandOf(command), DateTime(), kSubscriptionId,
                                               kProcessorId);
        ASSERT_EQ(w.log.records.size(), 1u);
        if (formatLength == 65498u) {
            EXPECT_EQ(w.log.records[0].size(), 65535u);
            EXPECT_TRUE(w.publisher.reports.empty());
            continue;
        }
        // The same length error that the extended message writer throws is caught and published
        // here.
        ASSERT_EQ(w.publisher.reports.size(), 1u);
        RecordingPublisher::Report const& report = w.publisher.reports[0];
        EXPECT_TRUE(Is(report, typeid(Lang::OutOfRangeException)));
        EXPECT_EQ(report.what, "length (65536) out of range [0, 65535]");
        EXPECT_EQ(report.where, "Diag/Log/FileCreator(93) : writeVShrink3ExtendedMessage");
        EXPECT_EQ(report.context, "Diag/Log/FileCreatorMessages(125) : writeVShrink3ExtendedMessage");
        // The short original command still fits, so it is stored raw in place of the rewritten
        // message.
        ExpectPacket(w.log, 0, 0, 0, command);
    }
}

TEST(FileCreatorMessages, VShrink4MessageIsStoredLikeAnyResponse)
{
    Writer w;
    Bytes const command = VShrink4Of();
    w.creator.writeVShrink4ExtendedMessage(w.target(), CommandOf(command), DateTime::fromTicks(kTicks2018),
                                           kSubscriptionId, kProcessorId);
    EXPECT_TRUE(w.publisher.reports.empty());
    ASSERT_EQ(w.log.records.size(), 1u);
    // No table is consulted and nothing is rewritten: the payload is the command itself, hash and
    // all, under the log code of plain responses.
    ExpectPacket(w.log, 0, 0x1FF0, kStamp2018, command);
}

// The dispatch hands the three codes to these writers; the caller's log
// code serves none of them.
TEST(FileCreatorMessages, DispatchedByTheirCommandCodes)
{
    Writer w(TableOf("4660:a.c:%d + %d\n"));
    Bytes const extended = Join({{0x79}, MessageOf(0, 5, 0, 0, {}, Texts("f", "g"))});
    // The order fixes the record indexes checked below: three messages that can be stored as such,
    // then one short command for each hashed code.
    for (Bytes const& command : {extended, VShrink3Of(0, 5, 0x1234, {1, 2}), VShrink4Of(), ShortOf(0x92), ShortOf(0x99)})
        w.creator.writeResponse(w.target(), CommandOf(command), DateTime::fromTicks(kTicks2018),
                                Diag::Log::LogId::ResponseAltLogId, kSubscriptionId, kProcessorId);
    ASSERT_EQ(w.log.records.size(), 5u);
    ExpectPacket(w.log, 0, 0x1FEB, kStamp2018, extended);
    // 12 + 20 + 8 for the arguments + 8 and 4 for the texts with their zeros.
    EXPECT_EQ(w.log.records[1].size(), 52u);
    EXPECT_EQ(GetLE16(w.log.records[1].data() + 2), 0x1FEB);
    ExpectPacket(w.log, 2, 0x1FF0, kStamp2018, VShrink4Of());
    // With a PC time the raw fallback carries its stamp; stamp 0 appears only when none is given.
    ExpectPacket(w.log, 3, 0, kStamp2018, ShortOf(0x92));
    ExpectPacket(w.log, 4, 0, kStamp2018, ShortOf(0x99));
    // One report for each short command, and both still have their record, so reports and records
    // do not exclude each other.
    EXPECT_EQ(w.publisher.reports.size(), 2u);
}

// Appended to DLF and VLF files through their own default writers, the
// messages read back as the writer made them: a rewritten message is an
// extended message (command 0x79) with the not-found text and "UnknownFile".
TEST(FileCreatorMessagesFiles, HashedMessagesAppendedToDlfAndVlfFiles)
{
    TempDir dir;
    // The message's own stamp 77 must not show up in the files, since each append below gives a PC
    // time.
    Bytes const hashed = VShrink3Of(0, 77, 0xABCD, {9});
    for (char const* name : {"messages.dlf", "messages.vlf"}) {
        SCOPED_TRACE(name);
        std::string const path = dir.File(name);
        System::Path const where(path.c_str());
        bool const vlf = std::string(name).ends_with(".vlf");
        {
            Rc::Pointer<Diag::Log::FileImpl> const file =
                vlf ? Diag::Log::VlfFileImpl::open(where, System::Io::FileAccessMode::ReadWrite, nullptr)
                    : Diag::Log::DlfFileImpl::open(where, System::Io::FileAccessMode::ReadWrite, nullptr);
            for (Bytes const& command : {hashed, ShortOf(0x92), VShrink4Of()})
                file->appendItem(Diag::CommandDirection::Response, CommandOf(command),
                                 DateTime::fromTicks(kTicks2018), 1, 2);
            // The file is closed, and its pointer released at the end of the block, before the
            // same path is opened for reading.
            file->close();
        }
        Rc::Pointer<Diag::Log::File> const read =
            Diag::Log::File::open(where, System::Io::FileAccessMode::Read, "t", 1, 0, "1.0", nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_EQ(read->getPacketCount(), 3u);
        std::vector<unsigned> codes;
        for (unsigned long long i = 0; i < 3; ++i)
            codes.push_back(read->getPacket(i)->getRecord()->getLogId());
        // The middle command is too short to convert and comes back as the raw packet with log
        // code 0, in its place between the other two.
        EXPECT_EQ(codes, (std::vector<unsigned>{0x1FEB, 0, 0x1FF0}));
        EXPECT_EQ(read->getPacket(0)->getRecord()->getTimeStamp().getValue(), kStamp2018);

        Rc::Pointer<Diag::Log::Item> const item = read->getItem(0);
        // The packet's payload begins with 0x92, yet the item made from it reports the code of an
        // extended message.
        EXPECT_EQ(static_cast<Diag::CommandId::Enum>(item->getCommandId()), 0x79);
        // The item's payload starts behind the command code, so the cast needs no offset, unlike
        // the one made on the raw record above.
        auto const* message = Lang::buffer_cast<Diag::ExtendedMessageResponseRecord const*>(item->getPayload(),
                                                                                           item->getEndPayload());
        EXPECT_EQ(Str(message->getFileName(item->getEndPayload())), "UnknownFile");
        // The text has no conversions, so the output equals the format and the argument 9 does not
        // appear in it.
        EXPECT_EQ(Str(message->getOutputString(item->getEndPayload())), "`VSR MSG: Hash <0000ABCD> not found.");
    }
}

} // namespace
