/*
 * Checks the 16-bit CRC functions against the catalogue's check value and against a separate
 * bit-by-bit calculation. CalculateCRC takes its length in bits, while SetCRC and CheckCRC take
 * bytes, so the tests multiply by 8 for the first one only. SetCRC stores the result low byte
 * first after the data, and CheckCRC is then given the length including those two bytes.
 */
#include "Shared/CRC.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Support/LogCapture.h"

namespace {

const u8 kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Bit-serial CRC-16/X.25, the catalogue's definition, to check the table form.
u16 BitwiseCRC(const u8* data, size_t length)
{
    // The register starts as all ones, shifts right with the reflected polynomial 0x8408, and is
    // inverted at the end.
    u16 reg = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<u16>((reg >> 1) ^ 0x8408) : static_cast<u16>(reg >> 1);
    }
    return static_cast<u16>(~reg);
}

} // namespace

TEST(CRC, CatalogueCheckValueAndResidue)
{
    EXPECT_EQ(CalculateCRC(kCheckInput, 72), 0x906E);
    const u8 withFcs[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x6E, 0x90};
    EXPECT_TRUE(CheckCRC(withFcs, sizeof withFcs));
    const u8 damaged[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x6E, 0x91};
    EXPECT_FALSE(CheckCRC(damaged, sizeof damaged));
}

TEST(CRC, BitCountIsRoundedDownToBytes)
{
    // Seven bits hold no whole byte and give 0; 79 bits are 9 whole bytes, the same as 72.
    EXPECT_EQ(CalculateCRC(kCheckInput, 7), 0);
    EXPECT_EQ(CalculateCRC(kCheckInput, 79), 0x906E);
    EXPECT_EQ(CalculateCRC(kCheckInput, 8), BitwiseCRC(kCheckInput, 1));
    EXPECT_EQ(CalculateCRC(nullptr, 72), 0);
}

TEST(CRC, SetCRCAppendsLowByteFirstAndChecks)
{
    std::mt19937 random(1);
    for (int round = 0; round < 200; ++round) {
        std::vector<u8> data(1 + random() % 300);
        for (u8& b : data)
            b = static_cast<u8>(random());
        size_t n = data.size();
        // Makes room for the CRC, which SetCRC writes behind the n bytes it is told about.
        data.resize(n + 2, 0xEE);
        SetCRC(data.data(), static_cast<u32>(n));
        u16 fcs = BitwiseCRC(data.data(), n);
        EXPECT_EQ(data[n], fcs & 0xFF);
        EXPECT_EQ(data[n + 1], fcs >> 8);
        EXPECT_TRUE(CheckCRC(data.data(), static_cast<u32>(data.size())));
    }

    u8 two[2] = {0xAA, 0xBB};
    // With no data the CRC is 0, and it is still written, at the very start.
    SetCRC(two, 0);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
    SetCRC(nullptr, 5); // nothing to write into, nothing happens
}

TEST(CRC, CheckWithoutDataIsLogged)
{
    // Must exist before the calls, because it collects what they log: one line for each of the two
    // refusals.
    LogCapture log;
    EXPECT_FALSE(CheckCRC(nullptr, 4));
    EXPECT_FALSE(CheckCRC(kCheckInput, 0));
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Shared/CRC:117: Check CRC no data\n");
    EXPECT_EQ(lines[0].tag, "tallomar-utils");
    EXPECT_EQ(lines[0].priority, 4);
}

// Eight bytes are taken at a time and the rest one by one: every length of
// a few words at every start offset agrees with the bit-serial form.
TEST(CRC, EveryLengthAndAlignmentAgreesWithTheBitwiseForm)
{
    std::vector<u8> data(64);
    std::mt19937 random(3);
    for (u8& b : data)
        b = static_cast<u8>(random());
    // The furthest read ends at byte 7 + 40 = 47, inside the 64 bytes.
    for (u32 offset = 0; offset < 8; ++offset)
        for (u32 length = 1; length <= 40; ++length)
            EXPECT_EQ(CalculateCRC(data.data() + offset, 8 * length), BitwiseCRC(data.data() + offset, length))
                << "offset " << offset << " length " << length;
}
