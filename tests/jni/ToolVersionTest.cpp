/*
 * Checks the conversion of a FILETIME to a CDMA stamp, and the tool-version item that carries such
 * a stamp. The item also holds fields read from the wall clock, so each item is built between two
 * clock readings and those fields are checked against that span, while the other bytes are
 * compared with fixed values.
 */
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Support/Bytes.h"
#include "Support/SharedBufferBytes.h"
#include "Support/LogCapture.h"
#include "jni/FileTime.h"
#include "jni/ISFStore.h"

namespace {

// Written out as a number so that the expected values don't depend on the constant in the header,
// which is itself compared with this one.
constexpr FILETIME kDiagEpoch = 119604384000000000ULL; // 1980-01-06 00:00 UTC

u64 Stamp(FILETIME time)
{
    // Starts from a non-zero value so that a conversion that leaves its output unset can't pass
    // for one that gives 0.
    u64 stamp = 0xDEADBEEF;
    FiletimeToCDMA(time, stamp);
    return stamp;
}

u32 Le32(const Bytes& b, size_t at)
{
    // Only the top byte needs the cast: as an int, a byte of 0x80 or more shifted by 24 would
    // reach the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

u64 Ms(const struct timeval& t)
{
    return static_cast<u64>(t.tv_sec) * 1000 + static_cast<u64>(t.tv_usec) / 1000;
}

// The item built between the two clock readings, with the seconds (offset 85)
// and milliseconds (offset 93) fields making a time between them.
void ExpectClockBetween(const Bytes& b, const struct timeval& before, const struct timeval& after)
{
    u64 made = static_cast<u64>(Le32(b, 85)) * 1000 + (b[93] | (b[94] << 8));
    EXPECT_GE(made, Ms(before));
    EXPECT_LE(made, Ms(after));
}

} // namespace

TEST(FiletimeToCDMA, UnitsAndFraction)
{
    EXPECT_EQ(kFiletimeDiagEpoch, kDiagEpoch);
    EXPECT_EQ(Stamp(kDiagEpoch), 0u);
    EXPECT_EQ(Stamp(kDiagEpoch - 1), 0u);
    EXPECT_EQ(Stamp(0), 0u);
    // One unit is 12,500 ticks (1.25 ms) and counts from bit 16. The low 16 bits hold the fraction
    // in 1/49152 of a unit: 6250 ticks give 24576, and a single tick gives 3.
    EXPECT_EQ(Stamp(kDiagEpoch + 12500), 0x10000u);
    EXPECT_EQ(Stamp(kDiagEpoch + 6250), 24576u);
    // Both parts truncate: 12,499 ticks stay below a whole unit.
    EXPECT_EQ(Stamp(kDiagEpoch + 12499), 49148u);
    EXPECT_EQ(Stamp(kDiagEpoch + 3 * 12500 + 1), (3u << 16) + 3u);
    // A second is 800 units.
    EXPECT_EQ(Stamp(kDiagEpoch + 1202428800ULL * 10000000ULL), (1202428800ULL * 800ULL) << 16);
}

TEST(ToolVersion, ItemForStampZeroMatchesTheLayout)
{
    LogCapture log;
    struct timeval before;
    gettimeofday(&before, nullptr);
    std::unique_ptr<sSharedBuffer> item(cISFStore::GenerateToolVersion(0));
    struct timeval after;
    struct timezone zone;
    gettimeofday(&after, &zone);

    ASSERT_TRUE(item && item->HasData());
    EXPECT_EQ(item->protocolType, 3u);
    Bytes b = BytesOf(item.get());
    ASSERT_EQ(b.size(), 165u);

    Bytes expected = Hex("10 00 A1 00 A1 00 FD 1F  00 00 00 00 00 00 00 00  03 00 00 00"
                         "30 31 33 00 00 00 00");
    // Fills the rest with zeros, so the bytes after each text and those from offset 95 to the end
    // must be zero too.
    expected.resize(165, 0);
    memcpy(&expected[27], "VLX-Tallomar", 12);
    memcpy(&expected[67], "Feb 13 2018", 11);
    // The clock fields: seconds, minutes west, daylight-saving type, ms.
    ExpectClockBetween(b, before, after);
    // Zones east of Greenwich have negative minutes, stored as 16 bits: -60 becomes 0xFFC4.
    EXPECT_EQ(b[89] | (b[90] << 8), static_cast<u16>(zone.tz_minuteswest));
    EXPECT_EQ(b[91] | (b[92] << 8), static_cast<u16>(zone.tz_dsttime));
    for (size_t i = 85; i < 95; ++i)
        expected[i] = b[i];
    EXPECT_EQ(ToHex(b), ToHex(expected));

    std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "jni/ISFStore:1540: VERSION 3.00.013\n");
    EXPECT_EQ(lines[1].text, "jni/ISFStore:1558: MAJOR 3, MINOR 0, BUILD 013\n");
    EXPECT_EQ(lines[0].tag, "libMistrel");
    EXPECT_EQ(lines[0].priority, 4);
}

TEST(ToolVersion, CarriesTheGivenStampNotTheClock)
{
    LogCapture quiet;
    struct timeval before, after;
    gettimeofday(&before, nullptr);
    std::unique_ptr<sSharedBuffer> item(cISFStore::GenerateToolVersion(0x0123456789ABCDEFULL));
    gettimeofday(&after, nullptr);
    Bytes b = BytesOf(item.get());
    ASSERT_EQ(b.size(), 165u);
    // The stamp is stored low byte first at offset 8.
    EXPECT_EQ(ToHex(Bytes(b.begin() + 8, b.begin() + 16)), "EF CD AB 89 67 45 23 01");
    ExpectClockBetween(b, before, after);
}
