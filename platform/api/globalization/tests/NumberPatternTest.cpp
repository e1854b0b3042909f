// platform/api/globalization/tests/NumberPatternTest.cpp: the numbered
// pattern table, the lenient fold and the shapes of affixes.
#include "platform/api/globalization/AffixShape.h"
#include "platform/api/globalization/LenientMatch.h"
#include "platform/api/globalization/NumberPatternTable.h"

#include <gtest/gtest.h>

#include <string>

namespace globalization::test {
namespace {

// The tests cover three steps that build on each other and need neither heap nor locale platform:
// folding makes look-alike characters equal, affixes are reduced to short shapes, and the shapes
// around a "#" form a pattern that is looked up in the numbered table. shapeOf wraps the
// reduction, drops the bounds of the currency run and checks that the returned count is the length
// of the terminated shape.
std::string shapeOf(const std::u16string& affix, const std::u16string& negative = u"-")
{
    char shape[kAffixShapeCapacity];
    int32_t start = 0;
    int32_t end = 0;
    const int32_t count = affixShape(
        affix.data(), int32_t(affix.size()), negative.data(), int32_t(negative.size()), shape, &start, &end);
    EXPECT_EQ(size_t(count), std::string(shape).size());
    return shape;
}

TEST(NumberPatternTest, LookupsTakeTheFirstMatchingRow)
{
    // Lookup works both ways: from a written pattern to its kind and number, and from kind and
    // number to the pattern.
    EXPECT_EQ(findPatternRow("(# $)").number, 15);
    EXPECT_EQ(findPatternRow("(# $)").kind, kNegativeCurrencyPattern);
    EXPECT_STREQ(findPatternRow(kNegativeCurrencyPattern, 9).pattern, "-$ #");
    // Negative number format 0 has three written forms; the first is made.
    EXPECT_STREQ(findPatternRow(kNegativeNumberPattern, 0).pattern, "(#)");
    EXPECT_EQ(findPatternRow("( #)").number, 0);
    EXPECT_EQ(findPatternRow("#").kind, kPlainNumberPattern);
    // Spacing variants share their mask bit.
    EXPECT_EQ(findPatternRow("$#").mask, findPatternRow("$ #").mask);
    // A miss gives a row with number -1 and an empty pattern rather than null, so its text can be
    // compared directly.
    for (const NumberPatternRow& missing :
        { findPatternRow(kNegativeNumberPattern, 5), findPatternRow("#$#") }) {
        EXPECT_EQ(missing.number, -1);
        EXPECT_STREQ(missing.pattern, "");
    }
}

TEST(NumberPatternTest, FoldingMatchesLookAlikes)
{
    struct Case {
        char32_t from;
        char32_t to;
    };
    // Digits fold by their distance from the set's zero: 0x0669 - 0x0660 = 9 gives "9". In the
    // 16-wide set 0x0F2A is 10 past its zero, and "0" + 10 is ":". A character without a
    // look-alike, such as 0x00E9, comes back unchanged.
    const Case cases[] = {
        { 0xFF0D, U'-' },
        { 0x2212, U'-' },
        { 0x00A0, U' ' },
        { 0x3000, U' ' },
        { 0xFF0B, U'+' },
        { 0xFF21, U'A' },
        { 0x0669, U'9' },
        { 0x0966, U'0' },
        { 0x104A5, U'5' },
        // The 16-wide sets fold their signs past "9" so they never read as digits.
        { 0x0F2A, U':' },
        { 0x0F2F, U'?' },
        { 0x00E9, 0x00E9 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldForMatching(c.from), c.to) << std::hex << uint32_t(c.from);

    // The digit is a surrogate pair, so the three wanted units match four units of this text.
    const std::u16string text = u"\uFF0D\u00A0\U000104A1x";
    EXPECT_TRUE(matchesAt(text.data(), int32_t(text.size()), u"- 1", 3));
    EXPECT_FALSE(matchesAtExactly(text.data(), int32_t(text.size()), u"- 1", 3));
    EXPECT_TRUE(matchesAt(text.data(), int32_t(text.size()), u"", 0));
    EXPECT_FALSE(matchesAt(text.data(), 0, u"-", 1));
    // A wanted text longer than what is left does not match.
    EXPECT_FALSE(matchesAt(text.data(), 1, u"- ", 2));
}

TEST(NumberPatternTest, AffixesReduceToShapes)
{
    struct Case {
        const char16_t* affix;
        const char* shape;
    };
    // A currency run becomes one "$" whatever its length, spaces inside it included: "(US $ "
    // gives "($ ", with the space after the run kept. The direction mark U+202B leaves no trace.
    const Case cases[] = {
        { u"", "" },
        { u"$", "$" },
        { u"\u20AC", "$" },
        { u"-$", "-$" },
        { u"\uFF0D$", "-$" },
        { u"\u2212$", "-$" },
        { u" \u20AC", " $" },
        { u"\u00A0\u20AC", " $" },
        { u" \u20AC)", " $)" },
        { u"\u20AC -", "$ -" },
        { u"US$", "$" },
        { u"(", "(" },
        { u"-", "-" },
        { u"\u202B-", "-" },
        { u"(US $ ", "($ " },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapeOf(c.affix), c.shape) << std::string(c.shape);
    // A longer negative symbol is matched whole.
    EXPECT_EQ(shapeOf(u"neg$", u"neg"), "-$");
}

TEST(NumberPatternTest, ThePatternOfAffixesAndTheCurrencyRun)
{
    char pattern[kAffixPatternCapacity];
    affixPattern(u"-", 1, u"", 0, u"", 0, pattern);
    EXPECT_STREQ(pattern, "#");
    EXPECT_EQ(findPatternRow(pattern).kind, kPlainNumberPattern);
    // The affixes reduce to "(" and " $)", which around "#" make "(# $)", the row 15 of the first
    // test.
    affixPattern(u"-", 1, u"(", 1, u"\u00A0\u20AC)", 3, pattern);
    EXPECT_EQ(findPatternRow(pattern).number, 15);

    const std::u16string affix = u"(US$ ";
    char shape[kAffixShapeCapacity];
    int32_t start = 0;
    int32_t end = 0;
    affixShape(affix.data(), int32_t(affix.size()), u"-", 1, shape, &start, &end);
    // The bounds are half open and count in the original affix: 1 to 4 here, without the
    // parenthesis and the trailing space.
    EXPECT_EQ(affix.substr(size_t(start), size_t(end - start)), u"US$");
}

} // namespace
} // namespace globalization::test
