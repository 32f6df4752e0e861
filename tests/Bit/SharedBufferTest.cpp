// The bit shared buffer: gaps opened and closed, the limits of growth, and
// an allocation that always covers the capacity (AddressSanitizer checks
// the writes of the growth test).
#include <gtest/gtest.h>

#include <string>

#include "Bit/BitFields.h"
#include "Bit/Buffer.h"
#include "Bit/SharedBuffer.h"

namespace {

// The stored bits as '0'/'1', bit 0 first.
std::string bits(Bit::SharedBuffer const& storage)
{
    std::string text;
    for (unsigned int i = 0; i < storage.getLength(); ++i) {
        unsigned int const at = storage.getStart() + i;
        text += ((storage.getData()[at / 8] >> (at % 8)) & 1) != 0 ? '1' : '0';
    }
    return text;
}

// An owned storage holding the given bits.
Rc::Pointer<Bit::SharedBuffer> storageOf(std::string const& pattern)
{
    Rc::Pointer<Bit::SharedBuffer> storage;
    storage.create();
    EXPECT_TRUE(storage->doResize(static_cast<unsigned int>(pattern.size())));
    for (unsigned int i = 0; i < pattern.size(); ++i)
        Bit::fill(Lang::VoidPtr(storage->getData()), i, 1, pattern[i] == '1');
    return storage;
}

std::string const kTwenty = "10110011100011110000";

TEST(SharedBuffer, NewStorageIsEmptyAndOwned)
{
    Rc::Pointer<Bit::SharedBuffer> storage;
    storage.create();
    EXPECT_EQ(storage->getData(), nullptr);
    EXPECT_EQ(storage->getLength(), 0u);
    EXPECT_EQ(storage->getCapacity(), 0u);
    EXPECT_TRUE(storage->isOwned());
    EXPECT_FALSE(storage->isReadOnly());
}

TEST(SharedBuffer, ResizeOpensAndClosesGaps)
{
    struct Row
    {
        unsigned int position;
        int delta;
        std::string after; // '.' for a bit whose value is not defined
    };
    // clang-format off
    Row const rows[] = {
        // position delta  bits after (from kTwenty)
        {20,  12, kTwenty + "000000000000"},                 // appended bits are cleared
        { 3,   5, kTwenty.substr(0, 3) + "....." + kTwenty.substr(3)}, // bits 3..19 move to 8..24
        { 3,  -5, kTwenty.substr(0, 3) + kTwenty.substr(8)},             // bits 8..19 move down to 3
        {25,   2, kTwenty + "0000000"},                       // past the end: every new bit cleared
    };
    // clang-format on
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.position) + " by " + std::to_string(row.delta));
        Rc::Pointer<Bit::SharedBuffer> storage = storageOf(kTwenty);
        ASSERT_TRUE(storage->resize(row.position, row.delta));
        std::string const got = bits(*storage);
        ASSERT_EQ(got.size(), row.after.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (row.after[i] != '.') {
                EXPECT_EQ(got[i], row.after[i]) << "bit " << i;
            }
        }
    }
}

TEST(SharedBuffer, RemovalPastTheStoredBits)
{
    Rc::Pointer<Bit::SharedBuffer> storage = storageOf("1111100000");
    EXPECT_TRUE(storage->resize(8, -5));
    EXPECT_EQ(storage->getLength(), 5u);
    // A removal behind the stored bits would lengthen the storage.
    EXPECT_FALSE(storage->resize(30, -5));
    EXPECT_EQ(storage->getLength(), 5u);
}

TEST(SharedBuffer, RefusalsChangeNothing)
{
    Rc::Pointer<Bit::SharedBuffer> storage = storageOf("1011");
    EXPECT_FALSE(storage->doResize(1u << 28));
    EXPECT_FALSE(storage->resize(0, 0xFFFFFFF));
    storage->setReadOnly(true);
    EXPECT_FALSE(storage->doResize(64));
    EXPECT_TRUE(storage->doResize(3)); // within the capacity
    EXPECT_EQ(storage->getLength(), 3u);
}

// An unaligned copy (start bit 3) grown step by step: every bit below the
// length must lie inside the allocation.
TEST(SharedBuffer, UnalignedGrowthStaysInsideTheAllocation)
{
    unsigned char const source[] = {0xFF};
    Bit::Buffer buffer = Bit::Buffer::copy(Lang::const_VoidPtr(source), 5, 3);
    ASSERT_EQ(buffer.getOffset(), 3u);
    for (unsigned int length : {8u, 9u, 14u, 16u, 17u, 24u}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(buffer.setLength(length));
        ASSERT_EQ(buffer.getLength(), length);
        EXPECT_TRUE(buffer.fillBits(length - 1, 1, true));
        unsigned char top = 0;
        EXPECT_EQ(buffer.unpack(top, length - 1, 1, 0), 1u);
        EXPECT_EQ(top, 1);
    }
    // With start 3, eight bits take two bytes.
    Bit::Buffer small = Bit::Buffer::copy(Lang::const_VoidPtr(source), 5, 3);
    ASSERT_TRUE(small.setLength(8));
    EXPECT_TRUE(small.fillBits(7, 1, true));
    unsigned char all = 0;
    EXPECT_EQ(small.unpack(all, 0, 8, 0), 8u);
    EXPECT_EQ(all, 0x9F); // five copied ones, two cleared bits, the one set
}

} // namespace
