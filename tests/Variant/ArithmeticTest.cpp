// The ten arithmetic operators over Atoms: the result kind of every pair of
// dispatch indexes, edge values of each operator, a differential test
// against exact 128-bit and long double references, and the value slots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <limits>
#include <vector>

#include "Support/Thrown.h"
#include "tests/Variant/ArithmeticSupport.h"

namespace {

using namespace ArithmeticTest;
using Lang::TypeCode;

float const kInf32 = std::numeric_limits<float>::infinity();
double const kInf64 = std::numeric_limits<double>::infinity();
float const kNaN32 = std::numeric_limits<float>::quiet_NaN();
double const kNaN64 = std::numeric_limits<double>::quiet_NaN();
long long const kMin64 = std::numeric_limits<long long>::min();
long long const kMax64 = std::numeric_limits<long long>::max();
unsigned long long const kMaxU64 = std::numeric_limits<unsigned long long>::max();

// How an operator treats its operands. Add joins texts and adds numbers, Arithmetic takes numbers
// only, Integral refuses floating operands too, and Shift does as Integral but takes its result
// kind from the left operand alone.
enum class Family { Add, Arithmetic, Integral, Shift };

struct Named
{
    char const* name;
    Operator op;
    Family family;
};

Named const kOperators[] = {
    {"+", Lang::operator+, Family::Add},         {"-", Lang::operator-, Family::Arithmetic},
    {"*", Lang::operator*, Family::Arithmetic},  {"/", Lang::operator/, Family::Arithmetic},
    {"%", Lang::operator%, Family::Integral},    {">>", Lang::operator>>, Family::Shift},
    {"<<", Lang::operator<<, Family::Shift},     {"&", Lang::operator&, Family::Integral},
    {"|", Lang::operator|, Family::Integral},    {"^", Lang::operator^, Family::Integral},
};

// The result kinds of two numeric classes (rows left, columns right):
//          i  u  l  q  f  d
//   i      I  U  L  Q  F  D        I Int32, U Uint32, L Int64, Q Uint64,
//   u      U  U  L  Q  F  D        F Float32, D Float64
//   l      L  L  L  Q  F  D
//   q      Q  Q  Q  Q  F  D
//   f      F  F  F  F  F  D
//   d      D  D  D  D  D  D
char const kNumericClasses[] = "iulqfd";
// Row and column are positions in kNumericClasses, so the two must keep the same order. Int64 with
// Uint32 is row 2, column 1: 'L'. Float32 wins over the 64-bit integers although it cannot hold
// all of them exactly. Column 0 gives each class its own kind, which the shifts rely on.
char const* const kCommonKind[] = {"IULQFD", "UULQFD", "LLLQFD", "QQQQFD", "FFFFFD", "DDDDDD"};

TypeCode kindOfLetter(char letter)
{
    switch (letter) {
    case 'I': return Lang::Int32;
    case 'U': return Lang::Uint32;
    case 'L': return Lang::Int64;
    case 'Q': return Lang::Uint64;
    case 'F': return Lang::Float32;
    case 'D': return Lang::Float64;
    default: return Lang::Empty;
    }
}

bool isString(char c) { return c == '8' || c == '6' || c == '3'; }
bool isFloat(char c) { return c == 'f' || c == 'd'; }

// Works out the result kind from the class letters alone. The order of the checks matters: Empty
// and BitBuffer win over texts, and texts must be gone before the strchr lookup, because their
// letters are not in kNumericClasses and strchr would return null.
TypeCode expectedKind(Family family, char left, char right)
{
    if (left == 'E' || left == 'B' || right == 'E' || right == 'B')
        return Lang::Empty;
    if (isString(left) || isString(right)) {
        if (family != Family::Add)
            return Lang::Empty;
        // A String8 with a number or another String8 stays String8, and String8 with String16 in
        // either order gives String16. The rest is String32, so two String16 texts, or one with a
        // number, widen.
        bool const only8 = (left == '8' || !isString(left)) && (right == '8' || !isString(right));
        bool const eightAndSixteen = (left == '8' && right == '6') || (left == '6' && right == '8');
        return only8 ? Lang::String8 : eightAndSixteen ? Lang::String16 : Lang::String32;
    }
    if ((family == Family::Integral || family == Family::Shift) && (isFloat(left) || isFloat(right)))
        return Lang::Empty;
    int const row = std::strchr(kNumericClasses, left) - kNumericClasses;
    int const column = std::strchr(kNumericClasses, right) - kNumericClasses;
    // An Int32 shifted by an Int64 count stays Int32, where adding the two gives Int64.
    if (family == Family::Shift)
        return kindOfLetter(kCommonKind[row][0]); // the left class alone
    return kindOfLetter(kCommonKind[row][column]);
}

// Covers 21 * 21 pairs for each of ten operators, 4410 results. Two operands have codes outside
// the kinds; they are classed with Empty, so a number plus one of them must give Empty too.
TEST(ArithmeticOperators, KindMatrix)
{
    for (Named const& op : kOperators) {
        for (unsigned int row = 0; row < kOperandCount; ++row) {
            for (unsigned int column = 0; column < kOperandCount; ++column) {
                Atom const a = operandOf(row);
                Atom const b = operandOf(column);
                Atom const result = op.op(a, b);
                TypeCode const kind = expectedKind(op.family, kClassOf[row], kClassOf[column]);
                EXPECT_EQ(result.getTypeCode(), kind) << op.name << " " << row << ", " << column;
                if (kind == Lang::Empty) {
                    EXPECT_EQ(slotOf(result), 0u) << op.name << " " << row << ", " << column;
                }
            }
        }
    }
}

// The result: its kind and all eight slot bytes, so floats compare bit for
// bit (-0.0 is not +0.0) and a 32-bit result must have its upper half
// zero; an expected NaN only asks for a NaN of the kind.
void expectAtom(Atom const& result, Atom const& expected)
{
    // ASSERT leaves this function when the kinds differ, so slots of different kinds are never
    // compared; the caller goes on to its next check.
    ASSERT_EQ(result.getTypeCode(), expected.getTypeCode());
    // A NaN has many bit patterns, and the sign and payload an operation produces depend on the
    // processor, so they are not compared. The upper half of a Float32 slot must still be zero.
    if (expected.getTypeCode() == Lang::Float32 && std::isnan(expected.get<float>())) {
        EXPECT_TRUE(std::isnan(result.get<float>()));
        EXPECT_EQ(slotOf(result) >> 32, 0u);
    } else if (expected.getTypeCode() == Lang::Float64 && std::isnan(expected.get<double>())) {
        EXPECT_TRUE(std::isnan(result.get<double>()));
    } else {
        EXPECT_EQ(slotOf(result), slotOf(expected)) << std::hex << slotOf(result) << " " << slotOf(expected);
    }
}

struct Case
{
    char const* name;
    Operator op;
    Atom a;
    Atom b;
    Atom expected;
};

// The name is the source text of the case, so a failure shows the expression itself. The lambda
// captures nothing and therefore converts to an Operator; the operator inside it is found through
// the namespace of the Atom arguments.
#define CASE(a, op, b, result) {#a " " #op " " #b, [](Atom const& x, Atom const& y) { return x op y; }, a, b, result}

void run(std::vector<Case> const& cases)
{
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Atom const a = c.a;
        Atom const b = c.b;
        expectAtom(c.op(a, b), c.expected);
        // The operands are unchanged (a text operand's slot is its own copy).
        EXPECT_EQ(a.getTypeCode(), c.a.getTypeCode());
        EXPECT_EQ(b.getTypeCode(), c.b.getTypeCode());
        if (a.getTypeCode() < Lang::String8) {
            EXPECT_EQ(slotOf(a), slotOf(c.a));
        }
        if (b.getTypeCode() < Lang::String8) {
            EXPECT_EQ(slotOf(b), slotOf(c.b));
        }
    }
}

