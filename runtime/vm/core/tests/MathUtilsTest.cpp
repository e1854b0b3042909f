// runtime/vm/core/tests/MathUtilsTest.cpp
#include "runtime/vm/core/MathUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace tvmplus {
namespace {

constexpr double kMathInfinity = std::numeric_limits<double>::infinity();
constexpr double kMathNaN = std::numeric_limits<double>::quiet_NaN();

struct DigitsCase {
    int64_t value;
    int32_t radix;
    bool unsignedMode;
    int32_t bufferLength;
    const char* expected; // nullptr: the call fails
};

const DigitsCase kDigitsCases[] = {
    { 0, 10, false, 12, "0" },
    { -1234, 10, false, 12, "-1234" },
    { 2147483647, 10, false, 12, "2147483647" },
    { -2147483648LL, 10, false, 12, "-2147483648" },
    { 255, 16, true, 65, "ff" },
    { 35, 36, false, 65, "z" },
    { -1, 16, true, 65, "ffffffffffffffff" }, // unsigned mode reads 64 bits
    { INT64_MIN, 10, false, 65, "-9223372036854775808" }, // magnitude without overflow
    { INT64_MIN, 2, false, 66, "-1000000000000000000000000000000000000000000000000000000000000000" },
    { -42, 10, false, 3, "42" }, // no room for the sign: digits only
    { 12345, 10, false, 5, nullptr }, // no room for every digit
    { 1, 10, false, 1, nullptr }, // no room for a digit beside the NUL
    { 7, 1, false, 12, nullptr }, // radix out of range
    { 7, 37, false, 12, nullptr },
};

TEST(MathUtilsTest, IntegerToDigits)
{
    for (const DigitsCase& c : kDigitsCases) {
        SCOPED_TRACE(testing::Message() << c.value << " radix " << c.radix);
        char buffer[80];
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        int32_t length = c.bufferLength;
        const char* result = math::integerToDigits(c.value, buffer, length, c.radix, c.unsignedMode);
        EXPECT_EQ(buffer[c.bufferLength], 'X'); // nothing written past the buffer
        if (!c.expected) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(length, c.bufferLength);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::string(result), c.expected);
        EXPECT_EQ(length, int32_t(strlen(c.expected)));
        EXPECT_EQ(result + length, buffer + c.bufferLength - 1); // ends at the NUL
    }
}

struct PowCase {
    double x;
    double y;
    double expected;
};

const PowCase kPowCases[] = {
    { kMathNaN, 0, 1 },
    { kMathNaN, -0.0, 1 },
    { 2, kMathNaN, kMathNaN },
    { kMathNaN, 1, kMathNaN },
    { kMathNaN, kMathInfinity, kMathNaN },
    { 1, kMathInfinity, kMathNaN },
    { -1, -kMathInfinity, kMathNaN },
    { 2, kMathInfinity, kMathInfinity },
    { 0.5, kMathInfinity, 0 },
    { 2, -kMathInfinity, 0 },
    { 0.5, -kMathInfinity, kMathInfinity },
    { -kMathInfinity, -2, 0 },
    { -kMathInfinity, -3, -0.0 },
    { -kMathInfinity, 3, -kMathInfinity },
    { -kMathInfinity, 2, kMathInfinity },
    { -kMathInfinity, 2.5, kMathInfinity },
    { -kMathInfinity, -2.5, 0 },
    { kMathInfinity, -1, 0 },
    { -8, 1.0 / 3, kMathNaN },
    { -2, 3, -8 },
    { -2, 1e10, kMathInfinity }, // integral beyond 32 bits: even
    { -2, 4294967297.0, -kMathInfinity }, // integral beyond 32 bits: odd
    { 0, -1, kMathInfinity },
    { -0.0, -1, -kMathInfinity },
    { -0.0, 3, -0.0 },
    { -0.0, 2, 0 },
    { -0.0, -0.5, kMathInfinity },
    { -0.0, 0.5, 0 },
    { 2, -1074, 4.9406564584124654e-324 }, // the reciprocal walk underflows
    { 2, 10, 1024 },
    { 10, 22, 1e22 },
    { 2, -2147483648.0, 0 },
    { 0.5, -1, 2 },
    { 2, 0.5, 1.4142135623730951 },
};

// Results compared bit for bit, so the sign of zero counts; every NaN the
// function makes is the one fixed pattern.
TEST(MathUtilsTest, PowSpecialValues)
{
    const uint64_t kVmNaN = 0x7FFFFFFFE0000000;
    for (const PowCase& c : kPowCases) {
        SCOPED_TRACE(testing::Message() << "pow(" << c.x << ", " << c.y << ")");
        const double result = math::pow(c.x, c.y);
        if (std::isnan(c.expected))
            EXPECT_EQ(std::bit_cast<uint64_t>(result), kVmNaN);
        else
            EXPECT_EQ(std::bit_cast<uint64_t>(result), std::bit_cast<uint64_t>(c.expected)) << result;
    }
}

TEST(MathUtilsTest, ToIntegerAndPowerOfTwo)
{
    const double cases[][2] = {
        { kMathNaN, 0 },
        { 2.9, 2 },
        { -2.9, -2 },
        { -0.5, -0.0 },
        { kMathInfinity, kMathInfinity },
        { -kMathInfinity, -kMathInfinity },
        { -0.0, -0.0 },
        { 1e300, 1e300 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::bit_cast<uint64_t>(math::toInteger(c[0])), std::bit_cast<uint64_t>(c[1])) << c[0];

    const uint32_t powerCases[][2]
        = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 4 }, { 1024, 1024 }, { 1025, 2048 } };
    for (const auto& c : powerCases)
        EXPECT_EQ(math::nextPowerOfTwo(c[0]), c[1]) << c[0];
    EXPECT_EQ(math::nextPowerOfTwo(0x80000001u), uint64_t(1) << 32);
    EXPECT_EQ(math::nextPowerOfTwo(0xFFFFFFFFu), uint64_t(1) << 32);
}

} // namespace
} // namespace tvmplus
