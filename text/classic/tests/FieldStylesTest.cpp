// text/classic/tests/FieldStylesTest.cpp: a style sheet attached to a
// field: which style names the import asks for, the text it re-imports, and
// the pointer styles of the link under the pointer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "player/input/MouseState.h"
#include "text/classic/StyleSheetImpl.h"
#include "text/classic/base/TextFormatRecord.h"
#include "text/classic/tests/EditingSupport.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// Attaches a recording sheet to a field, imports HTML and checks either the names the import asked
// for or the format flags the characters ended up with. The sheet answers from a map and logs each
// request, hit or miss, so a test can see the order of lookups as well as their effect. Attaching
// a sheet itself imports the field's text again, which matters for when a test clears the log or
// sets the text. Sheets and players are declared before the field that points to them, so they
// outlive it.
constexpr uint16_t kStyledField = RichEdit::kEmbedFonts | RichEdit::kHtml | RichEdit::kMultiline;
const SRECT kStyledBounds { 0, 40000, 0, 4000 };

// Styles by name, and every name asked for.
class RecordingSheet : public StyleSheetImpl {
public:
    std::map<std::string, TextFormatRecord> styles;
    std::vector<std::string> asked;
    // Names are matched exactly, so a style must be added in the spelling the field asks for. The
    // returned pointer stays valid while the entry exists, since map nodes do not move.
    const TextFormatRecord* findStyle(const char* name) override
    {
        asked.push_back(name);
        auto found = styles.find(name);
        return found == styles.end() ? nullptr : &found->second;
    }
    // Sets the flag's value and also marks it as specified. A name added twice keeps its first
    // record, because emplace() does not overwrite.
    void add(const char* name, uint32_t bit, bool TextFormatRecord::*flag)
    {
        TextFormatRecord record(nullptr);
        record.*flag = true;
        record.specify(bit);
        styles.emplace(name, record);
    }
};

class FieldStylesTest : public FixtureFontTest {
protected:
    // A character stores only the index of its format, so the flags are read from the field's
    // format list. A bad index fails the test but does not stop it; c is zeroed for that case.
    static uint32_t flagsAt(Field& field, int64_t index)
    {
        EChar c {};
        EXPECT_TRUE(field->getCharAt(index, &c));
        return field->charFormatAt(c.charFormat)->flags;
    }
};

