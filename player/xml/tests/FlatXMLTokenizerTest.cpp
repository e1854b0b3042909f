// player/xml/tests/FlatXMLTokenizerTest.cpp: what both twins read alike,
// from one table: tokens, statuses and whitespace.
#include "player/xml/tests/TokenStream.h"

#include "player/xml/XMLTokens.h"

#include <gtest/gtest.h>

namespace {

using xmltest::Options;

struct TokenCase {
    const char* name;
    const char* text;
    Options options;
    // The line as TokenStream.h writes it, the same for both twins. A negative number ends it, so
    // reading on after an error is left to a later test.
    const char* expected;
};

// Attributes come out last first. In "<?xml encoding=?>?>" the character after encoding= is
// stepped over from version 6, so the first "?" cannot begin the closing "?>" and the declaration
// runs to the second one; before 6 it ends at the first, and the remaining "?>" is read as text.
// White-only input with ignoreWhite gives no token from version 6, but before 6 a text token with
// nothing in it, hence "3: -1".
const TokenCase kTokenCases[] = {
    { "start, text and end tag", "<a>hi</a>", {}, "1:a 3:hi 1:/a -1" },
    { "empty element", "<a/>", {}, "1:a/ -1" },
    { "empty element after space", "<a />", {}, "1:a/ -1" },
    { "slash not before > is in the name", "<a/b>", {}, "1:a/b -1" },
    { "attributes in reverse order", "<a x=\"1\" y = '2'>", {}, "1:a[y=2 x=1] -1" },
    { "duplicates both kept", "<a x=\"1\" x=\"2\"/>", {}, "1:a/[x=2 x=1] -1" },
    { "declaration", "<?xml version=\"1.0\"?><r/>", {}, "4:<?xml version=\"1.0\"?> 1:r/ -1" },
    { "declaration in capitals, longer target", "<?XMLfoo?>", {}, "4:<?XMLfoo?> -1" },
    { "character after encoding= stepped over", "<?xml encoding=?>?>", { .version = 6 },
        "4:<?xml encoding=?>?> -1" },
    { "nothing stepped over before 6", "<?xml encoding=?>?>", { .version = 5 },
        "4:<?xml encoding=?> 3:?> -1" },
    { "other processing instruction is an element", "<?pi?>", {}, "1:?pi? -1" },
    { "processing instruction without attribute form", "<?pi data?>", {}, "-6" },
    { "doctype with internal subset", "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #IMPLIED>]><r/>", {},
        "5:<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #IMPLIED>]> 1:r/ -1" },
    { "cdata unchanged", "<![CDATA[a<b>&amp;]]>", {}, "6:a<b>&amp; -1" },
    { "comment dropped before text", "<!-- c -->text", {}, "3:text -1" },
    { "other <! construct is an element", "<!ENTITY>", {}, "1:!ENTITY -1" },
    { "empty input", "", {}, "-1" },
    { "missing =", "<a b>", {}, "-6" },
    { "unquoted value", "<a b=c>", {}, "-6" },
    { "empty attribute name", "<a =\"x\">", {}, "-6" },
    { "end after a value", "<a b=\"x\"", {}, "-6" },
    { "end inside a tag", "<a ", {}, "-6" },
    { "end inside a name", "x<ab", {}, "3:x -6" },
    { "empty name", "<>", {}, "-6" },
    { "space after <", "< a>", {}, "-6" },
    { "bare />", "</>", {}, "-6" },
    { "< in a value", "<a b=\"<\">", {}, "-8" },
    { "end in a value", "<a b=\"x", {}, "-8" },
    { "line break in a value before 7", "<a b=\"x\ny\">", { .version = 6 }, "-8" },
    { "carriage return in a value before 7", "<a b=\"x\ry\">", { .version = 5 }, "-8" },
    { "line break in a value from 7", "<a b=\"x\ny\">", { .version = 7 }, "1:a[b=x\ny] -1" },
    { "unterminated cdata", "<![CDATA[x]]", {}, "-2" },
    { "unterminated declaration", "<?xml x?", {}, "-3" },
    { "unterminated doctype", "<!DOCTYPE r [<!ELEMENT r>]", {}, "-4" },
    { "unterminated comment", "<!-- x --", {}, "-5" },
    { "comment closing its own opener is open", "<!-->", {}, "-5" },
    { "white only, from 6", "  ", { .version = 6, .ignoreWhite = true }, "-1" },
    { "white only, before 6", "  ", { .version = 5, .ignoreWhite = true }, "3: -1" },
    { "white between tags dropped", "<a> \t\r\n<b>", { .ignoreWhite = true }, "1:a 1:b -1" },
    { "white before text kept", "<a>  x <b>", { .ignoreWhite = true }, "1:a 3:  x  1:b -1" },
    { "white kept without the flag", "  ", {}, "3:   -1" },
};

TEST(FlatXMLTokenizer, BothTwinsReadTheTable)
{
    for (const TokenCase& c : kTokenCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xmltest::tokens8(c.text, c.options), c.expected);
        // widen makes one unit of each byte, which is enough here because the table's texts are
        // ASCII.
        EXPECT_EQ(xmltest::tokens16(xmltest::widen(c.text), c.options), c.expected);
    }
}

