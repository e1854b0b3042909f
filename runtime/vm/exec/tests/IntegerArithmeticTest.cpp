// runtime/vm/exec/tests/IntegerArithmeticTest.cpp
//
// Runs under UndefinedBehaviorSanitizer: a signed overflow in any of these
// paths would stop the test.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/vm/exec/IntegerArithmetic.h"

namespace tvmplus {
namespace {

// Checks int32 and int-atom arithmetic at the limits where plain C++ operators would overflow or
// trap. One table drives the binary int32 operators, shifts are checked value by value, and the
// tryIntAtom functions are checked for their result and for returning false where no int atom can
// hold it.
struct BinaryRow {
    int32_t a;
    int32_t b;
    int32_t add;
    int32_t subtract;
    int32_t multiply;
    int32_t divide; // ToInt32 of the Number quotient
    int32_t remainder; // ToInt32 of the Number remainder
};

// The quotient is formed as a Number and then converted: INT32_MIN / -1 is 2147483648, which wraps
// to INT32_MIN, and division by zero gives an infinity, which converts to 0. A product keeps its
// low 32 bits, so 65536 * 65536 = 2^32 becomes 0.
const BinaryRow kBinaryRows[] = {
    { 7, 2, 9, 5, 14, 3, 1 },
    { -7, 2, -5, -9, -14, -3, -1 },
    { 7, -2, 5, 9, -14, -3, 1 },
    { INT32_MAX, 1, INT32_MIN, INT32_MAX - 1, INT32_MAX, INT32_MAX, 0 },
    { INT32_MIN, -1, INT32_MAX, INT32_MIN + 1, INT32_MIN, INT32_MIN, 0 },
    { INT32_MIN, 1, INT32_MIN + 1, INT32_MAX, INT32_MIN, INT32_MIN, 0 },
    { INT32_MIN, INT32_MIN, 0, 0, 0, 1, 0 },
    { 65536, 65536, 131072, 0, 0, 1, 0 },
    { 5, 0, 5, 5, 0, 0, 0 },
    { INT32_MIN, 0, INT32_MIN, INT32_MIN, 0, 0, 0 },
    { -1, -1, -2, 0, 1, 1, 0 },
};

TEST(IntegerArithmeticTest, Int32OperatorsWrapAndNeverTrap)
{
    for (const BinaryRow& r : kBinaryRows) {
        SCOPED_TRACE(testing::Message() << r.a << " op " << r.b);
        EXPECT_EQ(int32Add(r.a, r.b), r.add);
        EXPECT_EQ(int32Subtract(r.a, r.b), r.subtract);
        EXPECT_EQ(int32Multiply(r.a, r.b), r.multiply);
        EXPECT_EQ(int32DivideToInt32(r.a, r.b), r.divide);
        EXPECT_EQ(int32RemainderToInt32(r.a, r.b), r.remainder);
    }
    EXPECT_EQ(int32Negate(INT32_MIN), INT32_MIN);
    EXPECT_EQ(int32Negate(5), -5);
}

// The count is masked with 31: 33 acts as 1, so -1 becomes -2, and 36 acts as 4, so 0xFFFFFFFF
// becomes 0x0FFFFFFF.
TEST(IntegerArithmeticTest, ShiftsUseTheLowFiveBitsOfTheCount)
{
    EXPECT_EQ(int32ShiftLeft(1, 31), INT32_MIN);
    EXPECT_EQ(int32ShiftLeft(1, 32), 1);
    EXPECT_EQ(int32ShiftLeft(-1, 33), -2);
    EXPECT_EQ(int32ShiftRight(INT32_MIN, 31), -1) << "arithmetic";
    EXPECT_EQ(int32ShiftRight(-8, -1), -1) << "a count of -1 is 31";
    EXPECT_EQ(uint32ShiftRight(-1, 0), 4294967295u);
    EXPECT_EQ(uint32ShiftRight(INT32_MIN, 31), 1u);
    EXPECT_EQ(uint32ShiftRight(-1, 36), 0x0FFFFFFFu);
}

TEST(IntegerArithmeticTest, IntAtomFastPathsStopAtTheIntAtomRange)
{
    // kIntAtomMax is exclusive and kIntAtomMin inclusive, so these two are the outermost int
    // atoms.
    const Atom max = int53ToAtom(kIntAtomMax - 1);
    const Atom min = int53ToAtom(kIntAtomMin);
    // Reused by each call and read only after one that returned true.
    Atom out = 0;

    EXPECT_TRUE(tryIntAtomAddAtoms(intToAtom(INT32_MAX), intToAtom(1), out));
    EXPECT_EQ(atomIntValue(out), int64_t(INT32_MAX) + 1) << "past 32 bits is still an int atom";
    EXPECT_FALSE(tryIntAtomAddAtoms(max, intToAtom(1), out));
    EXPECT_FALSE(tryIntAtomAddAtoms(min, intToAtom(-1), out));
    EXPECT_TRUE(tryIntAtomAddAtoms(max, min, out));
    EXPECT_EQ(atomIntValue(out), -1);

    EXPECT_TRUE(tryIntAtomSubtract(intToAtom(INT32_MIN), intToAtom(1), out));
    EXPECT_EQ(atomIntValue(out), int64_t(INT32_MIN) - 1);
    EXPECT_FALSE(tryIntAtomSubtract(min, intToAtom(1), out));
    EXPECT_FALSE(tryIntAtomSubtract(intToAtom(0), min, out)) << "-(-2^53) leaves the range";

    // C++ leaves this remainder undefined for 32-bit ints, though its value is simply 0.
    EXPECT_TRUE(tryIntAtomModulo(intToAtom(INT32_MIN), intToAtom(-1), out));
    EXPECT_EQ(out, intToAtom(0));
    EXPECT_TRUE(tryIntAtomModulo(intToAtom(-4), intToAtom(2), out));
    EXPECT_EQ(out, intToAtom(0)) << "the int 0, not -0";
    EXPECT_TRUE(tryIntAtomModulo(intToAtom(-7), intToAtom(3), out));
    EXPECT_EQ(out, intToAtom(-1));
    EXPECT_TRUE(tryIntAtomModulo(min, intToAtom(-1), out));
    EXPECT_EQ(out, intToAtom(0));
    EXPECT_FALSE(tryIntAtomModulo(intToAtom(1), intToAtom(0), out)) << "NaN: the double path";

    EXPECT_TRUE(tryIntAtomNegate(intToAtom(INT32_MIN), out));
    EXPECT_EQ(atomIntValue(out), 2147483648);
    // The range has one more negative value than positive ones, so max can be negated and min
    // cannot.
    EXPECT_TRUE(tryIntAtomNegate(max, out));
    EXPECT_EQ(atomIntValue(out), -(kIntAtomMax - 1));
    EXPECT_FALSE(tryIntAtomNegate(min, out));
    EXPECT_FALSE(tryIntAtomNegate(intToAtom(0), out)) << "-0 is a double";
}

} // namespace
} // namespace tvmplus
