// The shared byte buffer: growth and resizing of an owned buffer, the fixed
// window of a borrowed one, at() and assign(), and the texts and locations
// of the refusals.
#include "Lang/Containers/BasicSharedBuffer.h"

#include <gtest/gtest.h>

#include <functional>

#include "Lang/OutOfRangeException.h"
#include "Support/Bytes.h"
#include "Support/LangThrown.h"

#if defined(__SANITIZE_ADDRESS__)
// A refused allocation answers null here, as the C library's malloc does.
extern "C" char const* __asan_default_options()
{
    // The failed-allocation test asks for more memory than can exist; without this option the
    // sanitizer would end the process instead of letting malloc return null.
    return "allocator_may_return_null=1";
}
#endif

namespace {

typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

Bytes Contents(Buffer const& buffer)
{
    // Takes size() bytes, not capacity(), so reserved but unused bytes never enter a comparison.
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

TEST(BasicSharedBuffer, ReserveAndResizeAnOwnedBuffer)
{
    Rc::Pointer<Buffer> buffer;
    buffer.create();
    EXPECT_TRUE(buffer->owned());
    EXPECT_EQ(buffer->data(), nullptr);
    // Reserving nothing must not allocate: the pointer stays null.
    buffer->reserve(0);
    EXPECT_EQ(buffer->data(), nullptr);

    Bytes const three = Hex("0A 0B 0C");
    buffer->reserve(4);
    buffer->assign(three.data(), 3);
    EXPECT_EQ(buffer->capacity(), 4u);
    // Growth allocates exactly the 10 bytes asked for and carries the three old ones over. The
    // smaller request that follows leaves the capacity alone.
    buffer->reserve(10);
    EXPECT_EQ(buffer->capacity(), 10u);
    EXPECT_EQ(ToHex(Contents(*buffer)), "0A 0B 0C");
    buffer->reserve(7);
    EXPECT_EQ(buffer->capacity(), 10u);

    Bytes const five = Hex("01 02 03 04 05");
    buffer->assign(five.data(), 5);
    // Only the size shrinks; the bytes 03 04 05 stay in the storage behind it.
    buffer->resize(2);
    EXPECT_EQ(buffer->size(), 2u);
    EXPECT_EQ(buffer->capacity(), 10u);
    // Growing again shows the old bytes: nothing is cleared.
    buffer->resize(5);
    EXPECT_EQ(ToHex(Contents(*buffer)), "01 02 03 04 05");
    // Past the capacity, exactly the size asked for.
    buffer->resize(12);
    EXPECT_EQ(buffer->capacity(), 12u);
    // Only the first five bytes are compared, since nothing has given the other seven a value.
    EXPECT_EQ(ToHex(buffer->data(), 5), "01 02 03 04 05");
}

TEST(BasicSharedBuffer, AssignKeepsOrReplacesTheStorage)
{
    Rc::Pointer<Buffer> buffer;
    buffer.create();
    buffer->reserve(16);
    Bytes const twenty = Hex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13");
    buffer->assign(twenty.data(), 4);
    EXPECT_EQ(buffer->capacity(), 16u);
    EXPECT_EQ(buffer->size(), 4u);
    // Twenty bytes do not fit in 16, so the storage is replaced by one of exactly 20.
    buffer->assign(twenty.data(), 20);
    EXPECT_EQ(buffer->capacity(), 20u);
    EXPECT_EQ(Contents(*buffer), twenty);
    // From its own bytes.
    buffer->assign(buffer->data() + 2, 3);
    // The source began at byte 2 and the target at byte 0, three bytes each, so the two ranges
    // share a byte and the copy has to cope with the overlap.
    EXPECT_EQ(ToHex(Contents(*buffer)), "02 03 04");
}

TEST(BasicSharedBuffer, ABorrowedWindowNeverChangesItsStorage)
{
    // Declared outside the inner block so that it outlives the buffer and can be checked after the
    // buffer is gone.
    Bytes window = Hex("01 02 03");
    Bytes const replacement = Hex("A1 A2 A3 A4");
    {
        Rc::Pointer<Buffer> buffer;
        buffer.create(window.data(), window.size());
        EXPECT_FALSE(buffer->owned());
        EXPECT_EQ(buffer->size(), 3u);
        EXPECT_EQ(buffer->capacity(), 3u);
        // Requests that the window already meets are accepted, even though the buffer does not own
        // its bytes.
        buffer->reserve(0);
        buffer->reserve(3);
        buffer->resize(3);

        // Each call would need a change that a borrowed window does not allow: more capacity,
        // another size (even a smaller one), or four bytes in place of three.
        struct Case
        {
            char const* name;
            std::function<void()> call;
            char const* what;
            // Compared exactly, including the number in parentheses, so this text is tied to the
            // location that the library reports.
            char const* where;
        } const cases[] = {
            {"reserve", [&] { buffer->reserve(4); }, "Attempted expansion of unowned buffer",
             "Lang/Containers/BasicSharedBuffer(301) : reserve"},
            {"resize", [&] { buffer->resize(2); }, "Attempted resize of unowned buffer",
             "Lang/Containers/BasicSharedBuffer(372) : resize"},
            {"assign", [&] { buffer->assign(replacement.data(), 4); }, "Operation requires resizing borrowed buffer",
             "Lang/Containers/BasicSharedBuffer(533) : assign"},
        };
        for (Case const& c : cases) {
            LangThrown const thrown = CatchLang(c.call);
            EXPECT_TRUE(thrown.Is<Lang::Exception>()) << c.name;
            EXPECT_EQ(thrown.what, c.what);
            EXPECT_EQ(thrown.where, c.where);
            EXPECT_EQ(ToHex(window), "01 02 03") << c.name;
            EXPECT_EQ(buffer->size(), 3u);
        }
        // An assign of the same length is allowed and writes through into the borrowed bytes.
        buffer->assign(replacement.data(), 3);
        EXPECT_EQ(ToHex(window), "A1 A2 A3");
        EXPECT_EQ(buffer->data(), window.data());
    }
    // Destroying the window leaves the bytes alone.
    EXPECT_EQ(ToHex(window), "A1 A2 A3");
}

TEST(BasicSharedBuffer, AtTestsTheSize)
{
    Rc::Pointer<Buffer> buffer;
    buffer.create();
    Bytes const bytes = Hex("07 08 09");
    buffer->assign(bytes.data(), 3);
    // Capacity 8 with size 3 puts index 3 inside the storage but past the size, so the refusal
    // below shows that at() compares with the size.
    buffer->reserve(8);
    EXPECT_EQ(buffer->at(2), 0x09);
    buffer->at(0) = 0x70;
    EXPECT_EQ(buffer->data()[0], 0x70);
    LangThrown const thrown = CatchLang([&] { buffer->at(3); });
    EXPECT_TRUE(thrown.Is<Lang::OutOfRangeException>());
    EXPECT_EQ(thrown.what, "index (3) out of range");
    EXPECT_EQ(thrown.where, "Lang/Containers/BasicSharedBuffer(574) : at");
}

TEST(BasicSharedBuffer, AFailedAllocationChangesNothing)
{
    Rc::Pointer<Buffer> buffer;
    buffer.create();
    Bytes const bytes = Hex("01 02");
    buffer->assign(bytes.data(), 2);
    // No allocator gives 2^64 - 1 bytes.
    LangThrown const reserve = CatchLang([&] { buffer->reserve(~0ull); });
    EXPECT_EQ(reserve.what, "Buffer allocation failed");
    EXPECT_EQ(reserve.where, "Lang/Containers/BasicSharedBuffer(308) : reserve");
    // resize fails with the same text as reserve when its growth cannot be met.
    EXPECT_EQ(CatchLang([&] { buffer->resize(1ull << 62); }).what, "Buffer allocation failed");
    EXPECT_EQ(ToHex(Contents(*buffer)), "01 02");
    // The old bytes and capacity survive both failures, so growth may give up the old storage only
    // once the new one has been obtained.
    EXPECT_EQ(buffer->capacity(), 2u);
}

} // namespace
