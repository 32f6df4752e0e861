// The operators, the tables and their entries are exported by
// libMistrel.so under the names the callers link against (nm -DC).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Support/Command.h"

namespace {

// Each entry is pasted after "Lang::" into a demangled name, so its spelling has to match the
// exported symbol letter for letter. A tag added here is at once expected to have its table, its
// dispatch functions and its full set of binaryOp entries.
std::vector<std::string> const kTags = {"Add",       "Subtract", "Multiply", "Divide", "Modulus",
                                        "ShiftRight", "ShiftLeft", "BinaryAnd", "BinaryOr", "BinaryXor",
                                        "Equal",     "Less",     "Cast"};

// The names of the defined dynamic symbols, one a line, with the standard
// library's own inline namespace (libc++'s std::__1) left out of them.
class Exports : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so nm is started a single time and the tests
    // share its lines through sNames.
    static void SetUpTestSuite()
    {
        // With 64-bit addresses nm puts 16 hex digits, a space, the type letter and another space
        // before a name, 19 characters in all, so the cut keeps column 20 onwards. Demangled names
        // hold spaces themselves, which rules out cutting by field.
        CommandResult result = RunCommand(std::string(MISTREL_NM) + " -DC --defined-only " MISTREL_LIBRARY +
                                          " | cut -c 20-");
        ASSERT_EQ(result.status, 0) << "nm could not read " MISTREL_LIBRARY;
        std::istringstream lines(result.output);
        const std::string inlineNamespace = "std::__1::";
        for (std::string line; std::getline(lines, line);) {
            // A name can hold the namespace several times, as a vector with its allocator does, so
            // the search goes on from the place just replaced. Each round shortens the line by
            // five characters, which ends the loop.
            for (std::size_t at = line.find(inlineNamespace); at != std::string::npos; at = line.find(inlineNamespace, at))
                line.replace(at, inlineNamespace.size(), "std::");
            sNames.push_back(line);
        }
    }

    // The whole line must match. A function template is demangled with its return type in front
    // ("Lang::Atom Lang::binaryOp<...>"), a plain member of a class template without one
    // ("Lang::Add<...>::execute"), and the callers spell their names accordingly.
    static bool has(std::string const& name)
    {
        for (std::string const& line : sNames)
            if (line == name)
                return true;
        return false;
    }

    static int countPrefix(std::string const& prefix)
    {
        int count = 0;
        for (std::string const& line : sNames)
            count += line.compare(0, prefix.size(), prefix) == 0;
        return count;
    }

    static std::vector<std::string> sNames;
};
std::vector<std::string> Exports::sNames;

// Functions carry this parameter list in their demangled names and variables carry none, so adding
// it or leaving it off also tells the two kinds apart.
std::string const kOperands = "(Lang::Atom const&, Lang::Atom const&)";

TEST_F(Exports, Operators)
{
    for (char const* op : {"+", "-", "*", "/", "%", ">>", "<<", "&", "|", "^", "==", "<", ">", "!=", "<=", ">=",
                           "&&", "||"})
        EXPECT_TRUE(has(std::string("Lang::operator") + op + kOperands)) << op;
}

TEST_F(Exports, NullFloatValues)
{
    EXPECT_TRUE(has("Lang::NULL_FLOAT32"));
    EXPECT_TRUE(has("Lang::NULL_FLOAT64"));
}

TEST_F(Exports, TablesAndDispatchFunctions)
{
    for (std::string const& tag : kTags) {
        SCOPED_TRACE(tag);
        std::string const dispatch = "Lang::BinaryDispatch<Lang::" + tag + ">::";
        // The pointer and the table are data and are looked up without a parameter list; the four
        // functions below need theirs.
        EXPECT_TRUE(has(dispatch + "dispatch"));
        EXPECT_TRUE(has(dispatch + "dispatchTable"));
        for (char const* function : {"doDispatch", "thunk_doDispatch", "emptyOp", "invalidDispatch"})
            EXPECT_TRUE(has(dispatch + function + kOperands)) << function;
    }
}

TEST_F(Exports, Entries)
{
    for (std::string const& tag : kTags) {
        SCOPED_TRACE(tag);
        int const special = tag == "Equal" ? 3 : 0;
        // The prefix ends in the comma after the tag, so any pair of operand types counts. Equal
        // has three entries more than the others, 259, among them the two void pairs checked after
        // the loop.
        EXPECT_EQ(countPrefix("Lang::Atom Lang::binaryOp<Lang::" + tag + ", "), 256 + special);
        EXPECT_TRUE(has("Lang::Atom Lang::binaryOp<Lang::" + tag + ", wchar_t, float>" + kOperands));
        EXPECT_TRUE(has("Lang::Atom Lang::binaryOp<Lang::" + tag + ", unsigned long long, char*>" + kOperands));
        // This pair and the next hold a text, so even the arithmetic tags, which have no execute
        // for two plain numbers, must export them.
        EXPECT_TRUE(has("Lang::" + tag + "<char*, int>::execute" + kOperands));
        EXPECT_TRUE(has("Lang::" + tag + "<unsigned short*, wchar_t*>::execute" + kOperands));
    }
    EXPECT_TRUE(has("Lang::Atom Lang::binaryOp<Lang::Equal, void, void>" + kOperands));
    EXPECT_TRUE(has("Lang::Atom Lang::binaryOp<Lang::Equal, bool, void>" + kOperands));
}