// Operands are first converted to the result kind, and integer sums then wrap to its width. Kinds
// narrower than 32 bits are added as Int32, so they do not wrap at their own width.
TEST(ArithmeticOperators, Addition)
{
    // Int8 127 + 1 gives 128, while the Int32 maximum plus 1 wraps to the minimum. Int32 -1
    // becomes 2^64 - 1 next to a Uint64. Char8 200 counts as 200, whatever the sign of char on the
    // platform. 16777217 is 2^24 + 1, one bit too long for a Float32, and rounds to the even
    // neighbour 16777216.
    run({
        CASE(I8(127), +, I8(1), I32(128)),
        CASE(U8(255), +, U8(1), I32(256)),
        CASE(I32(2147483647), +, I32(1), I32(-2147483647 - 1)),
        CASE(U64(kMaxU64), +, B(true), U64(0)),
        CASE(I8(-1), +, U32(0), U32(4294967295u)),
        CASE(I32(-1), +, U64(0), U64(kMaxU64)),
        CASE(U32(4294967295u), +, I64(1), I64(4294967296)),
        CASE(C32(1), +, I32(1), U32(2)),
        CASE(C32(1), +, I64(1), I64(2)),
        CASE(C16(1), +, C16(1), I32(2)),
        CASE(C8(200), +, I8(-1), I32(199)),
        CASE(B(true), +, B(true), I32(2)),
        CASE(I64(16777217), +, F32(0), F32(16777216.0f)),
        CASE(F32(0.1f), +, F64(0), F64(static_cast<double>(0.1f))),
        CASE(F64(-kInf64), +, F64(1), F64(-kInf64)),
        CASE(F64(kInf64), +, F64(-kInf64), F64(kNaN64)),
        CASE(I32(-2147483647 - 1), +, I32(1), I32(-2147483647)),
    });
}

// An unsigned result kind wraps below zero, but Uint8, Uint16, Char8 and Char16 subtract as Int32
// and so go negative: Uint8 0 - 1 is -1, Uint32 0 - 1 is 4294967295.
TEST(ArithmeticOperators, Subtraction)
{
    // Uint32 0 minus Int64 1 is computed as Int64 and gives -1. 2^53 + 1 loses its last bit as a
    // Float64. The zero rows pin the sign: -0.0 - 0.0 is -0.0 and 0.0 - -0.0 is 0.0. An Int32 0
    // becomes +0.0, so taking it from -0.0f leaves -0.0f.
    run({
        CASE(I32(5), -, I32(7), I32(-2)),
        CASE(B(false), -, B(true), I32(-1)),
        CASE(B(true), -, B(false), I32(1)),
        CASE(B(true), -, F64(-2.5), F64(3.5)),
        CASE(U8(0), -, U8(1), I32(-1)),
        CASE(U16(0), -, U16(1), I32(-1)),
        CASE(C16(0), -, C16(1), I32(-1)),
        CASE(C8(97), -, C8(98), I32(-1)),
        CASE(C8(200), -, I8(0), I32(200)),
        CASE(U8(255), -, I32(2), I32(253)),
        CASE(I8(-128), -, I8(127), I32(-255)),
        CASE(I16(-32768), -, I16(1), I32(-32769)),
        CASE(U32(0), -, U32(1), U32(4294967295u)),
        CASE(C32(0), -, C32(1), U32(4294967295u)),
        CASE(C32(65), -, I32(66), U32(4294967295u)),
        CASE(I32(-1), -, U32(0), U32(4294967295u)),
        CASE(U32(0), -, I64(1), I64(-1)),
        CASE(C32(5), -, I64(7), I64(-2)),
        CASE(I32(-2147483647 - 1), -, I32(1), I32(2147483647)),
        CASE(I64(kMin64), -, I64(1), I64(kMax64)),
        CASE(U64(0), -, I32(1), U64(kMaxU64)),
        CASE(U64(5), -, I32(-1), U64(6)),
        CASE(I64(5), -, U64(7), U64(kMaxU64 - 1)),
        CASE(F64(-kInf64), -, F64(-kInf64), F64(kNaN64)),
        CASE(F32(-kInf32), -, F32(-kInf32), F32(kNaN32)),
        CASE(F64(-kInf64), -, F64(1.0), F64(-kInf64)),
        CASE(B(false), -, F32(kInf32), F32(-kInf32)),
        CASE(F32(1.0f), -, F64(0.1), F64(1.0 - 0.1)),
        CASE(I64(9007199254740993), -, F64(0.0), F64(9007199254740992.0)),
        CASE(U64(kMaxU64), -, F32(0.0f), F32(18446744073709551616.0f)),
        CASE(I32(16777217), -, F32(0.0f), F32(16777216.0f)),
        CASE(F64(1.5), -, F64(1.5), F64(0.0)),
        CASE(F64(-0.0), -, F64(0.0), F64(-0.0)),
        CASE(F64(0.0), -, F64(-0.0), F64(0.0)),
        CASE(F32(-0.0f), -, I32(0), F32(-0.0f)),
    });
}

// An integer product keeps its low 32 or 64 bits: 65536 * 65536 is 2^32 and gives 0. Uint16 65535
// * 65535 is 4294836225, above the Int32 maximum, so it reads as 4294836225 - 2^32 = -131071.
TEST(ArithmeticOperators, Multiplication)
{
    // The row with 4611686293305294849 asks for a single rounding. The value is 2^62 + 2^38 + 1,
    // just above the middle between the Float32 neighbours 2^62 and 2^62 + 2^39, so it rounds up.
    // Going through double first would drop the final 1, leave an exact tie and round down to
    // 2^62.
    run({
        CASE(I32(65536), *, I32(65536), I32(0)),
        CASE(I32(2147483647), *, I32(2), I32(-2)),
        CASE(I8(127), *, I8(127), I32(16129)),
        CASE(U8(255), *, U8(255), I32(65025)),
        CASE(U16(65535), *, U16(65535), I32(-131071)),
        CASE(C16(65535), *, C16(65535), I32(-131071)),
        CASE(I32(-1), *, U32(2), U32(4294967294u)),
        CASE(I64(-1), *, U32(4294967295u), I64(-4294967295)),
        CASE(I8(-1), *, U64(1), U64(kMaxU64)),
        CASE(U64(kMaxU64), *, U64(kMaxU64), U64(1)),
        CASE(C32(1114111), *, I8(-1), U32(4293853185u)),
        CASE(C8(200), *, I8(-1), I32(-200)),
        CASE(B(true), *, B(true), I32(1)),
        CASE(B(false), *, I32(-5), I32(0)),
        CASE(B(true), *, F64(-2.5), F64(-2.5)),
        CASE(B(false), *, F32(kInf32), F32(kNaN32)),
        CASE(I32(16777217), *, F32(1), F32(16777216.0f)),
        CASE(I64(4611686293305294849), *, F32(1), F32(4611686568183201792.0f)),
        CASE(F32(std::ldexp(1.0f, 100)), *, F32(std::ldexp(1.0f, 100)), F32(kInf32)),
        CASE(F32(std::ldexp(1.0f, 100)), *, F64(std::ldexp(1.0, 100)), F64(std::ldexp(1.0, 200))),
        CASE(F32(-0.0f), *, I32(5), F32(-0.0f)),
        CASE(I32(0), *, F32(-1.0f), F32(-0.0f)),
        CASE(I32(-2147483647 - 1), *, I32(-1), I32(-2147483647 - 1)),
        CASE(I64(kMin64), *, I64(-1), I64(kMin64)),
        CASE(F32(-kInf32), *, I32(-1), F32(kInf32)),
        CASE(F32(-kInf32), *, F32(0.0f), F32(kNaN32)),
        CASE(U8(255), *, I32(2), I32(510)),
    });
}

