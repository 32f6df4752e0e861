/*
 * Checks that System::Memory copies and fills exactly the bytes asked for, and that its pointer
 * tests ignore the size.
 */
#include "System/Memory.h"

#include <gtest/gtest.h>

#include "Support/Bytes.h"

namespace {

TEST(Memory, CopyAndSet)
{
    Bytes const source = Hex("01 02 03 04 05");
    // One spare AA on each side of the five copied bytes would show a write outside the range.
    Bytes target(7, 0xAA);
    System::Memory::copy(target.data() + 1, source.data(), 5);
    EXPECT_EQ(ToHex(target), "AA 01 02 03 04 05 AA");

    // The low byte of the value fills.
    System::Memory::set(target.data() + 1, 0x1FF, 3);
    EXPECT_EQ(ToHex(target), "AA FF FF FF 04 05 AA");
    // In two's complement -256 ends in the byte 00, so two zeros are written.
    System::Memory::set(target.data(), -256, 2);
    EXPECT_EQ(ToHex(target), "00 00 FF FF 04 05 AA");
    System::Memory::set(target.data(), 0x41, 0);
    EXPECT_EQ(ToHex(target), "00 00 FF FF 04 05 AA");
}

TEST(Memory, PointerTestsLookOnlyAtNull)
{
    unsigned char byte = 0;
    EXPECT_FALSE(System::Memory::isValidReadPtr(nullptr, 0));
    EXPECT_FALSE(System::Memory::isValidWritePtr(nullptr, 100));
    EXPECT_TRUE(System::Memory::isValidReadPtr(&byte, 0));
    EXPECT_TRUE(System::Memory::isValidReadPtr(&byte, ~0ull));
    EXPECT_TRUE(System::Memory::isValidWritePtr(&byte, ~0ull));
}

} // namespace
