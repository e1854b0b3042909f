// text/classic/tests/RichEditCoreTest.cpp: building a field from its
// definition, the format tables, inserting and deleting text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/classic/RestrictSet.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "tools/movie/TagStream.h"
#include "tools/movie/Tags.h"

namespace {

using namespace fieldtest;
using Lines = std::vector<std::u16string>;

// Character filtering by glyph depends on kEmbedFonts, so the tests about missing glyphs use these
// flags and most others leave the bit out.
constexpr uint16_t kEmbedWrap = RichEdit::kEmbedFonts | RichEdit::kWordWrap | RichEdit::kMultiline;

// The scope is given a pointer to the font, so the font has to be declared first: members are
// built in this order and destroyed in reverse, which keeps the font alive for as long as the
// scope refers to it.
class RichEditCoreTest : public ::testing::Test {
protected:
    FixtureFont font { fixtureCodes(), 10240 };
    FixtureFontScope scope { &font };
};

TEST_F(RichEditCoreTest, LineBreaksEndLines)
{
    Field field(10, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    field.set(u"a\rb");
    EXPECT_EQ(field.lineTexts(), (Lines { u"a\r", u"b" }));
    // The break counts as one character, and inserting leaves the caret behind the new text, here
    // at 3.
    EXPECT_EQ(field->textLength, 3);
    EXPECT_EQ(field->selectionEnd, 3);

    Field second(10, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    second.set(u"abcd");
    // With the caret between "ab" and "cd", the inserted break splits the line, and what followed
    // the caret moves to a line of its own.
    second->setSelection(2, 2, false);
    second.set(u"x\r");
    EXPECT_EQ(second.lineTexts(), (Lines { u"abx\r", u"cd" }));

    second->deleteText(2, 2);
    EXPECT_EQ(second->textLength, 6) << "an empty range deletes nothing";
    second->deleteText(0, second->textLength);
    EXPECT_EQ(second.lineTexts(), (Lines { u"" })) << "deleting everything leaves one empty line";
    EXPECT_EQ(second->textLength, 0);
}

TEST_F(RichEditCoreTest, DeletingALineBreakJoinsTheLines)
{
    Field field(10, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    field.set(u"ab\rcd\ref");
    // The range excludes its end, so 2 to 3 is the break alone.
    field->deleteText(2, 3);
    EXPECT_EQ(field.lineTexts(), (Lines { u"abcd\r", u"ef" }));
    // The text is now "abcd", a break and "ef". Removing 1 to 6 takes "bcd", the break and "e",
    // and the remains of both lines join as "af".
    field->deleteText(1, 6);
    EXPECT_EQ(field.lineTexts(), (Lines { u"af" }));
}

TEST_F(RichEditCoreTest, MaxCharsHoldsTypingOnly)
{
    Field field(10, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    field->maxChars = 5;
    field.set(u"abc");
    // Two places are left of five, so the typed text is cut to "xy" and not refused as a whole.
    field.type(u"xyz");
    EXPECT_EQ(field->text(), u"abcxy");
    field.type(u"q");
    EXPECT_EQ(field->text(), u"abcxy") << "nothing fits";
    field.set(u"1234");
    EXPECT_EQ(field->text(), u"abcxy1234") << "script ignores maxChars";
}

TEST_F(RichEditCoreTest, RestrictAppliesToTypedText)
{
    Field field(10, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    field->setRestrict(u"A-Z", 3);
    field.type(u"a");
    field.set(u"a");
    field.type(u"1");
    EXPECT_EQ(field->text(), u"Aa") << "a typed a becomes A, a script-set a stays, 1 is refused";
    // The "s" passes because its capital is in the pattern, and the carriage return passes
    // although the pattern does not name it. In the next call one refused character is enough to
    // fail the whole string.
    EXPECT_TRUE(field->restrictAllows(reinterpret_cast<const uint16_t*>(u"QRs\r"), 4, true));
    EXPECT_FALSE(field->restrictAllows(reinterpret_cast<const uint16_t*>(u"Q1"), 2, true));
}

TEST_F(RichEditCoreTest, EmptyRestrictByVersion)
{
    Field nine(9, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    nine->setRestrict(u"", 0);
    nine.type(u"ab\rc");
    EXPECT_EQ(nine->text(), u"\r") << "version 9: an empty pattern blocks all but line breaks";

    Field eight(8, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    eight->setRestrict(u"A-Z", 3);
    // Replaces the working pattern with an empty one. In version 8 hasRestrict stays true although
    // every character then passes, so the flag alone does not say that typing is limited.
    eight->setRestrict(u"", 0);
    EXPECT_TRUE(eight->hasRestrict);
    eight.type(u"ab");
    EXPECT_EQ(eight->text(), u"ab") << "version 8: it restricts nothing";

    // A null pattern, marked by the last argument, differs from an empty one: it removes the
    // restriction altogether.
    eight->setRestrict(nullptr, 0, /* null */ true);
    EXPECT_FALSE(eight->hasRestrict);
}

struct PatternCase {
    const char16_t* pattern;
    const char16_t* allowed;
    const char16_t* refused;
};

// A pattern that opens with a caret starts from everything and takes characters away, so "^0-9"
// refuses digits alone. A later caret removes from what has been added, as the q in "a-z^q". A
// backslash makes a hyphen or caret an ordinary character.
const PatternCase kPatternCases[] = {
    { u"A-Z", u"AMZ", u"a@[" }, { u"^0-9", u"a Z", u"059" }, { u"a-z^q", u"apz", u"qA" },
    { u"\\-\\^", u"-^", u"a" }, { u"-", u"", u"-a" }, // a lone hyphen leaves a range that never completes
    { u"z-a", u"z", u"ay" }, // z is set; a range from z down to a changes nothing
    { u"\xFFF0-\xFFFF", u"\xFFF0\xFFFF", u"a" }, // ending at 0xFFFF finishes
};

TEST(RestrictSetTest, Patterns)
{
    for (const PatternCase& c : kPatternCases) {
        SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
        const RestrictSet set(c.pattern, int32_t(std::char_traits<char16_t>::length(c.pattern)), true);
        for (const char16_t* p = c.allowed; *p; ++p)
            EXPECT_TRUE(set.allows(*p)) << int(*p);
        for (const char16_t* p = c.refused; *p; ++p)
            EXPECT_FALSE(set.allows(*p)) << int(*p);
    }
    // An empty pattern builds no bitmap, so users of the set must be ready for one without it.
    EXPECT_FALSE(RestrictSet(u"", 0, true).hasBitmap());
}

TEST_F(RichEditCoreTest, EmbeddedFontDropsScriptSetCharactersBeforeVersion6)
{
    // The fixture font holds ASCII and a few ideographs, not U+0416.
    Field five(5, kEmbedWrap, SRECT { 0, 4000, 0, 2000 });
    // Version 5 leaves out the character without a glyph and keeps its neighbours. Version 6
    // stores it when a script sets it.
    five.set(u"a\u0416b");
    EXPECT_EQ(five->text(), u"ab") << testing::PrintToString(five.lineTexts());
    Field six(6, kEmbedWrap, SRECT { 0, 4000, 0, 2000 });
    six.set(u"a\u0416b");
    EXPECT_EQ(six->text(), u"a\u0416b");
    six.type(u"\u0416");
    EXPECT_EQ(six->text(), u"a\u0416b") << "typed characters need a glyph";
}

TEST_F(RichEditCoreTest, TypedLetterTakesTheCaseTheFontHolds)
{
    FixtureFont upper({ 'A', 'B', ' ' }, 10240);
    // Takes the place of the fixture's font for the length of this test. The new font has no
    // lower-case letters, so typed "ab" can be shown only as "AB".
    FixtureFontScope only(&upper);
    Field field(10, kEmbedWrap, SRECT { 0, 4000, 0, 2000 });
    field.type(u"ab");
    EXPECT_EQ(field->text(), u"AB");
}

TEST_F(RichEditCoreTest, FormatTablesInternAndStopAtSixteenBits)
{
    Field field(10, RichEdit::kMultiline, SRECT { 0, 4000, 0, 2000 });
    ECharFormat format;
    // The field's own default format already sits at index 0, and an equal one finds it there.
    EXPECT_EQ(field->internCharFormat(format), 0);
    format.setTarget("_TOP");
    EXPECT_EQ(field->internCharFormat(format), 1);
    // Targets are compared without regard to case, so "_top" equals the stored "_TOP" and no third
    // entry is made. Index 2 is therefore past the end and gives null.
    format.setTarget("_top");
    EXPECT_EQ(field->internCharFormat(format), 1) << "the first equal entry is reused";
    EXPECT_EQ(field->charFormatAt(2), nullptr);
    EXPECT_EQ(field->charFormatAt(-1), nullptr);

    // Filled directly: interning 65,536 formats one by one searches the
    // table each time.
    EParaFormat para;
    // Starting at the current count gives entry i a leading of i, so the index expected for a
    // given leading is known.
    for (int32_t i = field->paraFormatCount(); i < RichEdit::kMaxFormats; ++i) {
        para.leading = i;
        field->paraFormats.push_back(para);
    }
    para.leading = 12;
    // A full table can still be searched: a format it already holds is found at its index, and
    // only a new one fails with -1.
    EXPECT_EQ(field->internParaFormat(para), 12);
    para.leading = -5;
    EXPECT_EQ(field->internParaFormat(para), -1) << "a table of 65,536 formats cannot grow";
    // No entry has this leading, so the insertion cannot get a paragraph format. It must then
    // leave the field unchanged, with its one empty line.
    field->currentParaFormat.leading = -7;
    field.set(u"lost");
    EXPECT_EQ(field->textLength, 0) << "the insertion stops as on a failed allocation";
    EXPECT_EQ(field.lineTexts(), (Lines { u"" }));
}

// Reads a tag's body from the writer's output.
std::vector<uint8_t> tagBody(const std::vector<uint8_t>& tags)
{
    size_t at = 2;
    // The first two bytes are little-endian, with the length in the low six bits. The value 0x3F
    // means that the real length follows in four more bytes, so the body starts at 6 instead of 2.
    uint32_t length = (tags[0] | tags[1] << 8) & 0x3F;
    if (length == 0x3F) {
        // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
        // shifted by 24 would not fit a signed int.
        length = tags[2] | tags[3] << 8 | tags[4] << 16 | uint32_t(tags[5]) << 24;
        at = 6;
    }
    return std::vector<uint8_t>(tags.begin() + long(at), tags.begin() + long(at + length));
}

TEST_F(RichEditCoreTest, WriterMadeDefinitionBuildsItsField)
{
    qmvwriter::EditTextDefinition def;
    def.id = 7;
    def.bounds = { 0, 4000, 0, 800 };
    // The background is not asked for in this definition, so the kBackground bit checked below can
    // come only from the border.
    def.wordWrap = def.multiline = def.border = def.useOutlines = def.autoSize = true;
    def.fontId = 3;
    def.height = 300;
    def.color = qmvwriter::Rgba { 0x12, 0x34, 0x56, 0x80 };
    def.maxChars = 40;
    // Alignment, left margin, right margin, indent and leading, in that order. Each number is
    // different, so two fields read in the wrong order would show up below.
    def.layout = qmvwriter::EditTextLayout { 2, 20, 40, -60, 80 };
    def.variable = "score";
    def.initialText = "hello";
    qmvwriter::TagStream tags;
    qmvwriter::appendDefineEditText(tags, def);
    const std::vector<uint8_t> body = tagBody(tags.bytes());

    EditTextCharacter character;
    ASSERT_TRUE(EditTextCharacter::fromTagBody(body.data(), int32_t(body.size()), &character));
    EXPECT_EQ(character.id, 7);
    EXPECT_EQ(character.bounds, (SRECT { 0, 4000, 0, 800 }));
    RichEdit field(nullptr, nullptr, character);
    EXPECT_TRUE(field.flags & RichEdit::kEmbedFonts);
    EXPECT_TRUE(field.flags & RichEdit::kBackground) << "a border brings the background";
    EXPECT_EQ(field.autoSize, 1);
    EXPECT_EQ(field.maxChars, 40);
    EXPECT_EQ(field.currentParaFormat.align, EParaFormat::kCenter);
    EXPECT_EQ(field.currentParaFormat.leftMargin, 20);
    EXPECT_EQ(field.currentParaFormat.rightMargin, 40);
    EXPECT_EQ(field.currentParaFormat.indent, -60);
    EXPECT_EQ(field.currentParaFormat.leading, 80);
    EXPECT_EQ(field.variableName, "score");
    EXPECT_EQ(field.initialText, "hello");
    // The height of 300 is stored negated as the size.
    EXPECT_EQ(field.currentCharFormat.size, -300);
    // The definition's alpha of 0x80 is replaced by 0xFF, while the three colour bytes are kept.
    EXPECT_EQ(field.currentCharFormat.color, 0xFF123456u) << "text colours are opaque";
    EXPECT_EQ(field.textBounds, character.bounds);
    EXPECT_EQ(field.lineCount(), 1);
    // The field is built with two null pointers and so has no movie to take a version from; it
    // then counts as the newest.
    EXPECT_EQ(field.movieVersion(), RichEdit::kNewestVersion);
}

TEST_F(RichEditCoreTest, ShortDefinitionReadsZeros)
{
    // Flags claim a font, a colour, maxChars, layout and text, but the
    // record ends after the font id.
    const uint16_t claimed = RichEdit::kHasFont | RichEdit::kHasTextColor | RichEdit::kHasMaxChars
        | RichEdit::kHasLayout | RichEdit::kHasText;
    // The flags word goes low byte first, followed by the font id 3 in two bytes. Nothing remains
    // for the other values that the flags announce.
    const std::vector<uint8_t> record = { uint8_t(claimed), uint8_t(claimed >> 8), 3, 0 };
    EditTextCharacter character;
    character.data = record.data();
    character.length = int32_t(record.size());
    RichEdit field(nullptr, nullptr, character);
    // The flags are kept as written even though their data is missing, so a set bit does not prove
    // that the record held the value.
    EXPECT_EQ(field.flags, claimed);
    EXPECT_EQ(field.maxChars, 0);
    EXPECT_EQ(field.currentParaFormat.leftMargin, 0);
    EXPECT_EQ(field.currentParaFormat.leading, 0);
    EXPECT_EQ(field.variableName, "");
    EXPECT_EQ(field.initialText, "");

    const uint8_t one = 0x40;
    // A single byte is half a flags word. It must not be used as the low half, which would have
    // set a flag.
    character.data = &one;
    character.length = 1;
    RichEdit tiny(nullptr, nullptr, character);
    EXPECT_EQ(tiny.flags, 0u) << "a flags word that is not all there reads 0";

    EXPECT_FALSE(EditTextCharacter::fromTagBody(record.data(), 2, &character));
}

} // namespace