// Integer quotients are cut toward zero, so -7 / 2 is -3. A zero divisor and the minimum over -1
// are undefined for C++ integers and stop the program on some processors, so both need an answer
// of their own, which the rows fix.
TEST(ArithmeticOperators, Division)
{
    // The conversion comes before the division: Int32 -7 next to a Uint32 is 4294967289, and half
    // of that is 2147483644. Int8 -128 / -1 is 128, because the quotient is an Int32. A zero
    // divisor in a floating result follows IEEE arithmetic: 1.0 / 0 is infinity and 0.0 / 0.0 is
    // NaN.
    run({
        CASE(I32(7), /, I32(2), I32(3)),
        CASE(I32(-7), /, I32(2), I32(-3)),
        CASE(I32(7), /, I32(-2), I32(-3)),
        CASE(I32(-7), /, I32(-2), I32(3)),
        // A zero divisor gives 0 in every integer result kind.
        CASE(I32(5), /, I32(0), I32(0)),
        CASE(U32(5), /, U32(0), U32(0)),
        CASE(I64(-9), /, B(false), I64(0)),
        CASE(U64(5), /, U8(0), U64(0)),
        CASE(B(true), /, B(false), I32(0)),
        CASE(B(true), /, B(true), I32(1)),
        CASE(C32(7), /, C16(0), U32(0)),
        // The minimum over -1 is the minimum again.
        CASE(I32(-2147483647 - 1), /, I32(-1), I32(-2147483647 - 1)),
        CASE(I32(-2147483647 - 1), /, I8(-1), I32(-2147483647 - 1)),
        CASE(I64(kMin64), /, I64(-1), I64(kMin64)),
        CASE(I64(kMin64), /, I8(-1), I64(kMin64)),
        CASE(I8(-128), /, I8(-1), I32(128)),
        CASE(I16(-32768), /, I16(-1), I32(32768)),
        CASE(I32(-7), /, U32(2), U32(2147483644u)),
        CASE(I8(-1), /, U64(2), U64(9223372036854775807ull)),
        CASE(I64(-7), /, U32(2), I64(-3)),
        CASE(U32(4294967295u), /, I64(-1), I64(-4294967295)),
        CASE(C32(100), /, I32(-1), U32(0)),
        CASE(C8(200), /, I8(-1), I32(-200)),
        CASE(C16(65535), /, I16(-1), I32(-65535)),
        CASE(U8(255), /, U8(5), I32(51)),
        CASE(F64(1.0), /, I32(0), F64(kInf64)),
        CASE(F64(-1.0), /, F64(0.0), F64(-kInf64)),
        CASE(F32(1.0f), /, F32(-0.0f), F32(-kInf32)),
        CASE(F64(0.0), /, F64(0.0), F64(kNaN64)),
        CASE(I32(0), /, F32(0.0f), F32(kNaN32)),
        CASE(I32(1), /, F64(-kInf64), F64(-0.0)),
        CASE(F32(-kInf32), /, I32(2), F32(-kInf32)),
        CASE(B(true), /, F32(4.0f), F32(0.25f)),
        CASE(I64(16777217), /, F32(1.0f), F32(16777216.0f)),
    });
}

// The remainder has the sign of the dividend: -7 % 2 is -1 and 7 % -2 is 1. A zero divisor returns
// the dividend, which agrees with a quotient of 0: the dividend minus 0 times the divisor is the
// dividend.
TEST(ArithmeticOperators, Remainder)
{
    // -7 as Uint32 is 4294967289, which leaves 9 by 10 and 0 by 3. The same byte 0xC8 leaves 4 by
    // 7 as Char8 200 and 0 as Int8 -56. Uint64 10 by Int16 -3 divides by 2^64 - 3 and leaves 10.
    run({
        CASE(I32(-7), %, I32(2), I32(-1)),
        CASE(I32(7), %, I32(-2), I32(1)),
        CASE(I32(-7), %, I32(-2), I32(-1)),
        CASE(I16(-7), %, U16(3), I32(-1)),
        CASE(U16(7), %, I16(-3), I32(1)),
        CASE(U8(200), %, I8(-7), I32(4)),
        CASE(U8(250), %, U8(0), I32(250)),
        CASE(I32(-7), %, U32(10), U32(9)),
        CASE(I32(-7), %, U32(3), U32(0)),
        CASE(I64(-7), %, U64(10), U64(9)),
        CASE(I8(-1), %, U64(10), U64(5)),
        CASE(U64(10), %, I16(-3), U64(10)),
        CASE(U32(4294967295u), %, I32(-2), U32(1)),
        CASE(U64(kMaxU64), %, I64(-1), U64(0)),
        CASE(I64(-7), %, U32(3), I64(-1)),
        CASE(U32(10), %, I64(-3), I64(1)),
        CASE(I32(-7), %, I64(3), I64(-1)),
        CASE(B(true), %, B(false), I32(1)),
        CASE(B(true), %, B(true), I32(0)),
        CASE(B(false), %, B(true), I32(0)),
        CASE(I32(5), %, B(false), I32(5)),
        CASE(I32(5), %, B(true), I32(0)),
        CASE(C8(200), %, I32(7), I32(4)),
        CASE(I8(-56), %, I32(7), I32(0)),
        CASE(C8(255), %, C8(16), I32(15)),
        CASE(C16(65535), %, I16(-1), I32(0)),
        CASE(C16(65535), %, I32(10), I32(5)),
        CASE(C32(128512), %, I32(-1), U32(128512)),
        CASE(I32(-7), %, C32(10), U32(9)),
        CASE(C32(128512), %, C16(1000), U32(512)),
        // A zero divisor gives the dividend in the result kind.
        CASE(I32(-7), %, I32(0), I32(-7)),
        CASE(I8(-7), %, U32(0), U32(4294967289u)),
        CASE(I16(-5), %, U64(0), U64(18446744073709551611ull)),
        CASE(U16(65535), %, B(false), I32(65535)),
        CASE(U64(7), %, U64(0), U64(7)),
        CASE(I64(kMin64), %, I64(0), I64(kMin64)),
        // The minimum by -1 gives 0.
        CASE(I32(-2147483647 - 1), %, I32(-1), I32(0)),
        CASE(I32(-2147483647 - 1), %, I8(-1), I32(0)),
        CASE(I64(kMin64), %, I64(-1), I64(0)),
        CASE(I32(-2147483647 - 1), %, I64(-1), I64(0)),
        CASE(I16(-32768), %, I16(-1), I32(0)),
        CASE(I32(2147483647), %, I32(-1), I32(0)),
        CASE(I32(-2147483647 - 1), %, I32(3), I32(-2)),
    });
}

