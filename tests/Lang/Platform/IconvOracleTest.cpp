// The strict conversions checked against glibc's iconv: every Unicode scalar
// value through all three encodings, and random byte and unit strings
// accepted or refused alike.
#include "Lang/String.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Support/Thrown.h"

using Lang::String;
using Lang::StringUtf16;
using Lang::StringUtf32;

namespace {

// One iconv conversion descriptor; both machines we run on are
// little-endian, but units are still assembled byte by byte.
class Iconv
{
public:
    // iconv_open signals failure with -1 cast to iconv_t, not with a null pointer. It takes the
    // target encoding first, the same order as this constructor.
    Iconv(char const* to, char const* from) : mHandle(iconv_open(to, from))
    {
        EXPECT_NE(mHandle, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
    }
    ~Iconv() { iconv_close(mHandle); }

    // The converted bytes, or nothing when iconv refuses the input (an
    // invalid or a cut-off sequence).
    std::optional<std::string> convert(std::string const& in)
    {
        // Null buffers put the descriptor back into its initial state, so a refused string cannot
        // influence the next one when a descriptor is reused across the random tests.
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        // The largest growth is from one ASCII byte to four UTF-32 bytes, so output space cannot
        // run out and be mistaken for a refusal.
        std::string out(in.size() * 4 + 16, '\0');
        // iconv wants a pointer to non-const char for its input, though it only moves the pointer.
        char* inp = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* outp = out.data();
        size_t outLeft = out.size();
        if (iconv(mHandle, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::nullopt;
        // outLeft counts the bytes not used, so this trims the string to what was written.
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t mHandle;
};

// Low byte first, whatever the machine's own order: 0x1F600 becomes 00 F6 01 00.
std::string Utf32Le(StringUtf32 const& s)
{
    std::string out;
    for (wchar_t c : s)
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(static_cast<std::uint32_t>(c) >> (8 * i));
    return out;
}

// Low byte first, so 0xD83D becomes 3D D8.
std::string Utf16Le(StringUtf16 const& s)
{
    std::string out;
    for (unsigned short u : s) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// Reverses Utf32Le by taking each group of four from its highest byte down. The cast to unsigned
// char keeps bytes from 0x80 up from being sign-extended over the bits already gathered. A
// remainder shorter than four bytes is ignored.
StringUtf32 FromUtf32Le(std::string const& bytes)
{
    std::vector<wchar_t> units;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t u = 0;
        for (int k = 3; k >= 0; --k)
            u = (u << 8) | static_cast<unsigned char>(bytes[i + k]);
        units.push_back(static_cast<wchar_t>(u));
    }
    return StringUtf32(units.data(), units.size());
}

} // namespace

TEST(IconvOracle, EveryScalarValueRoundTripsThroughAllEncodings)
{
    std::vector<wchar_t> all;
    // The surrogates are skipped because they are not scalar values and the strict encodings
    // refuse them. That leaves 0x110000 - 0x800 = 1,112,064 characters, NUL among them, so the
    // lengths are passed explicitly.
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(static_cast<wchar_t>(c));
    StringUtf32 const u32(all.data(), all.size());

    String const u8(u32);
    StringUtf16 const u16(u8);
    std::string const u32Bytes = Utf32Le(u32);

    std::optional<std::string> iconvU8 = Iconv("UTF-8", "UTF-32LE").convert(u32Bytes);
    ASSERT_TRUE(iconvU8.has_value());
    // EXPECT_TRUE on a comparison reports a mismatch without printing strings of over a million
    // characters.
    EXPECT_TRUE(u8.str() == *iconvU8);

    std::optional<std::string> iconvU16 = Iconv("UTF-16LE", "UTF-8").convert(u8.str());
    ASSERT_TRUE(iconvU16.has_value());
    EXPECT_TRUE(Utf16Le(u16) == *iconvU16);

    // The remaining pairs of encodings, in both directions, are checked against the strings
    // already compared with iconv.
    EXPECT_TRUE(StringUtf16(u32) == u16);
    EXPECT_TRUE(StringUtf32(u16) == u32);
    EXPECT_TRUE(StringUtf32(u8) == u32);
    EXPECT_TRUE(String(u16) == u8);
    EXPECT_TRUE(FromUtf32Le(*Iconv("UTF-32LE", "UTF-16LE").convert(Utf16Le(u16))) == u32);
}

TEST(IconvOracle, RandomUtf8IsAcceptedOrRefusedAlike)
{
    // Strings of one to six pieces, each a well-formed character of one to
    // four bytes or a byte drawn from the classes that matter to a decoder
    // (leads, continuation bytes, bytes never legal).
    static unsigned char const kRanges[][2] = {
        {0x00, 0x7F}, {0x80, 0x8F}, {0x90, 0x9F}, {0xA0, 0xBF}, {0xC0, 0xC1}, {0xC2, 0xDF}, {0xE0, 0xE0},
        {0xE1, 0xEC}, {0xED, 0xED}, {0xEE, 0xEF}, {0xF0, 0xF0}, {0xF1, 0xF3}, {0xF4, 0xF4}, {0xF5, 0xFF},
    };
    // A limit is picked first and then a value below it, which keeps short characters common. A
    // uniform draw up to 0x110000 would give mostly four-byte ones.
    static std::uint32_t const kLimits[] = {0x80, 0x800, 0x10000, 0x110000};
    // The fixed seed lets a failure show up again when the same build is rerun.
    std::mt19937 random(2010);
    Iconv toUtf32("UTF-32LE", "UTF-8");
    int accepted = 0;
    for (int i = 0; i < 60000; ++i) {
        std::string bytes;
        for (unsigned piece = 1 + random() % 6; piece > 0; --piece) {
            if (random() % 5 < 3) {
                std::uint32_t c = random() % kLimits[random() % 4];
                // toStorage would encode a surrogate without complaint, so those values are moved
                // down to D000 to D7FF to keep this piece well formed.
                if (c >= 0xD800 && c <= 0xDFFF)
                    c -= 0x800;
                char unit[4];
                bytes.append(unit, Lang::Platform::Utf8::toStorage(static_cast<wchar_t>(c), unit, unit + 4) - unit);
            } else {
                auto const& range = kRanges[random() % std::size(kRanges)];
                // Both bounds are included, hence the + 1; for E0 to E0 the remainder is 0 and the
                // lead itself comes out.
                bytes += static_cast<char>(range[0] + random() % (range[1] - range[0] + 1));
            }
        }
        // Stays empty when the conversion throws, because the assignment is then never reached.
        std::optional<StringUtf32> ours;
        std::string failure = Thrown([&] { ours = StringUtf32(bytes.data(), bytes.size()); });
        std::optional<std::string> theirs = toUtf32.convert(bytes);
        // An ASSERT, since the code below dereferences theirs whenever ours holds a value.
        ASSERT_EQ(ours.has_value(), theirs.has_value()) << failure << " for " << testing::PrintToString(bytes);
        if (ours) {
            ++accepted;
            EXPECT_TRUE(*ours == FromUtf32Le(*theirs)) << testing::PrintToString(bytes);
        } else {
            // Only an illegal or a cut-off sequence may be reported. Type c would mean that the
            // converter tried to read a character at the very end.
            EXPECT_TRUE(failure.rfind("invalid_argument: illegal UTF-8 sequence", 0) == 0 ||
                        failure.rfind("range_error: Invalid pointer range passed to toChar: type=h", 0) == 0)
                << failure;
        }
    }
    // Both outcomes must be well represented for the comparison to mean much.
    EXPECT_GT(accepted, 3000);
    EXPECT_LT(accepted, 57000);
}

TEST(IconvOracle, RandomUtf16IsAcceptedOrRefusedAlike)
{
    // Each range is equally likely, so two units in five are surrogates; drawn uniformly from all
    // 16-bit values it would be one in 32.
    static unsigned const kRanges[][2] = {
        {0x0000, 0x007F}, {0x0080, 0xD7FF}, {0xD800, 0xDBFF}, {0xDC00, 0xDFFF}, {0xE000, 0xFFFF},
    };
    std::mt19937 random(2011);
    Iconv toUtf32("UTF-32LE", "UTF-16LE");
    int accepted = 0;
    for (int i = 0; i < 60000; ++i) {
        std::vector<unsigned short> units(1 + random() % 6);
        for (unsigned short& u : units) {
            auto const& range = kRanges[random() % std::size(kRanges)];
            u = static_cast<unsigned short>(range[0] + random() % (range[1] - range[0] + 1));
        }
        // Built outside Thrown: holding lone surrogates is allowed, and only the conversion below
        // may refuse them.
        StringUtf16 const text(units.data(), units.size());
        std::optional<StringUtf32> ours;
        std::string failure = Thrown([&] { ours = StringUtf32(text); });
        std::optional<std::string> theirs = toUtf32.convert(Utf16Le(text));
        ASSERT_EQ(ours.has_value(), theirs.has_value()) << failure;
        if (ours) {
            ++accepted;
            EXPECT_TRUE(*ours == FromUtf32Le(*theirs));
        } else {
            EXPECT_TRUE(failure.find("UTF-16") != std::string::npos) << failure;
        }
    }
    EXPECT_GT(accepted, 3000);
    EXPECT_LT(accepted, 57000);
}
