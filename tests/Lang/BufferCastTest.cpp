// Buffer casts: a record is returned only from a range that holds it all;
// short and reversed ranges throw with their exact messages.
#include "Lang/BufferCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "Support/LangThrown.h"

// Records of the log library's names and sizes, packed as the real ones are.
namespace Diag {
struct [[gnu::packed]] CommandRecord
{
    unsigned char code;
};
} // namespace Diag

namespace Diag::Log {
struct [[gnu::packed]] Record
{
    unsigned short length;
    unsigned short logCode;
    unsigned long long timeStamp;
};
} // namespace Diag::Log

namespace System::Net::Hdlc {
struct [[gnu::packed]] Crc16Ccit
{
    unsigned char crc[2];
};
} // namespace System::Net::Hdlc

static_assert(sizeof(Diag::CommandRecord) == 1);
static_assert(sizeof(Diag::Log::Record) == 12);
static_assert(sizeof(System::Net::Hdlc::Crc16Ccit) == 2);

namespace {

unsigned char gBytes[64];

// The outcome of a cast of [start, start + length) by start and end.
template <class T>
LangThrown CastRange(unsigned long long length)
{
    unsigned char const* const start = gBytes + 8;
    return CatchLang([&] { Lang::buffer_cast<T>(start, start + length); });
}

template <class T>
LangThrown CastLength(unsigned long long length)
{
    return CatchLang([&] { Lang::buffer_cast<T>(gBytes, length); });
}

TEST(BufferCast, ShortRangesNameTheRecordAndItsSize)
{
    struct Case
    {
        LangThrown thrown;
        char const* message; // "" when the cast succeeds
    } const cases[] = {
        {CastRange<Diag::Log::Record const*>(12), ""},
        {CastRange<Diag::Log::Record const*>(13), ""},
        {CastRange<Diag::Log::Record const*>(11), "Insufficient bytes (11) for cast to N4Diag3Log6RecordE (12)"},
        {CastRange<Diag::Log::Record const*>(5), "Insufficient bytes (5) for cast to N4Diag3Log6RecordE (12)"},
        {CastRange<Diag::Log::Record const*>(0), "Insufficient bytes (0) for cast to N4Diag3Log6RecordE (12)"},
        {CastLength<Diag::Log::Record*>(11), "Insufficient bytes (11) for cast to N4Diag3Log6RecordE (12)"},
        {CastRange<Diag::CommandRecord const*>(1), ""},
        {CastRange<Diag::CommandRecord const*>(0), "Insufficient bytes (0) for cast to N4Diag13CommandRecordE (1)"},
        {CastLength<System::Net::Hdlc::Crc16Ccit*>(1),
         "Insufficient bytes (1) for cast to N6System3Net4Hdlc9Crc16CcitE (2)"},
        {CastRange<unsigned short const*>(1), "Insufficient bytes (1) for cast to t (2)"},
        {CastRange<unsigned int const*>(3), "Insufficient bytes (3) for cast to j (4)"},
        {CastLength<unsigned long long*>(7), "Insufficient bytes (7) for cast to y (8)"},
        {CastLength<unsigned long long const*>(8), ""},
    };
    for (Case const& c : cases) {
        if (*c.message == '\0') {
            EXPECT_EQ(c.thrown.type, nullptr) << c.thrown.what;
            continue;
        }
        EXPECT_TRUE(c.thrown.Is<Lang::InsufficientBufferException>()) << c.message;
        EXPECT_EQ(c.thrown.what, c.message);
        EXPECT_TRUE(std::regex_match(c.thrown.where, std::regex(R"(Lang/BufferCast\(\d+\) : buffer_cast)")))
            << c.thrown.where;
    }
}

TEST(BufferCast, ReturnsTheStartUnchanged)
{
    unsigned char* const start = gBytes + 3; // unaligned for every record
    unsigned char const* const constStart = start;
    EXPECT_EQ(static_cast<void*>(Lang::buffer_cast<Diag::Log::Record*>(start, 12ull)), start);
    EXPECT_EQ(static_cast<void*>(Lang::buffer_cast<Diag::Log::Record*>(start, start + 12)), start);
    EXPECT_EQ(static_cast<void const*>(Lang::buffer_cast<Diag::Log::Record const*>(constStart, 12ull)), start);
    EXPECT_EQ(static_cast<void const*>(Lang::buffer_cast<Diag::Log::Record const*>(constStart, constStart + 40)),
              start);
    // The start is not tested: a null start with a sufficient length is
    // returned as it is.
    EXPECT_EQ(Lang::buffer_cast<unsigned int const*>(static_cast<unsigned char const*>(nullptr), 4ull), nullptr);
}

// A reversed range is an error of the pointers, whatever its distance, and
// never reported as a short range.
TEST(BufferCast, ReversedRangeThrowsInvalidPointers)
{
    unsigned char* const start = gBytes + 20;
    for (long distance : {1, 12, 20}) {
        LangThrown const mutableRange = CatchLang([&] { Lang::buffer_cast<Diag::Log::Record*>(start, start - distance); });
        EXPECT_TRUE(mutableRange.Is<Lang::Exception>());
        EXPECT_EQ(mutableRange.what, "invalid buffer pointers");
        EXPECT_TRUE(std::regex_match(mutableRange.where, std::regex(R"(Lang/BufferCast\(\d+\) : buffer_cast)")));
        unsigned char const* const constStart = start;
        LangThrown const constRange =
            CatchLang([&] { Lang::buffer_cast<Diag::CommandRecord const*>(constStart, constStart - distance); });
        EXPECT_TRUE(constRange.Is<Lang::Exception>());
        EXPECT_EQ(constRange.what, "invalid buffer pointers");
    }
}

} // namespace