// The count is taken modulo the width of the result, 32 or 64, and a negative count stands for its
// positive remainder: 32 shifts by 0, 33 by 1 and -1 by 31. Signed kinds shift in copies of the
// sign bit, unsigned kinds zeros.
TEST(ArithmeticOperators, RightShift)
{
    // Int8 -128 >> 100 shifts by 100 mod 32 = 4 as an Int32, giving -8. Int64 256 >> -56 shifts by
    // -56 + 64 = 8 and gives 1. Char8 255 >> 4 is 15, since the byte is widened with zeros, while
    // Int8 -1 >> 4 stays -1.
    run({
        CASE(I32(-16), >>, I32(2), I32(-4)),
        CASE(I32(-16), >>, I32(0), I32(-16)),
        CASE(U32(2147483648u), >>, I32(31), U32(1)),
        CASE(I32(-2147483647 - 1), >>, I32(31), I32(-1)),
        CASE(I8(-128), >>, I64(100), I32(-8)),
        CASE(I8(-1), >>, I64(100), I32(-1)),
        CASE(I32(-2147483647 - 1), >>, I32(-1), I32(-1)),
        CASE(I32(1000), >>, I32(-1), I32(0)),
        CASE(I32(2147483647), >>, I8(-1), I32(0)),
        CASE(U32(4294967295u), >>, I8(-1), U32(1)),
        CASE(I32(256), >>, I32(32), I32(256)),
        CASE(I32(256), >>, I32(33), I32(128)),
        CASE(I16(-32768), >>, U16(65535), I32(-1)),
        CASE(I32(1024), >>, U64(4294967296), I32(1024)),
        CASE(I32(1024), >>, I64(35), I32(128)),
        CASE(I32(-16), >>, I64(kMax64), I32(-1)),
        CASE(I32(5), >>, C32(4294967295u), I32(0)),
        CASE(I64(-5), >>, I32(64), I64(-5)),
        CASE(I64(-1), >>, U64(64), I64(-1)),
        CASE(I64(4294967296), >>, I32(32), I64(1)),
        CASE(I64(256), >>, I64(-56), I64(1)),
        CASE(U64(9223372036854775808ull), >>, I32(63), U64(1)),
        CASE(I64(kMin64), >>, I32(63), I64(-1)),
        CASE(U64(kMaxU64), >>, I8(-1), U64(1)),
        CASE(U8(200), >>, U8(1), I32(100)),
        CASE(U8(255), >>, I32(-1), I32(0)),
        CASE(C8(255), >>, I32(4), I32(15)),
        CASE(I8(-1), >>, I32(4), I32(-1)),
        CASE(C16(65535), >>, I32(4), I32(4095)),
        CASE(U16(65535), >>, I32(4), I32(4095)),
        CASE(U16(65535), >>, C16(4), I32(4095)),
        CASE(C32(65), >>, I32(1), U32(32)),
        CASE(C32(4294967295u), >>, I32(1), U32(2147483647u)),
        CASE(B(true), >>, B(true), I32(0)),
        CASE(B(true), >>, B(false), I32(1)),
        CASE(I32(6), >>, B(true), I32(3)),
        CASE(I8(-128), >>, I32(0), I32(-128)),
        CASE(I32(8), >>, F64(2.0), Atom()),
    });
}

// Bits shifted out are lost and the rest is read in the result kind, so Int32 1 << 31 is the
// minimum. Narrow kinds have 32 bits to shift into: Uint8 255 << 1 is 510, not 254.
TEST(ArithmeticOperators, LeftShift)
{
    // The left operand alone sets the modulus. The count 4294967295 is 31 for an Int32 and 63 for
    // an Int64, so 3 shifted by it keeps just its lowest bit, at the top, and gives the minimum of
    // either kind. Int8 -31 counts as 1 for an Int32, so 7 gives 14.
    run({
        CASE(U8(255), <<, I32(1), I32(510)),
        CASE(C8(255), <<, I32(1), I32(510)),
        CASE(C16(32768), <<, I32(1), I32(65536)),
        CASE(U16(65535), <<, I32(16), I32(-65536)),
        CASE(C16(65535), <<, I32(16), I32(-65536)),
        CASE(I16(-32768), <<, I32(1), I32(-65536)),
        CASE(I8(-1), <<, I32(4), I32(-16)),
        CASE(I8(127), <<, I32(25), I32(-33554432)),
        CASE(U8(255), <<, I32(24), I32(-16777216)),
        CASE(I32(1), <<, I32(31), I32(-2147483647 - 1)),
        CASE(I32(1073741824), <<, I32(1), I32(-2147483647 - 1)),
        CASE(I8(-128), <<, I32(24), I32(-2147483647 - 1)),
        CASE(I32(-2147483647 - 1), <<, I32(1), I32(0)),
        CASE(I32(-5), <<, I32(2), I32(-20)),
        CASE(I64(1), <<, I32(63), I64(kMin64)),
        CASE(I64(-1), <<, I32(63), I64(kMin64)),
        CASE(I64(kMin64), <<, I32(1), I64(0)),
        CASE(I32(1), <<, I32(32), I32(1)),
        CASE(I32(1), <<, I32(33), I32(2)),
        CASE(I32(5), <<, U8(33), I32(10)),
        CASE(I64(1), <<, I32(32), I64(4294967296)),
        CASE(I64(1), <<, I32(64), I64(1)),
        CASE(I64(3), <<, U64(64), I64(3)),
        CASE(U32(1), <<, I32(-1), U32(2147483648u)),
        CASE(I32(1), <<, I64(-1), I32(-2147483647 - 1)),
        CASE(I64(1), <<, I8(-1), I64(kMin64)),
        CASE(U64(1), <<, I32(-1), U64(9223372036854775808ull)),
        CASE(I32(7), <<, I8(-31), I32(14)),
        CASE(I64(7), <<, I16(-63), I64(14)),
        CASE(U64(1), <<, I64(-64), U64(1)),
        CASE(I32(1), <<, I64(4294967297), I32(2)),
        CASE(I32(1), <<, I64(32), I32(1)),
        CASE(I32(3), <<, U64(kMaxU64), I32(-2147483647 - 1)),
        CASE(I32(3), <<, C32(4294967295u), I32(-2147483647 - 1)),
        CASE(I32(1), <<, C16(65535), I32(-2147483647 - 1)),
        CASE(I16(-1), <<, U16(65535), I32(-2147483647 - 1)),
        CASE(U8(201), <<, U8(255), I32(-2147483647 - 1)),
        CASE(I64(3), <<, U32(4294967295u), I64(kMin64)),
        CASE(I64(1), <<, U8(255), I64(kMin64)),
        CASE(I64(5), <<, B(true), I64(10)),
        CASE(U32(3), <<, I32(31), U32(2147483648u)),
        CASE(U32(4294967295u), <<, U8(4), U32(4294967280u)),
        CASE(U64(3), <<, I32(63), U64(9223372036854775808ull)),
        CASE(U64(kMaxU64), <<, I32(4), U64(18446744073709551600ull)),
        CASE(C32(65), <<, B(true), U32(130)),
        CASE(C32(1), <<, I32(31), U32(2147483648u)),
        CASE(C32(4294967295u), <<, I32(4), U32(4294967280u)),
        CASE(B(true), <<, B(true), I32(2)),
        CASE(B(true), <<, I32(31), I32(-2147483647 - 1)),
        CASE(B(false), <<, I32(5), I32(0)),
        CASE(I32(-1), <<, I32(0), I32(-1)),
        CASE(U8(255), <<, I32(1), I32(510)),
        CASE(I32(1), <<, F32(1.0f), Atom()),
    });
}

