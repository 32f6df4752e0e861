// The string buffer and string streams in the three widths: line ends,
// seeking, app and ate, putting back, and the insertion of numbers, bools
// and characters (which a 16-bit standard stream cannot do at all).
#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <string>

#include "Lang/String.h"
#include "TextStreamSupport.h"
#include "Xtl/Getline.h"
#include "Xtl/StringStream.h"

namespace {

// Runs each typed test once per encoding, with its texts spelled as plain bytes. Write and Put
// widen bytes to units of E on the way in and Text narrows the result on the way out, so one table
// of char literals serves all three widths. Narrow fails the test on a unit of 256 or more, so
// Text suits only content below that.
template <class E>
class StringStreamTest : public ::testing::Test
{
protected:
    typedef typename E::Storage C;
    typedef typename E::Traits T;
    typedef std::basic_string<C, T> Units;
    typedef Xtl::BasicOstringStream<E> Ostring;
    typedef Xtl::BasicStringStream<E> Stream;

    static std::string Text(Ostring const& s) { return Narrow(s.str().str()); }
    static std::string Text(Stream const& s) { return Narrow(s.str().str()); }

    static void Write(std::basic_ostream<C, T>& os, std::string const& bytes)
    {
        Units units = Widen<E>(bytes);
        os.write(units.data(), static_cast<std::streamsize>(units.size()));
    }

