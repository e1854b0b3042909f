// player/core/base/tests/VexaStringTest.cpp
#include "player/core/base/VexaString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Shows a string without a buffer as "<null>", so that a comparison can tell it from an empty
// text.
std::string text(const VexaString& s)
{
    return s.c_str() ? s.c_str() : "<null>";
}

TEST(VexaStringTest, EmptyTextIsSharedAndFirstAppendAllocates257)
{
    VexaString s("");
    ASSERT_TRUE(s.isSharedEmpty());
    EXPECT_EQ(s.capacity(), 1);
    // Kept from before the append, to check afterwards that the string moved to its own block
    // instead of writing into the shared byte.
    const char* shared = s.c_str();
    s.appendChar('x');
    EXPECT_EQ(s.capacity(), 257);
    EXPECT_EQ(text(s), "x");
    EXPECT_EQ(shared[0], 0); // the shared byte was not written

    VexaString viaAppend("");
    viaAppend.append("ab");
    // Two characters and the terminator, with 256 bytes to spare.
    EXPECT_EQ(viaAppend.capacity(), 2 + 257);
}

TEST(VexaStringTest, GrowthStepsBelowAndAbove1024)
{
    VexaString s;
    s.initWithCapacity(1024);
    std::string expected(1023, 'a');
    // The 1023 characters and the terminator would fit the 1024 bytes exactly, yet the append
    // still grows the block: 1024 + 512 = 1536.
    s.append(expected.c_str()); // 1023 + 1 is not below 1024: grows by half
    EXPECT_EQ(s.capacity(), 1023 + 1 + 512);
    for (int i = 0; i < 512; ++i)
        s.appendChar('b');
    expected += std::string(512, 'b');
    EXPECT_EQ(s.capacity(), 1536); // 1535 bytes and the terminator fill it
    // The block is full, so this character forces growth by half: 1536 + 768 = 2304.
    s.appendChar('c');
    expected += 'c';
    EXPECT_EQ(s.capacity(), 1536 + 768);
    EXPECT_EQ(text(s), expected);
    EXPECT_EQ(s.length(), int32_t(expected.size()));
}

TEST(VexaStringTest, SetCharsCountsAndReusesTheBlock)
{
    VexaString s;
    s.setChars("uvwxyz", 3);
    EXPECT_EQ(text(s), "uvw");
    EXPECT_EQ(s.capacity(), 4);
    // A count of -1 measures the text up to its terminator. Three characters and the terminator
    // need 4 bytes, so the capacity stays; "abcd" needs 5.
    s.setChars("abc", -1); // an exact fit with the terminator
    EXPECT_EQ(s.capacity(), 4);
    s.setChars("abcd", -1);
    EXPECT_EQ(s.capacity(), 5);
    s.setChars("anything", 0);
    EXPECT_TRUE(s.isSharedEmpty());
    VexaString self("same");
    // The source overlaps the destination, so the text must survive being moved within, or out of,
    // its own block.
    self.setChars(self.c_str() + 1, -1); // a text inside its own block
    EXPECT_EQ(text(self), "ame");
    // The source again points into the string itself; growth must not lose those bytes before they
    // are copied.
    self.appendN(self.c_str(), 2);
    EXPECT_EQ(text(self), "ameam");
}

TEST(VexaStringTest, NoBufferAndSharedEmptyCompareApart)
{
    VexaString none;
    VexaString empty("");
    // No buffer and empty text are unequal, yet neither orders before the other, so "not less
    // either way" does not imply equality here.
    EXPECT_FALSE(none == empty);
    EXPECT_FALSE(none < empty);
    EXPECT_FALSE(empty < none);
    EXPECT_TRUE(none < VexaString("a"));
    EXPECT_TRUE(none.equals(nullptr));
    EXPECT_FALSE(empty.equals(nullptr));
    EXPECT_TRUE(VexaString("ab") < VexaString("b"));
    VexaString copy(empty);
    EXPECT_TRUE(copy == empty);
    copy = none;
    EXPECT_FALSE(copy.hasBuffer());
}

TEST(VexaStringTest, AppendInteger)
{
    struct Case {
        int64_t value;
        int radix;
        const char* expected;
    };
    // Radix 10 keeps the sign, while radix 16 writes the 64-bit two's complement: 2^64 - 255 is
    // ffffffffffffff01. A radix above 36 appends nothing. INT64_MIN has no positive int64_t
    // counterpart, so plain negation cannot handle it.
    const Case cases[] = {
        { -255, 16, "ffffffffffffff01" },
        { -255, 10, "-255" },
        { 35, 36, "z" },
        { 35, 37, "" },
        { 0, 2, "0" },
        { INT64_MIN, 10, "-9223372036854775808" },
    };
    for (const Case& c : cases) {
        VexaString s("");
        s.appendInteger(c.value, c.radix);
        EXPECT_EQ(text(s), c.expected) << c.value << " radix " << c.radix;
    }
}