// The arithmetic tags have an execute for each pair they leave to it: the
// 87 pairs with a text for + - * /, the 135 pairs with a float or a text
// for the remainder, shift and bitwise operators.
TEST_F(Exports, ArithmeticExecuteBodies)
{
    // The counts fit 16 operand types a side, three of them texts: 256 pairs less the 13 x 13 =
    // 169 without a text leave 87.
    for (char const* tag : {"Add", "Subtract", "Multiply", "Divide"})
        EXPECT_EQ(countPrefix(std::string("Lang::") + tag + "<"), 87) << tag;
    // With the two floating-point types set apart as well, 11 x 11 = 121 pairs remain without an
    // execute, and 256 - 121 = 135 have one.
    for (char const* tag : {"Modulus", "ShiftRight", "ShiftLeft", "BinaryAnd", "BinaryOr", "BinaryXor"})
        EXPECT_EQ(countPrefix(std::string("Lang::") + tag + "<"), 135) << tag;
    EXPECT_TRUE(has("Lang::ShiftLeft<wchar_t, float>::execute" + kOperands));
    // Neither operand is a float or a text, so no execute may exist; for Add in the next line a
    // float alone is not enough either.
    EXPECT_FALSE(has("Lang::ShiftLeft<wchar_t, int>::execute" + kOperands));
    EXPECT_FALSE(has("Lang::Add<int, float>::execute" + kOperands));
}

TEST_F(Exports, ConversionMembers)
{
    for (char const* reader : {"asBool", "asInt8", "asInt16", "asInt32", "asInt64", "asUint8", "asUint16",
                               "asUint32", "asUint64", "asChar8", "asChar16", "asChar32", "asFloat32", "asFloat64",
                               "asString8", "asString16", "asString32", "toString", "asBitBuffer"})
        EXPECT_TRUE(has(std::string("Lang::Atom::") + reader + "() const")) << reader;
    EXPECT_TRUE(has("Lang::Atom::cast(Lang::TypeCode) const"));
    // The target comes first in Cast, so these are the 18 conversions from a plain value to a
    // text; the two checks after the loops go from a text to wchar_t.
    for (char const* source : {"bool", "signed char", "char", "wchar_t", "float", "double"})
        for (char const* target : {"char*", "unsigned short*", "wchar_t*"})
            EXPECT_TRUE(has(std::string("Lang::Cast<") + target + ", " + source + ">::execute" + kOperands))
                << target << " <- " << source;
    EXPECT_TRUE(has("Lang::Cast<wchar_t, char*>::execute" + kOperands));
    EXPECT_TRUE(has("Lang::Cast<wchar_t, unsigned short*>::execute" + kOperands));
}

// printf over Atoms and the field formatter's operations, in each encoding.
TEST_F(Exports, FormattingOperations)
{
    // Default template arguments and the space in "> >" are part of the demangled text and must
    // stay for the exact comparison.
    std::string const utf8 = "Lang::Platform::BasicString<Lang::Platform::Utf8, std::allocator<Lang::Platform::Utf8::Storage> >";
    EXPECT_TRUE(has(utf8 + " Xtl::Private::formatv<Lang::Platform::Utf8>(" + utf8
                    + " const&, std::vector<Lang::Atom, std::allocator<Lang::Atom> > const&)"));
    for (char const* encoding : {"Utf8", "Utf16", "Utf32"}) {
        std::string const member = std::string("Text::BasicFieldFormat<Lang::Platform::") + encoding + ">::";
        int prints = 0, writers = 0, manips = 0;
        // The member is searched for anywhere in the line, since a return type may stand before
        // it. "write" has no parenthesis so that it covers the whole family of writers, whatever
        // follows in their names.
        for (std::string const& line : sNames) {
            prints += line.find(member + "print(") != std::string::npos;
            writers += line.find(member + "write") != std::string::npos;
            manips += line.find(member + "manip(") != std::string::npos;
        }
        // 12 value types and the text; writeHex, writeBinary, 9 writeOctal, 7 writeDecimal.
        EXPECT_EQ(prints, 13) << encoding;
        EXPECT_EQ(writers, 18) << encoding;
        EXPECT_EQ(manips, 1) << encoding;
    }
}

} // namespace