TEST_F(FieldStylesTest, TagsAndClassesLookUpTheirStyles)
{
    struct Case {
        const char* name;
        std::vector<std::string> sheetHas;
        const char* html;
        std::vector<std::string> asked;
    };
    // Each list is the complete sequence of requests. Class names arrive in lower case behind a
    // dot, so X is asked as .x, and body is tried only after p was not found.
    const Case cases[] = {
        { "class Title looks up .title", {}, "<span class=\"Title\">a</span>", { ".title" } },
        { "body styles paragraphs without p", { "body" }, "<p>a</p>", { "p", "body" } },
        { "with p, body is not asked", { "p", "body" }, "<p>a</p>", { "p" } },
        { "a paragraph's class follows", { "p" }, "<p class=\"X\">a</p>", { "p", ".x" } },
        { "a link without a class", {}, "<a href=\"u\">a</a>", { "a", "a:link" } },
        { "any other tag by its name", {}, "<Quote>a</Quote>", { "quote" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSheet sheet;
        // What the style says is irrelevant here; bold merely makes the name exist.
        for (const std::string& name : c.sheetHas)
            sheet.add(name.c_str(), TextFormatRecord::kBold, &TextFormatRecord::bold);
        Field field(10, kStyledField, kStyledBounds);
        field->setStyleSheet(&sheet);
        // Drops anything asked while the sheet was being attached, so only the import below is
        // counted.
        sheet.asked.clear();
        field->setHtmlText(c.html, true);
        EXPECT_EQ(sheet.asked, c.asked);
    }
}

TEST_F(FieldStylesTest, AttachingASheetImportsTheTextAgainAsHtml)
{
    RecordingSheet sheet;
    sheet.add("p", TextFormatRecord::kItalic, &TextFormatRecord::italic);
    Field field(10, kStyledField, kStyledBounds);
    field->setHtmlText("<p>x</p>", true);
    // Shows that the italic seen after attaching comes from the sheet and not from the HTML.
    EXPECT_FALSE(flagsAt(field, 0) & ECharFormat::kItalic);
    field->setStyleSheet(&sheet);
    EXPECT_TRUE(flagsAt(field, 0) & ECharFormat::kItalic) << "the export's paragraph took the style";
    EXPECT_TRUE(field->isReadOnly());
    // text is HTML too while a sheet is attached.
    field->setHtmlText("<b>z</b>", false);
    EXPECT_EQ(field->text(), u"z");
    EXPECT_EQ(field->getHtmlText(), "<b>z</b>");
    field->setStyleSheet(nullptr);
    EXPECT_FALSE(field->isReadOnly());
}

TEST_F(FieldStylesTest, HiddenStylesDropOnlyTheirOwnText)
{
    RecordingSheet sheet;
    TextFormatRecord hidden(nullptr);
    // Set without specify(), unlike the flags in add(); display takes effect by its value alone.
    hidden.display = TextFormatRecord::kNone;
    sheet.styles.emplace("hide", hidden);
    TextFormatRecord shown(nullptr);
    shown.display = TextFormatRecord::kInline;
    sheet.styles.emplace(".shown", shown);
    Field field(10, kStyledField, kStyledBounds);
    field->setStyleSheet(&sheet);
    field->setHtmlText("a<hide>b<tab><span class=\"shown\">c</span>d</hide>e", true);
    // The b and d disappear with their hidden parent, while c survives because its own class says
    // inline. The tab leaves nothing, and a line break stands before e.
    EXPECT_EQ(field->text(), u"ac\ne");
}

TEST_F(FieldStylesTest, APressedLinkSwitchesFromHoverToActive)
{
    ClockedPlayerHost players;
    RecordingSheet sheet;
    sheet.add("A:hover", TextFormatRecord::kUnderline, &TextFormatRecord::underline);
    sheet.add("A:active", TextFormatRecord::kItalic, &TextFormatRecord::italic);
    Field field(10, kStyledField, kStyledBounds, {}, nullptr, players.player.get());
    field->setStyleSheet(&sheet);
    field->setHtmlText("<a href=\"u\">ab</a><a href=\"v\">cd</a>x", true);
    // Limits the comparison to the two flags the sheet can set, so other formatting of links does
    // not matter.
    const uint32_t both = ECharFormat::kUnderline | ECharFormat::kItalic;
    auto styles = [&] {
        std::vector<uint32_t> out;
        for (int64_t i = 0; i < 5; ++i)
            out.push_back(flagsAt(field, i) & both);
        return out;
    };
    const uint32_t u = ECharFormat::kUnderline;
    const uint32_t i = ECharFormat::kItalic;
    // Characters are 120 twips wide, so x = 60 is the middle of the first one. The whole link
    // changes, not just the letter under the pointer.
    field->updateLinkHover(60, 100);
    EXPECT_EQ(styles(), (std::vector<uint32_t> { u, u, 0, 0, 0 })) << "hovering the first link";
    // The button is read from the player's mouse, and the style follows at the next
    // updateLinkHover(), even at an unchanged position.
    players.player->mouse().buttonDown = true;
    field->updateLinkHover(60, 100);
    EXPECT_EQ(styles(), (std::vector<uint32_t> { i, i, 0, 0, 0 })) << "pressed";
    players.player->mouse().buttonDown = false;
    // The middle of b, still inside the first link.
    field->updateLinkHover(180, 100);
    EXPECT_EQ(styles(), (std::vector<uint32_t> { u, u, 0, 0, 0 })) << "released";
    // x = 300 falls on c. The links touch, so their URLs are what keeps them apart, and the first
    // one loses its hover style in the same call.
    field->updateLinkHover(2 * 120 + 60, 100);
    EXPECT_EQ(styles(), (std::vector<uint32_t> { 0, 0, u, u, 0 })) << "the adjacent link with another URL";
    field->updateLinkHover(4 * 120 + 60, 100);
    EXPECT_EQ(styles(), (std::vector<uint32_t> { 0, 0, 0, 0, 0 })) << "off every link";
    EXPECT_EQ(field->anchorStyle.state, AnchorStyleInfo::kNone);
}

} // namespace
