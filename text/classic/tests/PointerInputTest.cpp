// text/classic/tests/PointerInputTest.cpp: clicks and taps, links under the
// pointer, touch scrolling and auto-scroll while the pointer is held
// outside a selecting field.
#include <gtest/gtest.h>

#include <utility>

#include <string>

#include "player/core/net/URLRequest.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/input/MouseState.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "text/classic/tests/EditingSupport.h"
#include "text/classic/tests/FieldTestSupport.h"

#include <utility>

namespace {

using namespace fieldtest;

// kEmbedFonts lays the text out with the fixture font, whose glyphs are 120 twips wide at this
// size, so a test can work out which character an x lies on. kHtml is the bit linkAt needs before
// it finds a link.
constexpr uint16_t kHtmlField = RichEdit::kEmbedFonts | RichEdit::kHtml | RichEdit::kMultiline;
// A field 2 * kLine + 60 = 540 twips high holds two whole lines with 60 twips to spare, less than
// a third line. Longer text therefore has lines below the view to scroll to.
constexpr int32_t kLine = 240; // the fixture font at 12 points
// The order is xmin, xmax, ymin, ymax. The short texts used here fit on screen at once, so
// scrolling cannot disturb the click tests, and y = 4001 is the first point below the bounds.
const SRECT kPointerWide { 0, 40000, 0, 4000 };

// googletest builds a new fixture for each test, so recorded links, queued requests, the clock and
// the node all start afresh. Within one test they are shared by every Field it builds, which is
// why loops clear the links themselves. A Field given the node and the player can map points and
// queue requests; one built without them takes its points as twips.
class PointerInputTest : public FixtureFontTest {
protected:
    // Collects the text of dispatched event links in links. Setting hasScriptObject to false makes
    // openLink treat an event link as an ordinary one.
    ScriptSide script;
    // Supplies the collector the nodes are created in and a player whose now is set by hand, so
    // the scrolling tests need no real waiting.
    ClockedPlayerHost players;
    CharacterDefinition character {};
    SObject* node = nullptr;

