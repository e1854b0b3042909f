// text/classic/natives/tests/TextFieldClassTest.cpp: TextField from
// script: its text with line breaks, replacing ranges, formats of ranges
// and their index checks, the enumerated properties, the selection of a
// field without the focus, construction in stopped content.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/EDevice.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/natives/tests/TextClassFixture.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

class TextFieldClassTest : public TextClassFixture {
protected:
    Atom newField() { return make(classes::TextField); }
    RichEdit& fieldOf(Atom object) { return atomPointer<TextFieldObject>(object)->field(); }
    Atom formatWith(const char* property, Atom value)
    {
        const Atom format = make(classes::TextFormat);
        set(format, property, value);
        return format;
    }
};

TEST_F(TextFieldClassTest, AScriptFieldIsADynamicFieldOfAHundredPixels)
{
    const Atom field = newField();
    EXPECT_EQ(text(get(field, "type")), "dynamic");
    EXPECT_EQ(numberOf(get(field, "length")), 0);
    const RichEdit& edit = fieldOf(field);
    EXPECT_EQ(edit.bounds.xmax - edit.bounds.xmin, 2000);
    EXPECT_TRUE(edit.flags & RichEdit::kHtml);
    EXPECT_EQ(numberOf(get(field, "scrollV")), 1);
    EXPECT_EQ(numberOf(get(field, "numLines")), 1);
    set(field, "mouseWheelEnabled", kTrueAtom);
    EXPECT_EQ(get(field, "mouseWheelEnabled"), kFalseAtom);
}

// The field's record answers InteractiveObject: unless told otherwise an
// input field is in the tab order and a dynamic one is not; a field that
// can be selected is a rich text editor.
TEST_F(TextFieldClassTest, TheFieldsRecordAnswersTabEnabledAndTheEditorQuery)
{
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, toplevel);
    const Atom field = newField();
    auto* object = atomPointer<TextFieldObject>(field);
    EXPECT_EQ(get(field, "tabEnabled"), kFalseAtom);
    set(field, "type", string("input"));
    EXPECT_EQ(get(field, "tabEnabled"), kTrueAtom);
    EXPECT_TRUE(object->_isRichTextEditor());
    set(field, "selectable", kFalseAtom);
    EXPECT_FALSE(object->_isRichTextEditor());
}

// The display list's text target answers the clipboard items by the
// field's kind and selection; the field's record keeps its soft keyboard.
// Without a text target nothing can be cut, copied or cleared.
TEST_F(TextFieldClassTest, TheTextTargetGivesTheClipboardItemsAndTheFieldKeepsItsKeyboard)
{
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, toplevel);
    DisplayList* list = player()->mainDisplayList();
    const Atom field = newField();
    call(DisplayObjectObject::of(core()->stage())->toAtom(), "addChild", { field });
    auto* object = atomPointer<TextFieldObject>(field);
    set(field, "text", string("hello"));
    set(field, "type", string("input"));
    object->setSelection(1, 3);
    // The calc pass puts the field on the list.
    list->calculate();
    ASSERT_EQ(object->displayListOf(), list);
    EXPECT_FALSE(object->_textCanCopy()) << "no text target yet";
    // Focused, so that its selection shows, and the text target.
    list->setFocus(object->node(), false);
    list->setTextFocus(object->node());
    const struct {
        const char* type;
        bool password;
        int32_t begin, end;
        bool cut, copy, clear;
    } cases[] = {
        { "input", false, 1, 3, true, true, true },
        { "input", false, 2, 2, false, false, false },
        { "input", true, 1, 3, false, false, true },
        { "dynamic", false, 1, 3, false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.password ? " password" : "") + " " + std::to_string(c.begin));
        set(field, "type", string(c.type));
        set(field, "displayAsPassword", c.password ? kTrueAtom : kFalseAtom);
        object->setSelection(c.begin, c.end);
        EXPECT_EQ(object->_textCanCut(), c.cut);
        EXPECT_EQ(object->_textCanCopy(), c.copy);
        EXPECT_EQ(object->_textCanClear(), c.clear);
        EXPECT_FALSE(object->_textCanPaste()) << "this platform's clipboard holds no text";
    }
    EXPECT_EQ(text(get(field, "softKeyboard")), "default");
    set(field, "softKeyboard", string("email"));
    EXPECT_EQ(text(get(field, "softKeyboard")), "email");
    EXPECT_EQ(fieldOf(field).softKeyboardCode, 5);
    list->setTextFocus(nullptr);
    list->setFocus(nullptr, false);
}

