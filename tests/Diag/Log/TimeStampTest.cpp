#include <gtest/gtest.h>

#include "Diag/Log/TimeStamp.h"
#include "Support/LangThrown.h"
#include "Lang/OutOfRangeException.h"

namespace {

using Diag::Log::Mode;
using Diag::Log::TimeStamp;
using System::Time::DateTime;

constexpr long long kEpoch = 119604384000000000LL;

// A mode value other than 0, 1 and 2, which acts as 2.
Mode const kMode7 = static_cast<Mode::Enum>(7);

long long Ticks(DateTime const& time)
{
    return time.toTimeSpan().toTicks();
}

TEST(TimeStampTest, EpochIsTheCalendarDate)
{
    EXPECT_EQ(TimeStamp::EPOCH_TICKS, 0x1A8EB8DB5E64000ull);
    EXPECT_EQ(Ticks(DateTime(1980, System::Time::Month::January, 6, 0, 0, 0, 0)), kEpoch);
}

// Each row: ticks after the epoch, the time stamp each mode gives, and the
// ticks after the epoch it converts back to in that mode.
struct EdgeRow
{
    long long after;
    unsigned long long stamp[3];
    long long back[3];
};

constexpr EdgeRow kEdges[] = {
    //  after    stamp: mode 0  mode 1   mode 2    back: mode 0  mode 1  mode 2
    {0, {0x0, 0x0, 0x0}, {0, 0, 0}},
    {12500, {0x10000, 0x10000, 0x10000}, {12500, 12500, 12500}},
    {1, {0x4, 0x400, 0x400}, {1, 312, 305}},
    {12499, {0xBFFD, 0xA000, 0xA400}, {12499, 12500, 12207}},
    {6250, {0x6000, 0x5000, 0x5400}, {6250, 6250, 6408}},
};

TEST(TimeStampTest, EdgeTableInEveryMode)
{
    Mode const modes[] = {Mode::Mode0, Mode::Mode1, Mode::Mode2};
    for (EdgeRow const& row : kEdges) {
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(testing::Message() << "epoch + " << row.after << " in mode " << m);
            TimeStamp const stamp = TimeStamp::fromDateTime(DateTime::fromTicks(kEpoch + row.after), modes[m]);
            EXPECT_EQ(stamp.getValue(), row.stamp[m]);
            EXPECT_EQ(Ticks(stamp.toDateTime(modes[m])), kEpoch + row.back[m]);
        }
    }
}

TEST(TimeStampTest, ModeSevenActsAsTwo)
{
    for (EdgeRow const& row : kEdges) {
        SCOPED_TRACE(row.after);
        TimeStamp const stamp = TimeStamp::fromDateTime(DateTime::fromTicks(kEpoch + row.after), kMode7);
        EXPECT_EQ(stamp.getValue(), row.stamp[2]);
        EXPECT_EQ(Ticks(stamp.toDateTime(kMode7)), kEpoch + row.back[2]);
    }
    // A sub-count above 40 reads as 40 in mode 2 and in mode 7 alike.
    TimeStamp const high(0x3F << 10);
    EXPECT_EQ(Ticks(high.toDateTime(kMode7)), kEpoch + 12207);
    EXPECT_EQ(Ticks(high.toDateTime(Mode::Mode2)), kEpoch + 12207);
}

TEST(TimeStampTest, DatesBeforeTheEpochCountFrom1601)
{
    for (Mode const mode : {Mode(Mode::Mode0), Mode(Mode::Mode1), Mode(Mode::Mode2)}) {
        EXPECT_EQ(TimeStamp::fromDateTime(DateTime(), mode).getValue(), 0u);
        TimeStamp const stamp = TimeStamp::fromDateTime(DateTime::fromTicks(12500), mode);
        EXPECT_EQ(stamp.getValue(), 0x10000u);
        // It converts back to 1980-01-06 00:00:00.00125.
        EXPECT_EQ(Ticks(stamp.toDateTime(mode)), kEpoch + 12500);
    }
    EXPECT_EQ(TimeStamp(0).toDateTime(Mode::Mode2).toString(5), "1980/01/06 00:00:00.00000");
    EXPECT_EQ(TimeStamp(0x10000).toDateTime(Mode::Mode2).toString(5), "1980/01/06 00:00:00.00125");
}

TEST(TimeStampTest, WholeUnitsAndTheLargestValue)
{
    // One second is 800 units; a day after the epoch, 69,120,000 units.
    long long const day = 24LL * 3600 * 10000000;
    TimeStamp const stamp = TimeStamp::fromDateTime(DateTime::fromTicks(kEpoch + day), Mode::Mode2);
    EXPECT_EQ(stamp.getValue(), 69120000ull << 16);
    // The largest value decodes to a valid time in every mode.
    TimeStamp const largest(~0ull);
    for (Mode const mode : {Mode(Mode::Mode0), Mode(Mode::Mode1), Mode(Mode::Mode2)}) {
        LangThrown const thrown = CatchLang([&] { largest.toDateTime(mode); });
        EXPECT_EQ(thrown.type, nullptr) << thrown.what;
    }
}

TEST(TimeStampTest, FrameTimingFields)
{
    TimeStamp stamp(0x1234);
    stamp.setCfn(0xAB);
    EXPECT_EQ(stamp.getValue(), 0x12ABu);
    EXPECT_EQ(stamp.getCfn(), 0xAB);

    TimeStamp const timing((1ull << 32) + (1ull << 22));
    EXPECT_EQ(timing.getSlot(), 0x401u);
    EXPECT_EQ(timing.getActionTime(), 1u);
}

} // namespace