    // The node starts with no parent and no field attached. Tests that go through a display list
    // or the node hooks must call appendChild or setEditText themselves.
    void SetUp() override
    {
        character.kind = CharacterDefinition::kEditText;
        node = SObject::create(players.host.gc(), &character);
    }
    // The offsets are in the same units as x and y and move the release only. No move event is
    // sent in between, so the field can judge the distance from the two end points alone. The last
    // argument is the click count, 1 for the press and 0 for the release.
    void tap(Field& field, int32_t x, int32_t y, int32_t dx, int32_t dy)
    {
        field->mouseEvent(x, y, RichEdit::kPress, 1);
        field->mouseEvent(x + dx, y + dy, RichEdit::kRelease, 0);
    }
};

TEST_F(PointerInputTest, ATapOpensALinkOnlyWhenItBarelyMoved)
{
    EditingHooksScope hooks(&script);
    struct Case {
        int32_t dx, dy;
        bool opens;
    };
    // The limit is 4 on each axis taken by itself, in either direction. The pair (4, 4) opens the
    // link although its offsets add up to 8, while 5 along a single axis is already too far.
    const Case cases[] = { { 4, 4, true }, { -4, 0, true }, { 5, 0, false }, { 0, -5, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // A new field for each case keeps the press and selection of the previous tap out of this
        // one.
        Field field(10, kHtmlField, kPointerWide, {}, node, players.player.get());
        field->setHtmlText("<a href=\"event:foo\">link</a>", true);
        // The script side outlives the loop's fields. Without clearing, the link opened by the
        // first case would still be counted in the later ones.
        script.links.clear();
        // The node's points are pixels, mapped to twips: (10, 5) lies on
        // the link, and so does every release point tried.
        tap(field, 10, 5, c.dx, c.dy);
        EXPECT_EQ(script.links.size(), c.opens ? 1u : 0u);
    }
}

TEST_F(PointerInputTest, EventLinksDispatchAndQueueNoRequest)
{
    EditingHooksScope hooks(&script);
    // Leading blanks and tabs are skipped and the scheme is matched without regard to case. What
    // reaches the script is the part after the colon, so all three spellings give "foo".
    for (const char* url : { "event:foo", "  EVENT:foo", "\tEvEnT:foo" }) {
        SCOPED_TRACE(url);
        Field field(10, kHtmlField, kPointerWide, {}, node, players.player.get());
        script.links.clear();
        // openLink is called directly, so the field needs neither text nor a pointer event.
        field->openLink(url, "");
        EXPECT_EQ(script.links, (std::vector<std::string> { "foo" }));
        EXPECT_EQ(players.player->firstQueuedURLRequest(), nullptr);
    }
    // Without a script object an event link is an ordinary link; other
    // links are queued as requests.
    script.hasScriptObject = false;
    Field field(10, kHtmlField, kPointerWide, {}, node, players.player.get());
    field->openLink("event:foo", "");
    // The one entry is the "foo" left by the loop's last pass. The list is deliberately not
    // cleared before this call, so a second dispatch would make the size 2.
    EXPECT_EQ(script.links.size(), 1u) << "no second link event";
    script.hasScriptObject = true;
    field->openLink("http://example.test/page", "");
    // (The queue itself refuses the unknown "event" scheme.)
    URLRequest* queued = players.player->firstQueuedURLRequest();
    // An assertion that stops the test, because the lines below dereference the request.
    ASSERT_NE(queued, nullptr);
    EXPECT_STREQ(queued->url(), "http://example.test/page");
    // The link was opened with an empty target, which the request turns into "_self".
    EXPECT_STREQ(queued->target(), "_self");
    EXPECT_TRUE(queued->userInitiated);
    EXPECT_EQ(queued->originClip(), nullptr) << "the field lies in no legacy clip";
}

// A link of a field inside a legacy clip names that clip, whose legacy
// object runs the link's functions.
TEST_F(PointerInputTest, ALinkRequestNamesTheLegacyClipHoldingTheField)
{
    EditingHooksScope hooks(&script);
    CharacterDefinition clipCharacter {};
    clipCharacter.kind = CharacterDefinition::kSprite;
    SObject* clip = SObject::create(players.host.gc(), &clipCharacter);
    // The node must hang below the clip before the link is opened, since the origin is found from
    // where the field's node stands in the tree.
    clip->appendChild(node);
    ScriptThread timeline(players.player.get());
    clip->setThread(&timeline);
    // Checks that the player has a legacy object for this timeline. Without one, a missing origin
    // below could come from the set-up and not from openLink.
    ASSERT_NE(players.player->clipObject(&timeline), nullptr);
    Field field(10, kHtmlField, kPointerWide, {}, node, players.player.get());
    field->openLink("http://example.test/page", "");
    URLRequest* queued = players.player->firstQueuedURLRequest();
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->originClip(), &timeline);
    // The timeline lives on the stack while the clip belongs to the collector, so the clip must
    // let go of it before the test returns.
    clip->setThread(nullptr);
    timeline.setScriptObject(nullptr);
}

TEST_F(PointerInputTest, OnlyHtmlFieldsHaveLinks)
{
    EditingHooksScope hooks(&script);
    Field html(10, kHtmlField, kPointerWide);
    html->setHtmlText("<a href=\"u\" target=\"t\">link</a> plain", true);
    std::string target;
    // This field has no node, so the point is in twips: x = 60 is within the first 120-twip glyph,
    // the "l" of the link. The call returns the address and writes the link's target through the
    // pointer.
    EXPECT_EQ(html->linkAt(60, 100, &target, false), "u");
    EXPECT_EQ(target, "t");
    // 6 * 120 + 60 = 780 lies in the second letter of "plain", whose first letter is character 5
    // after the four of "link" and a space.
    EXPECT_EQ(html->linkAt(6 * 120 + 60, 100, &target, false), "") << "plain text after the link";
    EXPECT_EQ(html->linkAt(60, 4001, &target, false), "") << "outside the text bounds";

    Field plain(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, kPointerWide);
    plain->setHtmlText("<a href=\"u\">link</a>", true);
    plain->flags |= RichEdit::kHtml;
    plain->flags &= ~RichEdit::kHtml;
    EXPECT_EQ(plain->linkAt(60, 100, &target, false), "");
    // Even a formatted link is not found once the field is no HTML field.
    Field wasHtml(10, kHtmlField, kPointerWide);
    wasHtml->setHtmlText("<a href=\"u\">link</a>", true);
    // The link was laid out while the flag was set, so the text still carries it. The empty answer
    // below shows that linkAt looks at the flag when it is called, not at the time of the layout.
    wasHtml->flags &= ~RichEdit::kHtml;
    EXPECT_EQ(wasHtml->linkAt(60, 100, &target, false), "");
}

TEST_F(PointerInputTest, DraggingATouchDownScrollsUpALineAndMovesTheCaret)
{
    ControllerDouble controller;
    // Besides the script, this test hands the hooks a controller, which the other tests in the
    // file leave out.
    EditingHooksScope hooks(&script, nullptr, &controller);
    Field field(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, SRECT { 0, 40000, 0, 2 * kLine + 60 });
    field.set(u"l0\nl1\nl2\nl3\nl4\nl5");
    field->scrollV = 2;
    field->setSelection(field->charIndexOf(3, 1), field->charIndexOf(3, 1), true, false, true, true);
    LineMetrics first;
    field->getLineMetrics(0, &first);
    // Taken from the field itself, because the drag is compared with the height of a laid-out
    // line. The checks below sit one twip either side of it.
    const int32_t h = first.height;
    field->mouseEvent(100, 300, RichEdit::kPress, 1);
    field->mouseEvent(100, 300 + h, RichEdit::kMove, 0);
    EXPECT_EQ(field->scrollV, 2) << "exactly a line height does not scroll";
    field->mouseEvent(100, 300 + h + 1, RichEdit::kMove, 0);
    EXPECT_EQ(field->scrollV, 1);
    EXPECT_EQ(field->selectionEnd, field->charIndexOf(2, 1));
    EXPECT_EQ(field->selectionBegin, field->selectionEnd);
    // The last scroll happened at y = 300 + h + 1 and became the new starting point. From there to
    // 301 is exactly h, which again is not enough.
    field->mouseEvent(100, 300 + 1, RichEdit::kMove, 0);
    EXPECT_EQ(field->scrollV, 1) << "measured from the last scrolling point";
    // At y = 299 the distance from the last scrolling point is h + 2, so the upward drag brings
    // the view back down a line.
    field->mouseEvent(100, 300 - 1, RichEdit::kMove, 0);
    EXPECT_EQ(field->scrollV, 2);
    field->mouseEvent(100, 300, RichEdit::kRelease, 0);
    // Three line heights would be plenty to scroll, but the release has ended the drag.
    field->mouseEvent(100, 300 + 3 * h, RichEdit::kMove, 0);
    EXPECT_EQ(field->scrollV, 2) << "only while the pointer is down";
}

TEST_F(PointerInputTest, AutoScrollStepsAtMostTenLinesASecond)
{
    EditingHooksScope hooks(&script);
    Field field(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, SRECT { 0, 40000, 0, 2 * kLine + 60 }, {},
        nullptr, players.player.get());
    std::u16string text;
    // Forty lines leave far more than ten steps of room, so the clock and not the end of the text
    // limits the count.
    for (int i = 0; i < 40; ++i)
        text += u"line\n";
    field.set(text);
    field->scrollV = 0;
    field->setSelection(0, 0, true, false, true, true);
    // Selecting and the last pointer position are set directly instead of through a press and a
    // drag. The y, 2 * kLine + 500 = 980, is well below the field's lower edge at 540, which makes
    // the field scroll down.
    field->selecting = true;
    field->lastMouseX = 100;
    field->lastMouseY = 2 * kLine + 500;
    int32_t steps = 0;
    // The loop makes 201 calls, 5 ms apart, yet the view moves ten lines. The speed therefore
    // depends on the player's clock and not on how often the function is called.
    for (int32_t t = 0; t <= 1000; t += 5) {
        players.player->now = t;
        const int32_t before = field->scrollV;
        field->dragAutoScroll();
        steps += field->scrollV - before;
    }
    EXPECT_EQ(steps, 10);
    field->selecting = false;
    // Four seconds after the loop's end the clock would allow another step, so the cleared
    // selecting flag is what holds the field still.
    players.player->now = 5000;
    field->dragAutoScroll();
    EXPECT_EQ(field->scrollV, 10) << "a field that is not selecting stays";
}

// While the pointer is held the player asks the display list each frame:
// only the focused field, and only while it selects, scrolls toward the
// pointer.
TEST_F(PointerInputTest, TheHeldPointerScrollsTheFocusedSelectingField)
{
    EditingHooksScope hooks(&script);
    // With no deleter installed, detaching the field from the node does not delete it. The local
    // Field owns the edit object, and this scope is declared before it so that it outlasts it.
    EditTextDeleterScope owned(nullptr);
    Field field(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, SRECT { 0, 40000, 0, 2 * kLine + 60 }, {},
        node, players.player.get());
    std::u16string text;
    for (int i = 0; i < 10; ++i)
        text += u"line\n";
    field.set(text);
    field->setSelection(0, 0, true, false, true, true);
    field->lastMouseX = 100;
    field->lastMouseY = 2 * kLine + 500;
    RichEdit* edit = field.edit.get();
    node->setEditText(edit);
    SObject* top = SObject::create(players.host.gc(), nullptr);
    top->appendChild(node);
    DisplayList list(players.player.get(), top);
    // The conditions are then met one at a time: the button is down from the start, the focus
    // comes next and selecting last. Each call before the last condition must leave the view
    // alone.
    players.player->mouse().buttonDown = true;

    players.player->now = 1000;
    list.autoScrollTextFocus();
    EXPECT_EQ(edit->scrollV, 0) << "not the focus";
    list.setTextFocus(node);
    list.autoScrollTextFocus();
    EXPECT_EQ(edit->scrollV, 0) << "not selecting";
    edit->selecting = true;
    list.autoScrollTextFocus();
    EXPECT_EQ(edit->scrollV, 1);
    // The clock still reads 1000, the time of the step just made, so a second call in the same
    // frame changes nothing.
    list.autoScrollTextFocus();
    EXPECT_EQ(edit->scrollV, 1) << "a line at most every 100 ms";
    // 150 ms after the first step the next is due. It moves a single line and does not make up for
    // the extra time.
    players.player->now = 1150;
    list.autoScrollTextFocus();
    EXPECT_EQ(edit->scrollV, 2);
    players.player->mouse().buttonDown = false;
    // The node must drop its pointer while the field still exists, since the local Field goes away
    // at the end of the test.
    node->setEditText(nullptr);
}

// The display list answers for its focused field: whether it takes typed
// text, and the box the platform's text input keeps in view.
TEST_F(PointerInputTest, TheFocusedFieldAnswersWhetherItEdits)
{
    EditTextDeleterScope owned(nullptr);
    SObject* top = SObject::create(players.host.gc(), nullptr);
    top->appendChild(node);
    DisplayList list(players.player.get(), top);
    SRECT box;
    EXPECT_FALSE(list.isTextFocusEditing()) << "no focus";
    EXPECT_FALSE(list.reportTextFocusRect(&box));
    list.setTextFocus(node);
    // The focus is set, but the node has no field attached yet, so having a focus is not enough.
    EXPECT_FALSE(list.isTextFocusEditing()) << "a node without a field";
    struct Case {
        uint16_t flags;
        bool editing;
    };
    // The read-only case must still report its box below: taking typed text and having a box are
    // answered separately.
    for (const Case& c : { Case { RichEdit::kMultiline, true }, Case { RichEdit::kReadOnly, false } }) {
        Field field(10, c.flags, kPointerWide, {}, node, players.player.get());
        node->setEditText(field.edit.get());
        // Nothing is drawn in this test, so the box is written by hand. reportTextFocusRect must
        // hand back exactly this value.
        node->deviceBounds = SRECT { 10, 90, 20, 40 };
        EXPECT_EQ(list.isTextFocusEditing(), c.editing) << c.flags;
        ASSERT_TRUE(list.reportTextFocusRect(&box));
        EXPECT_EQ(box, node->deviceBounds);
        // Each pass builds its own field, so the node has to let go of this one before the pass
        // ends and destroys it.
        node->setEditText(nullptr);
    }
}

TEST_F(PointerInputTest, ClicksSelectCharactersWordsAndParagraphs)
{
    EditingHooksScope hooks(&script);
    Field field(10, RichEdit::kEmbedFonts | RichEdit::kMultiline, kPointerWide);
    field.set(u"one two\nthree");
    // 610 twips falls in the left part of character 5, the "w" of "two", so a single click puts
    // the caret before it, at index 5.
    const int32_t inTwo = 5 * 120 + 10;
    field->mouseEvent(inTwo, 100, RichEdit::kPress, 1);
    field->mouseEvent(inTwo, 100, RichEdit::kRelease, 0);
    EXPECT_EQ(field->selectionBegin, 5);
    EXPECT_EQ(field->selectionEnd, 5);
    // The last argument is the click count: 2 selects the word and 3, further down, the paragraph.
    // "two" starts at 4, and its end at 8 takes in the break at index 7.
    field->mouseEvent(inTwo, 100, RichEdit::kPress, 2);
    // The word ends after the line break that follows it.
    EXPECT_EQ(field->selectionBegin, 4);
    EXPECT_EQ(field->selectionEnd, 8);
    field->mouseEvent(inTwo, 100, RichEdit::kRelease, 0);
    field->mouseEvent(inTwo, 100, RichEdit::kPress, 2);
    EXPECT_EQ(field->selectionBegin, 4) << "a double click inside the selection keeps it";
    EXPECT_EQ(field->selectionEnd, 8);
    field->mouseEvent(inTwo, 100, RichEdit::kRelease, 0);
    // Clears the word selection first. The result of the triple click then owes nothing to the
    // rule that a click inside a selection may keep it.
    field->setSelection(0, 0, true, false, true, true);
    field->mouseEvent(inTwo, 100, RichEdit::kPress, 3);
    EXPECT_EQ(field->selectionBegin, 0);
    // The end is 7, the index of the break itself. Word selection on the same line ended at 8, so
    // the two treat the break differently.
    EXPECT_EQ(field->selectionEnd, 7) << "the paragraph without its break";
}

// The display list and the view reach a field through its node, in the
// node's twips (here the field's device matrix is the identity). The field
// takes moves and the release only of its own press, and a double click
// leaves no press in progress.
TEST_F(PointerInputTest, TheNodeHooksReachTheFieldThroughItsNode)
{
    EditingHooksScope hooks(&script);
    Field field(
        10, RichEdit::kEmbedFonts | RichEdit::kMultiline, kPointerWide, {}, node, players.player.get());
    field.set(u"one two\nthree");
    node->setEditText(field.edit.get());
    const TextFieldNodeHooks& h = textFieldNodeHooks();
    // The table holds function pointers, so the test stops here if they are missing instead of
    // calling through null.
    ASSERT_NE(h.mouseEvent, nullptr) << "a field bound to a node installs them";
    EXPECT_EQ(h.textFlags(node), field->flags);
    const SPOINT inTwo { 5 * 120 + 10, 100 };
    // The return value tells whether the field took the event. Before any press it must refuse
    // both the release and the move, so that a press begun elsewhere is not finished here.
    EXPECT_FALSE(h.mouseEvent(node, inTwo, TextFieldNodeHooks::kRelease, 0)) << "no press of its own";
    EXPECT_FALSE(h.mouseEvent(node, inTwo, TextFieldNodeHooks::kMove, 0));
    EXPECT_TRUE(h.mouseEvent(node, inTwo, TextFieldNodeHooks::kPress, 1));
    EXPECT_EQ(field->selectionBegin, 5);
    EXPECT_TRUE(h.mouseEvent(node, inTwo, TextFieldNodeHooks::kMove, 0)) << "during its press";
    EXPECT_TRUE(h.mouseEvent(node, inTwo, TextFieldNodeHooks::kRelease, 0));
    EXPECT_FALSE(h.mouseEvent(node, inTwo, TextFieldNodeHooks::kMove, 0)) << "after the release";
    // doubleClick selects the word as a press with click count 2 does, but it completes in one
    // call. No release follows, so the checks below make sure that neither selecting nor a press
    // is left behind.
    EXPECT_TRUE(h.doubleClick(node, inTwo, 2));
    EXPECT_EQ(field->selectionBegin, 4);
    EXPECT_EQ(field->selectionEnd, 8);
    EXPECT_FALSE(h.selecting(node));
    EXPECT_FALSE(h.mouseEvent(node, inTwo, TextFieldNodeHooks::kMove, 0)) << "no press left in progress";
    // Losing the focus collapses the selection.
    h.setFocus(node, false);
    EXPECT_EQ(field->selectionBegin, 0);
    EXPECT_EQ(field->selectionEnd, 0);
    // The test's field is its own: detached without the deleter an earlier
    // suite of this process may have installed.
    const auto deleter = std::exchange(SObjectAuxiliaryData::deleteEditText, nullptr);
    node->setEditText(nullptr);
    // The deleter is static and shared by the whole process, so it is put back for whatever test
    // runs next.
    SObjectAuxiliaryData::deleteEditText = deleter;
}

} // namespace
