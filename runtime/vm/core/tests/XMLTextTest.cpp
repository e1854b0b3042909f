// runtime/vm/core/tests/XMLTextTest.cpp
#include <gtest/gtest.h>

#include <string>

#include "runtime/vm/core/XMLText.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

// Checks the XML text rules at their edges: which atoms count as names, where each character class
// begins and ends, and how text is escaped for elements and attributes. The name and element tests
// loop over tables of inputs and expected results, while the others state single cases. Inputs
// become strings or atoms through the fixture's helpers before the core sees them.
class XMLTextTest : public CoreFixture { };

TEST_F(XMLTextTest, Names)
{
    struct Case {
        std::u16string name;
        bool isName;
    };
    const Case kCases[] = {
        { u"_a1", true },
        { u"\u00E9t\u00E9", true }, // a Latin letter with an accent first
        { u"a.b-c_d", true },
        { u"x\u0301", true }, // a combining accent after a letter
        { u"a\u00B7b", true }, // an extender
        { u"\u4E2D\u6587", true }, // ideographs
        { u"\u3007x", true }, // the ideographic zero is a letter
        { u"abc\u0661", true }, // an Arabic-Indic digit
        { u"ns:name", false }, // a colon
        { u"1abc", false }, // a digit first
        { u"-a", false },
        { u".a", false },
        { u"\u0301x", false }, // a combining char first
        { u"\u00B7a", false }, // an extender first
        { u"", false },
        { u"a b", false },
        { u"a\u00D7b", false }, // the multiplication sign sits between letter ranges
        { u"\uD7A4", false }, // just past the Hangul syllables
        { u"\uAC00", true },
    };
    for (const Case& c : kCases) {
        // The label keeps one byte per code unit, so wider characters come out garbled in a
        // failure message; the check itself uses the full string.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(core()->isXMLName(wide(c.name)->toAtom()), c.isName);
    }
    // Undefined and the null string are refused although their text would be all letters. Other
    // atoms are judged by their text, so 5 fails for its leading digit.
    EXPECT_FALSE(core()->isXMLName(kUndefinedAtom));
    EXPECT_FALSE(core()->isXMLName(kNullStringAtom));
    EXPECT_FALSE(core()->isXMLName(intToAtom(5))); // "5"
    EXPECT_TRUE(core()->isXMLName(kTrueAtom)); // "true"
}

TEST_F(XMLTextTest, ClassBoundaries)
{
    // Accepted ends are paired with their refused neighbours: '@' is 0x40, just below 'A' at 0x41,
    // and '[' is 0x5B, just above 'Z'.
    EXPECT_TRUE(isXMLLetter('A') && isXMLLetter('Z') && isXMLLetter('a') && isXMLLetter('z'));
    EXPECT_FALSE(isXMLLetter('@') || isXMLLetter('[') || isXMLLetter('`') || isXMLLetter('{'));
    EXPECT_TRUE(isXMLLetter(0x4E00) && isXMLLetter(0x9FA5) && isXMLLetter(0xD7A3));
    EXPECT_FALSE(isXMLLetter(0x9FA6) || isXMLLetter(0xFFFF) || isXMLLetter(0));
    EXPECT_TRUE(isXMLDigit('0') && isXMLDigit('9') && isXMLDigit(0x0F29));
    EXPECT_FALSE(isXMLDigit('/') || isXMLDigit(':') || isXMLDigit(0x0F2A));
    EXPECT_TRUE(isXMLCombiningChar(0x0300) && isXMLCombiningChar(0x309A));
    EXPECT_FALSE(isXMLCombiningChar(0x0346) || isXMLCombiningChar(0x309B));
    EXPECT_TRUE(isXMLExtender(0x00B7) && isXMLExtender(0x30FE));
    EXPECT_FALSE(isXMLExtender(0x30FF));
}

TEST_F(XMLTextTest, ElementEscape)
{
    struct Case {
        std::u16string text;
        bool trim;
        std::u16string expected;
    };
    // The zero unit needs an explicit length, as the literal would otherwise end at it. Trimming
    // affects only the ends and can leave an empty string.
    const Case kCases[] = {
        { u"a<b>&c", false, u"a&lt;b&gt;&amp;c" },
        { std::u16string(u"x\0y", 3), false, u"x&#x0;y" },
        { u"\"q\"\t'", false, u"\"q\"\t'" },
        { u" \t\r\n ", true, u"" },
        { u" \t\r\n ", false, u" \t\r\n " },
        { u"\n <a> \t", true, u"&lt;a&gt;" },
        { u"\u4E2D<", false, u"\u4E2D&lt;" },
        { u"", true, u"" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(unitsOf(core()->escapeElementValue(wide(c.text), c.trim)), c.expected);
    }
    // Nothing to change: the same string comes back.
    String* plain = latin1("plain text");
    // This compares pointers, so an equal copy would fail. The inner space is not at an end, so
    // trimming keeps it.
    EXPECT_EQ(core()->escapeElementValue(plain, true), plain);
}

TEST_F(XMLTextTest, AttributeEscape)
{
    // The length 10 keeps the zero unit and the apostrophe after it. Unlike in element text, '>'
    // stays as it is.
    EXPECT_EQ(unitsOf(core()->escapeAttributeValue(wide(std::u16string(u"<a>&\"\t\n\r\0'", 10))->toAtom())),
        u"&lt;a>&amp;&quot;&#x9;&#xA;&#xD;&#x0;'");
    EXPECT_EQ(textOf(core()->escapeAttributeValue(intToAtom(-3))), "-3");
    EXPECT_EQ(textOf(core()->escapeAttributeValue(kNullAtom)), "null");
}

TEST_F(XMLTextTest, ToXMLString)
{
    EXPECT_EQ(textOf(core()->toXMLString(kNullAtom)), "null");
    EXPECT_EQ(textOf(core()->toXMLString(kNullStringAtom)), "null");
    EXPECT_EQ(textOf(core()->toXMLString(kUndefinedAtom)), "undefined");
    EXPECT_EQ(textOf(core()->toXMLString(kTrueAtom)), "true");
    EXPECT_EQ(textOf(core()->toXMLString(core()->doubleToAtom(1.5))), "1.5");
    // Strings are trimmed as well as escaped here.
    EXPECT_EQ(textOf(core()->toXMLString(latin1("  a<b  ")->toAtom())), "a&lt;b");
}

} // namespace
} // namespace tvmplus
