// player/core/base/tests/NumberTextTest.cpp
#include "player/core/base/NumberText.h"

#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The text comes back in a block that the caller owns, so it is copied into a std::string and then
// given back through VHgc::systemFree. Returning a string keeps a failing EXPECT_EQ from leaking
// the block.
std::string numberText(double value)
{
    char* text = numberToNewCString(value);
    std::string result(text);
    // The copy above has to come first, because text is invalid after this call.
    VHgc::systemFree(text);
    return result;
}

TEST(NumberTextTest, ReferenceTexts)
{
    struct Case {
        double value;
        const char* expected;
    };
    // Texts carry at most 15 significant digits, and rounding comes before the choice of form.
    // 99999999999999.99 rounds to 1e14 and stays plain, while 9999999999999998 has 16 digits and
    // becomes 1e+16. Plain form ends below 1e15 on the large side and at 1e-5 on the small side.
    // Negative zero loses its sign.
    const Case cases[] = {
        { 0.5, "0.5" },
        { 0.1, "0.1" },
        { 0.1 + 0.2, "0.3" },
        { 1.0 / 7, "0.142857142857143" },
        { 100.0 / 3, "33.3333333333333" },
        { 0.09999999999999999, "0.1" },
        { 1.0 / 3, "0.333333333333333" },
        { 2.0 / 3, "0.666666666666667" },
        { 123.456, "123.456" },
        { 2147483648.0, "2147483648" },
        { -2147483648.0, "-2147483648" },
        { 123456789012345.6, "123456789012346" },
        { 99999999999999.99, "100000000000000" },
        { 1e14, "100000000000000" },
        { 1e15, "1e+15" },
        { 9999999999999998.0, "1e+16" },
        { -9999999999999998.0, "-1e+16" },
        { 1e21, "1e+21" },
        { 1e-5, "0.00001" },
        { 1e-6, "1e-6" },
        { 1.5e-7, "1.5e-7" },
        { 9.999999999999998e-21, "1e-20" },
        { -9.999999999999998e-21, "-1e-20" },
        { std::numeric_limits<double>::max(), "1.79769313486231e+308" },
        { std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324" },
        { std::numeric_limits<double>::quiet_NaN(), "NaN" },
        { std::numeric_limits<double>::infinity(), "Infinity" },
        { -std::numeric_limits<double>::infinity(), "-Infinity" },
        { -0.0, "0" },
        { -42, "-42" },
        { -0.25, "-0.25" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberText(c.value), c.expected) << c.expected;
}

TEST(NumberTextTest, Utf16TextMatches)
{
    char16_t buffer[kNumberText16Units];
    numberToText16(buffer, -1.5e-7);
    EXPECT_EQ(std::u16string(buffer), u"-1.5e-7");
    // A return of 1 means the text was written and 0 means the radix was refused. The hexadecimal
    // form is a sign and a magnitude, "-ff", not two's complement.
    EXPECT_EQ(integerToText16(-255, buffer, 16), 1);
    EXPECT_EQ(std::u16string(buffer), u"-ff");
    EXPECT_EQ(integerToText16(1, buffer, 37), 0);
    // The allocating form reports a bad radix with a null pointer, so its callers must test for
    // null.
    EXPECT_EQ(integerToNewCString(1, 1), nullptr);
}

TEST(NumberTextTest, ParseIntegerRadix)
{
    struct Case {
        const char* text;
        int radix;
        bool strict;
        bool ok;
        int32_t value;
    };
    // Blanks and one sign may lead: "  -7f" in radix 16 is -(7 * 16 + 15) = -127. Lenient parsing
    // stops at the first bad character, strict parsing fails on it, and text without a digit fails
    // in both. 4294967297 is 2^32 + 1, so it wraps to 1.
    const Case cases[] = {
        { "  -7f", 16, false, true, -127 },
        { "  -7f", 16, true, true, -127 },
        { "12x", 10, false, true, 12 },
        { "12x", 10, true, false, 0 },
        { "x", 10, false, false, 0 },
        { "-", 10, false, false, 0 },
        { " \t", 10, false, false, 0 },
        { "+z", 36, true, true, 35 },
        { "4294967297", 10, true, true, 1 }, // wraps
        { "1", 37, false, false, 0 },
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(parseIntegerRadix(c.text, &value, c.radix, c.strict), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // Widening byte by byte is enough because these texts are ASCII. The terminator is not in
        // the range; c_str() supplies it.
        std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
        int32_t wideValue = 0;
        EXPECT_EQ(parseIntegerRadix(wide.c_str(), &wideValue, c.radix, c.strict), c.ok) << c.text;
        // Compared after failures too: both overloads start from 0 and must leave the same value
        // behind.
        EXPECT_EQ(wideValue, value) << c.text;
    }
    // The cast picks the char overload, since a bare nullptr would fit the char16_t one as well.
    EXPECT_FALSE(parseIntegerRadix(static_cast<const char*>(nullptr), nullptr, 10, false));
}

TEST(NumberTextTest, TextToNumber)
{
    struct Case {
        const char* text;
        bool strict;
        bool ok;
        double value;
    };
    // Exponents out of range still count as success: 1e999 gives infinity and 1e-999 gives 0. A
    // lone point has no digit and fails even when lenient.
    const Case cases[] = {
        { ".5", true, true, 0.5 },
        { ".", false, false, 0 },
        { "1e3", true, true, 1000 },
        { "1.5x", false, true, 1.5 },
        { "1.5x", true, false, 0 },
        { " -2.5E-1", true, true, -0.25 },
        { "0e999", true, true, 0 }, // a zero term never meets an infinite factor
        { "1e999", true, true, std::numeric_limits<double>::infinity() },
        { "1e-999", true, true, 0 },
        { "", false, false, 0 },
    };
    for (const Case& c : cases) {
        // No row expects -1, so a success that forgets to store its result is caught.
        double value = -1;
        EXPECT_EQ(textToNumber(c.text, &value, c.strict), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

} // namespace
