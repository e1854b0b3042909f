// text/classic/tests/HtmlTextTest.cpp: HTML import (tags, attributes, the
// format stack, styles), export, plain text, and import of the export.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "player/display/SObject.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/EFont.h"
#include "text/classic/StyleSheetImpl.h"
#include "text/classic/base/TextFormatRecord.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// Markup is imported into fields and checked through the resulting text, the character and
// paragraph formats, and the markup exported again. setHtmlText reports whether it changed the
// field; formatAt and paraAt then read the formats of single characters. Line breaks depend on the
// multiline flag and the player version, so the two flag sets here differ only in kMultiline.
// Sizes, margins and spacing are given in pixels in the markup and kept in twips, 20 to the pixel,
// with font sizes stored as negative numbers. The round-trip tests feed an export to a second
// field and expect the same content.
constexpr uint16_t kHtmlMultiline = RichEdit::kEmbedFonts | RichEdit::kHtml | RichEdit::kMultiline;
constexpr uint16_t kHtmlSingle = RichEdit::kEmbedFonts | RichEdit::kHtml;
// The edges are in the order left, right, top, bottom. At 40000 twips the field is much wider than
// the short texts used here, so width alone gives them no extra lines.
const SRECT kWide { 0, 40000, 0, 4000 };

// A style sheet of fixed styles by lower-case name.
class FixedStyles : public StyleSheetImpl {
public:
    // The map owns the records and findStyle hands out pointers into it. Adding other styles
    // doesn't move an entry, so such a pointer holds until its own entry is erased or the sheet is
    // destroyed.
    std::map<std::string, TextFormatRecord> styles;
    const TextFormatRecord* findStyle(const char* name) override
    {
        // The name is looked up exactly as given, with no change of case, so a key in capitals
        // would not match a lower-case request. An unknown name gives null.
        auto found = styles.find(name);
        return found == styles.end() ? nullptr : &found->second;
    }
};

class HtmlTextTest : public FixtureFontTest {
protected:
    // The result refers to a format held by the field, so it must not be used after the field is
    // gone. The index has to be that of a character; a break counts as one.
    static const ECharFormat& formatAt(Field& field, int64_t index)
    {
        EChar c {};
        // A failed read is reported but doesn't stop the function, which must return a reference.
        // The zeroed EChar then leads to format 0, so the checks that follow may fail too.
        EXPECT_TRUE(field->getCharAt(index, &c));
        return *field->charFormatAt(c.charFormat);
    }
    static const EParaFormat& paraAt(Field& field, int64_t index)
    {
        EChar c {};
        EXPECT_TRUE(field->getCharAt(index, &c));
        return *field->paraFormatAt(c.paraFormat);
    }
};