// The link under a mouse event's local point is read from the display
// list's text target, a real field laid out with its link first (each
// glyph of the fixture font 6 pixels wide at 12 points): the link there,
// plain text after it and the empty line below give none, and so does a
// list without a text target.
TEST_F(TextFieldClassTest, TheTextTargetGivesTheLinkUnderTheMouse)
{
    fieldtest::FixtureFont font { fieldtest::fixtureCodes(), 10240 };
    static const EmbeddedFont* s_font = nullptr;
    s_font = &font.font;
    EDevice::setEmbeddedFontLookup([](RichEdit*, const ECharFormat&) { return s_font; });
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, toplevel);
    DisplayList* list = player()->mainDisplayList();
    const Atom field = newField();
    call(DisplayObjectObject::of(core()->stage())->toAtom(), "addChild", { field });
    auto* object = atomPointer<TextFieldObject>(field);
    set(field, "embedFonts", kTrueAtom);
    set(field, "width", number(400));
    set(field, "defaultTextFormat", formatWith("size", number(12)));
    set(field, "htmlText", string("<a href=\"event:scoop\">cone</a> plain words"));
    list->calculate();
    const auto linkAt = [&](double x, double y) -> std::string {
        const Atom event = make(
            classes::MouseEvent, { string("contextMenu"), kTrueAtom, kFalseAtom, number(x), number(y) });
        String* link = object->_getTextLinkAtMouse(atomPointer<MouseEventObject>(event));
        return link ? text(link->toAtom()) : "none";
    };
    EXPECT_EQ(linkAt(10, 8), "none") << "no text target yet";
    list->setTextFocus(object->node());
    const struct {
        double x, y;
        const char* link;
    } cases[] = {
        { 4, 8, "event:scoop" },
        { 24, 8, "event:scoop" },
        { 40, 8, "none" },
        { 10, 60, "none" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(linkAt(c.x, c.y), c.link);
    }
    EXPECT_EQ(object->_getTextLinkAtMouse(nullptr), nullptr);
    list->setTextFocus(nullptr);
    EDevice::setEmbeddedFontLookup(&embeddedFontFor);
}

// A field script made has no timeline to keep tabEnabled on: the node keeps
// it, so both the property and the tab order see what script set.
TEST_F(TextFieldClassTest, TabEnabledSetOnAScriptFieldIsKept)
{
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, toplevel);
    const Atom field = newField();
    SObject* node = atomPointer<TextFieldObject>(field)->node();
    ASSERT_EQ(node->thread(), nullptr);
    set(field, "tabEnabled", kTrueAtom);
    EXPECT_EQ(get(field, "tabEnabled"), kTrueAtom);
    set(field, "type", string("input"));
    set(field, "tabEnabled", kFalseAtom);
    EXPECT_EQ(get(field, "tabEnabled"), kFalseAtom);
    EXPECT_FALSE(player()->mainDisplayList()->isTabEnabled(node, nullptr));
}

// A field script makes shows its movie's edit-text character 65529, made
// on first use and shared by the next field, so it is measured, focused
// and drawn as a text field.
TEST_F(TextFieldClassTest, AScriptFieldShowsItsMoviesEditTextCharacter)
{
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, toplevel);
    const Atom first = newField();
    const Atom second = newField();
    SObject* node = atomPointer<TextFieldObject>(first)->node();
    ASSERT_NE(node->character(), nullptr);
    EXPECT_EQ(node->characterType(), CharacterDefinition::kEditText);
    EXPECT_EQ(node->character(), movie.character(CharacterDefinition::kScriptTextFieldId));
    EXPECT_EQ(atomPointer<TextFieldObject>(second)->node()->character(), node->character());
    EXPECT_EQ(numberOf(get(first, "width")), 100);
    EXPECT_EQ(text(get(first, "type")), "dynamic");
}

