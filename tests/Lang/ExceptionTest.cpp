// The exception family: messages composed from structured arguments, the
// two texts and their defaults, copies that keep their class.
#include "Lang/ErrnoException.h"
#include "Lang/Exception.h"
#include "Lang/InsufficientBufferException.h"
#include "Lang/NullPointerException.h"
#include "Lang/OutOfRangeException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "Lang/Enumeration.h"

namespace Diag::Log {
// A declaration is enough here: typeid is applied to a pointer to this class, and a pointer type
// is complete even when its target is not.
class File;
}

namespace {

using Lang::String;

// Returns a std::string so that the text outlives a temporary exception and EXPECT_EQ compares
// characters instead of addresses. Taking the base by reference keeps the dynamic type, so an
// overridden what() is the one called.
std::string Message(Lang::Exception const& e)
{
    return e.what();
}

// Each description begins with its first sentence; numbered by the
// platform's own errno names.
TEST(ErrnoException, DescribesEachErrnoOfTheTable)
{
    struct Case
    {
        int error;
        char const* start;
    } const cases[] = {
        {0, "No Error"},
        {ENOENT, "No such file or directory. The specified file"},
        {E2BIG, "Argument list too long."},
        {ENOEXEC, "Exec format error."},
        {EBADF, "Bad file number."},
        {ECHILD, "No spawned processes."},
        {EAGAIN, "No more processes."},
        {ENOMEM, "Not enough core."},
        {EACCES, "Permission denied."},
        {EEXIST, "Files exist."},
        {EXDEV, "Cross-device link."},
        {EINVAL, "Invalid argument."},
        {EMFILE, "Too many open files."},
        {ENOSPC, "No space left on device."},
        {EDOM, "Math argument."},
        {ERANGE, "Result too large."},
        {EDEADLK, "Resource deadlock would occur."},
        {EILSEQ, "Illegal sequence of bytes"},
    };
    for (Case const& c : cases) {
        // The number is passed explicitly, so the result does not depend on the current errno.
        std::string const message = Message(Lang::ErrnoException("fopen failed", c.error));
        std::string const prefix = std::string("fopen failed: ") + c.start;
        // The description may go on after the prefix, so just the start is compared. substr()
        // clamps the length, so a message shorter than the prefix fails the comparison instead of
        // throwing.
        EXPECT_EQ(message.substr(0, prefix.size()), prefix) << "errno " << c.error;
    }
}

TEST(ErrnoException, ComposesTextColonDescription)
{
    // The whole description is compared here, including the sentences that the table test above
    // leaves unchecked. The bare 28 is ENOSPC in Linux numbering.
    EXPECT_EQ(Message(Lang::ErrnoException("fwrite failed", 28)),
              "fwrite failed: No space left on device. No more space for writing is available on the device (for "
              "example, when the disk is full).");
    EXPECT_EQ(Message(Lang::ErrnoException("open", 35)),
              "open: Resource deadlock would occur. The argument to a math function is not in the domain of the "
              "function.");
    EXPECT_EQ(Message(Lang::ErrnoException("x", 0)), "x: No Error");
    // Exact numbers only: neighbours, negative and large values are unknown.
    for (int error : {1, 3, 29, 36, 83, 85, -1, -28, 100000})
        EXPECT_EQ(Message(Lang::ErrnoException("fwrite failed", error)), "fwrite failed: Unknown Errno") << error;
}

TEST(ErrnoException, DefaultArgumentReadsErrno)
{
    // A default argument is evaluated at the call, so errno must be set immediately before the
    // construction; a library call in between could change it.
    errno = EEXIST;
    Lang::ErrnoException const e("mkdir");
    // 19 is the length of the expected text: 7 for "mkdir: " and 12 for "Files exist.".
    EXPECT_EQ(Message(e).substr(0, 19), "mkdir: Files exist.");
    EXPECT_STREQ(e.where(), "Unknown Location");
}

// An unscoped enumeration, so its values also convert implicitly to integers.
enum Month
{
    January = 1,
    December = 12,
};

// Supplies the nested Enum that Lang::Enumeration is instantiated with. Its value 13 lies just
// past December, so the two month messages below cannot be confused.
struct MonthEnumerationTraits
{
    enum Enum
    {
        Invalid = 13,
    };
};

TEST(OutOfRangeException, NameAndValue)
{
    EXPECT_EQ(Message(Lang::OutOfRangeException("n", 5ull)), "n (5) out of range");
    // The largest unsigned 64-bit value; formatting it through a signed type would print -1. The
    // 32-bit 4294967295u below checks the same at the smaller width.
    EXPECT_EQ(Message(Lang::OutOfRangeException("index", 18446744073709551615ull)),
              "index (18446744073709551615) out of range");
    EXPECT_EQ(Message(Lang::OutOfRangeException("bit offset", 4294967295u)), "bit offset (4294967295) out of range");
    // Enumerations are written as their numbers.
    EXPECT_EQ(Message(Lang::OutOfRangeException("month", December)), "month (12) out of range");
    EXPECT_EQ(Message(Lang::OutOfRangeException("month", Lang::Enumeration<MonthEnumerationTraits>(
                                                             MonthEnumerationTraits::Invalid))),
              "month (13) out of range");
}

TEST(OutOfRangeException, WithBounds)
{
    // The arguments are name, value, lower bound and upper bound, and both bounds are printed in
    // square brackets.
    EXPECT_EQ(Message(Lang::OutOfRangeException("n", 5, 0, 3)), "n (5) out of range [0, 3]");
    EXPECT_EQ(Message(Lang::OutOfRangeException("year", -1, 1601, 30827)), "year (-1) out of range [1601, 30827]");
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not
    // fit in long long, so negating that literal would not give it.
    EXPECT_EQ(Message(Lang::OutOfRangeException("ticks", -9223372036854775807ll - 1, 0ll, 10ll)),
              "ticks (-9223372036854775808) out of range [0, 10]");
    EXPECT_EQ(Message(Lang::OutOfRangeException("day", 32u, 1u, 31u)), "day (32) out of range [1, 31]");
    EXPECT_EQ(Message(Lang::OutOfRangeException("length", 70000ull, 0ull, 65535ull)),
              "length (70000) out of range [0, 65535]");
}

TEST(NullPointerException, MessageNamesTheMangledType)
{
    // The text is the type's mangled name, unchanged: P is pointer, K is const, and N...E encloses
    // the nested name, with each part preceded by its length, as in 4Diag, 3Log, 4File.
    EXPECT_EQ(Message(Lang::NullPointerException(typeid(Diag::Log::File const*))), "NULL PKN4Diag3Log4FileE pointer");
    EXPECT_EQ(Message(Lang::NullPointerException(typeid(int))), "NULL i pointer");
    // A text argument is used as it stands, without the "NULL ... pointer" frame that a type gets.
    EXPECT_EQ(Message(Lang::NullPointerException("Output stream pointer is NULL")), "Output stream pointer is NULL");
}

TEST(InsufficientBufferException, KeepsTheGivenMessage)
{
    Lang::InsufficientBufferException const e("Insufficient bytes (5) for cast to N4Diag3Log6RecordE (12)");
    EXPECT_EQ(Message(e), "Insufficient bytes (5) for cast to N4Diag3Log6RecordE (12)");
    EXPECT_STREQ(e.where(), "Unknown Location");
}

TEST(Exception, TextsAndTheirDefaults)
{
    Lang::Exception e("no data");
    EXPECT_STREQ(e.what(), "no data");
    EXPECT_STREQ(e.where(), "Unknown Location");
    EXPECT_EQ(Lang::Exception::defaultMessage(), String("Unknown Exception"));
    EXPECT_EQ(Lang::Exception::defaultLocation(), String("Unknown Location"));
    // Equal addresses show that repeated calls return a reference to one object instead of a new
    // string per call.
    EXPECT_EQ(&Lang::Exception::defaultLocation(), &Lang::Exception::defaultLocation());

    // An empty message is replaced by "(null message)", which differs from the defaultMessage()
    // text. The next assignment shows that the replacement does not persist.
    e.what(String(""));
    EXPECT_STREQ(e.what(), "(null message)");
    e.what(String("again"));
    EXPECT_STREQ(e.what(), "again");

    // The setter returns the exception itself, so a location can be attached within a larger
    // expression.
    Lang::Exception& self = e.where(String("Diag/Log/File(12) : open"));
    EXPECT_EQ(&self, &e);
    EXPECT_STREQ(e.where(), "Diag/Log/File(12) : open");
    // Unlike what(message), where(location) stores an empty text as given and does not fall back
    // to "Unknown Location".
    e.where(String(""));
    EXPECT_STREQ(e.where(), "");

    // Only what(message) substitutes: a constructor keeps an empty message.
    EXPECT_STREQ(Lang::Exception("").what(), "");
    EXPECT_STREQ(Lang::Exception("m", String("here")).where(), "here");
}

// A standard exception whose what() is null, which must not reach code that reads it as a C
// string.
struct NullWhat : std::exception
{
    char const* what() const noexcept override { return nullptr; }
};

TEST(Exception, FromStandardException)
{
    EXPECT_STREQ(Lang::Exception(std::runtime_error("disk gone")).what(), "disk gone");
    // The null text becomes an empty message, neither "Unknown Exception" nor "(null message)".
    EXPECT_STREQ(Lang::Exception(NullWhat()).what(), "");
    EXPECT_STREQ(Lang::Exception(NullWhat()).where(), "Unknown Location");
}

// A class that reports texts other than its stored ones: the copy takes
// what the virtual operations report, up to the first NUL.
class Reporting : public Lang::Exception
{
public:
    // The stored text differs from what the overrides report, so the copy test can tell which of
    // the two was read.
    Reporting() : Lang::Exception("stored") {}
    char const* what() const noexcept override { return "reported\0tail"; }
    char const* where() const noexcept override { return "somewhere"; }
};

TEST(Exception, CopyReadsThroughTheVirtualOperations)
{
    Reporting const original;
    // The copy is a plain Lang::Exception without the overrides. It can show "reported" and
    // "somewhere" just because the copy constructor called the virtual operations of its source
    // and stored their results.
    Lang::Exception const copy(static_cast<Lang::Exception const&>(original));
    EXPECT_STREQ(copy.what(), "reported");
    EXPECT_STREQ(copy.where(), "somewhere");
    EXPECT_EQ(String(copy.what()).size(), 8u);
}

} // namespace
