// text/classic/tests/CssTextTest.cpp: the CSS text of style sheets: rules,
// declarations, comments and syntax errors; font lists; colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/classic/CssText.h"

namespace {

using csstext::Style;

// The styles are returned whether or not the parse succeeded, so a test can also check that a
// failed parse leaves the list empty. Callers that need the verdict pass ok.
std::vector<Style> parsed(const std::string& css, bool* ok = nullptr)
{
    std::vector<Style> out;
    const bool result = csstext::parseCss(css.data(), css.size(), &out);
    if (ok)
        *ok = result;
    return out;
}

TEST(CssText, RulesAndDeclarations)
{
    struct Case {
        const char* name;
        const char* css;
        std::vector<Style> want;
    };
    // Names and values are compared to the character, spaces included. The space before a
    // semicolon belongs to the value and the space before a colon to the name, while a line break
    // ends a value without a semicolon. For "p," the comma at the end adds no empty second style.
    const Case cases[] = {
        { "one rule", "p{color:#FF0000}", { { "p", { { "color", "#FF0000" } } } } },
        { "names are lower-cased, properties rewritten", "H1 { font-size: 12px; }",
            { { "h1", { { "fontSize", "12px" } } } } },
        { "a value keeps its trailing space", "p { text-align: center ; }",
            { { "p", { { "textAlign", "center " } } } } },
        { "a name keeps the space before its colon", "p { color : red; }",
            { { "p", { { "color ", "red" } } } } },
        { "a line break ends a value", "p {\n color: red\n margin-left: 2\n}",
            { { "p", { { "color", "red" }, { "marginLeft", "2" } } } } },
        { "comments are space", "/* a */ p /* b */ { /* c */ color: red; }",
            { { "p", { { "color", "red" } } } } },
        { "a trailing dash stays", "p { x-: 1; }", { { "p", { { "x-", "1" } } } } },
        { "a later rule replaces the style", "p { a: 1; } p { b: 2; }", { { "p", { { "b", "2" } } } } },
        { "the end right after a brace", "p {", { { "p", {} } } },
        { "a comma at the very end", "p,", { { "p", {} } } },
        { "empty text", "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        const std::vector<Style> got = parsed(c.css, &ok);
        EXPECT_TRUE(ok);
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].selector, c.want[i].selector);
            EXPECT_EQ(got[i].properties, c.want[i].properties);
        }
    }
}

TEST(CssText, SyntaxErrorsGiveNothing)
{
    // Builds "s0,s1,...,s16", seventeen selectors on one rule, which is one more than the parser
    // takes.
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += std::string(i ? "," : "") + "s" + std::to_string(i);
    seventeen += "{a:1;}";
    // Cuts the last selector off and puts the body back, leaving s0 to s15 and so exactly the
    // limit.
    const std::string sixteen = seventeen.substr(0, seventeen.find(",s16")) + "{a:1;}";
    // An error discards everything: "p { a: 1; } q" loses its complete first rule too. "p { "
    // differs from the "p {" accepted above only by the space after the brace.
    for (const std::string& css : { seventeen, std::string("p q { a: 1; }"), std::string("p { a: 1"),
             std::string("p"), std::string("p { a 1; }"), std::string("p { a:"), std::string("p { a: 1; } q"),
             std::string("p { ") }) {
        SCOPED_TRACE(css);
        bool ok = true;
        EXPECT_TRUE(parsed(css, &ok).empty());
        EXPECT_FALSE(ok);
    }
    bool ok = false;
    // Sixteen selectors sharing one body give sixteen separate styles.
    EXPECT_EQ(parsed(sixteen, &ok).size(), 16u);
    EXPECT_TRUE(ok);
}

TEST(CssText, CommentsSkipOnlyAfterSpace)
{
    // The result is a pointer into the input, so comparing strings shows where skipping stopped. A
    // comment at the very start is skipped as well, but one directly behind another comment is
    // not. An unclosed comment runs to the end and no further.
    const char* text = " /*a*/ /*b*/x";
    EXPECT_STREQ(csstext::skipCssSpace(text, text + strlen(text)), "x");
    const char* adjacent = "/*a*//*b*/x";
    EXPECT_STREQ(csstext::skipCssSpace(adjacent, adjacent + strlen(adjacent)), "/*b*/x");
    const char* open = "  /* never closed";
    EXPECT_EQ(csstext::skipCssSpace(open, open + strlen(open)), open + strlen(open));
}

TEST(CssText, FontFamilies)
{
    struct Case {
        const char* text;
        const char* want; // null: no name
    };
    // Generic names are matched in any case and replaced by the player's own. Text after a closing
    // quote ends the parse: the names before it are kept, so "A" survives, and with none before it
    // there is no result. A space before a comma is dropped after a quoted name but stays in an
    // unquoted one.
    const Case cases[] = {
        { "X, sans-serif", "X,_sans" },
        { "SERIF,Mono", "_serif,_typewriter" },
        { "\"My Font\" , serif", "My Font,_serif" },
        { "\"My Font\" Bold, serif", nullptr },
        { "A, \"B\" c, D", "A" },
        { "A ,B", "A ,B" },
        { " , ", nullptr },
        { "\"unclosed", "unclosed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        const bool found = csstext::parseFontFamily(c.text, strlen(c.text), &out);
        EXPECT_EQ(found, c.want != nullptr);
        if (c.want) {
            EXPECT_EQ(out, c.want);
        }
    }
}

TEST(CssText, Colours)
{
    struct Case {
        const char* text;
        uint32_t want;
    };
    // The digits are read as one hexadecimal number, so "#F00" is 0x000F00 and not the red of the
    // CSS short form. Trailing spaces are allowed, leading ones are not. Rejected text gives 0,
    // which is also the value of black.
    const Case cases[] = { { "#FF0000", 0xFF0000 }, { "#ff00aa  ", 0xFF00AA }, { "#FF00001", 0 },
        { "#F00", 0x000F00 }, { "red", 0 }, { "#12 x", 0 }, { "#", 0 }, { " #FF0000", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(csstext::parseColor(c.text, strlen(c.text)), c.want);
    }
}

} // namespace
