/*
 * Checks the views that share a buffer by counting references, and the builder that makes such
 * buffers. A new buffer has a count of 0; each view of a usable buffer adds one, and the view that
 * drops the last reference destroys it. Tests therefore never delete a buffer they gave to a view,
 * but do delete one that no view has held. Of the protocol types tried here, 3 and 4 make a valid
 * diag view.
 */
#include "Shared/DiagBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "Support/Bytes.h"
#include "Support/SharedBufferBytes.h"

#include "Support/CountedBuffer.h"

TEST(DiagBuffer, ProtocolTypeDecidesDiagValidity)
{
    // The counter is static and shared between tests, so each one that uses it starts by clearing
    // it.
    CountedBuffer::destroyed = 0;
    {
        CountedBuffer* buffer = new CountedBuffer(Hex("10 00"), 5);
        sProtocolBuffer protocol(buffer);
        sDiagBuffer diag(buffer);
        EXPECT_TRUE(protocol.IsValid());
        EXPECT_FALSE(diag.IsValid());
        EXPECT_FALSE(diag.Validate());
        // The diag view rejects type 5 but holds a reference all the same.
        EXPECT_EQ(buffer->refCount, 2u);
    }
    EXPECT_EQ(CountedBuffer::destroyed, 1) << "both views released the buffer";

    for (u32 type : {3u, 4u}) {
        sDiagBuffer diag(new sSharedBuffer(Hex("10").data(), 1, type));
        EXPECT_TRUE(diag.IsValid());
        EXPECT_TRUE(diag.Validate());
    }
}

TEST(DiagBuffer, UnusableBufferGivesEmptyInvalidView)
{
    // This buffer is a local object, so a view that counted and later released it would try to
    // destroy it.
    sSharedBuffer empty(nullptr, 0, 3);
    sDiagBuffer view(&empty);
    EXPECT_FALSE(view.IsValid());
    EXPECT_FALSE(view.Validate());
    EXPECT_EQ(empty.refCount, 0u) << "no reference taken on an empty buffer";

    sDiagBuffer none(nullptr);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.IsErrorResponse());
}

TEST(DiagBuffer, CreationTimeIsTakenFromTheClock)
{
    // A local zone five hours east of UTC, so local time would show.
    setenv("TZ", "ABC-5", 1);
    tzset();
    // The clock is read on both sides of the construction, so the creation time must lie between
    // the two whole seconds.
    time_t before = time(nullptr);
    sDiagBuffer view(new sSharedBuffer(Hex("10").data(), 1, 3));
    time_t after = time(nullptr);
    struct tm made = view.GetCreationTime();
    time_t seconds = timegm(&made); // the fields read as UTC
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    unsetenv("TZ");
    // Makes the C library drop the test's zone, so later tests do not run in it.
    tzset();

    sDiagBuffer blank;
    EXPECT_EQ(blank.GetCreationTime().tm_year, 0);
    // A day of month of 0 occurs in no real date, so it shows that no time was set.
    EXPECT_EQ(blank.GetCreationTime().tm_mday, 0);
}

TEST(DiagBuffer, ErrorResponses)
{
    const std::vector<u8> errors = {0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x42, 0x47};
    for (int code = 0; code < 256; ++code) {
        u8 byte = static_cast<u8>(code);
        sDiagBuffer view(new sSharedBuffer(&byte, 1, 3));
        bool expected = std::find(errors.begin(), errors.end(), byte) != errors.end();
        EXPECT_EQ(view.IsErrorResponse(), expected) << "command " << code;
    }
    u8 bad = 0x13;
    // The command byte is one of the error codes, yet the type alone rules the buffer out.
    sDiagBuffer wrongType(new sSharedBuffer(&bad, 1, 5));
    EXPECT_FALSE(wrongType.IsErrorResponse());
}

TEST(DiagBuffer, BuildBufferCapsTheData)
{
    std::vector<u8> data(9000, 0x55);
    sSharedBuffer* built = sDiagBuffer::BuildBuffer(DIAG_SUBSYS_CMD_F, true, data.data(), 9000);
    ASSERT_NE(built, nullptr);
    // Of the 9000 bytes 8207 are kept, which with the command byte makes 8208.
    EXPECT_EQ(built->length, 8208u);
    EXPECT_EQ(built->protocolType, 4u);
    EXPECT_EQ(built->data[0], 0x4B);
    EXPECT_EQ(built->data[8207], 0x55);
    EXPECT_EQ(built->refCount, 0u);
    delete built;

    // Without data the stated length of 50 is ignored and only the command byte remains.
    built = sDiagBuffer::BuildBuffer(DIAG_LOG_F, false, nullptr, 50);
    EXPECT_EQ(BytesOf(built), Hex("10"));
    EXPECT_EQ(built->protocolType, 3u);
    delete built;

    built = sDiagBuffer::BuildBuffer(DIAG_LOG_CONFIG_F, false, data.data(), 2);
    EXPECT_EQ(BytesOf(built), Hex("73 55 55"));
    delete built;
}

TEST(DiagBuffer, CopiesAndAssignmentCountReferences)
{
    CountedBuffer::destroyed = 0;
    CountedBuffer* first = new CountedBuffer(Hex("10 01"), 3);
    CountedBuffer* second = new CountedBuffer(Hex("10 02"), 3);
    {
        sDiagBuffer a(first);
        sDiagBuffer b(a);
        EXPECT_EQ(first->refCount, 2u);
        EXPECT_TRUE(b.IsValid());

        b = a; // the same buffer: count unchanged
        EXPECT_EQ(first->refCount, 2u);
        sDiagBuffer const& sameB = b; // itself, through a second name
        b = sameB;
        EXPECT_EQ(first->refCount, 2u);

        sDiagBuffer c(second);
        c = a; // releases second, which had only c
        EXPECT_EQ(CountedBuffer::destroyed, 1);
        EXPECT_EQ(first->refCount, 3u);

        sDiagBuffer empty;
        c = empty;
        EXPECT_FALSE(c.IsValid());
        // Assigning an empty view gives up the reference of c and leaves those of a and b.
        EXPECT_EQ(first->refCount, 2u);
    }
    EXPECT_EQ(CountedBuffer::destroyed, 2);
}
