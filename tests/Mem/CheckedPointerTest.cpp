/*
 * Checks that a checked pointer tests false and throws on access when null, and otherwise gives
 * back the address it was built from.
 */
#include "Mem/CheckedPointer.h"

#include <gtest/gtest.h>

#include "Lang/NullPointerException.h"
#include "Support/LangThrown.h"

namespace App {
// Left incomplete: the tests need only the type's name, never an object.
class ProgressReporter;
}
namespace Diag::Log {
class File;
}

namespace {

// The message names the pointer member's type, T*.
TEST(CheckedPointer, NullThrowsNamingThePointerType)
{
    Mem::CheckedPointer<App::ProgressReporter> const reporter(nullptr);
    EXPECT_FALSE(reporter);
    LangThrown const t = CatchLang([&] { reporter.operator->(); });
    EXPECT_TRUE(t.Is<Lang::NullPointerException>());
    EXPECT_EQ(t.what, "NULL PN3App16ProgressReporterE pointer");
    EXPECT_EQ(t.where, "Mem/CheckedPointer(119) : operator->");

    Mem::CheckedPointer<Diag::Log::File const> const file;
    // PK is a pointer to const; each number counts the letters of the name after it, as in 4Diag.
    EXPECT_EQ(CatchLang([&] { file.operator->(); }).what, "NULL PKN4Diag3Log4FileE pointer");
}

TEST(CheckedPointer, NonNullGivesThePointer)
{
    int value = 5;
    Mem::CheckedPointer<int> const p(&value);
    EXPECT_TRUE(p);
    EXPECT_EQ(p.operator->(), &value);
}

} // namespace
