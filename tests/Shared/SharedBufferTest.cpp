/*
 * Checks who owns the bytes of a shared buffer and when it dies. One constructor copies its input
 * and the other adopts an array; both leave the buffer without data when the pointer or length is
 * unusable. Reference counting is observed through a static tally of destroyed buffers, which has
 * to be reset before each scenario.
 */
#include "Shared/SharedBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "Support/CountedBuffer.h"

namespace {

const Bytes kBytes = {0x10, 0x20, 0x30};

} // namespace

TEST(SharedBuffer, CopyingConstructorKeepsOnlyUsableLengths)
{
    // One byte over the limit, so the same array backs both the refused length and the largest
    // accepted one.
    std::vector<u8> big(kMaxItemLength + 1, 0xAB);
    struct Case { const u8* src; u32 length; bool full; };
    const Case cases[] = {
        {nullptr, 3, false},
        {kBytes.data(), 0, false},
        {big.data(), kMaxItemLength + 1, false},
        {big.data(), kMaxItemLength, true},
        {kBytes.data(), 1, true},
    };
    for (const Case& c : cases) {
        sSharedBuffer buffer(c.src, c.length, 7);
        EXPECT_EQ(buffer.protocolType, 7u);
        EXPECT_EQ(buffer.refCount, 0u);
        if (c.full) {
            ASSERT_NE(buffer.data, nullptr);
            EXPECT_NE(buffer.data, c.src) << "the bytes are copied";
            EXPECT_EQ(buffer.length, c.length);
            EXPECT_EQ(0, memcmp(buffer.data, c.src, c.length));
        } else {
            EXPECT_EQ(buffer.data, nullptr);
            EXPECT_EQ(buffer.length, 0u);
        }
    }
}

TEST(SharedBuffer, AdoptingConstructorTakesOrFreesTheArray)
{
    u8* array = new u8[4]{1, 2, 3, 4};
    // Length first and array second selects the adopting constructor. The buffer owns the array
    // from here on, so it must come from new[] and the test must not delete it.
    sSharedBuffer kept(4, array, 4);
    EXPECT_EQ(kept.data, array);
    EXPECT_EQ(kept.length, 4u);
    EXPECT_EQ(kept.protocolType, 4u);

    // Out-of-range lengths free the array (the leak checker sees it otherwise).
    sSharedBuffer tooLong(kMaxItemLength + 1, new u8[8], 3);
    EXPECT_EQ(tooLong.data, nullptr);
    EXPECT_EQ(tooLong.length, 0u);
    sSharedBuffer empty(0, new u8[8], 3);
    EXPECT_EQ(empty.data, nullptr);
    sSharedBuffer none(4, nullptr, 9);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.protocolType, 9u);
}

TEST(SharedBuffer, ReleaseDestroysOnLastReference)
{
    CountedBuffer::destroyed = 0;
    (new CountedBuffer(kBytes, 3))->Release();
    EXPECT_EQ(CountedBuffer::destroyed, 1) << "a fresh buffer dies on its first release";

    CountedBuffer::destroyed = 0;
    CountedBuffer* buffer = new CountedBuffer(kBytes, 3);
    // The count goes 0, 1, 2, then back to 1 at the first Release; the second brings it to 0 and
    // destroys the buffer, after which the pointer must not be used.
    buffer->AddRef();
    buffer->AddRef();
    buffer->Release();
    EXPECT_EQ(CountedBuffer::destroyed, 0);
    EXPECT_EQ(buffer->refCount, 1u);
    buffer->Release();
    EXPECT_EQ(CountedBuffer::destroyed, 1);
}

TEST(SharedBuffer, EqualityIsIdentityOfStorage)
{
    // Equal bytes, length and type, but each buffer copies into an array of its own, so the two
    // compare unequal.
    sSharedBuffer a(kBytes.data(), 3, 3);
    sSharedBuffer b(kBytes.data(), 3, 3);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a != a);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(SharedBuffer, RefCountMutexIsSetUpAtLoad)
{
    EXPECT_TRUE(gRefCount.initialised);
}
