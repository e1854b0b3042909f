// player/core/tests/FocusTest.cpp: the keyboard focus of display lists and
// its events, tab order, tab and arrow navigation, and activation.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds small display trees and checks which node the focus lands on and which events are sent on
// the way. Nodes are placed by their bounds alone, because automatic tab order and arrow
// navigation both work from positions. A recording callback stands in for the script listeners: it
// stores each event and can prevent one type, so it must be installed before the action under
// test. Tab order is read from buildTabOrder(), while focus moves go through the list's own calls.
// Later tests add a second display list to follow focus across views.
class FocusTest : public LegacyPlayerFixture {
protected:
    DisplayList& list() { return *player()->mainDisplayList(); }
    // A visible node of kind at (x, y), 100 twips square, below parent.
    SObject* place(SObject* parent, int32_t kind, int32_t x, int32_t y, int32_t tabIndex = -1)
    {
        SObject* node = addClip(parent, nullptr, kind);
        node->bounds.xmin = x;
        node->bounds.xmax = x + 100;
        node->bounds.ymin = y;
        node->bounds.ymax = y + 100;
        node->setTabIndex(tabIndex);
        return node;
    }
    SObject* button(int32_t x, int32_t y, int32_t tabIndex = -1)
    {
        return place(level0(), CharacterDefinition::kButton, x, y, tabIndex);
    }
    // Taking keys and nodes apart lets a test check the sort values separately from the resulting
    // order.
    static std::vector<int32_t> keys(const std::vector<DisplayList::TabEntry>& order)
    {
        std::vector<int32_t> out;
        for (const DisplayList::TabEntry& entry : order)
            out.push_back(entry.key);
        return out;
    }
    static std::vector<SObject*> nodes(const std::vector<DisplayList::TabEntry>& order)
    {
        std::vector<SObject*> out;
        for (const DisplayList::TabEntry& entry : order)
            out.push_back(entry.node);
        return out;
    }

    // Focus events seen; prevented names the type a listener prevents.
    struct Event {
        SObject* target;
        std::string type;
        SObject* related;
        int32_t detail;
    };
    // Static because the list takes a plain function and a context pointer, which is the fixture
    // itself. Returning true prevents the event's default action.
    static bool record(void* context, SObject* target, const char* type, SObject* related, int32_t detail)
    {
        auto* self = static_cast<FocusTest*>(context);
        self->events.push_back({ target, type, related, detail });
        return self->prevented == type;
    }
    void listen() { list().setFocusEventDispatch(record, this); }
    std::vector<Event> events;
    std::string prevented;
};

// A step down weighs six times a step across: 300 to the right gives 100 and 200 down gives 400.
// The two buttons at the same spot share the key 100 and keep the order in which they were added.
TEST_F(FocusTest, KeysComeFromPositionsAndEqualKeysKeepDisplayOrder)
{
    SObject* right = button(300, 0);
    SObject* low = button(0, 200);
    SObject* twin = button(300, 0);
    const std::vector<DisplayList::TabEntry> order = list().buildTabOrder();
    EXPECT_EQ(keys(order), (std::vector<int32_t> { 100, 100, 400 }));
    EXPECT_EQ(nodes(order), (std::vector<SObject*> { right, twin, low }));
    // Negative positions divide toward zero.
    SObject* left = button(-7, -1);
    EXPECT_EQ(list().buildTabOrder().front().node, left);
    // A third of -7 less 2 is about -4.33, which becomes -4; rounding down would give -5.
    EXPECT_EQ(list().buildTabOrder().front().key, -4);
}

TEST_F(FocusTest, OneTabIndexMakesOnlyIndexedNodesTabbable)
{
    button(0, 0);
    // A single index is enough to switch the whole list to indexed order, which drops the plain
    // button placed first.
    SObject* seven = button(500, 0, 7);
    SObject* three = button(0, 500, 3);
    // A clip with neither a tab index nor tabEnabled is skipped, but its
    // children are visited.
    SObject* clip = place(level0(), CharacterDefinition::kSprite, 0, 0);
    SObject* nine = place(clip, CharacterDefinition::kEditText, 900, 900, 9);
    // Its index of 1 would put it first, so its absence shows that invisible nodes are left out.
    SObject* hidden = button(0, 0, 1);
    hidden->setFlag(SObject::kVisible, false);
    const std::vector<DisplayList::TabEntry> order = list().buildTabOrder();
    EXPECT_EQ(nodes(order), (std::vector<SObject*> { three, seven, nine }));
    // In indexed order the keys are ranks from 0, not the indexes 3, 7 and 9 and not positions.
    EXPECT_EQ(keys(order), (std::vector<int32_t> { 0, 1, 2 }));
}