    // Each byte through overflow (put) rather than xsputn (write).
    static void Put(std::basic_ostream<C, T>& os, std::string const& bytes)
    {
        // Going through unsigned char keeps a byte above 0x7F from being sign-extended where char
        // is signed: 0xE9 stays 0xE9 in a 16-bit unit instead of turning into 0xFFE9.
        for (char c : bytes)
            os.put(static_cast<C>(static_cast<unsigned char>(c)));
    }
};

TYPED_TEST_SUITE(StringStreamTest, AllEncodings);

TYPED_TEST(StringStreamTest, LineEnds)
{
    struct Row
    {
        std::ios_base::openmode extra;
        char const* written;
        char const* text;
    };
    // Without binary a CR is dropped and an LF is stored as CR LF, so "a\r\nb" comes out unchanged
    // instead of gaining a second CR, and a lone "\r" leaves nothing. With binary the units are
    // stored as given.
    Row const rows[] = {
        {{}, "a\nb", "a\r\nb"},
        {{}, "a\r\nb", "a\r\nb"},
        {{}, "\r", ""},
        {{}, "\n\r\n", "\r\n\r\n"},
        {std::ios_base::binary, "a\r\nb\rc\n", "a\r\nb\rc\n"},
    };
    // Bulk and single-unit writes take separate paths through the buffer, so each row runs through
    // both and must give the same text.
    for (Row const& row : rows) {
        typename TestFixture::Ostring bulk(row.extra);
        TestFixture::Write(bulk, row.written);
        EXPECT_EQ(TestFixture::Text(bulk), row.text) << row.written;
        typename TestFixture::Ostring single(row.extra);
        TestFixture::Put(single, row.written);
        EXPECT_EQ(TestFixture::Text(single), row.text) << row.written;
    }
}

TYPED_TEST(StringStreamTest, PutPositionsAndApp)
{
    typename TestFixture::Ostring os(std::ios_base::out);
    TestFixture::Write(os, "a\n");
    EXPECT_EQ(static_cast<long long>(os.tellp()), 3); // a CR LF

    typename TestFixture::Ostring over(std::ios_base::out);
    TestFixture::Write(over, "abc");
    // Seeking moves the put index without cutting the text, so the x replaces the b and the c
    // after it survives.
    over.seekp(1);
    TestFixture::Put(over, "x");
    EXPECT_EQ(TestFixture::Text(over), "axc");

    typename TestFixture::Ostring app(std::ios_base::app);
    TestFixture::Write(app, "abc");
    // In app mode a write goes to the end wherever the put index was moved, so this seek does not
    // make the x land on the b.
    app.seekp(1);
    TestFixture::Put(app, "x");
    EXPECT_EQ(TestFixture::Text(app), "abcx");
}

TYPED_TEST(StringStreamTest, SeekTable)
{
    using std::ios_base;
    ios_base::openmode const both = ios_base::in | ios_base::out;
    struct Row
    {
        long long offset;
        ios_base::seekdir direction;
        ios_base::openmode which;
        long long result; // the text is "abcdefgh", both indexes at 5 before each seek
    };
    // The offset is added to 0, 5 or 8 for beg, cur or end, and a sum from 0 to 8 is accepted, the
    // end included: 5 + 3 gives 8, 5 + 4 fails. An offset of -1 fails from each direction, even
    // where the sum would fit, as 8 - 1 = 7 does. A seek from cur with both indexes, or with
    // neither selected, fails too. The largest offset would overflow if 5 were added to it, so the
    // range has to be checked without forming that sum.
    Row const rows[] = {
        {3, ios_base::beg, both, 3},
        {0, ios_base::beg, ios_base::in, 0},
        {8, ios_base::beg, both, 8},
        {9, ios_base::beg, both, -1},
        {-2, ios_base::beg, both, -1},
        {-1, ios_base::beg, both, -1},
        {0, ios_base::end, both, 8},
        {-8, ios_base::end, ios_base::out, 0},
        {-9, ios_base::end, both, -1},
        {std::numeric_limits<long long>::min(), ios_base::end, both, -1},
        {std::numeric_limits<long long>::min(), ios_base::cur, ios_base::out, -1},
        {std::numeric_limits<long long>::max(), ios_base::cur, ios_base::in, -1},
        {1, ios_base::end, both, -1},
        {-1, ios_base::end, both, -1},
        {-2, ios_base::cur, ios_base::in, 3},
        {-1, ios_base::cur, ios_base::in, -1},
        {-1, ios_base::cur, ios_base::out, -1},
        {3, ios_base::cur, ios_base::out, 8},
        {4, ios_base::cur, ios_base::out, -1},
        {-6, ios_base::cur, ios_base::in, -1},
        {1, ios_base::cur, both, -1},
        {0, ios_base::beg, ios_base::openmode(), -1},
    };
    for (Row const& row : rows) {
        typename TestFixture::Stream s(both);
        TestFixture::Write(s, "abcdefgh");
        auto* buffer = s.rdbuf();
        // Writing moves only the put index, so an absolute seek brings both to 5; a seek from cur
        // could not, since it is refused for both at once.
        ASSERT_EQ(static_cast<long long>(buffer->pubseekpos(5, both)), 5);
        long long const got = static_cast<long long>(buffer->pubseekoff(row.offset, row.direction, row.which));
        EXPECT_EQ(got, row.result) << row.offset << " " << row.direction << " " << row.which;
        if (row.result == -1) {
            // A failure changes nothing: both indexes still stand at 5.
            EXPECT_EQ(static_cast<long long>(buffer->pubseekoff(0, ios_base::cur, ios_base::in)), 5);
            EXPECT_EQ(static_cast<long long>(buffer->pubseekoff(0, ios_base::cur, ios_base::out)), 5);
        }
    }
}

TYPED_TEST(StringStreamTest, ReadingTranslatesNothingAndPutsBack)
{
    typename TestFixture::Stream s(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    TestFixture::Write(s, "a\r\nbc");
    auto* buffer = s.rdbuf();
    typedef typename TestFixture::T T;
    // sgetc looks at the unit without moving; sbumpc returns the same unit and moves the get index
    // to 1, which leaves one unit to put back.
    EXPECT_EQ(buffer->sgetc(), 'a');
    EXPECT_EQ(buffer->sbumpc(), 'a');
    // Putting back another character replaces the one read.
    EXPECT_EQ(buffer->sputbackc(typename TestFixture::C('z')), 'z');
    EXPECT_EQ(buffer->sputbackc(typename TestFixture::C('y')), T::eof()); // get index 0
    std::string read;
    // Reading resumes at index 0, where the z now stands, and runs to the end of the text.
    for (auto c = buffer->sbumpc(); c != T::eof(); c = buffer->sbumpc())
        read.push_back(static_cast<char>(c));
    EXPECT_EQ(read, "z\r\nbc");
    // The put-back character went into the stored text itself, so str() shows it as well.
    EXPECT_EQ(TestFixture::Text(s), "z\r\nbc");
    EXPECT_EQ(buffer->sungetc(), T::eof()); // putting back end-of-file fails

    // Without in nothing is read or put back; without out overflow refuses.
    typename TestFixture::Stream writeOnly(std::ios_base::out);
    TestFixture::Write(writeOnly, "ab");
    EXPECT_EQ(writeOnly.rdbuf()->sgetc(), T::eof());
    typename TestFixture::Stream readOnly(std::ios_base::in);
    EXPECT_EQ(readOnly.rdbuf()->sputc(typename TestFixture::C('a')), T::eof());
    TestFixture::Write(readOnly, "ab"); // bulk writes reach the text whatever the mode
    EXPECT_EQ(TestFixture::Text(readOnly), "ab");
}

TYPED_TEST(StringStreamTest, NumbersBoolsAndCharacters)
{
    typedef typename TestFixture::C C;
    struct Row
    {
        std::string (*write)();
        char const* text;
    };
    // Each body gets a fresh stream, so hex, boolalpha or a fill character set in one expectation
    // cannot leak into the next.
    auto make = [](auto&& body) {
        typename TestFixture::Ostring os(std::ios_base::out);
        body(os);
        EXPECT_TRUE(os.good());
        return TestFixture::Text(os);
    };
    EXPECT_EQ(make([](auto& os) { os << 42 << ' ' << -7 << ' ' << 0u; }), "42 -7 0");
    EXPECT_EQ(make([](auto& os) { os << static_cast<short>(-300) << ',' << static_cast<unsigned short>(65535); }),
              "-300,65535");
    // The smallest value is written as a subtraction because 9223372036854775808 does not fit a
    // long long, and the minus sign is not part of the literal.
    EXPECT_EQ(make([](auto& os) { os << (-9223372036854775807LL - 1) << ',' << 18446744073709551615ULL; }),
              "-9223372036854775808,18446744073709551615");
    EXPECT_EQ(make([](auto& os) { os << true << false << std::boolalpha << ' ' << true << ' ' << false; }),
              "10 true false");
    EXPECT_EQ(make([](auto& os) { os << std::hex << 255 << ' ' << std::showbase << 255 << ' ' << std::uppercase << 255; }),
              "ff 0xff 0XFF");
    // showbase puts a 0 before a nonzero octal number, so 8 gives 010, while zero stays a single
    // 0.
    EXPECT_EQ(make([](auto& os) { os << std::oct << std::showbase << 8 << ' ' << 0 << std::dec << ' ' << std::showpos << 5; }),
              "010 0 +5");
    // A negative short is shown from its own 16 bits; widened to int first, it would print as
    // ffffffff.
    EXPECT_EQ(make([](auto& os) { os << std::hex << static_cast<short>(-1); }), "ffff");
    EXPECT_EQ(make([](auto& os) { os << 'a' << "bc" << static_cast<unsigned char>('d'); }), "abcd");
    // The width applies to one insertion and then falls back to 0, so the bars are not padded.
    EXPECT_EQ(make([](auto& os) { os << std::setw(5) << 42 << '|' << std::left << std::setw(4) << 'x' << '|'; }),
              "   42|x   |");
    EXPECT_EQ(make([](auto& os) { os << std::setw(6) << std::internal << -42; }), "-   42");
    // "ab" is filled to four characters, while 1.5 already has three and gets no fill. The fill
    // character has to be of the stream's own unit type, hence the cast to C.
    EXPECT_EQ(make([](auto& os) {
        os.fill(C('*'));
        os << std::setw(4) << "ab" << std::setw(3) << 1.5;
    }),
              "**ab1.5");
    // The explicit length of 5 keeps the NUL written by std::ends in the expected text; built from
    // the literal alone, the string would stop before it. std::endl goes through the same LF to CR
    // LF translation as other text.
    EXPECT_EQ(make([](auto& os) { os << "x" << std::endl << "y" << std::ends; }), std::string("x\r\ny\0", 5));
    EXPECT_EQ(make([](auto& os) { os << "x" << std::flush << "y"; }), "xy");
    // A bool pads to the width and takes showpos in every width, whatever
    // the standard library's own char stream does.
    EXPECT_EQ(make([](auto& os) { os << std::setw(6) << std::boolalpha << true << '|' << std::noboolalpha << std::showpos << true; }),
              "  true|+1");
    // A null text sets badbit, and nothing after it is written.
    typename TestFixture::Ostring nulled(std::ios_base::out);
    nulled << "a" << static_cast<char const*>(nullptr) << "b";
    EXPECT_TRUE(nulled.bad());
    EXPECT_EQ(TestFixture::Text(nulled), "a");
}

TYPED_TEST(StringStreamTest, NumbersWithExceptionsOn)
{
    // A standard 16-bit stream sets badbit here and, with exceptions on,
    // throws std::bad_cast from the missing facets.
    typename TestFixture::Ostring os(std::ios_base::out);
    // With both bits in the mask, an insertion that sets either one throws, so the single check
    // below covers the whole chain.
    os.exceptions(std::ios_base::badbit | std::ios_base::failbit);
    EXPECT_NO_THROW(os << 42 << ' ' << true << ' ' << 2.5 << std::setw(3) << 'c' << std::endl);
    EXPECT_EQ(TestFixture::Text(os), "42 1 2.5  c\r\n");
}

TYPED_TEST(StringStreamTest, WidthOfDouble)
{
    typename TestFixture::Ostring os(std::ios_base::out);
    // Five blanks and "1.5" fill the width of 8; the second number follows directly.
    os.width(8);
    os << 1.5;
    os << 2.5; // the width was reset
    EXPECT_EQ(TestFixture::Text(os), "     1.52.5");
}

TEST(StringStream, WideUnitsAndTexts)
{
    Xtl::BasicOstringStream<Lang::Platform::Utf16> os16(std::ios_base::out);
    unsigned short const text16[] = {0x263A, 'a', 0, 'b', 0};
    os16 << text16; // stops at NUL
    // put takes a single code unit and does not ask for a matching low surrogate, so a lone 0xD83D
    // is stored as it is.
    os16.put(0xD83D);
    EXPECT_EQ(os16.str().str(), (std::basic_string<unsigned short, Lang::Platform::Utf16::Traits>{0x263A, 'a', 0xD83D}));

    Xtl::BasicOstringStream<Lang::Platform::Utf32> os32(std::ios_base::out);
    // The char 0xE9 must arrive as U+00E9, by zero extension, even where char is signed.
    os32 << L"\u263A" << L'x' << std::wstring(L"yz") << static_cast<char>(0xE9);
    EXPECT_EQ(os32.str().str(), std::wstring(L"\u263Axyz\u00E9"));
}

TEST(StringStream, InputStringStreamWithAte)
{
    Lang::String const text("a\r\nb");
    Xtl::BasicIstringStream<Lang::Platform::Utf8> in(text, std::ios_base::ate);
    // Seeking by 0 from cur reports an index without moving it. ate places the put index behind
    // the four units and leaves the get index at 0, so the whole text can still be read.
    EXPECT_EQ(static_cast<long long>(in.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::out)), 4);
    EXPECT_EQ(static_cast<long long>(in.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in)), 0);
    // The parentheses around the first iterator keep this line from being parsed as a function
    // declaration.
    std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, "a\r\nb");
}

