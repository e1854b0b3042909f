// player/input/tests/TouchInputTest.cpp: what the view's touch and gesture
// entry points send to script objects: begins, moves, ends and taps of
// each point with its over and roll bookkeeping, drags by a finger, and the
// target a gesture keeps.
#include "player/input/TouchInput.h"
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"
#include "player/input/tests/PointerFixture.h"

#include <gtest/gtest.h>

namespace {

// Feeds finger and gesture records to the view and compares the log of what reached script. In
// that log "x@a" is event x at object a, and a trailing "<b" names the related object. Sprites are
// placed in view pixels, so sprite("a", 10, 10, 20) covers 10 to 30 both ways and a finger at 15,
// 15 is on it.
class TouchInputTest : public PointerFixture {
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        clocked()->setInputMode(TouchState::kTouchPoint);
        // The view refuses touches and gestures while these counts are zero, so both are set for
        // every test; two tests set one back to zero to see the refusal.
        list->touchListeners = 1;
        list->gestureListeners = 1;
    }
    void TearDown() override
    {
        // Tests may end with a finger still down. Its state is dropped here, before the base
        // fixture is torn down.
        clocked()->touch().reset();
        PointerFixture::TearDown();
    }
    // A record of finger id at (x, y) view pixels with the phase bits.
    static TouchEventData finger(int32_t id, uint8_t stage, float x, float y, bool primary = true)
    {
        TouchEventData record;
        record.id = id;
        record.stage = stage;
        record.x = x;
        record.y = y;
        record.primaryPoint = primary;
        record.contactX = record.contactY = record.pressure = 1.0f;
        return record;
    }
    // Sends a primary point each time, whatever the id; a test that needs a secondary finger calls
    // onTouch with its own record.
    bool touch(int32_t id, uint8_t stage, float x, float y)
    {
        return view().onTouch(finger(id, stage, x, y));
    }
    // A first contact that also carries the move bit. It sets what the finger is over, which a
    // begin together with an end does not do.
    static constexpr uint8_t kBeginMove = TouchEventData::kBegin | TouchEventData::kMove;
};

TEST_F(TouchInputTest, ATapGivesBeginEndAndTapOnOneTarget)
{
    sprite("a", 10, 10, 20);
    draw();
    EXPECT_TRUE(touch(1, kBeginMove, 15, 15));
    // The begin sets what the finger is over; it is no move.
    EXPECT_EQ(events(), "touchBegin@a touchRollOver@a touchOver@a");
    clearLog();
    // The finger lifts on the object it began on, so a tap follows the end. Only then is the over
    // state undone, with the out before the roll out.
    EXPECT_TRUE(touch(1, TouchEventData::kEnd, 15, 15));
    EXPECT_EQ(events(), "touchEnd@a touchTap@a touchOut@a touchRollOut@a<a");
    EXPECT_EQ(clocked()->touch().pointCount(), 0u);
}

TEST_F(TouchInputTest, BeginAndEndInOneRecordTap)
{
    sprite("a", 10, 10, 20);
    draw();
    // No over was recorded for this finger, so its end has no out or roll out to send.
    touch(1, TouchEventData::kBegin | TouchEventData::kEnd, 15, 15);
    EXPECT_EQ(events(), "touchBegin@a touchEnd@a touchTap@a");
}

TEST_F(TouchInputTest, LiftingOverAnotherObjectIsNoTap)
{
    sprite("a", 0, 0, 20);
    sprite("b", 40, 0, 20);
    draw();
    touch(1, kBeginMove, 5, 5);
    clearLog();
    // The finger jumps to b without a move record. The end goes to what is under it now, b, while
    // the outs go to a, the last object it was over. It began on a, so there is no tap.
    touch(1, TouchEventData::kEnd, 45, 5);
    EXPECT_EQ(events(), "touchEnd@b touchOut@a touchRollOut@a<b");
    // Moving there first: the over follows the finger.
    touch(2, kBeginMove, 5, 5);
    touch(2, TouchEventData::kMove, 45, 5);
    clearLog();
    touch(2, TouchEventData::kMove, 46, 5);
    EXPECT_EQ(events(), "touchMove@b") << "no over without a change";
    clearLog();
    // Being over b at the end is not enough for a tap: the begin was on a. The outs now go to b,
    // because the move made b the object under the finger.
    touch(2, TouchEventData::kEnd, 46, 5);
    EXPECT_EQ(events(), "touchEnd@b touchOut@b touchRollOut@b<b");
}