TEST_F(FocusTest, ClipsTakePartByTabEnabledAndTabChildren)
{
    SObject* clip = place(level0(), CharacterDefinition::kSprite, 0, 0);
    SObject* inner = place(clip, CharacterDefinition::kButton, 200, 0);
    // By default a clip takes no part itself but lets its children in.
    EXPECT_EQ(nodes(list().buildTabOrder()), std::vector<SObject*> { inner });
    LegacyScriptObject* clipObject = this->clip(clip);
    clipObject->setMemberByName("tabEnabled", ScriptAtom::boolean(true), 0);
    // The clip at the origin has the smaller position key, so it comes before its child at x =
    // 200.
    EXPECT_EQ(nodes(list().buildTabOrder()), (std::vector<SObject*> { clip, inner }));
    EXPECT_TRUE(list().parentsLetChildrenFocus(inner));
    // Shuts out the children only: the clip keeps its own place through tabEnabled.
    clipObject->setMemberByName("tabChildren", ScriptAtom::boolean(false), 0);
    EXPECT_EQ(nodes(list().buildTabOrder()), std::vector<SObject*> { clip });
    // Nor does a click focus what lies inside it.
    EXPECT_FALSE(list().parentsLetChildrenFocus(inner));
    // The test looks at the node's parents, so the clip's own tabChildren does not count against
    // it.
    EXPECT_TRUE(list().parentsLetChildrenFocus(clip));
    // A clip with a button handler acts as a button.
    SObject* handler = place(level0(), CharacterDefinition::kSprite, 400, 0);
    this->clip(handler)->setMemberByName("onRelease", object(newObject()), 0);
    EXPECT_TRUE(list().actsAsButton(handler));
    // The handler makes the clip tabbable without tabEnabled being set on it.
    EXPECT_EQ(nodes(list().buildTabOrder()), (std::vector<SObject*> { clip, handler }));
}

TEST_F(FocusTest, ADeeplyNestedTreeIsWalkedWithoutRecursion)
{
    SObject* parent = level0();
    // A walk that called itself for each level would risk running out of stack at this depth.
    for (int i = 0; i < 100000; ++i) {
        SObject* node = SObject::create(gc(), nullptr);
        node->setFlag(SObject::kVisible, true);
        parent->appendChild(node);
        parent = node;
    }
    SObject* deepest = place(parent, CharacterDefinition::kButton, 0, 0);
    SObject* after = button(300, 0);
    // The button placed after the deep branch must still be found, so the walk has to climb all
    // the way back up.
    EXPECT_EQ(nodes(list().buildTabOrder()), (std::vector<SObject*> { deepest, after }));
}

TEST_F(FocusTest, TabWalksTheOrderAndWrapsOnlyWithoutAWrapOutput)
{
    player()->setRootMovieVersion(8);
    SObject* first = button(0, 0);
    SObject* second = button(300, 0);
    // Starts at a value the call would not report, so the 0 below proves that the output is
    // written even when nothing wraps.
    int32_t wrap = 5;
    list().tabToNext(false, &wrap);
    EXPECT_EQ(wrap, 0);
    EXPECT_EQ(list().tabFocus(), first);
    EXPECT_EQ(list().buttonFocus(), first);
    list().tabToNext(false, &wrap);
    EXPECT_EQ(list().tabFocus(), second);
    list().tabToNext(false, &wrap);
    // The output gives the direction: 1 past the last node, -1 before the first. The caller then
    // decides where the focus goes.
    EXPECT_EQ(wrap, 1);
    EXPECT_EQ(list().tabFocus(), second) << "a reported wrap leaves the focus";
    // With no output to report to, the list wraps by itself, from the last node to the first and,
    // going backwards, from the first to the last.
    list().tabToNext(false, nullptr);
    EXPECT_EQ(list().tabFocus(), first);
    list().tabToNext(true, nullptr);
    EXPECT_EQ(list().tabFocus(), second);
    list().tabToNext(true, &wrap);
    EXPECT_EQ(list().tabFocus(), first);
    list().tabToNext(true, &wrap);
    EXPECT_EQ(wrap, -1);
}