TEST(StringStream, Getline)
{
    struct Row
    {
        std::string text;
        wchar_t delimiter;
        std::vector<std::string> lines;
    };
    // Only one CR before the LF is removed, so "a\r\r\nb" keeps its first. A line is cut at a NUL
    // and the rest up to the delimiter is lost, which is why the y is missing. A text that ends
    // with its delimiter gives no extra empty line.
    Row const rows[] = {
        {"ab\r\ncd\n\nef", L'\n', {"ab", "cd", "", "ef"}},
        {"a\r\r\nb", L'\n', {"a\r", "b"}},
        {std::string("x\0y\nz", 5), L'\n', {"x", "z"}},
        {"<tag>text<end>", L'>', {"<tag", "text<end"}},
        {"one<two<", L'<', {"one", "two"}},
        {"p>q", static_cast<wchar_t>(0x13E), {"p", "q"}}, // the low eight bits: '>'
    };
    for (Row const& row : rows) {
        // Passing the size carries the row with an embedded NUL over whole.
        Xtl::BasicIstringStream<Lang::Platform::Utf8> in(Lang::String(row.text.data(), row.text.size()));
        std::vector<std::string> lines;
        Lang::String line("old");
        while (Lang::getline(in, line, row.delimiter))
            lines.emplace_back(line.str());
        EXPECT_EQ(lines, row.lines) << row.text;
        // The call that fails and ends the loop still empties the line, so neither "old" nor the
        // last line read stays behind.
        EXPECT_TRUE(line.empty());
    }
}

} // namespace