TEST_F(TouchInputTest, MovingBetweenObjectsRollsOutAndOver)
{
    sprite("a", 0, 0, 20);
    sprite("b", 40, 0, 20);
    draw();
    touch(1, kBeginMove, 5, 5);
    clearLog();
    // The move itself is sent first, to the new object. Then a is left and b entered, each naming
    // the other as its related object.
    touch(1, TouchEventData::kMove, 45, 5);
    EXPECT_EQ(events(), "touchMove@b touchOut@a<b touchRollOut@a<b touchRollOver@b<a touchOver@b<a");
    clearLog();
    // Off every object: out without related objects.
    touch(1, TouchEventData::kMove, 100, 100);
    EXPECT_EQ(events(), "touchMove@stage touchOut@b touchRollOut@b");
}

TEST_F(TouchInputTest, WithoutTouchListenersNothingHappensAndNoStateIsKept)
{
    sprite("a", 10, 10, 20);
    draw();
    // The begin is refused before a state is made for the finger, which the point count of 0
    // shows.
    list->touchListeners = 0;
    EXPECT_FALSE(touch(1, kBeginMove, 15, 15));
    EXPECT_EQ(events(), "");
    EXPECT_EQ(clocked()->touch().pointCount(), 0u);
}

TEST_F(TouchInputTest, PhasesOfPointsWithoutStateAndNoPhaseAreIgnored)
{
    sprite("a", 10, 10, 20);
    draw();
    // Id 7 never began, so neither its move nor its end has a state to work on, even though the
    // point lies on a.
    EXPECT_FALSE(touch(7, TouchEventData::kMove, 15, 15));
    EXPECT_FALSE(touch(7, TouchEventData::kEnd, 15, 15));
    EXPECT_FALSE(touch(7, 0x40, 15, 15)) << "a bit outside the phases";
    EXPECT_EQ(events(), "");
}

TEST_F(TouchInputTest, ASecondBeginOfAnIdReplacesItsState)
{
    SObject* a = sprite("a", 0, 0, 20);
    SObject* b = sprite("b", 40, 0, 20);
    draw();
    touch(1, TouchEventData::kBegin, 5, 5);
    // No end came between the two begins. States are kept by id, so this one overwrites the first:
    // the count stays 1 and the begin target turns from a to b.
    touch(1, TouchEventData::kBegin, 45, 5);
    ASSERT_EQ(clocked()->touch().pointCount(), 1u);
    EXPECT_EQ(clocked()->touch().find(1)->beginTarget(), b);
    EXPECT_NE(clocked()->touch().find(1)->beginTarget(), a);
}

TEST_F(TouchInputTest, TwoFingersKeepTheirOwnStatesInIdOrder)
{
    sprite("a", 0, 0, 20);
    sprite("b", 40, 0, 20);
    draw();
    // Id 9 begins before id 3, yet ids() lists 3 first: the order is by id, not by arrival.
    view().onTouch(finger(9, kBeginMove, 5, 5, true));
    view().onTouch(finger(3, kBeginMove, 45, 5, false));
    EXPECT_EQ(clocked()->touch().ids(), (std::vector<int32_t> { 3, 9 }));
    clearLog();
    // Ending 9 sends events for a alone and removes just that state; finger 3 stays down on b.
    view().onTouch(finger(9, TouchEventData::kEnd, 5, 5, true));
    EXPECT_EQ(events(), "touchEnd@a touchTap@a touchOut@a touchRollOut@a<a");
    EXPECT_EQ(clocked()->touch().ids(), (std::vector<int32_t> { 3 }));
}