TEST_F(FocusTest, AListenerThatPreventsKeyFocusChangeKeepsTheFocus)
{
    player()->setRootMovieVersion(9);
    SObject* first = button(0, 0);
    SObject* second = button(300, 0);
    listen();
    list().tabToNext(false, nullptr);
    EXPECT_EQ(list().tabFocus(), first);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "keyFocusChange");
    // The related node is the one about to receive the focus. The event comes before the move,
    // which is what lets a listener stop it.
    EXPECT_EQ(events[0].related, first);
    EXPECT_EQ(events[0].detail, 9);
    prevented = "keyFocusChange";
    int32_t wrap = 3;
    list().tabToNext(false, &wrap);
    // A prevented move is not a wrap, so the output is set to 0 and the focus stays where it was.
    EXPECT_EQ(wrap, 0);
    EXPECT_EQ(list().tabFocus(), first);
    // The event goes to the node that holds the focus and names the candidate as related.
    EXPECT_EQ(events.back().target, first);
    EXPECT_EQ(events.back().related, second);
    list().moveFocusInDirection(2);
    EXPECT_EQ(list().tabFocus(), first);
    // The detail tells the two ways of moving apart: 9 for the tab move, 39 for this direction.
    EXPECT_EQ(events.back().detail, 39);
    prevented.clear();
    // The same move succeeds once nothing prevents it, so it was the listener that held the focus.
    list().moveFocusInDirection(2);
    EXPECT_EQ(list().tabFocus(), second);
}

// The directions used here are 0 up, 1 down, 2 right and 3 left.
TEST_F(FocusTest, ArrowsPreferNodesInLineThenTheNearest)
{
    player()->setRootMovieVersion(8);
    SObject* start = button(1000, 0);
    // Spans x from 1050 to 1150 and so overlaps the start's 1000 to 1100. The node at x = 2000 is
    // only 300 down but does not overlap, and loses.
    SObject* below = button(1050, 2000);
    SObject* nearButAside = button(2000, 300);
    SObject* left = button(0, 10);
    list().focusNode(start, DisplayList::kKeyboard, false, nullptr);
    list().moveFocusInDirection(1);
    EXPECT_EQ(list().tabFocus(), below) << "overlapping in x beats nearer";
    list().moveFocusInDirection(0);
    EXPECT_EQ(list().tabFocus(), start);
    list().moveFocusInDirection(3);
    EXPECT_EQ(list().tabFocus(), left);
    list().moveFocusInDirection(3);
    EXPECT_EQ(list().tabFocus(), left) << "nothing further left";
    list().moveFocusInDirection(2);
    EXPECT_EQ(list().tabFocus(), start);
    // Neither candidate overlaps the start's y range of 0 to 100, so distance decides and the node
    // at y = 300 wins over the one at 2000.
    list().moveFocusInDirection(2);
    EXPECT_EQ(list().tabFocus(), nearButAside) << "nearer than the node below";
}

TEST_F(FocusTest, EnterClicksAFocusedButtonOnly)
{
    SObject* field = place(level0(), CharacterDefinition::kEditText, 0, 0);
    SObject* target = button(300, 0);
    listen();
    list().focusNode(field, DisplayList::kProgrammatic, false, nullptr);
    list().activateFocus();
    // Covers both calls: focusing from code sends the listener nothing, and activating a text
    // field is no click.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list().keyState, -1);
    list().focusNode(target, DisplayList::kProgrammatic, false, nullptr);
    list().activateFocus();
    // The click is the only event, so moving the focus onto the button added none.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "click");
    EXPECT_EQ(events[0].target, target);
    EXPECT_EQ(list().keyState, -1);
}

