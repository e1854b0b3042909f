// runtime/vm/core/tests/BigIntegerTest.cpp
#include "runtime/vm/core/BigInteger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tvmplus {
namespace {

using U128 = unsigned __int128;

U128 toU128(const BigInteger& value)
{
    EXPECT_LE(value.wordCount(), 4);
    U128 result = 0;
    for (int32_t i = value.wordCount() - 1; i >= 0; --i)
        result = (result << 32) | value.word(i);
    return result;
}

// Random values of 0 to 64 bits, so that one- and two-word cases and zero
// all occur.
uint64_t randomValue(std::mt19937_64& random)
{
    const int bits = int(random() % 65);
    return bits == 0 ? 0 : random() >> (64 - bits);
}

// Every operation agrees with 128-bit arithmetic and leaves a normalised value.
TEST(BigIntegerTest, ArithmeticMatchesWideIntegers)
{
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t a = randomValue(random);
        const uint64_t b = randomValue(random);
        const BigInteger bigA = BigInteger::fromUint64(a);
        const BigInteger bigB = BigInteger::fromUint64(b);
        SCOPED_TRACE(testing::Message() << a << ", " << b);

        BigInteger product = bigA;
        product.multiply(bigB);
        EXPECT_TRUE(product.checkInvariants());
        EXPECT_TRUE(toU128(product) == U128(a) * b);

        BigInteger sum = bigA;
        sum.add(bigB);
        EXPECT_TRUE(sum.checkInvariants());
        EXPECT_TRUE(toU128(sum) == U128(a) + b);

        BigInteger difference = bigA;
        difference.subtract(bigB);
        EXPECT_TRUE(difference.checkInvariants());
        EXPECT_TRUE(toU128(difference) == (a > b ? U128(a - b) : U128(b - a)));

        const uint32_t factor = uint32_t(random());
        const uint32_t addend = uint32_t(random());
        BigInteger scaled = bigA;
        scaled.multiplyAdd(factor, addend);
        EXPECT_TRUE(scaled.checkInvariants());
        EXPECT_TRUE(toU128(scaled) == U128(a) * factor + addend);

        const int32_t shift = int32_t(random() % 64);
        BigInteger left = bigA;
        left.shiftLeft(shift);
        EXPECT_TRUE(left.checkInvariants());
        EXPECT_TRUE(toU128(left) == U128(a) << shift);
        left.shiftRight(shift);
        EXPECT_TRUE(left.checkInvariants());
        EXPECT_TRUE(toU128(left) == a);

        const uint32_t divisor = uint32_t(random() % 36) + 1;
        BigInteger quotient = bigA;
        const uint32_t remainder = quotient.divideBySmall(divisor);
        EXPECT_TRUE(quotient.checkInvariants());
        EXPECT_TRUE(toU128(quotient) == a / divisor);
        EXPECT_EQ(remainder, a % divisor);

        EXPECT_EQ(BigInteger::compare(bigA, bigB), a < b ? -1 : (a > b ? 1 : 0));
    }
}

// floor(r / s) for every quotient 0..9, on operands of many words.
TEST(BigIntegerTest, SmallQuotientDivision)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 5000; ++i) {
        BigInteger divisor = BigInteger::fromUint64(random() | 1);
        divisor.shiftLeft(int32_t(random() % 2000));
        divisor.add(BigInteger::fromUint64(random()));
        BigInteger remainder = divisor;
        remainder.shiftRight(int32_t(random() % 3000) + 1); // below the divisor
        const uint32_t quotient = uint32_t(random() % 10);
        BigInteger dividend = divisor;
        dividend.multiplyAdd(quotient, 0);
        dividend.add(remainder);

        EXPECT_EQ(dividend.divideSmallQuotient(divisor), quotient);
        EXPECT_EQ(BigInteger::compare(dividend, remainder), 0);
        EXPECT_TRUE(dividend.checkInvariants());
    }
}

// The conversions to and from doubles: exact both ways for integral
// doubles, nearest with ties to even for values between doubles.
TEST(BigIntegerTest, DoubleConversions)
{
    EXPECT_EQ(BigInteger::fromDouble(2.9).toDouble(), 2);
    EXPECT_TRUE(BigInteger::fromDouble(0.5).isZero());
    EXPECT_TRUE(BigInteger::fromDouble(0).isZero());

    const BigInteger twoTo53 = BigInteger::fromDouble(9007199254740992.0);
    BigInteger above = twoTo53;
    above.add(BigInteger::fromUint64(1)); // halfway: ties to the even 2^53
    EXPECT_EQ(above.toDouble(), 9007199254740992.0);
    above.add(BigInteger::fromUint64(2)); // 2^53 + 3: halfway, ties up to 2^53 + 4
    EXPECT_EQ(above.toDouble(), 9007199254740996.0);
    // Far above one word: 2^123 keeps bits 123..71, bit 70 is the guard.
    auto powerSum = [](std::initializer_list<int32_t> exponents) {
        BigInteger sum;
        for (int32_t e : exponents) {
            BigInteger term = BigInteger::fromUint64(1);
            term.shiftLeft(e);
            sum.add(term);
        }
        return sum;
    };
    EXPECT_EQ(powerSum({ 123, 70 }).toDouble(), std::ldexp(1.0, 123)); // tie, even stays
    EXPECT_EQ(powerSum({ 123, 70, 0 }).toDouble(), std::ldexp(1.0, 123) + std::ldexp(1.0, 71));
    EXPECT_EQ(powerSum({ 123, 71, 70 }).toDouble(), std::ldexp(1.0, 123) + std::ldexp(1.0, 72));

    BigInteger huge = BigInteger::fromUint64(1);
    huge.shiftLeft(1024);
    EXPECT_EQ(huge.toDouble(), std::numeric_limits<double>::infinity());

    std::mt19937_64 random(99);
    for (int i = 0; i < 2000; ++i) {
        const double x = std::ldexp(double(random() >> 11), int(random() % 960));
        EXPECT_EQ(BigInteger::fromDouble(x).toDouble(), x);
    }
}

// 10^n built by multiplication reads back as the exact double table entry,
// and large powers keep their exact low digits.
TEST(BigIntegerTest, PowersOfTen)
{
    for (int32_t n = 0; n <= 22; ++n)
        EXPECT_EQ(bigPowerOfTen(n).toDouble(), std::pow(10.0, n)) << n;
    BigInteger power = bigPowerOfTen(300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(power.divideBySmall(10), 0u);
    EXPECT_EQ(BigInteger::compare(power, BigInteger::fromUint64(1)), 0);
}

} // namespace
} // namespace tvmplus