// Sizing a field moves its edges, not its scale: the field lays out again
// in the new box and reads back the size it was given.
TEST_F(TextFieldClassTest, WidthAndHeightResizeTheFieldsBox)
{
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, toplevel);
    const Atom field = newField();
    set(field, "width", number(250));
    set(field, "height", number(40));
    EXPECT_EQ(numberOf(get(field, "width")), 250);
    EXPECT_EQ(numberOf(get(field, "height")), 40);
    EXPECT_EQ(numberOf(get(field, "scaleX")), 1);
    const RichEdit& edit = fieldOf(field);
    EXPECT_EQ(edit.bounds.xmax - edit.bounds.xmin, 5000);
    EXPECT_EQ(edit.bounds.ymax - edit.bounds.ymin, 800);
    // An auto-sized field reports the box that fits its text.
    set(field, "autoSize", string("left"));
    set(field, "text", string("Hi"));
    const double fitted = numberOf(get(field, "width"));
    EXPECT_GT(fitted, 0);
    EXPECT_LT(fitted, 250);
    // The focus finds the field where its fitted box lies.
    const SRECT found
        = player()->mainDisplayList()->surfaceBounds(atomPointer<TextFieldObject>(field)->node());
    EXPECT_EQ(found.xmax - found.xmin, edit.bounds.xmax - edit.bounds.xmin);
    EXPECT_LT(found.xmax - found.xmin, 5000);
}

// A field's x and y are its box's top-left corner, which an authored box
// (or auto-sizing) may put off the node's origin, under the node's scale.
TEST_F(TextFieldClassTest, PositionIsTheBoxCornerWhereverTheBoxLies)
{
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, toplevel);
    const Atom field = newField();
    SObject* node = atomPointer<TextFieldObject>(field)->node();
    set(field, "x", number(10));
    set(field, "y", number(5));
    RichEdit& edit = fieldOf(field);
    edit.bounds = SRECT { -400, 1600, 200, 600 }; // 20 px left, 10 px down
    EXPECT_EQ(numberOf(get(field, "x")), -10);
    EXPECT_EQ(numberOf(get(field, "y")), 15);
    set(field, "scaleX", number(2));
    EXPECT_EQ(numberOf(get(field, "x")), -30);
    set(field, "x", number(0));
    EXPECT_EQ(node->matrix.tx, 800) << "the origin lies right of the box's corner";
    EXPECT_EQ(numberOf(get(field, "x")), 0);
    EXPECT_EQ(numberOf(get(field, "y")), 15);
}

TEST_F(TextFieldClassTest, TextShowsLineBreaksAsReturnsAndRawTextKeepsThem)
{
    const Atom field = newField();
    EXPECT_EQ(raised([&] { set(field, "text", kNullObjectAtom); }), 2007);
    EXPECT_EQ(lastMessage, "Parameter text must be non-null.");
    set(field, "text", string("ab\rcd\ne"));
    EXPECT_EQ(text(get(field, "text")), "ab\rcd\re");
    EXPECT_EQ(text(call(field, "getRawText")), "ab\ncd\ne");
    EXPECT_EQ(numberOf(get(field, "length")), 7);
    call(field, "appendText", { string("!") });
    EXPECT_EQ(text(call(field, "getRawText")), "ab\ncd\ne!");
}

