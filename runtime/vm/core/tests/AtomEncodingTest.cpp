// runtime/vm/core/tests/AtomEncodingTest.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/IntegerConversion.h"

namespace tvmplus {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AtomEncodingTest, NullWordsAndConstants)
{
    // Each kind of pointer has its own null word, and all four must be recognised, not just the
    // untyped one.
    for (Atom a : { kNullAtom, kNullObjectAtom, kNullStringAtom, kNullNamespaceAtom }) {
        EXPECT_TRUE(atomIsNull(a));
        EXPECT_TRUE(atomIsNullOrUndefined(a));
        EXPECT_FALSE(atomIsCounted(a)) << "null pointers are never retained";
    }
    EXPECT_FALSE(atomIsNull(kUndefinedAtom));
    EXPECT_TRUE(atomIsNullOrUndefined(kUndefinedAtom));
    EXPECT_FALSE(atomIsNullOrUndefined(kFalseAtom));
    // 13 is 8 + 5: true and false share the low three bits and differ in the bit above them.
    // Integer zero is likewise its bare low bits, 6.
    EXPECT_EQ(kTrueAtom, 13u);
    EXPECT_EQ(kFalseAtom, 5u);
    EXPECT_EQ(intToAtom(0), 6u);
}

TEST(AtomEncodingTest, IntegerPayloadsKeepTheirSign)
{
    EXPECT_EQ(atomIntValue(intToAtom(-1)), -1);
    EXPECT_EQ(atomIntValue(intToAtom(INT32_MIN)), INT32_MIN);
    // The largest uint must come back as 4294967295, not as -1.
    EXPECT_EQ(atomIntValue(uintToAtom(UINT32_MAX)), int64_t(UINT32_MAX));
    EXPECT_EQ(atomIntValue(int53ToAtom(kIntAtomMin)), kIntAtomMin);
    // The range is half open: kIntAtomMin itself fits, while kIntAtomMax is the first value that
    // does not.
    EXPECT_EQ(atomIntValue(int53ToAtom(kIntAtomMax - 1)), kIntAtomMax - 1);
}

TEST(AtomEncodingTest, IntAtomAdditionBoxesAtTwoToThe53)
{
    Atom out = 0;
    EXPECT_FALSE(tryIntAtomAdd(int53ToAtom(kIntAtomMax - 1), 1, out)) << "2^53 must be boxed";
    EXPECT_TRUE(tryIntAtomAdd(int53ToAtom(kIntAtomMax - 2), 1, out));
    EXPECT_EQ(atomIntValue(out), kIntAtomMax - 1);
    // The lower end is inclusive, so stepping down onto kIntAtomMin succeeds and only the step
    // below it fails.
    EXPECT_TRUE(tryIntAtomAdd(int53ToAtom(kIntAtomMin + 1), -1, out));
    EXPECT_EQ(atomIntValue(out), kIntAtomMin);
    EXPECT_FALSE(tryIntAtomAdd(int53ToAtom(kIntAtomMin), -1, out));
    EXPECT_TRUE(tryIntAtomAdd(intToAtom(INT32_MAX), 1, out)) << "no 32-bit wrap";
    EXPECT_EQ(atomIntValue(out), int64_t(INT32_MAX) + 1);
}

// Negative zero is refused because an integer cannot keep its sign. The pairs around 2147483647
// and -2147483648 pin both ends of the 32-bit range.
TEST(AtomEncodingTest, WhichDoublesAreIntegerAtoms)
{
    struct Case {
        double x;
        bool isInt;
    };
    const Case cases[] = {
        { 0.0, true },
        { -0.0, false },
        { 2147483647.0, true },
        { 2147483648.0, false },
        { -2147483648.0, true },
        { -2147483649.0, false },
        { 1.5, false },
        { kNaN, false },
        { kInf, false },
        { -kInf, false },
        { 3e9, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // A starting value that no case uses, so answering true without storing the result would
        // fail the comparison below.
        int32_t v = 12345;
        EXPECT_EQ(doubleIsInt32Value(c.x, v), c.isInt);
        if (c.isInt) {
            EXPECT_EQ(double(v), c.x);
        }
    }
}

// The fraction is dropped first, then the value wraps: 4294967296.5 becomes 2^32 and so 0, and
// -2147483649 + 2^32 is 2147483647.
TEST(AtomEncodingTest, ToInt32WrapsModulo2To32)
{
    struct Case {
        double x;
        int32_t expected;
    };
    const Case cases[] = {
        { kNaN, 0 }, { kInf, 0 }, { -kInf, 0 }, { -0.0, 0 }, { 4294967296.5, 0 },
        { -2147483649.0, 2147483647 }, { 2147483648.0, INT32_MIN }, { 4294967295.0, -1 }, { -1.9, -1 },
        { 1e20, 1661992960 }, // 1e20 mod 2^32
        { -1e20, -1661992960 }, { 9007199254740993.0, 0 }, // 2^53 + 1 rounds to 2^53
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(doubleToInt32(c.x), c.expected);
        EXPECT_EQ(numberToInt32(c.x), c.expected) << "the saturating fast path agrees";
        // The unsigned result has the same 32 bits, so an expected -1 stands for 4294967295.
        EXPECT_EQ(doubleToUint32(c.x), uint32_t(c.expected));
    }
}

TEST(AtomEncodingTest, IntAndUintViewsOfDoubles)
{
    // These tests accept negative zero, unlike doubleIsInt32Value, which must refuse it.
    EXPECT_TRUE(doubleIsInt(-0.0));
    EXPECT_TRUE(doubleIsUint(-0.0)) << "-0 is both int and uint";
    EXPECT_FALSE(doubleIsInt(3e9));
    // 3e9 lies above the largest int, 2147483647, but below 2^32.
    EXPECT_TRUE(doubleIsUint(3e9));
    EXPECT_FALSE(doubleIsUint(-1.0));
    EXPECT_FALSE(doubleIsUint(-0.5));
    EXPECT_FALSE(doubleIsInt(kNaN));
    // 2^32 is the first value too large for a uint.
    EXPECT_FALSE(doubleIsUint(4294967296.0));
    EXPECT_TRUE(doubleIsInt(-2147483648.0));
}

} // namespace
} // namespace tvmplus