TEST_F(TouchInputTest, AFingerDragsASpriteAndLeavesTheMouseDragAlone)
{
    SObject* s = sprite("s", 0, 0, 20);
    SObject* m = sprite("m", 60, 60, 20);
    draw();
    // The mouse drags m; its drag state must come through untouched.
    view().onMouseMove(65, 65, true, false);
    clocked()->drag().startDrag(m, false, false, 0, 0, 0, 0);
    const SPOINT mouseStart = mouse().dragStart;
    touch(1, kBeginMove, 5, 5);
    clocked()->drag().startTouchDrag(1, s, false, false, 0, 0, 0, 0);
    touch(1, TouchEventData::kMove, 15, 25);
    // The finger went from 5, 5 to 15, 25, which is 10 and 20 pixels, so s moves by 200 and 400
    // twips from 0. The two kScale factors cancel out.
    EXPECT_EQ(s->matrix.tx, 10 * 20 * kScale / kScale);
    EXPECT_EQ(s->matrix.ty, 20 * 20 * kScale / kScale);
    EXPECT_EQ(mouse().dragNode, m);
    EXPECT_TRUE(mouse().dragging);
    EXPECT_EQ(mouse().dragStart.x, mouseStart.x);
    EXPECT_EQ(mouse().dragStart.y, mouseStart.y);
    EXPECT_EQ(mouse().mousePosition.x, 65);
    EXPECT_EQ(m->matrix.tx, 0) << "the mouse's sprite stays";
    clocked()->drag().stopTouchDrag(1);
    // Stopping the drag clears only the finger's drag node. The finger is still down, so find(1)
    // still returns its state.
    EXPECT_EQ(clocked()->touch().find(1)->dragNode, nullptr);
    EXPECT_TRUE(m->hasFlag(SObject::Flag(0x4))) << "the mouse drag keeps its flag";
    EXPECT_FALSE(s->hasFlag(SObject::Flag(0x4)));
    // The finger moves on by 15 and 5 pixels, but s keeps the 200 twips it had when the drag
    // stopped.
    touch(1, TouchEventData::kMove, 30, 30);
    EXPECT_EQ(s->matrix.tx, 200) << "a stopped drag moves nothing";
    clocked()->drag().stopDrag();
}

TEST_F(TouchInputTest, AGestureUpdateGoesToItsBeginsTarget)
{
    sprite("a", 0, 0, 20);
    sprite("b", 40, 0, 20);
    draw();
    GestureEventData begin;
    begin.type = "gesturePan";
    begin.phase = GestureEventData::kBegin;
    begin.point[0] = 5;
    begin.point[1] = 5;
    begin.continuing = false;
    EXPECT_TRUE(view().onGesture(begin));
    GestureEventData update = begin;
    update.phase = GestureEventData::kUpdate;
    // The point now lies over b, which covers 40 to 60, but a continuing update still goes to a,
    // where the gesture began.
    update.point[0] = 45;
    update.continuing = true;
    EXPECT_TRUE(view().onGesture(update));
    EXPECT_EQ(events(), "gesturePan@a gesturePan@a");
    // A new begin finds its own target.
    clearLog();
    // Copied from the update, so its point is still 45. With the begin phase and continuing off,
    // the target is looked up afresh and is b.
    GestureEventData again = update;
    again.phase = GestureEventData::kBegin;
    again.continuing = false;
    view().onGesture(again);
    EXPECT_EQ(events(), "gesturePan@b");
    list->gestureListeners = 0;
    EXPECT_FALSE(view().onGesture(again));
}

TEST_F(TouchInputTest, AGestureRecordStartsWithUnitScales)
{
    GestureEventData record;
    EXPECT_EQ(record.type, nullptr);
    // A factor of 1 leaves sizes as they are, so a gesture that sets no scale reports none.
    EXPECT_EQ(record.scaleX, 1.0f);
    EXPECT_EQ(record.scaleY, 1.0f);
    EXPECT_EQ(record.phase, 0);
    EXPECT_FALSE(record.continuing);
}

// The base player's operations follow the platform's multitouch query.
TEST_F(TouchInputTest, TheBaseInputModesFollowTheMultitouchQuery)
{
    CorePlayer& p = *clocked();
    EXPECT_EQ(p.supportedInputModes(), 0u);
    EXPECT_FALSE(p.setInputMode(TouchState::kGesture)) << "no mode is supported";
    // Mode 0 is accepted even though no mode is supported, while the gesture mode is refused.
    EXPECT_TRUE(p.setInputMode(0));
    EXPECT_EQ(p.getMaxTouchPoints(), 0);
    std::vector<std::string> names;
    EXPECT_FALSE(p.getSupportedGestures(&names));
    const std::vector<std::string> set { "gesturePan" };
    // The query answers false until a list is set, and false again once the list is set to null.
    p.setSupportedGestures(&set);
    ASSERT_TRUE(p.getSupportedGestures(&names));
    EXPECT_EQ(names, set);
    p.setSupportedGestures(nullptr);
    EXPECT_FALSE(p.getSupportedGestures(&names));
}

} // namespace