// Each operand is widened by its own signedness before the bits meet, so the same byte can give
// different results. Two Bools give an Int32, not a Bool.
TEST(ArithmeticOperators, Bitwise)
{
    // Char8 0x80 ^ Int8 -128 is 0x00000080 ^ 0xFFFFFF80 = 0xFFFFFF00, which is -256. Uint16 0xFFFF
    // | Int8 -1 is -1, because the sign fills the upper half, while & with Int16 -1 leaves 65535.
    // Char32 0xFFFFFFFF & Int64 -1 is 4294967295: the unsigned side is widened with zeros.
    run({
        CASE(B(true), &, B(true), I32(1)),
        CASE(B(true), ^, B(true), I32(0)),
        CASE(B(false), |, B(true), I32(1)),
        CASE(B(true), |, I8(-2), I32(-1)),
        CASE(I8(-1), &, U32(300), U32(300)),
        CASE(I8(-1), |, U32(0), U32(4294967295u)),
        CASE(I8(-128), &, U8(255), I32(128)),
        CASE(C8(0xE9), |, I8(0), I32(233)),
        CASE(C8(0xE9), &, I8(-1), I32(233)),
        CASE(C8(0x80), ^, I8(-128), I32(-256)),
        CASE(C32(0), |, I32(-1), U32(4294967295u)),
        CASE(C32(0x80000000u), ^, I32(0), U32(2147483648u)),
        CASE(C32(0xFFFFFFFFu), &, I64(-1), I64(4294967295)),
        CASE(B(true), |, C32(65), U32(65)),
        CASE(U32(0xFFFFFFFFu), |, I64(0), I64(4294967295)),
        CASE(I32(-1), |, U64(0), U64(kMaxU64)),
        CASE(I64(-1), ^, U64(0), U64(kMaxU64)),
        CASE(U16(0xFFFF), &, I16(-1), I32(65535)),
        CASE(C16(0xFFFF), &, I16(-1), I32(65535)),
        CASE(U16(0xFFFF), |, I8(-1), I32(-1)),
        CASE(I16(-32768), &, I16(-1), I32(-32768)),
        CASE(I32(-2147483647 - 1), |, I32(0), I32(-2147483647 - 1)),
        CASE(U8(255), ^, U8(255), I32(0)),
        CASE(I64(-1), |, I64(0), I64(-1)),
        CASE(F64(1.0), &, I32(1), Atom()),
        CASE(I32(1), |, F32(2.0f), Atom()),
        CASE(F32(1.0f), ^, F32(1.0f), Atom()),
        CASE(Atom("3"), |, I32(1), Atom()),
    });
}

// The undefined pairs of -, * and / convert a String16 or String32 operand
// to UTF-8, so an ill-formed text throws the strings' exception; the other
// operators give Empty without looking.
TEST(ArithmeticOperators, StringOperandsOfUndefinedPairs)
{
    // 0xDC00 has no high surrogate before it, and in the next text 0xD800 has no low surrogate
    // after it. 0xD83D 0xDE00 is a proper pair, and 0x110000 is the first value past the last code
    // point, 0x10FFFF.
    unsigned short const lowSurrogate[] = {'a', 0xDC00, 0};
    unsigned short const highSurrogate[] = {0xD800, 'a', 0};
    unsigned short const wellFormed[] = {'1', 0xD83D, 0xDE00, 0};
    wchar_t const beyondUnicode[] = {static_cast<wchar_t>(0x110000), 0};
    Atom const bad16(lowSurrogate);
    Atom const high16(highSurrogate);
    Atom const good16(wellFormed);
    Atom const bad32(beyondUnicode);
    // A text kind that holds no text. The undefined pairs must give Empty for it and not throw.
    Atom const null16(static_cast<unsigned short const*>(nullptr));

    for (Operator op : {Lang::operator-, Lang::operator*, Lang::operator/}) {
        EXPECT_EQ(Thrown([&] { op(I32(1), bad16); }), "invalid_argument: Unpaired UTF-16 low-surrogate");
        EXPECT_EQ(Thrown([&] { op(high16, I32(1)); }), "invalid_argument: Unpaired UTF-16 high-surrogate");
        EXPECT_EQ(Thrown([&] { op(bad32, Atom("x")); }),
                  "invalid_argument: code point exceeds valid UTF-32 range");
        // The left operand is rendered first.
        EXPECT_EQ(Thrown([&] { op(high16, bad16); }), "invalid_argument: Unpaired UTF-16 high-surrogate");
        EXPECT_EQ(op(Atom("5"), I32(1)).getTypeCode(), Lang::Empty);
        EXPECT_EQ(op(I32(1), good16).getTypeCode(), Lang::Empty);
        EXPECT_EQ(op(Atom(L"2"), Atom(L"3")).getTypeCode(), Lang::Empty);
        EXPECT_EQ(op(null16, I32(1)).getTypeCode(), Lang::Empty);
        // Empty or BitBuffer decide before the text is looked at.
        EXPECT_EQ(op(Atom(), bad16).getTypeCode(), Lang::Empty);
    }
    for (Operator op : {Lang::operator%, Lang::operator>>, Lang::operator<<, Lang::operator&, Lang::operator|,
                        Lang::operator^}) {
        EXPECT_EQ(op(I32(1), bad16).getTypeCode(), Lang::Empty);
        EXPECT_EQ(op(bad32, high16).getTypeCode(), Lang::Empty);
    }
}

// Bytes above an operand's width are not read, and a 32-bit result clears
// the upper half of its slot.
TEST(ArithmeticOperators, SlotHygiene)
{
    // The low byte is zero, so an 8-bit value can be or-ed in. Shifted left by 8, the constant has
    // two zero bytes, for the 16-bit kinds.
    unsigned long long const garbage = 0xA5A5A5A5A5A5A500ull;
    struct Operand
    {
        Atom clean;
        Atom dirty;
    };
    // Both columns hold the same value, the second with noise above its width: -3 is 0xFD, 0xFFFD
    // or 0xFFFFFFFD, and -3.0f is 0xC0400000. The 64-bit kinds are absent, as they fill the slot
    // and have no spare bytes.
    Operand const operands[] = {
        {B(true), withCode(Lang::Bool, garbage | 1)},
        {I8(-3), withCode(Lang::Int8, garbage | 0xFD)},
        {I16(-3), withCode(Lang::Int16, (garbage << 8) | 0xFFFD)},
        {I32(-3), withCode(Lang::Int32, 0xA5A5A5A5FFFFFFFDull)},
        {U8(0xFD), withCode(Lang::Uint8, garbage | 0xFD)},
        {U16(0xFFFD), withCode(Lang::Uint16, (garbage << 8) | 0xFFFD)},
        {U32(0xFFFFFFFD), withCode(Lang::Uint32, 0xA5A5A5A5FFFFFFFDull)},
        {C8(0xFD), withCode(Lang::Char8, garbage | 0xFD)},
        {C16(0xFFFD), withCode(Lang::Char16, (garbage << 8) | 0xFFFD)},
        {C32(0xFFFFFFFD), withCode(Lang::Char32, 0xA5A5A5A5FFFFFFFDull)},
        {F32(-3.0f), withCode(Lang::Float32, 0xA5A5A5A5C0400000ull)},
    };
    // The partners bring out Int32, Uint32, Int64 and Float32 results, and as shift counts -1 and
    // -2 are negative. The Float32 partner also leads to the Empty results of %, the shifts and
    // the bitwise operators.
    Atom const others[] = {I32(5), I8(-1), U32(7), I64(-2), F32(0.5f)};
    for (Named const& op : kOperators) {
        for (Operand const& operand : operands) {
            for (Atom const& other : others) {
                SCOPED_TRACE(std::string(op.name) + " kind " + std::to_string(operand.clean.getTypeCode()));
                // The clean result is the measure, so this test shows just that noise changes
                // nothing; the tables above check the values.
                Atom const expected = op.op(operand.clean, other);
                expectAtom(op.op(operand.dirty, other), expected);
                // The right side matters on its own: there the dirty operand is a divisor or a
                // shift count.
                expectAtom(op.op(other, operand.dirty), op.op(other, operand.clean));
                TypeCode const kind = expected.getTypeCode();
                if (kind == Lang::Int32 || kind == Lang::Uint32 || kind == Lang::Float32) {
                    EXPECT_EQ(slotOf(expected) >> 32, 0u);
                }
            }
        }
    }
}