TEST(VexaStringTest, AppendFormat)
{
    // Every call starts from a string without a buffer, so no case depends on the one before.
    auto format = [](auto... arguments) {
        VexaString s;
        s.format(arguments...);
        return text(s);
    };
    EXPECT_EQ(format("%2:%2", 5, 7), "05:07");
    // An unknown letter writes nothing and uses up no argument, so %d still receives the 3.
    EXPECT_EQ(format("%q%d", 3), "3");
    EXPECT_EQ(format("%b%b", 0, 9), "ft");
    // The int is widened with its sign to 64 bits, hence sixteen digits.
    EXPECT_EQ(format("%x", -1), "ffffffffffffffff");
    // The digit is a minimum width for numbers: 5 becomes "05" above, while 123 is not cut.
    EXPECT_EQ(format("%2", 123), "123");
    EXPECT_EQ(format("%2", -5), "-5");
    // With text, %3 takes the first three characters, so "EURO" gives "EUR". A null %s adds
    // nothing.
    EXPECT_EQ(format("%3-%c-%s%s", "EURO", 'z', "t", static_cast<const char*>(nullptr)), "EUR-z-t");
    EXPECT_EQ(format("%f %f %d", 0.1, -1e21, INT32_MIN), "0.1 -1e+21 -2147483648");
    EXPECT_EQ(format("%p", reinterpret_cast<void*>(uintptr_t(0xbeef))), "0xbeef");
    // The first two percent signs after 100 make one; the last has no letter after it and is
    // dropped.
    EXPECT_EQ(format("100%%%"), "100%");
    VexaString none;
    none.appendFormat(nullptr);
    EXPECT_FALSE(none.hasBuffer());
}

TEST(VexaStringTest, ZeroPaddingGoesBeforeTheSign)
{
    VexaString s("");
    // The sign counts towards the width: "-5" is two characters, so two zeros go in front.
    s.appendZeroPadded(-5, 4);
    EXPECT_EQ(text(s), "00-5");
}

TEST(VexaStringTest, UrlEscaping)
{
    VexaString plus(""), percent("");
    // The third argument chooses "+" over "%20" for a space. The count of 7 exceeds both texts,
    // and the output ends at the terminator.
    plus.appendUrlEscaped("a b/c", 7, true, false);
    percent.appendUrlEscaped("a b/c\xe9", 7, false, false);
    EXPECT_EQ(text(plus), "a+b%2Fc");
    EXPECT_EQ(text(percent), "a%20b%2Fc%E9");
}

TEST(VexaStringTest, SubstringTruncateAndCase)
{
    VexaString hello("hello");
    // An end of -1 means the rest of the text. The invalid ranges below give a string without a
    // buffer, not an empty one.
    EXPECT_EQ(text(hello.substring(2, -1)), "llo");
    EXPECT_FALSE(hello.substring(3, 2).hasBuffer());
    EXPECT_FALSE(hello.substring(5, 5).hasBuffer());
    EXPECT_FALSE(hello.substring(-1, 2).hasBuffer());

    // Only ASCII letters change case; the byte 0xC9 stays as it is both ways.
    VexaString mixed("Mixed-Case_9\xc9");
    mixed.toUpperCaseInPlace();
    EXPECT_EQ(text(mixed), "MIXED-CASE_9\xc9");
    mixed.toLowerCaseInPlace();
    EXPECT_EQ(text(mixed), "mixed-case_9\xc9");
    mixed.truncate(5);
    EXPECT_EQ(text(mixed), "mixed");
    // As uint32_t this is 4294967295, beyond the length, so nothing is cut.
    mixed.truncate(uint32_t(-1));
    EXPECT_EQ(mixed.length(), 5);
}

TEST(VexaStringTest, CharCodeAtReadsSignedBytes)
{
    VexaString s("a\xe9");
    EXPECT_EQ(s.charCodeAt(0), 97);
    // The byte 0xE9 is 233, which reads as 233 - 256 = -23 when signed.
    EXPECT_EQ(s.charCodeAt(1), -23);
    // Position 5 is the terminator of "hello" and already counts as out of range.
    EXPECT_TRUE(std::isnan(VexaString("hello").charCodeAt(5)));
    EXPECT_TRUE(std::isnan(s.charCodeAt(-1)));
}

} // namespace
