// The throw convention: what a catcher sees of the location, the cut at 511
// characters, every class thrown as a copy of its own class, and traces and
// assertion reports that write nothing anywhere.
#include "Lang/Throw.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "Lang/Debugger.h"
#include "Lang/ErrnoException.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"
#include "Lang/Trace.h"
#include "Support/LangThrown.h"
#include "Support/LogCapture.h"
#include "Support/Thrown.h"

namespace {

// A named function, because LANG_THROW takes the function name from where it stands. The source
// and line are arguments and need not match this file. The cut-off test calls it again after a
// longer location.
void openSample()
{
    LANG_THROW("Diag/Log/File", 211, Lang::Exception("Unable to open file"));
}

// Throws from its constructor for negative ticks, to show which name LANG_THROW records there.
struct DateTime
{
    explicit DateTime(long long ticks)
    {
        if (ticks < 0)
            LANG_THROW("System/Time/DateTime", 97,
                       Lang::OutOfRangeException("ticks", ticks, 0ll, 2650467743999999999ll));
    }
};

TEST(Throw, CatcherSeesMessageAndLocation)
{
    LangThrown const t = CatchLang(openSample);
    EXPECT_TRUE(t.Is<Lang::Exception>());
    EXPECT_EQ(t.what, "Unable to open file");
    EXPECT_EQ(t.where, "Diag/Log/File(211) : openSample");

    // A constructor is named by its class.
    LangThrown const c = CatchLang([] { DateTime(-5); });
    EXPECT_TRUE(c.Is<Lang::OutOfRangeException>());
    // With bounds given the message includes them; the form without bounds, used in the next test,
    // ends after "out of range".
    EXPECT_EQ(c.what, "ticks (-5) out of range [0, 2650467743999999999]");
    EXPECT_EQ(c.where, "System/Time/DateTime(97) : DateTime");
}

// Each class of the family leaves the throw as itself, with both texts.
TEST(Throw, EachClassIsThrownAsItself)
{
    // Kept in a constant and passed in, so the message does not depend on what errno holds at the
    // time of the throw.
    int const error = ENOSPC;
    LangThrown const thrown[] = {
        CatchLang([] { LANG_THROW_IN("A", 1, "a", Lang::Exception("plain")); }),
        CatchLang([] { LANG_THROW_IN("B", 2, "b", Lang::NullPointerException(typeid(long long))); }),
        CatchLang([] { LANG_THROW_IN("C", 3, "c", Lang::OutOfRangeException("index", 9ull)); }),
        CatchLang([&] { LANG_THROW_IN("D", 4, "d", Lang::ErrnoException("fwrite failed", error)); }),
        CatchLang([] { LANG_THROW_IN("E", 5, "e", Lang::InsufficientBufferException("short")); }),
    };
    EXPECT_TRUE(thrown[0].Is<Lang::Exception>());
    EXPECT_TRUE(thrown[1].Is<Lang::NullPointerException>());
    EXPECT_TRUE(thrown[2].Is<Lang::OutOfRangeException>());
    EXPECT_TRUE(thrown[3].Is<Lang::ErrnoException>());
    EXPECT_TRUE(thrown[4].Is<Lang::InsufficientBufferException>());
    EXPECT_EQ(thrown[0].what, "plain");
    // The x is the compiler's type name for long long, taken from the typeid.
    EXPECT_EQ(thrown[1].what, "NULL x pointer");
    EXPECT_EQ(thrown[2].what, "index (9) out of range");
    // 39 characters cover "fwrite failed: " (15), the system's text (23) and the full stop;
    // whatever follows is not compared.
    EXPECT_EQ(thrown[3].what.substr(0, 39), "fwrite failed: No space left on device.");
    EXPECT_EQ(thrown[4].what, "short");
    EXPECT_EQ(thrown[0].where, "A(1) : a");
    EXPECT_EQ(thrown[1].where, "B(2) : b");
    EXPECT_EQ(thrown[2].where, "C(3) : c");
    EXPECT_EQ(thrown[3].where, "D(4) : d");
    EXPECT_EQ(thrown[4].where, "E(5) : e");
}

// The limit applies to the whole location and not to each part. A source of 600 characters uses it
// up, so neither line nor function appears, while the message is unaffected.
TEST(Throw, LocationIsCutAt511Characters)
{
    std::string const source(600, 's');
    LangThrown const longSource = CatchLang([&] { LANG_THROW_IN(source.c_str(), 7, "f", Lang::Exception("m")); });
    EXPECT_EQ(longSource.where, source.substr(0, 511));
    EXPECT_EQ(longSource.what, "m");

    // 500 + "(12345) : " leaves one character of the function name.
    std::string const near(500, 'n');
    LangThrown const cutName =
        CatchLang([&] { LANG_THROW_IN(near.c_str(), 12345, "getPacket", Lang::Exception("m")); });
    EXPECT_EQ(cutName.where, near + "(12345) : g");
    EXPECT_EQ(cutName.where.size(), 511u);

    // The next throw from this source file reports its own location, with
    // nothing left over from the longer one.
    EXPECT_EQ(CatchLang(openSample).where, "Diag/Log/File(211) : openSample");
}

// The line is printed as a signed int: the sign is kept, and the largest value appears with all
// ten digits.
TEST(Throw, NegativeAndLargeLines)
{
    EXPECT_EQ(CatchLang([] { LANG_THROW_IN("F", -3, "f", Lang::Exception("m")); }).where, "F(-3) : f");
    EXPECT_EQ(CatchLang([] { LANG_THROW_IN("F", 2147483647, "f", Lang::Exception("m")); }).where,
              "F(2147483647) : f");
}

// The helper returns the very object it was given, under its own type. A throw expression copies
// the static type, so returning a base class reference would lose the derived class.
TEST(Throw, HelperSetsTheLocationOfTheGivenObject)
{
    Lang::NullPointerException const e("Packet implementation ptr is null");
    Lang::NullPointerException const& same = Lang::Private::throwHelper(e, "Diag/Log/Packet(40) : getPacket");
    EXPECT_EQ(&same, &e);
    // The location is set even though e is const, which also lets the helper take a temporary; the
    // message stays as it was.
    EXPECT_STREQ(e.where(), "Diag/Log/Packet(40) : getPacket");
    EXPECT_STREQ(e.what(), "Packet implementation ptr is null");
}

// The prefix is decoded in the constructor, so malformed text throws there although tracing writes
// nothing. U+10FFFF is the last value accepted.
TEST(Trace, WideOrMalformedPrefixes)
{
    unsigned short const utf16[] = {'L', 0xD83D, 0xDE00, 0};
    EXPECT_EQ(Thrown([&] { Lang::Trace t(utf16); }), "");
    unsigned short const loneLow[] = {'L', 0xDC00, 0};
    EXPECT_EQ(Thrown([&] { Lang::Trace t(loneLow); }), "invalid_argument: Unpaired UTF-16 low-surrogate");
    wchar_t const utf32[] = {L'L', 0x10FFFF, 0};
    EXPECT_EQ(Thrown([&] { Lang::Trace t(utf32); }), "");
    wchar_t const beyond[] = {L'L', 0x110000, 0};
    EXPECT_EQ(Thrown([&] { Lang::Trace t(beyond); }), "invalid_argument: code point exceeds valid UTF-32 range");
}

// Redirects a file descriptor into a temporary file for the life of the
// object, and tells how much was written to it.
class Redirect
{
public:
    // The members are initialised in the order they are declared, and the duplicate must be taken
    // before dup2 replaces the descriptor.
    explicit Redirect(int fd) : mFd(fd), mFile(std::tmpfile()), mSaved(dup(fd))
    {
        // Sends text buffered earlier to its old destination; otherwise it would land in the
        // temporary file and be counted.
        std::fflush(nullptr);
        dup2(fileno(mFile), mFd);
    }
    // Restores first in case Written was never called, then closes the file, which also deletes
    // it.
    ~Redirect()
    {
        Restore();
        std::fclose(mFile);
    }
    // Ends the redirection before measuring, so that buffered output is counted and later test
    // messages reach the real descriptor. The offset of the end is the number of bytes written.
    long Written()
    {
        Restore();
        return lseek(fileno(mFile), 0, SEEK_END);
    }

private:
    void Restore()
    {
        // A second call does nothing, which lets both Written and the destructor call this.
        if (mSaved < 0)
            return;
        // Must come before dup2, while the descriptor still leads to the temporary file.
        std::fflush(nullptr);
        dup2(mSaved, mFd);
        close(mSaved);
        mSaved = -1;
    }
    int mFd;
    std::FILE* mFile;
    // Duplicate of the original descriptor, owned by this object; -1 once it has been put back and
    // closed.
    int mSaved;
};

TEST(Trace, TracesAndAssertionsWriteNothing)
{
    LogCapture log;
    Redirect out(STDOUT_FILENO);
    Redirect err(STDERR_FILENO);

    EXPECT_FALSE(CatchLang(openSample).what.empty());
    Lang::Trace const trace("Lang/Example(1) : run");
    trace("%s%s", "a", "b\r\n");
    trace(reinterpret_cast<unsigned short const*>(u"%d units"), 3);
    trace(L"%ls", L"wide");
    trace(Lang::String("ready"));
    trace(Lang::StringUtf16("ready"));
    trace(Lang::StringUtf32("ready"));

    Lang::Debugger& debugger = Lang::Debugger::getInstance();
    EXPECT_EQ(&debugger, &Lang::Debugger::getInstance());
    // With either setting an assertion must return and write nothing, also for null texts.
    for (bool flag : {false, true}) {
        debugger.setIgnoreAssertions(flag);
        debugger.assertion("p != 0", "Lang/Example", 10, "run");
        debugger.assertion(nullptr, "Lang/Example", 10, nullptr);
        debugger.assertion(Lang::String("p"), Lang::String("f"), 1, Lang::String("g"));
        unsigned short const text16[] = {'p', 0};
        unsigned short const bad16[] = {0xDC00, 0};
        debugger.assertion(text16, text16, 2, text16);
        // Malformed text must not throw out of an assertion, unlike a malformed Trace prefix: an
        // exception here would fail the test.
        debugger.assertion(bad16, nullptr, 2, text16);
        debugger.assertion(L"p", L"f", 3, nullptr);
        debugger.assertion(L"\x110000", L"f", 3, L"g");
    }
    // The debugger is a single shared instance, so the flag would otherwise stay set for later
    // tests.
    debugger.setIgnoreAssertions(false);
    debugger.output("direct");

    EXPECT_EQ(out.Written(), 0);
    EXPECT_EQ(err.Written(), 0);
    EXPECT_TRUE(log.Texts().empty());
}

} // namespace
