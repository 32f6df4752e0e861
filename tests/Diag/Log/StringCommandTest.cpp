/*
 * Checks the conversion between string commands (a 4-byte header, then text) and 0x1FFC log
 * records holding UTF-8, then the restamping and text extraction of loopback command records.
 * Inputs are byte vectors viewed through reinterpret_cast, so an end pointer or the record's
 * length field has to bound the reads. toLogPacket takes UTF-8 or UTF-16 and writes UTF-8, while
 * fromLogPacket gives UTF-16 with a closing zero unit. Both replace their output vector on success
 * and leave it as it was when they throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Diag/Log/StringCommand.h"
#include "Lang/InsufficientBufferException.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"

namespace {

using Diag::DiagSvcLoopbackSubsystemCommandRecord;
using Diag::StringCommand;
using Diag::Log::Record;

// The view spans only the header, and these commands hold no text length, so the end pointer alone
// tells toLogPacket where the text stops.
Bytes ToLogPacket(Bytes const& command)
{
    StringCommand const* view = reinterpret_cast<StringCommand const*>(command.data());
    Bytes out;
    view->toLogPacket(out, command.data() + command.size());
    return out;
}

// No end pointer is passed here: the length field inside the record limits the read, so it must
// not exceed what the vector holds.
Bytes FromLogPacket(Bytes const& record)
{
    Bytes out;
    StringCommand::fromLogPacket(reinterpret_cast<Record const*>(record.data()), out);
    return out;
}

Bytes Text(std::string const& s)
{
    return Bytes(s.begin(), s.end());
}

// Header words of the string command: encoding 2 (UTF-8) and 0 (UTF-16).
Bytes const kUtf8Header = {0, 0, 0, 0x80};
Bytes const kUtf16Header = {0, 0, 0, 0};

TEST(StringCommandTest, ToLogPacket)
{
    struct Row
    {
        char const* name;
        Bytes command; // header and text
        Bytes text;    // UTF-8 text of the record, its NUL excluded
    };
    // The encoding is the top two bits of the fourth byte: 0x80 and 0xBF both give 2, 0x40 gives
    // 1. Encoding 1 is read as UTF-16 just like 0, so E9 00 is U+00E9 and comes out as C3 A9. The
    // pair D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    std::vector<Row> const rows = {
        {"utf8 abc", kUtf8Header + Text("abc"), Text("abc")},
        {"utf8 other header bits kept out", Bytes{0x12, 0x34, 0x56, 0xBF} + Text("abc"), Text("abc")},
        {"utf8 empty", kUtf8Header, {}},
        {"utf16 abc and zero unit", kUtf16Header + Bytes{'a', 0, 'b', 0, 'c', 0, 0, 0}, {'a', 'b', 'c', 0}},
        {"utf16 odd last byte dropped", kUtf16Header + Bytes{'a', 0, 'b'}, Text("a")},
        {"utf16 encoding 1", Bytes{0, 0, 0, 0x40} + Bytes{0xE9, 0}, {0xC3, 0xA9}},
        {"utf16 U+20AC", kUtf16Header + Bytes{0xAC, 0x20}, {0xE2, 0x82, 0xAC}},
        {"utf16 pair U+1F600", kUtf16Header + Bytes{0x3D, 0xD8, 0x00, 0xDE}, {0xF0, 0x9F, 0x98, 0x80}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes expected = LogRecord(0x1FFC, 0, row.text);
        // The NUL is added after the record is built, so the length field leaves it out: "abc" has
        // length 15 in 16 bytes. A zero unit in a UTF-16 command counts as text, so that row ends
        // in two NULs.
        expected.push_back(0);
        EXPECT_EQ(ToLogPacket(row.command), expected);
    }
}

TEST(StringCommandTest, ToLogPacketFailures)
{
    // A lone surrogate: the decoder's error, out untouched.
    Bytes const lone = kUtf16Header + Bytes{0x00, 0xDC};
    Bytes out(80, 7);
    StringCommand const* view = reinterpret_cast<StringCommand const*>(lone.data());
    EXPECT_THROW(view->toLogPacket(out, lone.data() + lone.size()), std::invalid_argument);
    EXPECT_EQ(out, Bytes(80, 7));

    // The longest text fits the 16-bit length; one byte more is refused.
    Bytes longest = kUtf8Header + Bytes(65523, 'x');
    // 12 + 65523 = 65535 fills the 16-bit length, and the uncounted NUL brings the vector to 65536
    // bytes. One more character would wrap the length to 0.
    Bytes record = ToLogPacket(longest);
    ASSERT_EQ(record.size(), 65536u);
    EXPECT_EQ(record[0], 0xFF);
    EXPECT_EQ(record[1], 0xFF);
    longest.push_back('x');
    LangThrown const thrown = CatchLang([&] { ToLogPacket(longest); });
    EXPECT_EQ(thrown.what, "Annotation text too long for a log record");
    EXPECT_EQ(thrown.where, "Diag/StringCommand(47) : toLogPacket");

    // A surplus in out is dropped.
    Bytes const abc = kUtf8Header + Text("abc");
    out.assign(80, 7);
    view = reinterpret_cast<StringCommand const*>(abc.data());
    view->toLogPacket(out, abc.data() + abc.size());
    // 12 header bytes, 3 of text and the NUL.
    EXPECT_EQ(out.size(), 16u);
}

TEST(StringCommandTest, FromLogPacket)
{
    struct Row
    {
        char const* name;
        Bytes record;
        Bytes units; // the UTF-16 units after the header, zero unit included
    };
    // The time stamp, 5 or 0, has no effect on the result. U+10FFFF less 0x10000 is 0xFFFFF, split
    // into ten bits each as DBFF DFFF. Length 13 leaves 13 - 12 = 1 text byte, so only the 'a' is
    // converted.
    std::vector<Row> const rows = {
        {"abc, no NUL", LogRecord(0x1FFC, 5, Text("abc")), {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"stops at the NUL", LogRecord(0x1FFC, 5, {'a', 0, 'b'}), {'a', 0, 0, 0}},
        {"two-byte", LogRecord(0x1FFC, 0, {0xC3, 0xA9}), {0xE9, 0, 0, 0}},
        {"three-byte", LogRecord(0x1FFC, 0, {0xE2, 0x82, 0xAC}), {0xAC, 0x20, 0, 0}},
        {"above U+FFFF", LogRecord(0x1FFC, 0, {0xF0, 0x9F, 0x98, 0x80}), {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
        {"U+10FFFF", LogRecord(0x1FFC, 0, {0xF4, 0x8F, 0xBF, 0xBF}), {0xFF, 0xDB, 0xFF, 0xDF, 0, 0}},
        {"empty", LogRecord(0x1FFC, 0, {}), {0, 0}},
        // A length below the header gives no text, whatever follows.
        {"length 3", LogRecordHeader(3, 0x1FFC, 0) + Text("abc"), {0, 0}},
        // The length bounds the text: bytes after the record are not read.
        {"length bounds", LogRecordHeader(13, 0x1FFC, 0) + Text("abc"), {'a', 0, 0, 0}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FromLogPacket(row.record), kUtf16Header + row.units);
    }
}

TEST(StringCommandTest, FromLogPacketReadsTheGivenPayload)
{
    // A 12-byte header whose text lies elsewhere: the text comes from there.
    Bytes const header = LogRecordHeader(15, 0x1FFC, 0);
    // The header's length still decides how much is read from here: 15 - 12 = 3 bytes.
    Bytes const text = Text("xyz");
    Bytes out(80, 7);
    StringCommand::fromLogPacket(reinterpret_cast<Record const*>(header.data()), text.data(), out);
    EXPECT_EQ(out, (kUtf16Header + Bytes{'x', 0, 'y', 0, 'z', 0, 0, 0}));
}

TEST(StringCommandTest, FromLogPacketFailures)
{
    // Both records start with a valid 'a', so a converter writing straight into out would change
    // it before reaching the bad bytes. C0 80 is an overlong form of NUL and must be refused, not
    // taken as the end of the text.
    Bytes out(3, 7);
    // An ill-formed sequence and one cut off by the end of the record.
    Bytes const bad = LogRecord(0x1FFC, 0, {'a', 0xC0, 0x80});
    EXPECT_THROW(StringCommand::fromLogPacket(reinterpret_cast<Record const*>(bad.data()), out),
                 std::invalid_argument);
    Bytes const cut = LogRecord(0x1FFC, 0, {'a', 0xE2, 0x82});
    EXPECT_THROW(StringCommand::fromLogPacket(reinterpret_cast<Record const*>(cut.data()), out), std::exception);
    EXPECT_EQ(out, Bytes(3, 7));
}

TEST(StringCommandTest, RoundTripThroughTheRecord)
{
    // The closing zero unit is needed for an exact match: it becomes a NUL in the record, where
    // reading back stops and adds one zero unit. Without it the result would be two bytes longer
    // than the command.
    Bytes const command = kUtf16Header + Bytes{'H', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0};
    Bytes const record = ToLogPacket(command);
    EXPECT_EQ(FromLogPacket(record), command);
}

TEST(LoopbackRecordTest, ReTimeStamp)
{
    Bytes const time = {1, 2, 3, 4, 5, 6, 7, 8};
    // Code at 0, subsystem at 1, little-endian command at 2 and the time at 4: 12 bytes, so a full
    // record is 24 long.
    auto payload = [&](std::uint8_t code, std::uint8_t subsystem, std::uint16_t command) {
        return Bytes{code, subsystem} + LE(command, 2) + time;
    };
    auto loopback = [&](std::uint16_t logCode, std::uint8_t code, std::uint8_t subsystem, std::uint16_t command) {
        return LogRecord(logCode, 0x1111, payload(code, subsystem, command));
    };
    struct Row
    {
        char const* name;
        Bytes record;
        bool restamped;
    };
    Bytes shortRecord = loopback(0x1FF0, 0x4B, 18, 40);
    shortRecord.pop_back();
    // The low length byte is lowered to match the byte just removed; the high one is already 0. At
    // 23 the record ends inside its 8-byte time.
    shortRecord[0] = 23;
    // 0x0128 has the low byte 0x28 = 40, so it would pass if only one byte of the command were
    // compared. The length 5 row is followed by a matching payload, which must be ignored because
    // the length ends inside the header.
    std::vector<Row> const rows = {
        {"command 40", loopback(0x1FF0, 0x4B, 18, 40), true},
        {"command 41", loopback(0x1FF0, 0x4B, 18, 41), true},
        {"command 42", loopback(0x1FF0, 0x4B, 18, 42), true},
        {"command 101", loopback(0x1FF0, 0x4B, 18, 101), true},
        {"with text", LogRecord(0x1FF0, 0x1111, payload(0x4B, 18, 40) + Text("hi")), true},
        {"command 43", loopback(0x1FF0, 0x4B, 18, 43), false},
        {"command 0x0128", loopback(0x1FF0, 0x4B, 18, 0x0128), false},
        {"subsystem 19", loopback(0x1FF0, 0x4B, 19, 40), false},
        {"command code 0x4C", loopback(0x1FF0, 0x4C, 18, 40), false},
        {"log code 0x1FEF", loopback(0x1FEF, 0x4B, 18, 40), false},
        {"length 23", shortRecord, false},
        {"length 12", LogRecordHeader(12, 0x1FF0, 0x1111), false},
        {"length 5", LogRecordHeader(5, 0x1FF0, 0x1111) + payload(0x4B, 18, 40), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes record = row.record;
        bool const result =
            DiagSvcLoopbackSubsystemCommandRecord::reTimeStampLogItem(reinterpret_cast<Record*>(record.data()));
        EXPECT_EQ(result, row.restamped);
        Bytes expected = row.record;
        // Offset 4 is the header's time stamp, which takes the payload's time bytes unchanged.
        // Comparing whole records also shows that nothing else moved, and that refused records
        // keep 0x1111.
        if (row.restamped)
            std::copy(time.begin(), time.end(), expected.begin() + 4);
        EXPECT_EQ(record, expected);
    }
}

TEST(LoopbackRecordTest, GetString)
{
    struct Row
    {
        char const* name;
        Bytes afterTime;
        std::string text;
    };
    std::vector<Row> const rows = {
        {"nothing after the time", {}, ""},
        {"text to the end", Text("hello"), "hello"},
        {"text to the NUL", {'h', 'i', 0, 'x'}, "hi"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The view begins at the time, not at the command code, so the text starts at offset 8.
        // The non-zero filler would show up in the text if reading began too early.
        Bytes const payload = Bytes(8, 0xAA) + row.afterTime;
        DiagSvcLoopbackSubsystemCommandRecord const* view =
            reinterpret_cast<DiagSvcLoopbackSubsystemCommandRecord const*>(payload.data());
        Lang::String const text = view->getString(payload.data() + payload.size());
        EXPECT_EQ(std::string(text.data(), text.size()), row.text);
    }
    // An end inside the time gives an empty text too.
    Bytes const payload(8, 0xAA);
    DiagSvcLoopbackSubsystemCommandRecord const* view =
        reinterpret_cast<DiagSvcLoopbackSubsystemCommandRecord const*>(payload.data());
    // The end lies 4 bytes before the text's start, a difference of -4 that must not turn into a
    // large unsigned size.
    EXPECT_EQ(view->getString(payload.data() + 4).size(), 0u);
}

} // namespace