TEST_F(TextFieldClassTest, HtmlTextImportsAndExports)
{
    const Atom field = newField();
    EXPECT_EQ(raised([&] { set(field, "htmlText", kNullObjectAtom); }), 2007);
    EXPECT_EQ(lastMessage, "Parameter text must be non-null.");
    set(field, "htmlText", string("<p align=\"right\"><b>a</b>&amp;b</p>"));
    EXPECT_EQ(text(get(field, "text")), "a&b");
    const std::string html = text(get(field, "htmlText"));
    EXPECT_EQ(html.rfind("<P ALIGN=\"RIGHT\"><FONT ", 0), 0u) << html;
    EXPECT_NE(html.find("><B>a</B>&amp;b</FONT></P>"), std::string::npos) << html;
    // The text property inserts tags as they stand.
    set(field, "text", string("<b>x</b>"));
    EXPECT_EQ(text(get(field, "text")), "<b>x</b>");
    EXPECT_NE(text(get(field, "htmlText")).find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
}

TEST_F(TextFieldClassTest, GetImageReferenceNeedsAnId)
{
    const Atom field = newField();
    EXPECT_EQ(raised([&] { call(field, "getImageReference", { kNullObjectAtom }); }), 2007);
    EXPECT_EQ(lastMessage, "Parameter name must be non-null.");
    EXPECT_EQ(call(field, "getImageReference", { string("none") }), kNullObjectAtom);
}

TEST_F(TextFieldClassTest, ReplaceTextKeepsTheSelectionWhereItWas)
{
    const Atom field = newField();
    set(field, "text", string("0123456789"));
    call(field, "setSelection", { number(4), number(6) });
    EXPECT_EQ(numberOf(get(field, "selectionBeginIndex")), 4);
    EXPECT_EQ(numberOf(get(field, "selectionEndIndex")), 6);
    for (auto range : { std::pair<double, double> { 5, 2 }, { -1, 2 } }) {
        call(field, "replaceText", { number(range.first), number(range.second), string("xyz") });
        EXPECT_EQ(text(get(field, "text")), "0123456789") << range.first << ".." << range.second;
    }
    call(field, "replaceText", { number(0), number(0), string("abc") });
    EXPECT_EQ(text(get(field, "text")), "abc0123456789");
    EXPECT_EQ(numberOf(get(field, "selectionBeginIndex")), 4);
    EXPECT_EQ(numberOf(get(field, "selectionEndIndex")), 6);
    EXPECT_EQ(text(get(field, "selectedText")), "12") << "the indices, not the characters, stay";
    call(field, "replaceText", { number(3), number(13), string("") });
    EXPECT_EQ(text(get(field, "text")), "abc");
    EXPECT_EQ(raised([&] { call(field, "replaceText", { number(0), number(0), kNullObjectAtom }); }), 2007);
}

TEST_F(TextFieldClassTest, FormatRangesAreChecked)
{
    const Atom field = newField();
    EXPECT_EQ(raised([&] { call(field, "getTextFormat"); }), 0) << "the whole of an empty text";
    EXPECT_EQ(raised([&] { call(field, "getTextFormat", { number(0) }); }), 2006);
    EXPECT_EQ(lastMessage, "The supplied index is out of bounds.");
    set(field, "text", string("abcdef"));
    const struct {
        double begin, end;
        int32_t raises;
    } ranges[] = { { 0, 0, 2006 }, { -2, -1, 2006 }, { 6, -1, 2006 }, { 0, 7, 2006 }, { 5, -1, 0 },
        { -1, -1, 0 }, { 2, 6, 0 } };
    for (const auto& r : ranges)
        EXPECT_EQ(raised([&] {
            call(field, "getTextFormat", { number(r.begin), number(r.end) });
        }),
            r.raises)
            << r.begin << ".." << r.end;

    EXPECT_EQ(raised([&] { call(field, "getTextRuns", { number(5), number(2) }); }), 2005);
    EXPECT_EQ(lastMessage, "Parameter 0 is of the incorrect type. Should be type TextField.");
    EXPECT_EQ(raised([&] { call(field, "setTextFormat", { kNullObjectAtom }); }), 2007);
    EXPECT_EQ(lastMessage, "Parameter format must be non-null.");
}

TEST_F(TextFieldClassTest, RangesReportWhatTheirRunsShare)
{
    const Atom field = newField();
    set(field, "text", string("abcdef"));
    call(field, "setTextFormat", { formatWith("font", string("Face")) });
    call(field, "setTextFormat", { formatWith("color", number(0xFF0000)), number(3) });
    const Atom third = call(field, "getTextFormat", { number(3) });
    EXPECT_EQ(numberOf(get(third, "color")), 0xFF0000) << "exactly one character";
    EXPECT_NE(numberOf(get(call(field, "getTextFormat", { number(4) }), "color")), 0xFF0000);
    const Atom whole = call(field, "getTextFormat");
    EXPECT_TRUE(atomIsNull(get(whole, "color")));
    EXPECT_EQ(text(get(whole, "font")), "Face");

    const Atom runs = call(field, "getTextRuns");
    ASSERT_EQ(numberOf(get(runs, "length")), 3);
    const Atom middle = get(runs, "1");
    EXPECT_EQ(numberOf(get(middle, "beginIndex")), 3);
    EXPECT_EQ(numberOf(get(middle, "endIndex")), 4);
    EXPECT_EQ(numberOf(get(get(middle, "textFormat"), "color")), 0xFF0000);

    // Code of content that predates large fonts holds sizes to 127 points;
    // every content holds them to at least 1.
    call(field, "setTextFormat", { formatWith("size", number(200)) });
    EXPECT_EQ(numberOf(get(call(field, "getTextFormat"), "size")), 200);
    {
        PlayerToplevel* old = newToplevel(9);
        CodeContextFrameGuard frame(core(), old->codeContext());
        call(field, "setTextFormat", { formatWith("size", number(200)) });
    }
    EXPECT_EQ(numberOf(get(call(field, "getTextFormat"), "size")), 127);
    call(field, "setTextFormat", { formatWith("size", number(0)) });
    EXPECT_EQ(numberOf(get(call(field, "getTextFormat"), "size")), 1);

    set(field, "defaultTextFormat", formatWith("bold", kTrueAtom));
    EXPECT_EQ(get(get(field, "defaultTextFormat"), "bold"), kTrueAtom);
    EXPECT_EQ(get(call(field, "getTextFormat"), "bold"), kFalseAtom) << "existing text keeps its format";
}

TEST_F(TextFieldClassTest, EnumeratedPropertiesRefuseOtherTexts)
{
    const Atom field = newField();
    EXPECT_EQ(raised([&] { set(field, "autoSize", string("LEFT")); }), 2008);
    EXPECT_EQ(lastMessage, "Parameter autoSize must be one of the accepted values.");
    EXPECT_EQ(raised([&] { set(field, "autoSize", kNullObjectAtom); }), 2007);
    set(field, "autoSize", string("center"));
    EXPECT_EQ(text(get(field, "autoSize")), "center");
    EXPECT_EQ(raised([&] { set(field, "type", string("static")); }), 2008);
    set(field, "type", string("input"));
    EXPECT_EQ(text(get(field, "type")), "input");

    set(field, "text", string("ab"));
    set(field, "textColor", number(0x123456));
    EXPECT_EQ(numberOf(get(field, "textColor")), 0x123456);
    EXPECT_EQ(numberOf(get(call(field, "getTextFormat"), "color")), 0x123456) << "existing text recoloured";
    set(field, "selectable", kFalseAtom);
    EXPECT_TRUE(fieldOf(field).flags & RichEdit::kNoSelect);
}

// Every query in pixels first maps the field to where its node is now:
// each one here runs after the node moved and must see the new place
// (a device-font field off the stage maps twips to pixels, so the
// matrix's tx is the node's x).
TEST_F(TextFieldClassTest, PixelQueriesFollowTheNodesCurrentPlace)
{
    const Atom field = newField();
    set(field, "text", string("Hello"));
    const std::vector<std::pair<const char*, std::function<void()>>> queries = {
        { "textWidth", [&] { get(field, "textWidth"); } },
        { "textHeight", [&] { get(field, "textHeight"); } },
        { "scrollH", [&] { get(field, "scrollH"); } },
        { "scrollH set", [&] { set(field, "scrollH", number(0)); } },
        { "maxScrollH", [&] { get(field, "maxScrollH"); } },
        { "getCharBoundaries", [&] { call(field, "getCharBoundaries", { number(0) }); } },
        { "getCharIndexAtPoint",
            [&] {
                call(field, "getCharIndexAtPoint", { number(3), number(3) });
            } },
        { "getCharIndexNearestPoint",
            [&] {
                call(field, "getCharIndexNearestPoint", { number(3), number(3) });
            } },
        { "getLineIndexAtPoint",
            [&] {
                call(field, "getLineIndexAtPoint", { number(3), number(3) });
            } },
        { "getLineMetrics", [&] { call(field, "getLineMetrics", { number(0) }); } },
    };
    double x = 0;
    for (const auto& [name, query] : queries) {
        x += 10;
        set(field, "x", number(x));
        query();
        EXPECT_EQ(fieldOf(field).textToDevice.tx, int32_t(x)) << name;
    }
}

TEST_F(TextFieldClassTest, StoppedContentMakesNoFields)
{
    player()->setAbortFlag(true);
    EXPECT_EQ(raised([&] { newField(); }), 2136);
    player()->setAbortFlag(false);
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

using RichTextTest = TextFieldClassTest;

TEST_F(RichTextTest, XmlTextRoundTripsWithItsFormat)
{
    const Atom field = newField();
    set(field, "text", string("ab"));
    const Atom format = make(platformlib::classes::TextFormat);
    set(format, "bold", kTrueAtom);
    set(format, "color", number(0x00FF00));
    call(field, "setTextFormat", { format });
    const std::string xml = text(call(field, "getXMLText"));
    EXPECT_NE(xml.find("version=\"1\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<textformat"), xml.rfind("<textformat")) << "one element: " << xml;
    EXPECT_NE(xml.find(">(ab)</textformat>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("bold=\"true\""), std::string::npos) << xml;

    const Atom other = newField();
    set(other, "text", string("zz"));
    call(other, "insertXMLText", { number(0), get(other, "length"), string(xml.c_str()) });
    EXPECT_EQ(text(get(other, "text")), "ab");
    const Atom back = call(other, "getTextFormat");
    EXPECT_EQ(get(back, "bold"), kTrueAtom);
    EXPECT_EQ(numberOf(get(back, "color")), 0x00FF00);
}

TEST_F(RichTextTest, PastingRefusesOtherVersionsAndFullFields)
{
    const Atom field = newField();
    set(field, "text", string("12345"));
    const Atom wrongVersion
        = string("<vexarichtext version=\"2\"><textformat>(x)</textformat></vexarichtext>");
    EXPECT_EQ(raised([&] { call(field, "insertXMLText", { number(0), number(0), wrongVersion }); }), 2138);
    EXPECT_EQ(lastMessage, "Rich text XML could not be parsed.");
    EXPECT_EQ(call(field, "pasteRichText", { wrongVersion }), kFalseAtom);
    EXPECT_EQ(raised([&] { call(field, "pasteRichText", { kNullObjectAtom }); }), 2007);
    EXPECT_EQ(lastMessage, "Parameter richText must be non-null.");

    set(field, "maxChars", number(5));
    const Atom one = string("<vexarichtext version=\"1\"><textformat>(x)</textformat></vexarichtext>");
    EXPECT_EQ(call(field, "pasteRichText", { one }), kTrueAtom);
    EXPECT_EQ(text(get(field, "text")), "12345") << "a full field takes nothing";
    set(field, "maxChars", number(0));
    EXPECT_EQ(call(field, "pasteRichText", { one }), kTrueAtom);
    EXPECT_EQ(text(get(field, "text")), "x12345");
}

} // namespace
} // namespace tvmplus::player_vm_test
