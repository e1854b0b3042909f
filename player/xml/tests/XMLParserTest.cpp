// player/xml/tests/XMLParserTest.cpp: what only the 8-bit tokenizer does:
// references replaced in every text, condensed whitespace, the attribute
// readers, its input and its copies.
#include "player/xml/tests/TokenStream.h"

#include "player/xml/XMLTokens.h"
#include "runtime/gc/AllocationFaults.h"
#include "runtime/gc/SystemAlloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using xmltest::Options;
using xmltest::tokens8;

struct ReferenceCase {
    const char* name;
    const char* text; // a text run, an element name and an attribute value
    Options options;
    const char* expected;
};

const ReferenceCase kReferenceCases[] = {
    { "named, any case", "&AMP;&Lt;&gt;&quot;&apos;", {}, "&<>\"'" },
    { "nbsp is the byte A0", "&nbsp;", { .version = 5 }, "\xA0" },
    { "decimal", "&#65;", {}, "A" },
    { "lowercase hexadecimal", "&#x41;", {}, "A" },
    { "uppercase X stays", "&#X41;", {}, "&#X41;" },
    { "digits up to a letter", "&#65abc;", {}, "A" },
    { "unknown name stays", "&foo;", {}, "&foo;" },
    { "no semicolon stays", "a&b&amp", {}, "a&b&amp" },
    { "unreadable reference stays, scan goes on", "&#;&#x;&amp;", {}, "&#;&#x;&" },
    { "two raw bytes before 6, high first", "&#16706;", { .version = 5 }, "AB" },
    { "one raw byte before 6", "&#233;", { .version = 5 }, "\xE9" },
    { "UTF-8 from 6", "&#233;&#x20AC;", { .version = 6 }, "\xC3\xA9\xE2\x82\xAC" },
    { "low 16 bits from 6", "&#65601;", { .version = 6 }, "A" },
    { "lone high surrogate from 6", "&#xD800;", { .version = 6 }, "\xEF\xBF\xBD" },
    { "code page from 6", "&#142;&#36494;", { .version = 6, .useCodePage = true },
        "\xC3\xA9\xC3\xA9\xC3\xA9" },
    { "code page ignored before 6", "&#142;", { .version = 5, .useCodePage = true }, "\x8E" },
};

TEST(XMLParser, ReferencesAreReplacedInTextNamesAndValues)
{
    for (const ReferenceCase& c : kReferenceCases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text, expected = c.expected;
        EXPECT_EQ(tokens8(text, c.options), "3:" + expected + " -1");
        EXPECT_EQ(tokens8("<n" + text + " v=\"" + text + "\">", c.options),
            "1:n" + expected + "[v=" + expected + "] -1");
    }
}

TEST(XMLParser, CondenseWhiteMakesEveryRunOneSpace)
{
    const Options condense { .condenseWhite = true };
    EXPECT_EQ(tokens8("\t a \r\n b  <c>  d ", condense), "3: a b  1:c 3: d  -1");
    // Only text runs are condensed, and references are replaced afterwards.
    EXPECT_EQ(tokens8("<a  v=\"x  y\">&#32;&#32;<![CDATA[  ]]>", condense), "1:a[v=x  y] 3:   6:   -1");
}

TEST(XMLParser, AttributeReaders)
{
    XMLParser parser;
    parser.setInput("<a Size=\" -12.5e1x\" n=\"+7px\" none=\"x1\" v=\"1\" V=\"2\">", 7, false, true, false);
    XMLTag tag;
    ASSERT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLToken);
    EXPECT_STREQ(tag.getAttribute("size"), " -12.5e1x");
    EXPECT_STREQ(tag.getAttribute("v"), "2"); // the last written
    EXPECT_EQ(tag.getAttribute("missing"), nullptr);
    double number = 0;
    EXPECT_TRUE(tag.getAttributeNumber("SIZE", &number));
    EXPECT_EQ(number, -125);
    int32_t integer = 0;
    EXPECT_TRUE(tag.getAttributeInt("n", &integer));
    EXPECT_EQ(integer, 7);
    EXPECT_FALSE(tag.getAttributeNumber("none", &number));
    EXPECT_FALSE(tag.getAttributeInt("none", &integer));
    EXPECT_FALSE(tag.getAttributeInt("missing", &integer));
}

TEST(XMLParser, LongTextsAreCopiedShortOnesStayInline)
{
    const std::string longName(40, 'n');
    XMLParser parser;
    parser.setInput(("<" + longName + "><short>").c_str(), 7, false, true, false);
    XMLTag tag;
    ASSERT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLToken);
    EXPECT_EQ(tag.text, longName);
    EXPECT_NE(tag.text, tag.buffer);
    ASSERT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLToken);
    EXPECT_STREQ(tag.text, "short");
    EXPECT_EQ(tag.text, tag.buffer);
}

TEST(XMLParser, AdoptedInputIsFreedAndReleasedInputEndsTheText)
{
    XMLParser parser;
    XMLTag tag;
    EXPECT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLEnd); // no input yet
    auto* adopted = static_cast<char*>(VHgc::systemAlloc(8));
    std::strcpy(adopted, "<a><b>");
    parser.setInput(adopted, 6, false, false, false);
    ASSERT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLToken);
    parser.releaseInput(); // frees the adopted block; the leak checker sees the rest
    EXPECT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLEnd);
    parser.setInput("<c>", 6, false, true, false);
    ASSERT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLToken);
    EXPECT_STREQ(tag.text, "c");
}

// Each copy of a token is one allocation; whichever fails, the call answers
// kXMLOutOfMemory and nothing leaks.
TEST(XMLParser, AFailedCopyIsOutOfMemory)
{
    struct Case {
        const char* text;
        uint64_t failing; // allocation number
    };
    const std::string longText(40, 't');
    const Case cases[] = {
        { longText.c_str(), 1 }, // the text
        { "<nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn>", 1 }, // the name
        { "<a v=\"x\">", 1 }, // the attribute
        { "<a v=\"x\">", 2 }, // its name
        { "<a v=\"x\">", 3 }, // its value
        { "<a u=\"1\" v=\"x\">", 6 }, // the second value; the first pair stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.failing);
        XMLParser parser;
        parser.setInput(c.text, 7, false, true, false);
        XMLTag tag;
        VHgc::AllocationFaults::arm(c.failing);
        EXPECT_EQ(parser.getNext(tag, XMLEntityTable::player()), kXMLOutOfMemory);
        VHgc::AllocationFaults::disarm();
        EXPECT_TRUE(VHgc::AllocationFaults::fired());
    }
}

} // namespace
