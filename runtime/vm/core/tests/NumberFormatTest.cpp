// runtime/vm/core/tests/NumberFormatTest.cpp
#include "runtime/vm/core/NumberFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "runtime/vm/core/BigInteger.h"
#include "runtime/vm/core/NumberCompatibility.h"

namespace tvmplus {
namespace {

// Fixes the exact text of doubles in shortest, fixed-point, precision and exponential form, and of
// their whole part in radixes 2 to 36. Tables pair inputs with literal results; the form table
// runs through both the usual conversion and the exact generator, which must agree to the last
// character. Large random values have no table: their digits are read back into a BigInteger and
// compared with the double itself. The compatibility word goes into every form conversion, and the
// rows that clear one of its bits show older fixed-point output.
constexpr double kFormatInfinity = std::numeric_limits<double>::infinity();
constexpr uint32_t kNewer = 0x3FFFFF; // every bit of recent content
// Differs from kNewer in a single bit, so two rows with the same mode, precision and value show
// the effect of that bit alone.
constexpr uint32_t kOlder = kNewer & ~kCompatFixedBelowOne; // older fixed-point output

// What precision counts depends on the mode: digits after the point for fixed and exponential,
// significant digits for precision. The shortest form is given 15 throughout, yet its results can
// have 17 digits.
struct FormatCase {
    DtostrMode mode;
    int32_t precision;
    double x;
    uint32_t compatibility;
    const char* expected;
};

// Shortest form stays plain for 1e20 and 0.000001 and turns exponential at 1e21 and 1e-7.
// 637637799964508.2 is stored as 637637799964508.25, midway between .2 and .3, and prints .3. In
// the newer fixed rows below one, digits past the precision are dropped (0.9 gives "0"), while
// from one upward they round (9.5 gives "10"). Precision form turns exponential when the whole
// part has more digits than asked for: 123.456 gives "123" for three but "1.2e+2" for two.
const FormatCase kFormatCases[] = {
    // Shortest form (ToString).
    { DTOSTR_NORMAL, 15, 1e21, kNewer, "1e+21" },
    { DTOSTR_NORMAL, 15, 1e20, kNewer, "100000000000000000000" },
    { DTOSTR_NORMAL, 15, 1.2345678901234568e20, kNewer, "123456789012345680000" },
    { DTOSTR_NORMAL, 15, 0.000001, kNewer, "0.000001" },
    { DTOSTR_NORMAL, 15, 0.00001, kNewer, "0.00001" },
    { DTOSTR_NORMAL, 15, 1e-7, kNewer, "1e-7" },
    { DTOSTR_NORMAL, 15, 123e-20, kNewer, "1.23e-18" },
    { DTOSTR_NORMAL, 15, DBL_MAX, kNewer, "1.79769313486231e+308" }, // 15 digits, unrounded
    { DTOSTR_NORMAL, 15, -DBL_MAX, kNewer, "-1.79769313486231e+308" },
    { DTOSTR_NORMAL, 15, 1.2345678901234566e-7, kNewer, "1.2345678901234566e-7" },
    { DTOSTR_NORMAL, 15, 1.2345e25, kNewer, "1.2345e+25" },
    { DTOSTR_NORMAL, 15, 1e23, kNewer, "1e+23" },
    { DTOSTR_NORMAL, 15, -2147483648.0, kNewer, "-2147483648" },
    { DTOSTR_NORMAL, 15, 2147483647.0, kNewer, "2147483647" },
    { DTOSTR_NORMAL, 15, 4294967296.0, kNewer, "4294967296" },
    { DTOSTR_NORMAL, 15, -0.0, kNewer, "0" },
    { DTOSTR_NORMAL, 15, 0.1, kNewer, "0.1" },
    { DTOSTR_NORMAL, 15, -1.5, kNewer, "-1.5" },
    { DTOSTR_NORMAL, 15, 123.456, kNewer, "123.456" },
    { DTOSTR_NORMAL, 15, 5e-324, kNewer, "4.9406564584124654e-324" },
    { DTOSTR_NORMAL, 15, 2.2250738585072014e-308, kNewer, "2.2250738585072014e-308" },
    { DTOSTR_NORMAL, 15, 637637799964508.2, kNewer, "637637799964508.3" },
    { DTOSTR_NORMAL, 15, std::numeric_limits<double>::quiet_NaN(), kNewer, "NaN" },
    { DTOSTR_NORMAL, 15, kFormatInfinity, kNewer, "Infinity" },
    { DTOSTR_NORMAL, 15, -kFormatInfinity, kNewer, "-Infinity" },

    // Fixed point (toFixed).
    { DTOSTR_FIXED, 2, 1.005, kNewer, "1.00" }, // the double lies below 1.005
    { DTOSTR_FIXED, 2, 0.009, kNewer, "0.00" },
    { DTOSTR_FIXED, 2, 0.009, kOlder, "0.01" },
    { DTOSTR_FIXED, 2, 0.0009, kNewer, "0.00" },
    { DTOSTR_FIXED, 2, 0.0009, kOlder, "0.01" },
    { DTOSTR_FIXED, 0, 0.4, kNewer, "0" },
    { DTOSTR_FIXED, 0, 0.4, kOlder, "0." },
    { DTOSTR_FIXED, 0, 0.9, kNewer, "0" },
    { DTOSTR_FIXED, 0, 0.9, kOlder, "1." },
    { DTOSTR_FIXED, 1, 0.05, kNewer, "0.0" },
    { DTOSTR_FIXED, 1, 0.05, kOlder, "0.1" },
    { DTOSTR_FIXED, 4, 0.00123, kNewer, "0.0012" },
    { DTOSTR_FIXED, 5, 0.123, kNewer, "0.12300" },
    { DTOSTR_FIXED, 1, 1.45, kNewer, "1.4" }, // the double lies below 1.45
    { DTOSTR_FIXED, 1, 1.25, kNewer, "1.3" }, // exact half rounds up
    { DTOSTR_FIXED, 2, 123.456, kNewer, "123.46" },
    { DTOSTR_FIXED, 0, -1.5, kNewer, "-2" },
    { DTOSTR_FIXED, 0, 9.5, kNewer, "10" }, // carry into the carry place
    { DTOSTR_FIXED, 2, 99.999, kNewer, "100.00" },
    { DTOSTR_FIXED, 2, 1e20, kNewer, "100000000000000000000.00" },
    { DTOSTR_FIXED, 20, 0.1, kNewer, "0.10000000000000000555" },
    { DTOSTR_FIXED, 2, 0.0, kNewer, "0.00" },
    { DTOSTR_FIXED, 0, 0.0, kNewer, "0" },
    { DTOSTR_FIXED, 0, 0.0, kOlder, "0." },
    { DTOSTR_FIXED, 2, -0.0, kNewer, "0.00" },

    // Significant digits (toPrecision).
    { DTOSTR_PRECISION, 2, 99999, kNewer, "1.0e+5" },
    { DTOSTR_PRECISION, 3, 9.99, kNewer, "9.99" },
    { DTOSTR_PRECISION, 2, 0.0999, kNewer, "0.100" },
    { DTOSTR_PRECISION, 4, 123.456, kNewer, "123.5" },
    { DTOSTR_PRECISION, 3, 123.456, kNewer, "123" },
    { DTOSTR_PRECISION, 2, 123.456, kNewer, "1.2e+2" },
    { DTOSTR_PRECISION, 2, 0.000123, kNewer, "0.00012" },
    { DTOSTR_PRECISION, 1, 1.5, kNewer, "2" },
    { DTOSTR_PRECISION, 1, -5.5, kNewer, "-6" },
    { DTOSTR_PRECISION, 1, 1e21, kNewer, "1e+21" },
    { DTOSTR_PRECISION, 21, 1.0, kNewer, "1.00000000000000000000" },
    { DTOSTR_PRECISION, 1, 0.0, kNewer, "0" },
    { DTOSTR_PRECISION, 3, 0.0, kNewer, "0.00" },

    // Exponential (toExponential): no rounding, no exponent part for 0.
    { DTOSTR_EXPONENTIAL, 2, 1.256, kNewer, "1.25" },
    { DTOSTR_EXPONENTIAL, 3, 123.456, kNewer, "1.234e+2" },
    { DTOSTR_EXPONENTIAL, 1, 0.00015, kNewer, "1.4e-4" },
    { DTOSTR_EXPONENTIAL, 0, 5.0, kNewer, "5" },
    { DTOSTR_EXPONENTIAL, 1, -1e100, kNewer, "-1.0e+100" },
    { DTOSTR_EXPONENTIAL, 2, 0.0, kNewer, "0.00" },
    { DTOSTR_EXPONENTIAL, 20, 5e-324, kNewer, "4.94065645841246544176e-324" },
};

// Every row with the fast path and with the exact generator alone.
TEST(NumberFormatTest, Forms)
{
    for (const FormatCase& c : kFormatCases) {
        // std::hex comes last because it would also change the integers written after it.
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " precision " << c.precision << " x "
                                        << c.x << " compat 0x" << std::hex << c.compatibility);
        EXPECT_EQ(numberToString(c.mode, c.precision, c.x, c.compatibility), c.expected);
        NumberText exact;
        ASSERT_TRUE(numberToTextExact(c.mode, c.precision, c.x, c.compatibility, exact));
        EXPECT_EQ(exact.view(), c.expected);
    }
}

// Arguments outside the allowed ranges fail without output.
TEST(NumberFormatTest, RejectsOutOfRangeArguments)
{
    // Each pair is a mode and a precision, held as plain integers because 7 and -1 are not modes.
    // The precisions lie just outside what the table above uses: 0 to 20 for fixed, 1 to 21 for
    // precision, up to 20 for exponential.
    const std::pair<int32_t, int32_t> bad[] = {
        { DTOSTR_NORMAL, 0 },
        { DTOSTR_FIXED, 21 },
        { DTOSTR_FIXED, -1 },
        { DTOSTR_PRECISION, 0 },
        { DTOSTR_PRECISION, 22 },
        { DTOSTR_EXPONENTIAL, 21 },
        { 7, 5 },
        { -1, 5 },
    };
    for (const auto& [mode, precision] : bad) {
        NumberText text;
        EXPECT_FALSE(numberToText(DtostrMode(mode), precision, 1.5, kNewer, text))
            << mode << " " << precision;
        EXPECT_EQ(text.length, 0);
    }
}

// The longest texts of every mode fit (the builder would stop the process
// rather than overflow).
TEST(NumberFormatTest, LongestTextsFit)
{
    // DBL_MAX has 309 digits before the point; the point and 20 decimals add 21 characters, and a
    // minus sign one more.
    EXPECT_EQ(numberToString(DTOSTR_FIXED, 20, DBL_MAX, kNewer).size(), 309u + 21u);
    EXPECT_EQ(numberToString(DTOSTR_FIXED, 20, -DBL_MAX, kNewer).size(), 309u + 22u);
    // Even the older output leaves this value at zero, though it lifts 0.0009 to "0.01" at two
    // digits.
    EXPECT_EQ(numberToString(DTOSTR_FIXED, 20, 5e-324, kOlder), "0.00000000000000000000");
    // Significant digits below 1 are always written after "0." and zeros.
    EXPECT_EQ(numberToString(DTOSTR_PRECISION, 21, -5e-324, kNewer),
        "-0." + std::string(323, '0') + "494065645841246544177");
}

struct RadixCase {
    int32_t radix;
    double x;
    const char* expected;
};

// The fraction is dropped toward zero, so -255.9 gives "-ff" and -0.5 gives "0" without a sign.
// Digits are those of the stored double: 1e25 in radix 10 shows the value actually held, not a one
// followed by zeros.
const RadixCase kRadixCases[] = {
    { 2, 255, "11111111" },
    { 16, -255.9, "-ff" },
    { 36, 35, "z" },
    { 36, 0.9, "0" },
    { 2, -0.5, "0" },
    { 10, 18446744073709551616.0, "18446744073709551616" },
    { 10, 1e25, "10000000000000000905969664" },
    { 36, 1e25, "198exbvshgq9n8mps" },
    { 3, 1152921504606846976.0, "21200101122222021102111220121112212101" }, // 2^60
    { 7, 9007199254740994.0, "5350140446150306056" }, // 2^53 + 2
    { 36, DBL_MAX,
        "1a1e4vngaiku6scyil2a1vcbg6qvbzjfseu5nty6qyr6ft0fmxyr3nmwlm21axdq6ed914edar7zmc0m6nphl75ra"
        "n22ulsb7gk2x0w8eh76j4mr2dvcv9tlpr9qo3ap6my00o4k4hhs2393945uo1rspbz2qhhhvhwp0k4z956e5071"
        "0y4rp9wvby29lpsvd8xlurk" },
};

TEST(NumberFormatTest, RadixText)
{
    for (const RadixCase& c : kRadixCases) {
        std::string text;
        ASSERT_TRUE(doubleToRadixText(c.radix, c.x, text)) << c.x;
        EXPECT_EQ(text, c.expected) << c.radix << " " << c.x;
    }
    std::string text = "unchanged";
    // Radixes 1 and 37 lie just outside the accepted range, and NaN and infinity have no whole
    // part to write.
    EXPECT_FALSE(doubleToRadixText(1, 5, text));
    EXPECT_FALSE(doubleToRadixText(37, 5, text));
    EXPECT_FALSE(doubleToRadixText(10, std::numeric_limits<double>::quiet_NaN(), text));
    EXPECT_FALSE(doubleToRadixText(10, kFormatInfinity, text));
    EXPECT_EQ(numberToString(DTOSTR_NORMAL, 15, 1, kNewer), "1"); // unrelated state intact
}

// Large doubles in every radix: each character is a digit of that radix, the
// longest text has 1024 digits, and the digits read back as the exact value.
TEST(NumberFormatTest, RadixTextOfLargeValuesIsExact)
{
    // The fixed seed lets a failing value be met again on the next run.
    std::mt19937_64 random(2024);
    for (int i = 0; i < 3000; ++i) {
        // The shift leaves 53 bits, so the factor is 1 to 2^53 and a double holds it exactly.
        // Scaling by 2^1 to 2^970 keeps the result at or below 2^1023, hence finite, and whole, so
        // no dropped fraction can upset the comparison.
        const double x = std::ldexp(double(random() >> 11) + 1, int(random() % 970) + 1);
        const int32_t radix = int32_t(random() % 35) + 2;
        std::string text;
        ASSERT_TRUE(doubleToRadixText(radix, x, text));
        BigInteger value;
        for (char c : text) {
            // A character outside 0-9 and a-z fails the range check as well: '-' gives 45 - 48,
            // which wraps to a huge unsigned number, and so does an upper-case letter.
            const uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t(c - 'a' + 10);
            ASSERT_LT(digit, uint32_t(radix)) << text;
            // Reads the digits from the left: "ff" in radix 16 gives 15, then 15 * 16 + 15 = 255.
            value.multiplyAdd(uint32_t(radix), digit);
        }
        ASSERT_EQ(BigInteger::compare(value, BigInteger::fromDouble(x)), 0) << radix << " " << text;
    }
    std::string longest;
    ASSERT_TRUE(doubleToRadixText(2, -DBL_MAX, longest));
    // DBL_MAX is (2^53 - 1) * 2^971, so 53 ones are followed by 971 zeros. The replacement is made
    // before the sign is put in front, so position 53 counts digits only.
    EXPECT_EQ(longest, "-" + std::string(1024, '1').replace(53, 971, 971, '0'));
}

} // namespace
} // namespace tvmplus