// ---- Concatenation.

// The text of a string result, one unit per element; "(null)" for an absent
// text.
std::u32string unitsOf(Atom const& atom)
{
    std::u32string units;
    // One generic lambda serves the three pointer types. Each unit passes through the unsigned
    // type of its own width: the byte 0xE9 held in a signed char would otherwise become 0xFFFFFFE9
    // and not U+00E9.
    auto copy = [&](auto const* text) {
        if (text == nullptr)
            return std::u32string(U"(null)");
        for (; *text != 0; ++text)
            units.push_back(static_cast<char32_t>(static_cast<std::make_unsigned_t<std::decay_t<decltype(*text)>>>(*text)));
        return units;
    };
    // The pointer type has to match the stored kind, so the type code picks it. Another kind gives
    // a text that no row expects, and no number is read as a pointer.
    switch (atom.getTypeCode()) {
    case Lang::String8: return copy(atom.get<char*>());
    case Lang::String16: return copy(atom.get<unsigned short*>());
    case Lang::String32: return copy(atom.get<wchar_t*>());
    default: return U"(not a text)";
    }
}

TEST(ArithmeticOperators, Concatenation)
{
    unsigned short const a16[] = {'a', 0};
    unsigned short const b16[] = {'b', 0};
    unsigned short const pair16[] = {'x', 0xD83D, 0xDE00, 0}; // U+1F600 as a surrogate pair
    wchar_t const a32[] = {'a', 0};
    wchar_t const b32[] = {'b', 0};
    wchar_t const high32[] = {static_cast<wchar_t>(0x1F600), 0};
    Atom const null8(static_cast<char const*>(nullptr));
    Atom const null16(static_cast<unsigned short const*>(nullptr));
    Atom const null32(static_cast<wchar_t const*>(nullptr));
    struct Row
    {
        char const* name;
        Atom a;
        Atom b;
        TypeCode kind;
        // One element per unit of the result's own width, so U+1F600 is two elements in a String16
        // and one in a String32.
        std::u32string units;
    };
    // Two String8 texts drop CR and turn LF into CR LF, so a CR + b is ab; with a number the bytes
    // stay as they are. An absent left text swallows the right side when both are String8 or both
    // String32, or when a String32 meets a number. In the other rows it counts as empty: absent
    // String8 + 1 is 1. An absent right text counts as empty throughout.
    Row const rows[] = {
        // A number with String8: the bytes as they are.
        {"Int32 5 + 'x'", I32(5), Atom("x"), Lang::String8, U"5x"},
        {"'x' + Int32 5", Atom("x"), I32(5), Lang::String8, U"x5"},
        {"Bool true + 'x'", B(true), Atom("x"), Lang::String8, U"truex"},
        {"'a' CR + Int32 1", Atom("a\r"), I32(1), Lang::String8, U"a\r1"},
        {"'a' LF + Int32 1", Atom("a\n"), I32(1), Lang::String8, U"a\n1"},
        {"byte E9 + Int32 1", Atom("\xE9"), I32(1), Lang::String8, U"\u00E91"},
        {"Int32 1 + null8", I32(1), null8, Lang::String8, U"1"},
        {"null8 + Int32 1", null8, I32(1), Lang::String8, U"1"},
        // String8 with String8: a text-mode stream.
        {"'a' + 'b'", Atom("a"), Atom("b"), Lang::String8, U"ab"},
        {"'' + ''", Atom(""), Atom(""), Lang::String8, U""},
        {"a LF b + 'c'", Atom("a\nb"), Atom("c"), Lang::String8, U"a\r\nbc"},
        {"a CR + 'b'", Atom("a\r"), Atom("b"), Lang::String8, U"ab"},
        {"a CR LF + 'b'", Atom("a\r\n"), Atom("b"), Lang::String8, U"a\r\nb"},
        {"'a' + CR LF", Atom("a"), Atom("\r\n"), Lang::String8, U"a\r\n"},
        {"byte E9 + byte FF", Atom("\xE9"), Atom("\xFF"), Lang::String8, U"\u00E9\u00FF"},
        {"null8 + 'b'", null8, Atom("b"), Lang::String8, U""},
        {"'a' + null8", Atom("a"), null8, Lang::String8, U"a"},
        {"null8 + null8", null8, null8, Lang::String8, U""},
        // String8 with String16: joined UTF-16.
        {"'a' + u'b'", Atom("a"), Atom(b16), Lang::String16, U"ab"},
        {"u'a' + 'b'", Atom(a16), Atom("b"), Lang::String16, U"ab"},
        {"U+00E9 (UTF-8) + pair", Atom("\xC3\xA9"), Atom(pair16), Lang::String16, U"\u00E9x\xD83D\xDE00"},
        {"null8 + u'b'", null8, Atom(b16), Lang::String16, U"b"},
        {"u'a' + null8", Atom(a16), null8, Lang::String16, U"a"},
        {"null16 + 'b'", null16, Atom("b"), Lang::String16, U"b"},
        // String16 with a number or String16: the wide stream, one code
        // point per surrogate pair.
        {"u'a' + Int32 1", Atom(a16), I32(1), Lang::String32, U"a1"},
        {"Int32 1 + u'a'", I32(1), Atom(a16), Lang::String32, U"1a"},
        {"u'a' + u'b'", Atom(a16), Atom(b16), Lang::String32, U"ab"},
        {"pair + Int32 1", Atom(pair16), I32(1), Lang::String32, U"x\U0001F6001"},
        {"null16 + Int32 1", null16, I32(1), Lang::String32, U"1"},
        {"u'a' + null16", Atom(a16), null16, Lang::String32, U"a"},
        {"u'a' CR LF + u'b'", text16(u"a\r\n"), Atom(b16),
         Lang::String32, U"a\r\nb"},
        // String32 with a number or String32: the wide stream.
        {"Int32 1 + U'a'", I32(1), Atom(a32), Lang::String32, U"1a"},
        {"U'a' + Int32 1", Atom(a32), I32(1), Lang::String32, U"a1"},
        {"null32 + Int32 1", null32, I32(1), Lang::String32, U""},
        {"Int32 1 + null32", I32(1), null32, Lang::String32, U"1"},
        {"U'a' + U'b'", Atom(a32), Atom(b32), Lang::String32, U"ab"},
        {"null32 + U'b'", null32, Atom(b32), Lang::String32, U""},
        {"U'a' + null32", Atom(a32), null32, Lang::String32, U"a"},
        {"U+1F600 + Int64 -1", Atom(high32), I64(-1), Lang::String32, U"\U0001F600-1"},
        // String32 with another text width: joined UTF-32.
        {"'a' + null32", Atom("a"), null32, Lang::String32, U"a"},
        {"null32 + 'a'", null32, Atom("a"), Lang::String32, U"a"},
        {"'a' + U'b'", Atom("a"), Atom(b32), Lang::String32, U"ab"},
        {"pair + U'b'", Atom(pair16), Atom(b32), Lang::String32, U"x\U0001F600b"},
        {"U'a' + u'b'", Atom(a32), Atom(b16), Lang::String32, U"ab"},
        {"U'a' + CR LF", Atom(a32), Atom("\r\n"), Lang::String32, U"a\r\n"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Atom const sum = row.a + row.b;
        EXPECT_EQ(sum.getTypeCode(), row.kind);
        EXPECT_EQ(unitsOf(sum), row.units);
    }
    // Empty and BitBuffer sides give Empty, also with a text.
    Atom const buffer = bits({0x5A}, 8);
    EXPECT_EQ((Atom("a") + Atom()).getTypeCode(), Lang::Empty);
    EXPECT_EQ((Atom() + Atom("a")).getTypeCode(), Lang::Empty);
    EXPECT_EQ((Atom("a") + buffer).getTypeCode(), Lang::Empty);
    EXPECT_EQ((buffer + Atom(a32)).getTypeCode(), Lang::Empty);
}

TEST(ArithmeticOperators, ConcatenationFailures)
{
    // Here the high surrogate is the last unit, which is reported as an incomplete pair. Followed
    // by a letter, as in the test of the undefined pairs, it is reported as unpaired.
    unsigned short const unpaired[] = {'a', 0xD800, 0};
    unsigned short const low[] = {0xDC00, 0};
    Atom const bad16(unpaired);
    Atom const low16(low);
    Atom const one = I32(1);
    EXPECT_EQ(Thrown([&] { bad16 + one; }), "invalid_argument: Incomplete UTF-16 surrogate pair");
    EXPECT_EQ(Thrown([&] { one + low16; }), "invalid_argument: Unpaired UTF-16 low-surrogate");
    // Both sides are ill-formed, each in its own way, and the message must be that of the left
    // one.
    EXPECT_EQ(Thrown([&] { low16 + Atom(unpaired); }), "invalid_argument: Unpaired UTF-16 low-surrogate");
    // The operands are unchanged.
    EXPECT_EQ(bad16.getTypeCode(), Lang::String16);
    EXPECT_EQ(unitsOf(bad16), (std::u32string{'a', 0xD800}));
    EXPECT_EQ(one.get<int>(), 1);
    // Forms that never decode the String8 bytes do not throw; those that
    // convert them to UTF-16 or UTF-32 do.
    EXPECT_EQ(Thrown([] { Atom("\xFF") + Atom("\xFE"); }), "");
    EXPECT_EQ(Thrown([] { Atom("\xFF") + I32(1); }), "");
    // Both sides are ill-formed here, so the test asks only for an exception, not whose. In the
    // next line the wide text is well-formed, so the exception can only come from the byte 0xFF,
    // which no UTF-8 text contains.
    EXPECT_NE(Thrown([&] { Atom("\xFF") + low16; }), "");
    EXPECT_NE(Thrown([] { Atom("\xFF") + Atom(L"a"); }), "");
}

// ---- Differential test against exact references.

using Wide = __int128;
using UWide = unsigned __int128;

struct Kind
{
    TypeCode code;
    char cls;     // as kClassOf
    int bits;     // width of an integer kind, 0 for the floating kinds
    bool isSigned;
};

// Bool has width 1, which reduce treats as a truth value. Char8, Char16 and Char32 are unsigned
// here, whatever char and wchar_t are on the platform.
Kind const kKinds[] = {
    {Lang::Bool, 'i', 1, false},    {Lang::Int8, 'i', 8, true},      {Lang::Int16, 'i', 16, true},
    {Lang::Int32, 'i', 32, true},   {Lang::Int64, 'l', 64, true},    {Lang::Uint8, 'i', 8, false},
    {Lang::Uint16, 'i', 16, false}, {Lang::Uint32, 'u', 32, false},  {Lang::Uint64, 'q', 64, false},
    {Lang::Char8, 'i', 8, false},   {Lang::Char16, 'i', 16, false},  {Lang::Float32, 'f', 0, true},
    {Lang::Float64, 'd', 0, true},  {Lang::Char32, 'u', 32, false},
};

// A value of a kind reduced to its width (integers) or rounded (floats).
Wide reduce(Wide value, int bits, bool isSigned)
{
    // A nonzero value is true. Taking the low bit, as the other widths would, turns 2 into false.
    if (bits == 1)
        return value != 0;
    UWide const mask = bits == 128 ? ~UWide(0) : (UWide(1) << bits) - 1;
    UWide low = static_cast<UWide>(value) & mask;
    // The top bit of the width is the sign: 200 in 8 signed bits has it set and gives 200 - 256 =
    // -56. Unsigned, -1 in 8 bits is simply masked to 255.
    if (isSigned && (low >> (bits - 1)) != 0)
        return static_cast<Wide>(low) - (static_cast<Wide>(1) << bits);
    return static_cast<Wide>(low);
}

// Stores the bits through an unsigned type of the kind's width and gives the type code separately,
// so one function serves signed, unsigned and character kinds: Int8 -7 is stored as 0xF9.
Atom integerAtom(Kind const& kind, Wide value)
{
    Wide const v = reduce(value, kind.bits, kind.isSigned);
    Atom atom;
    switch (kind.bits) {
    case 1: atom.setValue(kind.code, static_cast<unsigned char>(v)); break;
    case 8: atom.setValue(kind.code, static_cast<unsigned char>(v)); break;
    case 16: atom.setValue(kind.code, static_cast<unsigned short>(v)); break;
    case 32: atom.setValue(kind.code, static_cast<unsigned int>(v)); break;
    default: atom.setValue(kind.code, static_cast<unsigned long long>(v)); break;
    }
    return atom;
}

// An operand together with its exact value. kind.bits tells which of integer and real counts; the
// other one stays 0.
struct Operand
{
    Kind kind;
    Atom atom;
    Wide integer;      // the exact value of an integer kind
    long double real;  // the value of a floating kind
};

// Makes ten values for each of the 14 kinds, 140 operands. Integers that do not fit a kind are
// reduced to it, so some values come up more than once, which only repeats pairs.
std::vector<Operand> boundaryOperands()
{
    // 2^24 + 1 and 2^53 + 1 are the smallest positive integers that Float32 and Float64 cannot
    // hold, so they show how a conversion rounds.
    Wide const two24 = (Wide(1) << 24) + 1;
    Wide const two53 = (Wide(1) << 53) + 1;
    std::vector<Operand> operands;
    for (Kind const& kind : kKinds) {
        if (kind.bits != 0) {
            Wide const min = kind.isSigned ? -(Wide(1) << (kind.bits - 1)) : 0;
            Wide const max = kind.isSigned ? (Wide(1) << (kind.bits - 1)) - 1 : (Wide(1) << kind.bits) - 1;
            // This is 0 for the character kinds, the minimum for signed kinds and the maximum for
            // unsigned ones, so it repeats a value already in the list.
            Wide const null = kind.code == Lang::Char8 || kind.code == Lang::Char16 || kind.code == Lang::Char32
                                  ? 0
                                  : (kind.isSigned ? min : max);
            for (Wide v : {Wide(0), Wide(1), Wide(-1), min, max, null, two24, two53, Wide(7), Wide(-7)}) {
                // The reference has to start from what the atom really holds: -1 in a Uint8 is
                // 255, and 2^24 + 1 in an Int8 is 1.
                Wide const exact = reduce(v, kind.bits, kind.isSigned);
                operands.push_back({kind, integerAtom(kind, v), exact, 0});
            }
        } else {
            long double const values[] = {0.0L, -0.0L, 1.0L, -1.0L, INFINITY, -INFINITY, NAN, 0.1L,
                                          static_cast<long double>(two24), static_cast<long double>(two53)};
            for (long double v : values) {
                // The value is rounded to the kind before it is kept, so the reference works with
                // 0.1f and not with 0.1L, just as the operator does.
                if (kind.code == Lang::Float32)
                    operands.push_back({kind, F32(static_cast<float>(v)), 0, static_cast<float>(v)});
                else
                    operands.push_back({kind, F64(static_cast<double>(v)), 0, static_cast<double>(v)});
            }
        }
    }
    return operands;
}

enum class Op { Add, Subtract, Multiply, Divide, Modulus, ShiftRight, ShiftLeft, And, Or, Xor };
struct DiffOp
{
    Op op;
    Operator function;
    Family family;
};
DiffOp const kDiffOps[] = {
    {Op::Add, Lang::operator+, Family::Add},        {Op::Subtract, Lang::operator-, Family::Arithmetic},
    {Op::Multiply, Lang::operator*, Family::Arithmetic}, {Op::Divide, Lang::operator/, Family::Arithmetic},
    {Op::Modulus, Lang::operator%, Family::Integral}, {Op::ShiftRight, Lang::operator>>, Family::Shift},
    {Op::ShiftLeft, Lang::operator<<, Family::Shift}, {Op::And, Lang::operator&, Family::Integral},
    {Op::Or, Lang::operator|, Family::Integral},     {Op::Xor, Lang::operator^, Family::Integral},
};

int widthOf(TypeCode kind) { return kind == Lang::Int64 || kind == Lang::Uint64 ? 64 : 32; }
bool isSignedKind(TypeCode kind) { return kind == Lang::Int32 || kind == Lang::Int64; }

// The exact integer result, reduced modulo 2^width into the result kind.
Wide integerReference(Op op, Wide a, Wide b, TypeCode kind)
{
    // Works in 128 bits, where sums, differences and quotients of 64-bit values are exact, and
    // reduces at the end. The Int32 maximum + 1 is 2147483648, reduced to 2147483648 - 2^32 =
    // -2147483648.
    int const w = widthOf(kind);
    bool const s = isSignedKind(kind);
    // The operands as values of the result kind.
    Wide const x = reduce(a, w, s);
    Wide const y = op == Op::ShiftLeft || op == Op::ShiftRight ? b : reduce(b, w, s);
    switch (op) {
    case Op::Add: return reduce(x + y, w, s);
    case Op::Subtract: return reduce(x - y, w, s);
    // The square of 2^64 - 1 is nearly 2^128, too big for a signed 128-bit integer. Unsigned
    // multiplication wraps by definition, and its low bits are right for negative factors too.
    case Op::Multiply: return reduce(static_cast<Wide>(static_cast<UWide>(x) * static_cast<UWide>(y)), w, s);
    // The minimum over -1 needs no special case: for Int64, the quotient 2^63 fits in 128 bits and
    // is reduced to the minimum.
    case Op::Divide: return y == 0 ? 0 : reduce(x / y, w, s);
    case Op::Modulus: return y == 0 ? x : reduce(x - (x / y) * y, w, s);
    case Op::ShiftLeft: {
        // The % keeps the sign of the count, so the width is added and the remainder taken again:
        // -1 % 32 is -1, plus 32 is 31. For 33 the second remainder removes the added 32 and
        // leaves 1.
        Wide const n = ((y % w) + w) % w;
        return reduce(static_cast<Wide>(static_cast<UWide>(x) << n), w, s);
    }
    case Op::ShiftRight: {
        Wide const n = ((y % w) + w) % w;
        Wide const d = Wide(1) << n;
        // Division by 2^n cuts toward zero, but an arithmetic shift rounds down. For -5 >> 1 the
        // quotient is -2 with remainder -1, so one is taken off: -3.
        Wide q = x / d;
        if (x % d != 0 && x < 0)
            --q; // floor: copies of the sign enter
        return reduce(q, w, s);
    }
    case Op::And: return reduce(x & y, w, s);
    case Op::Or: return reduce(x | y, w, s);
    case Op::Xor: return reduce(x ^ y, w, s);
    }
    return 0;
}

// An integer operand as a float result's value: through long double, which
// holds every 64-bit integer exactly, then rounded once.
template <class F>
F floatOperand(Operand const& o)
{
    // real already is a value of its own kind. A Float64 operand makes the result Float64, so this
    // cast widens or keeps the value and never rounds it.
    if (o.kind.bits == 0)
        return static_cast<F>(o.real);
    return static_cast<F>(static_cast<long double>(o.integer));
}

template <class F>
F floatReference(Op op, F x, F y)
{
    volatile F a = x; // no folding at a wider precision
    volatile F b = y;
    switch (op) {
    case Op::Add: return a + b;
    case Op::Subtract: return a - b;
    case Op::Multiply: return a * b;
    // Only Divide gets here, since the remaining operators give Empty for floats and the caller
    // stops before. A zero divisor needs no check: IEEE division gives infinity or NaN.
    default: return a / b;
    }
}

// kind is what the class table predicts, not what the library returned, and it must not be Empty:
// a kind not named below would be made a Uint64.
Atom referenceResult(Op op, TypeCode kind, Operand const& a, Operand const& b)
{
    if (kind == Lang::Float32)
        return F32(floatReference<float>(op, floatOperand<float>(a), floatOperand<float>(b)));
    if (kind == Lang::Float64)
        return F64(floatReference<double>(op, floatOperand<double>(a), floatOperand<double>(b)));
    // An integer result kind means that both operands are integers, so both integer fields count.
    // The value comes back reduced to the kind, and the casts below do not change it.
    Wide const v = integerReference(op, a.integer, b.integer, kind);
    switch (kind) {
    case Lang::Int32: return I32(static_cast<long long>(v));
    case Lang::Uint32: return U32(static_cast<unsigned long long>(v));
    case Lang::Int64: return I64(static_cast<long long>(v));
    default: return U64(static_cast<unsigned long long>(v));
    }
}

// Runs 140 * 140 pairs through ten operators, 196000 results, so mismatches are counted and only
// the first few printed.
TEST(ArithmeticOperators, DifferentialBoundaries)
{
    std::vector<Operand> const operands = boundaryOperands();
    unsigned int failures = 0;
    for (DiffOp const& op : kDiffOps) {
        for (Operand const& a : operands) {
            for (Operand const& b : operands) {
                TypeCode const kind = expectedKind(op.family, a.kind.cls, b.kind.cls);
                Atom const result = op.function(a.atom, b.atom);
                if (kind == Lang::Empty) {
                    EXPECT_EQ(result.getTypeCode(), Lang::Empty);
                    continue;
                }
                Atom const expected = referenceResult(op.op, kind, a, b);
                // The rules are those of expectAtom, but as a bool, so that failures can be
                // counted. The kind comes first: a slot is read as a float only when the kind
                // fits.
                bool same = result.getTypeCode() == kind;
                if (same && kind == Lang::Float32 && std::isnan(expected.get<float>()))
                    same = std::isnan(result.get<float>()) && slotOf(result) >> 32 == 0;
                else if (same && kind == Lang::Float64 && std::isnan(expected.get<double>()))
                    same = std::isnan(result.get<double>());
                else
                    same = same && slotOf(result) == slotOf(expected);
                // The count rises with each mismatch, even past the 20 that are printed, so the
                // check after the loops knows the true total.
                if (!same && ++failures <= 20)
                    ADD_FAILURE() << "op " << static_cast<int>(op.op) << " kinds " << a.kind.code << ", "
                                  << b.kind.code << " slots " << std::hex << slotOf(a.atom) << ", "
                                  << slotOf(b.atom) << ": " << slotOf(result) << " want " << slotOf(expected);
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

} // namespace