TEST_F(FocusTest, AFocusMoveBetweenViewsBroadcastsToEachView)
{
    // Static because the native functions capture nothing. They are zeroed at the start, since
    // they keep their values between runs.
    static int selections;
    static int kills;
    static int sets;
    selections = kills = sets = 0;
    LegacyScriptObject* selection = newObject();
    // Replaces the global Selection with an object that only counts its broadcasts.
    selection->setMemberByName(
        "broadcastMessage", object(nativeFunction([](LegacyNativeCall&) { ++selections; })), 0);
    player()->getGlobalObject(true)->setMemberByName("Selection", object(selection), 0);
    player()->rootMovie()->setTX3(false);

    SObject* first = place(level0(), CharacterDefinition::kEditText, 0, 0);
    clip(first)->setMemberByName(
        "onKillFocus", object(nativeFunction([](LegacyNativeCall&) { ++kills; })), 0);
    // The top of a second view: it gets a display list of its own, so the two text fields belong
    // to different lists.
    SObject* otherTop = SObject::create(gc(), nullptr);
    otherTop->setFlag(SObject::kVisible, true);
    player()->displayTop()->appendChild(otherTop);
    player()->displayTop()->removeChild(otherTop);
    DisplayList* other = player()->addDisplayList(otherTop);
    SObject* second = place(otherTop, CharacterDefinition::kEditText, 0, 0);
    second->thread()->setMovie(player()->rootMovie());
    clip(second)->setMemberByName("onSetFocus", object(nativeFunction([](LegacyNativeCall& call) {
        ++sets;
        EXPECT_TRUE(call.arguments[0].isObject());
    })),
        0);

    EXPECT_FALSE(list().setFocus(first, true));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(list().focusNode(), first);
    list().onFocusChange(first, second, DisplayList::kKeyboard);
    // One broadcast came from the first setFocus and two from this move, one for the list losing
    // the focus and one for the list gaining it.
    EXPECT_EQ(selections, 3) << "once for each view";
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(sets, 1);
    // The first list also records the new node, although that node lies in the other view.
    EXPECT_EQ(list().focusNode(), second);
    // Focusing a read-only field answers true, and so does leaving an
    // editable one.
    second->readOnlyText = true;
    EXPECT_TRUE(other->setFocus(second, false));
    // Leaving the field while it is still read-only answers false, the opposite of focusing it.
    EXPECT_FALSE(other->setFocus(nullptr, false));
    second->readOnlyText = false;
    // The first list still holds the second field, which is editable again, so clearing the focus
    // answers true and empties the focus rectangle.
    EXPECT_TRUE(list().setFocus(nullptr, false));
    EXPECT_TRUE(list().focusRect.isEmpty());
}

// The script objects' event dispatch serves every window: lists made before
// and after it is installed send their focus events through it.
TEST_F(FocusTest, EveryDisplayListSendsItsFocusEvents)
{
    // Makes a display list with its own top and one text field, and returns both so that a test
    // can aim an event at that field.
    const auto newList = [&] {
        SObject* top = SObject::create(gc(), nullptr);
        top->setFlag(SObject::kVisible, true);
        player()->displayTop()->appendChild(top);
        player()->displayTop()->removeChild(top);
        DisplayList* made = player()->addDisplayList(top);
        return std::make_pair(made, place(top, CharacterDefinition::kEditText, 0, 0));
    };
    // Must be made before the dispatch is installed, as it stands for the lists that already exist
    // at that moment.
    const auto before = newList();
    player()->displayListManager().setFocusEventDispatch(record, this);
    const auto after = newList();
    for (const auto& [made, field] : { before, after }) {
        events.clear();
        made->onFocusChange(nullptr, field, DisplayList::kPointer);
        // Nothing held the focus before, so focusIn is the only event and no loss of focus is
        // reported.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, "focusIn");
        EXPECT_EQ(events[0].target, field);
    }
    // The context is this fixture, so the dispatch is taken out again before the fixture goes
    // away.
    player()->displayListManager().setFocusEventDispatch(nullptr, nullptr);
}

} // namespace
