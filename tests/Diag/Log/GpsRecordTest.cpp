/*
 * Checks the conversion between a GPS command, 56 bytes of binary numbers, and its 0x1FEE log
 * record, 55 bytes that hold most values as fixed-width text. CommandOf lays a Fix out as a
 * command, ToRecord converts it, and the result is compared with a record built from PayloadOf
 * texts. FromRecord goes the other way and hands the command back as a Fix. The text form loses
 * precision, so a value that went both ways is compared with what its text kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Diag/Log/GpsRecord.h"
#include "Lang/InsufficientBufferException.h"
#include "Support/LangThrown.h"
#include "Support/LogRecords.h"

namespace {

using Diag::GpsCommand;
using Diag::Log::Record;

// Stands in the order in which CommandOf writes the command. The tests fill it by position, so a
// moved member silently shifts their values. The command stores second before first, the record
// first before second.
struct Fix
{
    // time is a clock reading in one number: 123456.789 means 12:34:56.789, which the record holds
    // as seconds, 12 * 3600 + 34 * 60 + 56.789 = 45296.789. speed is in knots here and in whole
    // mph in the record, so 10 becomes 11.5078 and is written 012.
    double latitude = 0, longitude = 0, altitude = 0, heading = 0, speed = 0, time = 0;
    std::uint32_t second = 0, first = 0;
};

Fix const kExample = {37.42199, -122.08405, 12.5, 45.6, 10.0, 123456.789, 0, 0};

// Puts six doubles at offsets 0 to 40, second at 48 and first at 52, little-endian. FixOf reads
// the same offsets, so the two must change together.
Bytes CommandOf(Fix const& f)
{
    Bytes out;
    for (double v : {f.latitude, f.longitude, f.altitude, f.heading, f.speed, f.time})
        AppendLE(out, std::bit_cast<std::uint64_t>(v), 8);
    AppendLE(out, f.second, 4);
    AppendLE(out, f.first, 4);
    return out;
}

double DoubleAt(Bytes const& bytes, unsigned offset)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | bytes[offset + i];
    return std::bit_cast<double>(v);
}

Fix FixOf(Bytes const& payload)
{
    Fix f;
    f.latitude = DoubleAt(payload, 0);
    f.longitude = DoubleAt(payload, 8);
    f.altitude = DoubleAt(payload, 16);
    f.heading = DoubleAt(payload, 24);
    f.speed = DoubleAt(payload, 32);
    f.time = DoubleAt(payload, 40);
    // The top byte is cast first because a plain byte is promoted to int, where 0x80 or more
    // shifted by 24 would reach the sign bit.
    f.second = payload[48] | payload[49] << 8 | payload[50] << 16 | static_cast<std::uint32_t>(payload[51]) << 24;
    f.first = payload[52] | payload[53] << 8 | payload[54] << 16 | static_cast<std::uint32_t>(payload[55]) << 24;
    return f;
}

// The cast lays a GpsCommand over the raw bytes, so command has to live until toLogPacket returns.
Bytes ToRecord(Fix const& f)
{
    Bytes const command = CommandOf(f);
    Bytes out;
    reinterpret_cast<GpsCommand const*>(command.data())->toLogPacket(out);
    return out;
}

Fix FromRecord(Bytes const& record)
{
    Bytes out;
    GpsCommand::fromLogPacket(reinterpret_cast<Record const*>(record.data()), out);
    EXPECT_EQ(out.size(), 56u);
    return FixOf(out);
}

// A field of the given width: the text cut at the width, a NUL when shorter.
Bytes Field(std::string const& text, unsigned width)
{
    Bytes out(width, 0);
    for (unsigned i = 0; i < width && i < text.size(); ++i)
        out[i] = static_cast<std::uint8_t>(text[i]);
    return out;
}

// The widths add up to 43 bytes, 55 with the 12-byte header. In the whole record time starts at
// 12, longitude at 22, latitude at 31, altitude at 39, heading at 47 and speed at 50, with first
// and second at 53 and 54. Longitude comes before latitude, the reverse of Fix.
Bytes PayloadOf(std::string const& time, std::string const& longitude, std::string const& latitude,
                std::string const& altitude, std::string const& heading, std::string const& speed,
                std::uint8_t first = 0, std::uint8_t second = 0)
{
    return Join({Field(time, 10), Field(longitude, 9), Field(latitude, 8), Field(altitude, 8), Field(heading, 3),
                 Field(speed, 3), Bytes{first, second}});
}

TEST(GpsRecordTest, Example)
{
    Bytes const record = ToRecord(kExample);
    EXPECT_EQ(record, LogRecord(0x1FEE, 0, PayloadOf(" 45296.789", "-12208405", "+3742199", "+12.5000", "046", "012")));
    Fix const back = FromRecord(record);
    EXPECT_NEAR(back.time, 123456.789, 1e-6);
    EXPECT_DOUBLE_EQ(back.latitude, 37.42199);
    EXPECT_DOUBLE_EQ(back.longitude, -122.08405);
    EXPECT_DOUBLE_EQ(back.altitude, 12.5);
    // Rounding is not undone: 45.6 returns as 46, and 10 knots as 12 mph, about 10.43 knots.
    EXPECT_DOUBLE_EQ(back.heading, 46);
    EXPECT_DOUBLE_EQ(back.speed, 12 / 1.15078);
}

// The texts of Xtl::format: a zero gets no '+' (a zero longitude is
// 0000.00000, written 000000000), and halves round up.
TEST(GpsRecordTest, WriteTable)
{
    struct Row
    {
        char const* name;
        Fix fix;
        Bytes payload;
    };
    // Every value 0: what the other rows' zero fields hold.
    std::string const t0 = "     0.000", lo0 = "000000000", la0 = "00000000", al0 = "0.000000", z3 = "000";
    // A text too long for its field loses its end without an error: latitude 100 gives +10000000,
    // of which eight characters stay, and 1000 knots give 1151 mph, stored as 115. The auxiliary
    // 300 keeps its low byte, 300 - 256 = 44.
    std::vector<Row> const rows = {
        {"example", kExample, PayloadOf(" 45296.789", "-12208405", "+3742199", "+12.5000", "046", "012")},
        {"all zero", {}, PayloadOf(t0, lo0, la0, al0, z3, z3)},
        // 093000.500 is 9 h 30 min; 5 knots are 5.7539 mph.
        {"time 93000.5", {1, 2, 3, 4, 5, 93000.5, 0, 0},
         PayloadOf(" 34200.500", "+00200000", "+0100000", "+3.00000", "004", "006")},
        {"latitude -5.12345", {-5.12345, 0, 0, 0, 0, 0, 0, 0}, PayloadOf(t0, lo0, "-0512345", al0, z3, z3)},
        {"latitude 100", {100, 0, 0, 0, 0, 0, 0, 0}, PayloadOf(t0, lo0, "+1000000", al0, z3, z3)},
        {"speed 1000", {0, 0, 0, 0, 1000, 0, 0, 0}, PayloadOf(t0, lo0, la0, al0, z3, "115")},
        // 5e-06 lies a little above the half of the fifth decimal, 235959.9995
        // a little above its half (235960.000: 23 h 59 min 60 s), 2.87695
        // mph a little below; 0.5 is a half.
        {"near halves", {0.000005, -0.000005, -0.5, 0.5, 2.5, 235959.9995, 0, 0},
         PayloadOf(" 86400.000", "-00000001", "+0000001", "-0.50000", "001", "003")},
        {"halves round up", {0, 0, 0, 2.5, 0, 0, 0, 0}, PayloadOf(t0, lo0, la0, al0, "003", z3)},
        {"altitude large", {0, 0, 123456.75, 359.5, 0, 1.0, 0, 0},
         PayloadOf("     1.000", lo0, la0, "+123456.", "360", z3)},
        {"auxiliary 300 and 7", {0, 0, 0, 0, 0, 0, 7, 300}, PayloadOf(t0, lo0, la0, al0, z3, z3, 44, 7)},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ToRecord(row.fix), LogRecord(0x1FEE, 0, row.payload));
    }
}

TEST(GpsRecordTest, EdgeCases)
{
    Bytes record = ToRecord({1, 2, 3, 4, 5, 93000.5, 0, 0});
    EXPECT_EQ(std::string(record.begin() + 12, record.begin() + 22), " 34200.500");
    EXPECT_DOUBLE_EQ(FromRecord(record).time, 93000.5);

    record = ToRecord({100, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(std::string(record.begin() + 31, record.begin() + 39), "+1000000");
    // The reader sets the decimal point after the sign and two digits, so the cut +1000000 is read
    // as +10.00000.
    EXPECT_DOUBLE_EQ(FromRecord(record).latitude, 10.0);

    record = ToRecord({-5.12345, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(std::string(record.begin() + 31, record.begin() + 39), "-0512345");
    EXPECT_DOUBLE_EQ(FromRecord(record).latitude, -5.12345);

    record = ToRecord({0, 0, 0, 0, 1000, 0, 0, 0});
    EXPECT_EQ(std::string(record.begin() + 50, record.begin() + 53), "115");
    EXPECT_DOUBLE_EQ(FromRecord(record).speed, 115 / 1.15078);

    record = ToRecord({0, 0, 0, 0, 0, 0, 7, 300});
    EXPECT_EQ(record[53], 44);
    EXPECT_EQ(record[54], 7);
    Fix const back = FromRecord(record);
    EXPECT_EQ(back.first, 44u);
    EXPECT_EQ(back.second, 7u);
}

// Gives hand-written texts to the reader. A leading number counts and what follows it is ignored,
// so 12x is 12; time, altitude and heading without a number become minus infinity, but a blank
// speed becomes 0. Seconds turn back into a clock reading: 60 gives 100, one minute and no
// seconds.
TEST(GpsRecordTest, ReadTable)
{
    double const minusInfinity = -std::numeric_limits<double>::infinity();
    struct Row
    {
        char const* name;
        Bytes payload;
        // Latitude comes first here, unlike in the PayloadOf arguments of the same row.
        double time, latitude, longitude, altitude, heading, speed;
    };
    std::vector<Row> const rows = {
        {"heading 045 is decimal", PayloadOf(" 00000.000", "+00000000", "+0000000", "+0.00000", "045", "000"), 0, 0,
         0, 0, 45, 0},
        {"not numbers, blank speed", PayloadOf("abc", "+00000000", "+0000000", "xyz", "abc", "  "), minusInfinity,
         0, 0, minusInfinity, minusInfinity, 0},
        {"speed prefix", PayloadOf("60", "-00100000", "-0100000", "1", "-07", "12x"), 100, -1, -1, 1, -7,
         12 / 1.15078},
        // Hours are not reduced modulo 24: 100000 s is 27 h 46 min 40 s.
        {"100000 seconds", PayloadOf("100000.25", "+00000000", "+0000000", "0", "0", "0"), 274640.25, 0, 0, 0, 0, 0},
        // A negative time truncates to 0 whole seconds; a huge one is clamped.
        {"negative time", PayloadOf("-7.5", "+00000000", "+0000000", "0", "0", "0"), -7.5, 0, 0, 0, 0, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Fix const f = FromRecord(LogRecord(0x1FEE, 0, row.payload));
        EXPECT_DOUBLE_EQ(f.time, row.time);
        EXPECT_DOUBLE_EQ(f.latitude, row.latitude);
        EXPECT_DOUBLE_EQ(f.longitude, row.longitude);
        EXPECT_DOUBLE_EQ(f.altitude, row.altitude);
        EXPECT_DOUBLE_EQ(f.heading, row.heading);
        EXPECT_DOUBLE_EQ(f.speed, row.speed);
    }
    Fix const huge = FromRecord(LogRecord(0x1FEE, 0, PayloadOf("1e30", "+00000000", "+0000000", "0", "0", "0")));
    EXPECT_TRUE(std::isfinite(huge.time));
    EXPECT_GT(huge.time, 1e30);
}

TEST(GpsRecordTest, Failures)
{
    // Larger than a command and filled with 7, so the comparison after the first failure shows
    // that out was cut to 56 bytes and nothing was written into them.
    Bytes out(80, 7);
    // A payload of 42 bytes: the cast refuses it; out is only resized.
    Bytes const shortRecord = LogRecord(0x1FEE, 0, Bytes(42, '0'));
    // 42 bytes are one short of what the fields take.
    EXPECT_TRUE(CatchLang([&] { GpsCommand::fromLogPacket(reinterpret_cast<Record const*>(shortRecord.data()), out); })
                    .Is<Lang::InsufficientBufferException>());
    EXPECT_EQ(out, Bytes(56, 7));
    // A length below the header: no payload at all.
    Bytes const headerOnly = Join({LogRecordHeader(5, 0x1FEE, 0), PayloadOf("0", "0", "0", "0", "0", "0")});
    // Taking 12 header bytes from a length of 5 must not wrap to a huge size, even though a full
    // payload follows in memory.
    EXPECT_TRUE(CatchLang([&] { GpsCommand::fromLogPacket(reinterpret_cast<Record const*>(headerOnly.data()), out); })
                    .Is<Lang::InsufficientBufferException>());
    // Latitude of two characters, longitude of three.
    Bytes const shortLatitude = LogRecord(0x1FEE, 0, PayloadOf("0", "+0000000", "+0", "0", "0", "0"));
    // The point needs a sign and two digits before it in a latitude, three in a longitude; each
    // text lacks one digit. The failure is a standard exception, so CatchLang is not used.
    EXPECT_THROW(GpsCommand::fromLogPacket(reinterpret_cast<Record const*>(shortLatitude.data()), out),
                 std::out_of_range);
    Bytes const shortLongitude = LogRecord(0x1FEE, 0, PayloadOf("0", "+00", "+0000000", "0", "0", "0"));
    EXPECT_THROW(GpsCommand::fromLogPacket(reinterpret_cast<Record const*>(shortLongitude.data()), out),
                 std::out_of_range);

    // The payload given apart from the record header.
    Bytes const header = LogRecordHeader(55, 0x1FEE, 0);
    Bytes const payload = ToRecord(kExample);
    // The header still announces 55 bytes; the + 12 steps over the example record's own header.
    GpsCommand::fromLogPacket(reinterpret_cast<Record const*>(header.data()), payload.data() + 12, out);
    EXPECT_DOUBLE_EQ(FixOf(out).latitude, 37.42199);
}

TEST(GpsRecordTest, ToLogPacketNeverFails)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Only the absence of an exception, the size and the header are checked; the texts that such
    // values produce are left open.
    for (double v : {inf, -inf, nan, 1e300, -1e300, -1.0, 1e7, 4294967296.0 * 3600}) {
        SCOPED_TRACE(v);
        Bytes const command = CommandOf({v, v, v, v, v, v, 0xFFFFFFFF, 0xFFFFFFFF});
        Bytes out(80, 7);
        EXPECT_NO_THROW(reinterpret_cast<GpsCommand const*>(command.data())->toLogPacket(out));
        EXPECT_EQ(out.size(), 55u);
        // Length and code are little-endian, so 0x1FEE is stored as EE 1F at offset 2.
        EXPECT_EQ(out[0], 55);
        EXPECT_EQ(out[2], 0xEE);
        EXPECT_EQ(out[3], 0x1F);
    }
}

} // namespace
