// player/xml/tests/XMLParser16Test.cpp: what only the UTF-16 twin does:
// ranges instead of copies, fixed case-sensitive entities, references as
// code units, and its attribute copies.
#include "player/xml/tests/TokenStream.h"

#include "player/xml/XMLTokens.h"
#include "runtime/gc/AllocationFaults.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xmltest::Options;

TEST(XMLParser16, TokensAreRangesOfTheInput)
{
    const std::u16string text = u"<a>x&amp;y</a><b/>";
    XMLParser16 parser;
    parser.setInput(text.c_str(), 6, false, false);
    XMLTag16 tag;
    struct Expected {
        uint32_t type, offset, length;
        bool hasReference, endTag;
        uint16_t empty;
    };
    // By index in the input: "a" is at 1; the text runs from 3 through 9, the five units of
    // "&amp;" counted as they stand; the end tag's range begins at its slash, 11; "b" is at 15.
    const Expected expected[] = {
        { kXMLElement, 1, 1, false, false, 0 },
        { kXMLText, 3, 7, true, false, 0 },
        { kXMLElement, 11, 2, false, true, 0 },
        { kXMLElement, 15, 1, false, false, 1 },
    };
    for (const Expected& e : expected) {
        ASSERT_EQ(parser.getNext(tag), kXMLToken);
        EXPECT_EQ(tag.type, e.type);
        EXPECT_EQ(tag.textOffset, e.offset);
        EXPECT_EQ(tag.textLength, e.length);
        // The flag tells the caller that the range still holds a reference it has to decode
        // itself.
        EXPECT_EQ(tag.hasReference, e.hasReference);
        EXPECT_EQ(tag.endTag, e.endTag);
        EXPECT_EQ(tag.empty, e.empty);
    }
    EXPECT_EQ(parser.getNext(tag), kXMLEnd);
}

struct ReferenceCase {
    const char* name;
    std::u16string value;
    Options options;
    const char* expected;
};

TEST(XMLParser16, AttributesAreDecodedTextIsNot)
{
    // 65601 is 0x10041 and keeps its low 16 bits, 0x0041, an "A"; in "&#65abc;" the number ends at
    // the first character that is no digit. With the code page, 142 is the byte 8E and gives E9,
    // while 36494 is 0x8E8E, two such bytes, and gives two more.
    const ReferenceCase cases[] = {
        { "fixed names", u"&amp;&apos;&gt;&lt;&nbsp;&quot;", {}, "&'><\xA0\"" },
        { "names compared with case", u"&AMP;&Lt;", {}, "&AMP;&Lt;" },
        { "decimal and lowercase hexadecimal", u"&#65;&#x41;&#X41;&#65abc;", {}, "AA&#X41;A" },
        { "unknown and unterminated stay", u"&foo;&amp", {}, "&foo;&amp" },
        { "one unit of the low 16 bits", u"&#65601;&#xD800;&#x20AC;", {}, "A{D800}{20AC}" },
        { "one unit before 6 too", u"&#16706;", { .version = 5 }, "{4142}" },
        { "code page from 6", u"&#142;&#36494;", { .version = 6, .useCodePage = true }, "\xE9\xE9\xE9" },
        { "code page ignored before 6", u"&#142;", { .version = 5, .useCodePage = true }, "\x8E" },
        { "other characters untouched", u"\u00E9\u20AC", {}, "\xE9{20AC}" },
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same value stands in the element's name, in the attribute and in the text, so one
        // input shows that of the three only the attribute is decoded.
        const std::u16string text = u"<n" + c.value + u" v=\"" + c.value + u"\">" + c.value;
        const std::string raw = xmltest::narrow(c.value.c_str());
        EXPECT_EQ(
            xmltest::tokens16(text, c.options), "1:n" + raw + "[v=" + c.expected + "] 3:" + raw + " -1");
    }
}

TEST(XMLParser16, AFailedCopyIsOutOfMemory)
{
    // Fails the first, second and third allocation in turn, so reading this one attribute must
    // make at least three.
    for (uint64_t failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        const std::u16string text = u"<a v=\"&amp;\">";
        XMLParser16 parser;
        parser.setInput(text.c_str(), 7, false, false);
        XMLTag16 tag;
        // Armed after setInput, so that the count begins with getNext's own allocations.
        VHgc::AllocationFaults::arm(failing);
        EXPECT_EQ(parser.getNext(tag), kXMLOutOfMemory);
        VHgc::AllocationFaults::disarm();
        EXPECT_TRUE(VHgc::AllocationFaults::fired());
    }
}

} // namespace
