// runtime/builtins/tests/DoubleTestsTest.cpp: the bit tests on doubles over
// every class of pattern: NaNs of either sign and any payload, infinities,
// zeros, denormals and the largest finite values.
#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "runtime/builtins/classes/DoubleTests.h"

namespace tvmplus::double_tests_test {
namespace {

struct PatternCase {
    uint64_t bits;
    bool nan;
    int32_t infinity;
    bool negativeZero;
};

constexpr PatternCase kCases[] = {
    { 0x7FF8000000000000, true, 0, false }, // quiet NaN
    { 0xFFF8000000000000, true, 0, false }, // negative quiet NaN
    { 0x7FF0000000000001, true, 0, false }, // signalling NaN, smallest payload
    { 0xFFFFFFFFFFFFFFFF, true, 0, false }, // all ones
    { 0x7FF0000000000000, false, 1, false }, // +Infinity
    { 0xFFF0000000000000, false, -1, false }, { 0x0000000000000000, false, 0, false }, // +0
    { 0x8000000000000000, false, 0, true }, // -0
    { 0x0000000000000001, false, 0, false }, // smallest denormal
    { 0x8000000000000001, false, 0, false }, // its negative: not -0
    { 0x7FEFFFFFFFFFFFFF, false, 0, false }, // largest finite
    { 0xFFEFFFFFFFFFFFFF, false, 0, false }, { 0x3FF0000000000000, false, 0, false }, // 1
};

TEST(DoubleTests, ClassifyEveryKindOfPattern)
{
    for (const PatternCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        const double x = std::bit_cast<double>(c.bits);
        EXPECT_EQ(isNaNDouble(x), c.nan);
        EXPECT_EQ(infinitySign(x), c.infinity);
        EXPECT_EQ(isNegativeZero(x), c.negativeZero);
    }
}

// They are constant expressions, so tables and static checks can use them.
static_assert(isNegativeZero(-0.0) && !isNegativeZero(0.0));
static_assert(infinitySign(-__builtin_inf()) == -1 && !isNaNDouble(__builtin_inf()));
static_assert(isNaNDouble(__builtin_nan("")));

} // namespace
} // namespace tvmplus::double_tests_test