// In a multiline field each closed paragraph or list item adds a break, the last one included, and
// the first list item also ends the text before it. In a single-line field paragraphs and br add
// nothing, except that br still breaks in version 6. sbr gives a carriage return even there.
// Without kHtml the tags stay in the text as typed.
TEST_F(HtmlTextTest, ParagraphsAndBreaksFollowMultiline)
{
    struct Case {
        const char* name;
        int version;
        uint16_t flags;
        const char* html;
        std::u16string text;
    };
    const Case cases[] = {
        { "paragraphs, multiline", 10, kHtmlMultiline, "<p>a</p><p>b</p>", u"a\nb\n" },
        { "paragraphs, single line", 10, kHtmlSingle, "<p>a</p><p>b</p>", u"ab" },
        { "br, single line", 10, kHtmlSingle, "a<br>b", u"ab" },
        { "br, single line of version 6", 6, kHtmlSingle, "a<br>b", u"a\nb" },
        { "sbr, single line", 10, kHtmlSingle, "a<sbr>b", u"a\rb" },
        { "tab", 10, kHtmlSingle, "a<tab>b", u"a\tb" },
        { "list items", 10, kHtmlMultiline, "x<li>a</li><li>b</li>", u"x\na\nb\n" },
        { "unmatched closing tags", 10, kHtmlSingle, "</b></p></font>a", u"a" },
        { "comment and unknown tag", 10, kHtmlSingle, "a<!-- b --><q>c</q>", u"ac" },
        { "plain field keeps tags", 10, RichEdit::kEmbedFonts, "<b>a</b>", u"<b>a</b>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field field(c.version, c.flags, kWide);
        EXPECT_TRUE(field->setHtmlText(c.html, true));
        EXPECT_EQ(field->text(), c.text);
    }
}

TEST_F(HtmlTextTest, PlainTextLeavesOutCarriageReturns)
{
    Field field(10, kHtmlMultiline, kWide);
    field->setHtmlText("a<sbr>b<p>c</p>", true);
    // The sbr leaves a carriage return in the text and the paragraph a line feed. Plain text drops
    // the first and writes the second as the given break, or as a carriage return when the
    // argument is null.
    EXPECT_EQ(field->getPlainText(0, field->textLength, nullptr), "abc\r");
    EXPECT_EQ(field->getPlainText(0, field->textLength, "\r\n"), "abc\r\n");
}

// A signed size is added to the current one: 12 + 2 = 14 pixels, stored as -14 * 20 = -280. A size
// of 200 is cut to 127 pixels, or -2540, before version 12. The largest 32-bit number of pixels
// would overflow when multiplied by 20, so it is held at -2147483647. Values that can't be read as
// a size or colour leave 12 pixels and opaque black.
TEST_F(HtmlTextTest, FontAttributes)
{
    struct Case {
        const char* name;
        int version;
        const char* html;
        int32_t size;
        uint32_t color;
    };
    // The field's text starts at 12 pixels in opaque black.
    const Case cases[] = {
        { "relative +2", 10, "<font size=\"+2\">x</font>", -280, 0xFF000000 },
        { "relative -2", 10, "<font size=\"-2\">x</font>", -200, 0xFF000000 },
        { "capped at 127 pixels before version 12", 10, "<font size=\"200\">x</font>", -2540, 0xFF000000 },
        { "not capped from version 12", 12, "<font size=\"200\">x</font>", -4000, 0xFF000000 },
        { "0 gives 1 pixel", 10, "<font size=\"0\">x</font>", -20, 0xFF000000 },
        { "not a number", 10, "<font size=\"big\">x</font>", -240, 0xFF000000 },
        { "huge stays in range", 12, "<font size=\"2147483647\">x</font>", -2147483647, 0xFF000000 },
        { "colour word", 10, "<font color=\"red\">x</font>", -240, 0xFF000000 },
        { "hash colour", 10, "<font color=\"#FF0000\">x</font>", -240, 0xFFFF0000 },
        { "hash alone", 10, "<font color=\"#\">x</font>", -240, 0xFF000000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field field(c.version, kHtmlSingle, kWide);
        field->setHtmlText(c.html, true);
        EXPECT_EQ(formatAt(field, 0).size, c.size);
        EXPECT_EQ(formatAt(field, 0).color, c.color);
    }
}

TEST_F(HtmlTextTest, StylesNestAndCloseByName)
{
    // The text becomes "abcdefg", one letter for each state, so index 2 shows that closing i
    // leaves b in force, and index 6 that nothing is left open at the end.
    Field field(10, kHtmlSingle, kWide);
    field->setHtmlText("<b>a<i>b</i>c</b><u>d</u><font letterspacing=\"1.5\" kerning=\"TRUE\">e</font>"
                       "<a href=\"u\" target=\"t\">f</a>g",
        true);
    EXPECT_EQ(formatAt(field, 0).flags & 0xF, ECharFormat::kBold);
    EXPECT_EQ(formatAt(field, 1).flags & 0xF, ECharFormat::kBold | ECharFormat::kItalic);
    EXPECT_EQ(formatAt(field, 2).flags & 0xF, ECharFormat::kBold);
    EXPECT_EQ(formatAt(field, 3).flags & 0xF, ECharFormat::kUnderline);
    // Letter spacing keeps its fraction until it is turned into twips: 1.5 * 20 = 30. Reading it
    // as a whole number first would give 20.
    EXPECT_EQ(formatAt(field, 4).letterSpacing, 30);
    EXPECT_TRUE(formatAt(field, 4).flags & ECharFormat::kKerning);
    EXPECT_STREQ(formatAt(field, 5).url.c_str(), "u");
    EXPECT_STREQ(formatAt(field, 5).target, "t");
    EXPECT_STREQ(formatAt(field, 6).url.c_str(), "");
    EXPECT_EQ(formatAt(field, 6).flags & 0x10F, 0u);
}

// Alignment words match in any case, and a word that isn't known, such as "middle", gives left.
TEST_F(HtmlTextTest, ParagraphAlignmentAndTextFormat)
{
    struct Case {
        const char* align;
        int32_t expected;
    };
    const Case cases[] = { { "JUSTIFY", EParaFormat::kJustify }, { "Center", EParaFormat::kCenter },
        { "right", EParaFormat::kRight }, { "middle", EParaFormat::kLeft } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        Field field(10, kHtmlMultiline, kWide);
        field->setHtmlText((std::string("<p align=\"") + c.align + "\">a</p>").c_str(), true);
        EXPECT_EQ(paraAt(field, 0).align, c.expected);
    }
    Field field(10, kHtmlMultiline, kWide);
    field->setHtmlText("<textformat leftmargin=\"3\" indent=\"-2\" leading=\"4\" tabstops=\"10,20\"><p>a</p>"
                       "</textformat><p>b</p>",
        true);
    const EParaFormat& formatted = paraAt(field, 0);
    // Margins, indent and leading are multiplied by 20, so 3 pixels become 60 twips and -2 become
    // -40. Tab stops are kept as the numbers written.
    EXPECT_EQ(formatted.leftMargin, 60);
    EXPECT_EQ(formatted.indent, -40);
    EXPECT_EQ(formatted.leading, 80);
    EXPECT_EQ(formatted.tabStops, (std::vector<int32_t> { 10, 20 }));
    // The text is "a", a break, then "b", so index 2 is the first character outside the
    // textformat.
    EXPECT_TRUE(paraAt(field, 2).isDefault()) << "closing the textformat restores the format";
}

TEST_F(HtmlTextTest, AnIndentAtTheLimitWithABulletStaysInRange)
{
    // The indent and block indent each reach the 32-bit limit in twips; the
    // bullet's room comes on top and the line's offset stays at the limit.
    Field field(10, kHtmlMultiline, kWide);
    // 200000000 pixels would be 4000000000 twips, beyond the 32-bit limit of 2147483647, and the
    // two indents and the bullet's room are then added together. A sum that wrapped round would
    // turn negative, which the check on x catches.
    field->setHtmlText(
        "<textformat indent=\"200000000\" blockindent=\"200000000\"><li>a</li><li>b</li></textformat>", true);
    RichEdit::LineMetricsPixels metrics {};
    ASSERT_TRUE(field->getLineMetricsPixels(0, &metrics));
    EXPECT_GE(metrics.x, 0.0);
}

TEST_F(HtmlTextTest, AMarginAtTheLimitWrapsInRange)
{
    // A margin of the 32-bit limit in twips puts the wrap's left edge at
    // the range's end; the room between the edges is taken wide.
    for (const char* margin : { "-200000000", "200000000" }) {
        SCOPED_TRACE(margin);
        // kWordWrap is needed for the margins to take part in line breaking. The text must come
        // through complete, since a width that overflowed could otherwise upset the wrapping.
        Field field(10, kHtmlMultiline | RichEdit::kWordWrap, kWide);
        const std::string html = std::string("<textformat leftmargin=\"") + margin
            + "\">one two three four five six</textformat>";
        field->setHtmlText(html.c_str(), true);
        EXPECT_EQ(field->text(), u"one two three four five six");
        EXPECT_GE(field->lineCount(), 1);
    }
}

TEST_F(HtmlTextTest, UnknownTagsAndStyles)
{
    // Without a style an unknown tag changes nothing.
    Field plain(10, kHtmlMultiline, kWide);
    // The tags are dropped but the text between them stays, in the same format as its neighbours.
    plain->setHtmlText("a<q>b</q>c", true);
    EXPECT_EQ(plain->text(), u"abc");
    EXPECT_EQ(formatAt(plain, 1), formatAt(plain, 0));

    // With a block style of its name it acts as a paragraph; an inline one
    // only formats; a hidden one drops its text and ends like a block.
    FixedStyles sheet;
    TextFormatRecord block(nullptr);
    block.bold = true;
    // The value is paired with a specify call that marks it as set by the style. The inline and
    // hidden styles below assign display without such a call, and the expected text relies on
    // display taking effect all the same.
    block.specify(TextFormatRecord::kBold);
    sheet.styles.emplace("q", block);
    TextFormatRecord inlineStyle(nullptr);
    inlineStyle.italic = true;
    inlineStyle.specify(TextFormatRecord::kItalic);
    inlineStyle.display = TextFormatRecord::kInline;
    sheet.styles.emplace("em", inlineStyle);
    TextFormatRecord hidden(nullptr);
    hidden.display = TextFormatRecord::kNone;
    sheet.styles.emplace("hide", hidden);

    Field styled(10, kHtmlMultiline, kWide);
    // The field gets only the address of the sheet, which is declared first and so outlives it. It
    // has to be set before the import, because that is when the tags are matched to styles.
    styled->styleSheet = &sheet;
    EXPECT_TRUE(styled->setHtmlText("a<q>b</q>c<em>d</em>e<hide>f</hide>g", false));
    // The q block adds a break after its text but none before it, so "a" and "b" share a line. The
    // hidden element loses its "f" and still ends the line after "e". Counting the breaks, "c" is
    // at 3, "d" at 4 and "e" at 5.
    EXPECT_EQ(styled->text(), u"ab\ncde\ng");
    EXPECT_TRUE(formatAt(styled, 1).flags & ECharFormat::kBold);
    EXPECT_FALSE(formatAt(styled, 3).flags & ECharFormat::kBold);
    EXPECT_TRUE(formatAt(styled, 4).flags & ECharFormat::kItalic);
    EXPECT_FALSE(formatAt(styled, 5).flags & ECharFormat::kItalic);
    EXPECT_EQ(styled->getHtmlText(), "a<q>b</q>c<em>d</em>e<hide>f</hide>g") << "the styled source";
    EXPECT_FALSE(styled->setHtmlText("a<q>b</q>c<em>d</em>e<hide>f</hide>g", true))
        << "styles leave the default alone";
}

// setHtmlText returns false when the new text matches what the field already holds, so nothing is
// imported. The HTML field recognises its own export as equal, even though the first import was
// given shorter markup.
TEST_F(HtmlTextTest, SameTextTwiceChangesNothing)
{
    Field html(10, kHtmlMultiline, kWide);
    EXPECT_TRUE(html->setHtmlText("<p>a</p>", true));
    const std::string exported = html->getHtmlText();
    EXPECT_FALSE(html->setHtmlText(exported.c_str(), true));
    // The flag is raised by hand here. It must override the comparison, because the same markup
    // can give other formats once the defaults differ.
    html->defaultFormatChanged = true;
    EXPECT_TRUE(html->setHtmlText(exported.c_str(), true)) << "a changed default format imports again";

    Field plain(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, kWide);
    EXPECT_TRUE(plain->setHtmlText("a\rb", false));
    EXPECT_EQ(plain->text(), u"a\nb");
    EXPECT_FALSE(plain->setHtmlText("a\rb", false));
    EXPECT_FALSE(plain->setHtmlText("a\nb", true)) << "line breaks of either kind compare equal";
    EXPECT_TRUE(plain->setHtmlText("a\rc", false));
}

TEST_F(HtmlTextTest, ExportOfTheDefaultFormat)
{
    // The collector is declared before the node and the field, so it is destroyed last, after the
    // field that refers to the node.
    VHgc::CollectorHost host;
    SObject* node = SObject::create(host.gc(), nullptr);
    // A field shown by a node takes its definition's default format: Times
    // New Roman 12 in black.
    Field field(10, kHtmlMultiline, kWide, {}, node);
    field->setHtmlText("<p align=\"left\">Hi</p>", true);
    // The break that ends the paragraph is part of the exported range but closes the P element and
    // doesn't start an empty second one. Every font attribute is written out, even where it equals
    // the default.
    EXPECT_EQ(field->exportHtml(0, field->textLength),
        "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
        "KERNING=\"0\">Hi</FONT></P>");
}

TEST_F(HtmlTextTest, ExportWritesReferencesAndUtf8)
{
    Field field(10, kHtmlSingle, kWide);
    field.set(u"a\u00A0b&<\"'>\U0001F600");
    const std::string html = field->exportHtml(0, field->textLength);
    // The literal is split after \xA0 because a hex escape takes in all the hex digits that
    // follow, and the "b" would become part of it. The no-break space and the emoji go out as
    // UTF-8, the surrogate pair as one four-byte sequence; only the five markup characters become
    // references.
    EXPECT_NE(html.find("a\xC2\xA0"
                        "b&amp;&lt;&quot;&apos;&gt;\xF0\x9F\x98\x80"),
        std::string::npos)
        << html;
    EXPECT_EQ(field->getPlainText(0, field->textLength, nullptr),
        "a\xC2\xA0"
        "b&<\"'>\xF0\x9F\x98\x80");
}

TEST_F(HtmlTextTest, ExportKeepsQuotesInsideAttributeValues)
{
    Field field(10, kHtmlSingle, kWide);
    // The import turns the references into plain characters, so the face is a"b and the address
    // x">y. If the export wrote those quotes as they are, the attribute would end at the first one
    // and the second import would read a shorter value.
    field->setHtmlText("<font face=\"a&quot;b\"><a href=\"x&quot;&gt;y\">z</a></font>", true);
    const std::string html = field->exportHtml(0, field->textLength);
    EXPECT_NE(html.find("FACE=\"a&quot;b\""), std::string::npos) << html;
    EXPECT_NE(html.find("HREF=\"x&quot;&gt;y\""), std::string::npos) << html;
    Field again(10, kHtmlSingle, kWide);
    again->setHtmlText(html.c_str(), true);
    EXPECT_EQ(again->text(), u"z");
    EXPECT_STREQ(formatAt(again, 0).url.c_str(), "x\">y");
    EXPECT_STREQ(formatAt(again, 0).font->faceNameUtf8.c_str(), "a\"b");
}

// Every character of both fields with the same code and formats.
void expectSameContent(Field& a, Field& b)
{
    // A difference in the text ends this helper, since the loop reads both fields with the same
    // index. It doesn't end the calling test, which goes on to its next check.
    ASSERT_EQ(a->text(), b->text());
    for (int64_t i = 0; i < a->textLength; ++i) {
        SCOPED_TRACE(i);
        EChar x {}, y {};
        a->getCharAt(i, &x);
        b->getCharAt(i, &y);
        // The formats are compared by value, not by their numbers in EChar, because each field
        // keeps its own table and may number equal formats differently.
        EXPECT_EQ(*a->charFormatAt(x.charFormat), *b->charFormatAt(y.charFormat));
        EXPECT_EQ(*a->paraFormatAt(x.paraFormat), *b->paraFormatAt(y.paraFormat));
    }
}

TEST_F(HtmlTextTest, ImportOfTheExportGivesTheSameContent)
{
    const char* cases[] = {
        "<p><font face=\"Serif\" size=\"14\" color=\"#336699\">one</font> two</p>",
        "<p align=\"center\"><b>bold <i>both</i></b><u>under</u></p><p align=\"right\">r</p>",
        "<p><a href=\"http://x/?a=1\" target=\"_blank\">link</a> after</p>",
        "<li>first</li><li><font size=\"20\">second</font></li>",
        "<textformat leftmargin=\"5\" rightmargin=\"6\" indent=\"7\" blockindent=\"8\" leading=\"9\" "
        "tabstops=\"40,80\"><p>a<tab>b</p></textformat><p>plain</p>",
        "<p><font letterspacing=\"2\" kerning=\"1\">spaced</font></p>",
        "<p>before <img src=\"pic.png\" width=\"20\" height=\"10\" id=\"i1\" align=\"right\" hspace=\"2\" "
        "vspace=\"3\"> after</p>",
        "<p><font face=\"x&quot;y\">quoted face</font></p>",
    };
    for (const char* html : cases) {
        SCOPED_TRACE(html);
        Field first(10, kHtmlMultiline, kWide);
        first->setHtmlText(html, true);
        // The export isn't compared with the source, because it adds attributes and writes tag
        // names in capitals. What must hold is that a second import and export change nothing
        // more.
        const std::string exported = first->getHtmlText();
        Field second(10, kHtmlMultiline, kWide);
        second->setHtmlText(exported.c_str(), true);
        expectSameContent(first, second);
        // expectSameContent looks only at text and formats, so comparing the exports also covers
        // what appears only there, such as the attributes of the image.
        EXPECT_EQ(second->getHtmlText(), exported);
    }
}

TEST_F(HtmlTextTest, DefaultFormatFromTheDefinition)
{
    // Flags: hasFont (id 0, 20 pixels) with a colour and a layout.
    const uint16_t flags = RichEdit::kHasFont | RichEdit::kHasTextColor | RichEdit::kHasLayout;
    const std::vector<uint8_t> record { 0, 0, 0x90, 0x01, 0x11, 0x22, 0x33, 0xFF, 2, 20, 0, 40, 0, 0xF6, 0xFF,
        60, 0 };
    Field field(10, flags, kWide, record);
    ECharFormat format;
    EParaFormat para;
    // The address is set first to show that reading the defaults clears what the format held
    // before, so a link can't leak into the field's default format.
    format.setUrl("u", true);
    field->readDefaultFormat(format, &para);
    EXPECT_STREQ(format.font->faceNameUtf8.c_str(), "Times New Roman");
    EXPECT_EQ(format.size, -240) << "font id 0 is the built-in default";
    EXPECT_EQ(format.color, 0xFF112233u);
    EXPECT_STREQ(format.url.c_str(), "");
    EXPECT_EQ(para.align, 2);
    EXPECT_EQ(para.leftMargin, 20);
    EXPECT_EQ(para.rightMargin, 40);
    EXPECT_EQ(para.indent, -10);
    EXPECT_EQ(para.leading, 60);
}

} // namespace