// Whatever happened before, the end stays the end.
TEST(FlatXMLTokenizer, EndIsForEver)
{
    XMLParser parser;
    parser.setInput("<a>", 6, false, true, false);
    XMLParser16 parser16;
    const std::u16string wide = u"<a>";
    parser16.setInput(wide.c_str(), 6, false, false);
    XMLTag tag;
    XMLTag16 tag16;
    EXPECT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLToken);
    EXPECT_EQ(parser16.getNext(tag16), kXMLToken);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLEnd);
        // The tag still held the element's type, 1, from the call before; reaching the end must
        // clear it.
        EXPECT_EQ(tag.type, 0);
        EXPECT_EQ(parser16.getNext(tag16), kXMLEnd);
        EXPECT_EQ(tag16.type, 0u);
    }
}

// A caller that goes on after each error moves forward every call.
TEST(FlatXMLTokenizer, GoingOnAfterErrorsReachesTheEnd)
{
    const char* const texts[]
        = { "<a b><c d=\"<\"><e f", "<<<<", "<!--<![CDATA[<?xml", "<a b=\"x\ny\"z>", "< / > <a/ > &amp;" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        XMLParser parser;
        parser.setInput(text, 5, false, true, true);
        const std::u16string wide = xmltest::widen(text);
        XMLParser16 parser16;
        parser16.setInput(wide.c_str(), 5, false, true);
        XMLTag tag;
        XMLTag16 tag16;
        // Counting starts at 1 for the call that returns kXMLEnd, which the loops below leave out.
        size_t calls = 1, calls16 = 1;
        // Errors count as calls just as tokens do. A parser that returned the same error without
        // moving forward would keep this loop running for ever.
        while (parser.getNext(tag, XMLEntityTable::player()) != kXMLEnd)
            ++calls;
        while (parser16.getNext(tag16) != kXMLEnd)
            ++calls16;
        // Every call before the end must use up at least one character, so the four of "<<<<"
        // allow at most five calls.
        EXPECT_LE(calls, wide.size() + 1);
        EXPECT_EQ(calls16, calls);
    }
}

// Each "&" looks for the next ";"; a text of a million of them, with no
// ";" or with one at the very end, must not look a million times.
TEST(FlatXMLTokenizer, ReferencesWithoutEndStayLinear)
{
    for (const char* tail : { "", ";" }) {
        // With 2^20 ampersands, a new search to the end from each one would take about 2^39 steps.
        // No time is measured: a quadratic search shows as a test that does not finish in
        // reasonable time.
        const std::string ampersands = std::string(1 << 20, '&') + tail;
        EXPECT_EQ(xmltest::tokens8(ampersands), "3:" + ampersands + " -1");
        // The 16-bit twin decodes references in attribute values but hands out text undecoded, so
        // for it the ampersands must stand in a value.
        const std::u16string element = xmltest::widen("<a v=\"" + ampersands + "\">");
        XMLParser16 parser;
        parser.setInput(element.c_str(), 7, false, false);
        XMLTag16 tag;
        // Asserted rather than expected, because the next check reads through tag.attributes,
        // which need not be set after an error.
        ASSERT_EQ(parser.getNext(tag), kXMLToken);
        EXPECT_EQ(xmltest::narrow(tag.attributes->value), ampersands);
    }
}

} // namespace
