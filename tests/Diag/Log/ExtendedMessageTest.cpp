/*
 * Checks the decoding of a message record: a 19-byte fixed part, 4-byte arguments counted by byte
 * 1, then a format string and a file name, each normally ended by a NUL. View lays the record type
 * over a byte image, and the text readers take the end of that image as their bound. The format is
 * found by skipping the arguments and the name by skipping the format; the output string builds on
 * the format, the hash on the name. An argument count too large for the image therefore makes all
 * of these fail, which the range tests use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MessageImages.h"
#include "Diag/Log/ExtendedMessage.h"
#include "Lang/BufferCast.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/OutOfRangeException.h"
#include "Support/LangThrown.h"

namespace {

using Diag::ExtendedMessageResponseRecord;

// buffer_cast throws when the bytes are fewer than the fixed part. The view points into bytes, so
// a temporary image serves only within the full expression that creates it.
ExtendedMessageResponseRecord const* View(Bytes const& bytes)
{
    return Lang::buffer_cast<ExtendedMessageResponseRecord const*>(bytes.data(), bytes.size());
}

// The length comes from size(), so the copy does not depend on a terminating NUL.
std::string Str(Lang::String const& s)
{
    return std::string(s.data(), s.size());
}

TEST(ExtendedMessageTest, Level)
{
    struct Row
    {
        std::uint32_t mask;
        unsigned level;
    };
    // The level is the number of the lowest set bit: 0x0C has bits 2 and 3 and gives 2. Bit 6
    // alone (0x40) gives 0, as does an empty mask.
    for (Row row : std::vector<Row>{{0x0C, 2}, {0x21, 0}, {0x40, 0}, {0, 0}, {0x20, 5}, {0x02, 1}, {0xFFFFFFF0, 4}}) {
        SCOPED_TRACE(row.mask);
        EXPECT_EQ(View(MessageOf(0, 0, 0, row.mask, {}, Texts("", "")))->getLevel(), row.level);
    }
}

TEST(ExtendedMessageTest, TimeStamp)
{
    // The first argument of MessageOf selects how the stamp is read: 1 means 100 ns ticks since
    // 1601, while 0 and 7 return the stored value unchanged.
    EXPECT_EQ(View(MessageOf(0, 1000000, 0, 0, {}, {}))->getTimeStamp().getValue(), 1000000u);
    EXPECT_EQ(View(MessageOf(7, 1000000, 0, 0, {}, {}))->getTimeStamp().getValue(), 1000000u);
    // 2018-01-01 00:00 UTC (GNU date: 1514764800 s after 1970): 959,040,000,000
    // units of 1.25 ms after 1980-01-06, no sub-count.
    unsigned long long const ticks = (1514764800ull + 11644473600ull) * 10000000ull;
    // The ticks add the 11644473600 s between 1601 and 1970. The shift by 16 places the 1.25 ms
    // units above the sub-count.
    EXPECT_EQ(View(MessageOf(1, ticks, 0, 0, {}, {}))->getTimeStamp().getValue(), 959040000000ull << 16);
    // 1 << 63 exceeds the largest signed 64-bit value, so it is refused instead of becoming a
    // negative time.
    EXPECT_TRUE(CatchLang([] { View(MessageOf(1, 1ull << 63, 0, 0, {}, {}))->getTimeStamp(); })
                    .Is<Lang::OutOfRangeException>());

    Bytes bytes = MessageOf(0, 0, 0, 0, {}, {});
    auto* view = reinterpret_cast<ExtendedMessageResponseRecord*>(bytes.data());
    // Each setter writes the stamp's kind along with its value: this overload sets 1, the
    // TimeStamp overload sets it back to 0. Comparing whole images also shows that the other
    // fields stay untouched.
    view->setTimeStamp(System::Time::DateTime::fromTicks(static_cast<long long>(ticks)));
    EXPECT_EQ(bytes, MessageOf(1, ticks, 0, 0, {}, {}));
    view->setTimeStamp(Diag::Log::TimeStamp(0x0102030405060708ull));
    EXPECT_EQ(bytes, MessageOf(0, 0x0102030405060708ull, 0, 0, {}, {}));
}

TEST(ExtendedMessageTest, Texts)
{
    struct Row
    {
        char const* name;
        Bytes message;
        std::string format;
        std::string file;
    };
    Bytes unterminatedName = MessageOf(0, 0, 0, 0, {5}, Texts("x=%d", "main.c"));
    unterminatedName.pop_back();
    std::vector<Row> const rows = {
        {"format and name", MessageOf(0, 0, 0, 0, {5, 6}, Texts("x=%d y=%d", "main.c")), "x=%d y=%d", "main.c"},
        {"empty both", MessageOf(0, 0, 0, 0, {}, Texts("", "")), "", ""},
        // The name ends at the record's end without its NUL.
        {"name cut by the end", unterminatedName, "x=%d", "main.c"},
        // The format's NUL is the last byte: the name starts at end.
        {"name at end", MessageOf(0, 0, 0, 0, {}, {'a', 'b', 0}), "ab", ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The end must come from the row's own copy of the image, since the view points into that
        // same buffer.
        unsigned char const* end = row.message.data() + row.message.size();
        ExtendedMessageResponseRecord const* view = View(row.message);
        EXPECT_EQ(Str(view->getFormatString(end)), row.format);
        EXPECT_EQ(Str(view->getFileName(end)), row.file);
        // The name starts behind the fixed part, the arguments, the format and its NUL: 19 + 4 * 2
        // + 9 + 1 = 37 in the first row. In the last row this equals end, and the pointer is still
        // not null.
        EXPECT_EQ(view->getFileNamePtr(end), view->getFormatString(end).size() + 1 +
                                                 reinterpret_cast<unsigned char const*>(view) + 19 +
                                                 4 * row.message[1]);
    }
}

TEST(ExtendedMessageTest, OutOfRange)
{
    // 19 bytes and one argument: the arguments end past the message.
    Bytes const fixedOnly = MessageOf(0, 0, 0, 0, {}, {});
    Bytes oneArgument = fixedOnly;
    // A count of 1 moves the start of the texts to 19 + 4 = 23, four bytes past the end.
    oneArgument[1] = 1;
    ASSERT_EQ(oneArgument.size(), 19u);
    unsigned char const* end = oneArgument.data() + oneArgument.size();
    ExtendedMessageResponseRecord const* view = View(oneArgument);
    struct Row
    {
        char const* function;
        std::function<void()> call;
    };
    // The first column is the function named in the error: getFileName reports itself, while the
    // hash fails inside getFileNamePtr.
    std::vector<Row> const rows = {
        {"getFormatString", [&] { view->getFormatString(end); }},
        {"getFileNamePtr", [&] { view->getFileNamePtr(end); }},
        {"getFileName", [&] { view->getFileName(end); }},
        {"getFileNamePtr", [&] { view->getHashValue(end); }},
    };
    for (Row const& row : rows) {
        LangThrown const thrown = CatchLang(row.call);
        EXPECT_EQ(thrown.what, "Invalid pointer range");
        EXPECT_EQ(thrown.where, std::string("Diag/ExtendedMessage(16) : ") + row.function);
    }

    // A format without its NUL: no file name; the format runs to end.
    Bytes const open = MessageOf(0, 0, 9, 0, {}, {'a', 'b'});
    end = open.data() + open.size();
    view = View(open);
    EXPECT_EQ(Str(view->getFormatString(end)), "ab");
    EXPECT_EQ(view->getFileNamePtr(end), nullptr);
    EXPECT_EQ(CatchLang([&] { view->getFileName(end); }).what, "Invalid pointer range");
    EXPECT_EQ(view->getHashValue(end), 177573u + 9u);

    // Fewer than the 19 bytes of the fixed part: the cast refuses them.
    Bytes const shortMessage(18, 0);
    EXPECT_TRUE(CatchLang([&] { View(shortMessage); }).Is<Lang::InsufficientBufferException>());
}

TEST(ExtendedMessageTest, OutputString)
{
    struct Row
    {
        char const* name;
        std::vector<std::uint32_t> arguments;
        std::string format;
        std::string output;
    };
    // The conversion decides the sign of a 32-bit argument: 0xFFFFFFFF is -1 under %d and
    // 4294967295 under %u. In printf, %s, %S and %n would use the argument as an address, so here
    // they stay in the output as written.
    std::vector<Row> const rows = {
        // The second argument is not used by the format.
        {"signed, surplus argument", {0xFFFFFFFF, 7}, "%d", "-1"},
        {"several", {5, 0xFFFFFFFE, 255}, "x=%d y=%i z=%02X", "x=5 y=-2 z=FF"},
        {"unsigned of a negative", {0xFFFFFFFF}, "%u", "4294967295"},
        {"text conversion", {1}, "name %s", "name %s"},
        {"wide text conversion", {1}, "%S!", "%S!"},
        {"count conversion", {1}, "n%n", "n%n"},
        {"empty format", {}, "", ""},
        {"missing argument", {}, "v=%d", "v=(empty)"},
        {"no conversion", {3}, "plain 100%% done", "plain 100% done"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes const message = MessageOf(0, 0, 0, 0, row.arguments, Texts(row.format, "f.c"));
        EXPECT_EQ(Str(View(message)->getOutputString(message.data() + message.size())), row.output);
    }
    Bytes oneArgument = MessageOf(0, 0, 0, 0, {}, {});
    oneArgument[1] = 1;
    // The format is fetched first, so the error names getFormatString and not getOutputString.
    EXPECT_EQ(CatchLang([&] { View(oneArgument)->getOutputString(oneArgument.data() + 19); }).where,
              "Diag/ExtendedMessage(16) : getFormatString");
}

TEST(ExtendedMessageTest, HashValue)
{
    // Expected values: 33 x djb2(name) + line, computed with Python.
    struct Row
    {
        char const* name;
        Bytes message;
        unsigned long long hash;
    };
    // djb2 starts at 5381 and multiplies by 33 before adding each byte: "a" gives 177573 + 97 =
    // 177670, and 33 times that is 5863110. The line number is added last, as in 177573 + 7 =
    // 177580, and the format "%d" of that row has no effect.
    std::vector<Row> const rows = {
        {"a, line 0", MessageOf(0, 0, 0, 0, {}, Texts("", "a")), 5863110ull},
        {"empty, line 7", MessageOf(0, 0, 7, 0, {}, Texts("%d", "")), 177580ull},
        {"path, line 1234", MessageOf(0, 0, 1234, 0, {1}, Texts("v %d", "modem/lte/rrc.c")),
         13673099173993592068ull},
        // Bytes above 0x7F count unsigned; the sum wraps modulo 2^64.
        {"20 x 0xFF", MessageOf(0, 0, 0, 0, {}, Texts("", std::string(20, '\xFF'))), 17479249608806341585ull},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(View(row.message)->getHashValue(row.message.data() + row.message.size()), row.hash);
    }
}

} // namespace
