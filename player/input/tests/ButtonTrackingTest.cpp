// player/input/tests/ButtonTrackingTest.cpp: the pointer's button tracking,
// the cursor it shows, dragging within bounds and mouse lock.
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"
#include "player/input/tests/PointerFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>

namespace {

// Drives the view's pointer entries with moves, presses and lifts in pixels, then reads what the
// display list, the mouse state and the player made of them. A move or press finds a button, the
// track for the movie's version keeps it with its state, and the cursor is worked out from that
// track. The drag tests go through the player's drag object to the node's matrix, which is in
// twips, 20 to a pixel. Buttons are drawn before the pointer is sent to them.
class ButtonTrackingTest : public PointerFixture {
protected:
    // The pointer's tracking state: 1 up, 2 over, 3 down, 4 out-down.
    int32_t trackState() const { return list->buttonTrack(clocked_version >= 9 ? 1 : 0).state; }
    // Only picks the track that trackState reads, 1 from version 9 on and 0 below. It does not set
    // the movie's version, so a test that changes one must change the other too.
    int clocked_version = 10;
};

TEST_F(ButtonTrackingTest, OverPressOutBackReleaseAndLeaveGiveTheirConditionCodes)
{
    // Each transition is known by the states it joins (up 1, over 2, down
    // 3, out-down 4).
    const std::map<std::pair<int32_t, int32_t>, int> codes = { { { 1, 2 }, 0 }, { { 2, 1 }, 1 },
        { { 2, 3 }, 2 }, { { 3, 2 }, 3 }, { { 3, 4 }, 4 }, { { 4, 3 }, 5 }, { { 4, 1 }, 6 } };
    // Version 8 is followed in track 0 and version 10 in track 1. Each round ends with the pointer
    // off the button and both tracks empty, so the next can start from state 1 again.
    for (int version : { 8, 10 }) {
        SCOPED_TRACE(version);
        clocked()->setRootMovieVersion(version);
        clocked_version = version;
        SObject* b = button("b", 10, 10, 20);
        draw();
        std::vector<int> seen;
        int32_t before = 1;
        const auto step = [&] {
            const int32_t now = trackState();
            // Only changes are recorded, so a step that leaves the state alone would show as a
            // missing code. A jump outside the table, such as 1 to 3, makes at() throw and fails
            // the test.
            if (now != before)
                seen.push_back(codes.at({ before, now }));
            before = now;
        };
        view().onMouseMove(15, 15, false, false);
        step();
        view().onMouseDown(15, 15, 1);
        step();
        view().onMouseMove(60, 50, false, false);
        step();
        view().onMouseMove(16, 16, false, false);
        step();
        view().onMouseUp(16, 16, 1);
        step();
        view().onMouseMove(60, 50, false, false);
        step();
        // The states run 1, 2, 3, 4, 3, 2, 1, which gives codes 0, 2, 4, 5, 3, 1. Code 6, from 4
        // to 1, needs a release outside and does not occur on this path.
        EXPECT_EQ(seen, (std::vector<int> { 0, 2, 4, 5, 3, 1 }));
        EXPECT_EQ(list->trackedButton(0), nullptr);
        EXPECT_EQ(list->trackedButton(1), nullptr);
        stage->removeChild(b);
    }
}

TEST_F(ButtonTrackingTest, AFingerLiftedBackOnTheButtonReleasesIt)
{
    SObject* b = button("b", 10, 10, 20);
    draw();
    press(15, 15);
    view().onMouseMove(60, 50, false, false);
    ASSERT_EQ(trackState(), 4);
    // The lift comes at a point over the button without a move before it.
    view().onMouseUp(16, 16, 1);
    // The release has to look up its own point: (16, 16) lies in the square from 10 to 30. Going
    // by the last move, at (60, 50), would have ended in state 1.
    EXPECT_EQ(trackState(), 2) << "over, not left down";
    EXPECT_EQ(list->trackedButton(1), b);
}

TEST_F(ButtonTrackingTest, ATrackAsMenuButtonEnteredPressedGoesStraightDown)
{
    button("plain", 10, 10, 20);
    SObject* menu = button("menu", 50, 10, 20);
    menu->character()->trackAsMenu = 1;
    draw();
    // The press lands on neither button, so both are entered with the mouse button already held.
    press(80, 50);
    view().onMouseMove(15, 15, false, false);
    EXPECT_EQ(trackState(), 1) << "a plain button entered pressed stays up";
    view().onMouseMove(55, 15, false, false);
    EXPECT_EQ(trackState(), 3) << "event 7: up to down";
    EXPECT_EQ(list->trackedButton(1), menu);
    // Leaving it pressed is event 8, back to up (no out-down for a menu).
    view().onMouseMove(80, 50, false, false);
    EXPECT_EQ(trackState(), 1);
    EXPECT_EQ(list->trackedButton(1), nullptr);
}

TEST_F(ButtonTrackingTest, ADisabledButtonShowsUpAndIsNotPressed)
{
    SObject* s = sprite("s", 10, 10, 20);
    hooks.settings[s].buttonMode = true;
    draw();
    view().onMouseMove(15, 15, false, false);
    ASSERT_EQ(trackState(), 2) << "enabled, it is over";
    // The pointer is already over the sprite when it is disabled, so the next move has to drop a
    // track that exists, not just refuse a new one.
    hooks.settings[s].enabled = false;
    view().onMouseMove(16, 16, false, false);
    view().onMouseDown(16, 16, 1);
    EXPECT_EQ(trackState(), 1);
    EXPECT_EQ(list->trackedButton(1), nullptr);
    // The state the node shows is kept in its flags from bit 13 up. The check accepts 0 or 1 and
    // fails on anything higher.
    EXPECT_LE((s->flags() & SObject::kButtonStateMask) >> 13, 1u) << "shown up, never down";
}

TEST_F(ButtonTrackingTest, ReleasedOutsideTheButtonGoesBackToUp)
{
    SObject* b = button("b", 10, 10, 20);
    draw();
    press(15, 15);
    view().onMouseMove(60, 50, false, false);
    EXPECT_EQ(trackState(), 4);
    // The button stays tracked while the pointer is outside it, so that coming back can press it
    // again. The release is what lets it go.
    EXPECT_EQ(list->trackedButton(1), b);
    view().onMouseUp(60, 50, 1);
    EXPECT_EQ(trackState(), 1);
    EXPECT_EQ(list->trackedButton(1), nullptr);
}

TEST_F(ButtonTrackingTest, AButtonThatLeavesTheTreeIsNoLongerTracked)
{
    SObject* b = button("b", 10, 10, 20);
    draw();
    view().onMouseMove(15, 15, false, false);
    ASSERT_EQ(list->trackedButton(1), b);
    // Called directly, with no pointer move after it, so the track must be emptied by this call
    // itself and not by a later hit test.
    list->forgetNodesInside(b);
    EXPECT_EQ(list->trackedButton(1), nullptr);
}

TEST_F(ButtonTrackingTest, ATouchNearASmallButtonFindsIt)
{
    SObject* b = button("b", 10, 10, 10);
    draw();
    EXPECT_EQ(list->findButtonAt(SPOINT { 15, 15 }, 1), b) << "on it";
    EXPECT_EQ(list->findButtonAt(SPOINT { 80, 55 }, 1), nullptr) << "far away";
    EXPECT_EQ(list->findButtonAt(SPOINT { 200, 15 }, 1), nullptr) << "off the stage";
    // The square spans x 10 to 20, so x 26 misses it and is found only through the tolerance
    // around the point.
    EXPECT_EQ(list->findButtonAt(SPOINT { 26, 15 }, 1), b) << "6 pixels beside it";
    // The answer for the last point and kind is kept until the cache is
    // cleared.
    b->setFlag(SObject::kVisible, false);
    // The button is already invisible here, yet the same point and kind still return it. Code that
    // changes what can be hit must clear the cache before it asks again.
    EXPECT_EQ(list->findButtonAt(SPOINT { 26, 15 }, 1), b);
    list->clearHitCache();
    EXPECT_EQ(list->findButtonAt(SPOINT { 26, 15 }, 1), nullptr);
}

TEST_F(ButtonTrackingTest, TheCursorFollowsTheTrackedButton)
{
    SObject* b = button("b", 10, 10, 20);
    SObject* s = sprite("s", 40, 10, 10);
    hooks.settings[s].buttonMode = true;
    hooks.settings[s].useHandCursor = false;
    draw();
    view().onMouseMove(15, 15, false, false);
    EXPECT_EQ(view().computeCursor(), 2) << "over a button";
    view().onMouseMove(45, 15, false, false);
    EXPECT_EQ(list->trackedButton(1), s);
    EXPECT_EQ(view().computeCursor(), 1) << "a button-mode sprite whose useHandCursor is false";
    view().onMouseMove(80, 50, false, false);
    EXPECT_EQ(view().computeCursor(), 1) << "over nothing";
    // The order is left, right, top, bottom, so this is 40 by 30 pixels in twips. The pointer is
    // still at (80, 50), and the cursor is computed afresh from the rectangle without another
    // move.
    list->zoomRect = SRECT { 0, 20 * 40, 0, 20 * 30 };
    EXPECT_EQ(view().computeCursor(), 3) << "the empty part of a zoomed view";
    list->zoomRect = SRECT();
    (void)b;
}

TEST_F(ButtonTrackingTest, ADragStaysWithinItsBoundsInTwips)
{
    SObject* s = sprite("s", 0, 0, 10);
    draw();
    // A window larger than the stage: the pointer may leave the stage.
    view().setClient(std::make_unique<ViewClient>(400, 300));
    press(5, 5);
    clocked()->drag().startDrag(s, false, true, 10, 20, 10 + 100, 20 + 50);
    // The bounds are given in pixels as left, top, right, bottom but stored as left, right, top,
    // bottom in twips: 10, 20, 110, 70 become 200, 2200, 400, 1400.
    EXPECT_EQ(mouse().dragBounds, (SRECT { 200, 2200, 400, 1400 }));
    struct Move {
        int32_t x, y;
        int32_t tx, ty;
    };
    // The pointer started at (5, 5), the node at (0, 0); from there the node
    // keeps the offset but never leaves x 200..2200 and y 400..1400 twips.
    const Move moves[]
        = { { 4, 4, 200, 400 }, { 30, 40, 500, 700 }, { 200, 200, 2200, 1400 }, { 30, 40, 500, 700 } };
    // At (30, 40) the pointer has gone 25 and 35 pixels, so the node is at 500, 700. At (200, 200)
    // it would be at 3900 and is held at 2200, 1400. The repeated move shows that clamping does
    // not use up the offset.
    for (const Move& move : moves) {
        view().onMouseMove(move.x, move.y, false, false);
        EXPECT_EQ(s->matrix.tx, move.tx) << move.x << "," << move.y;
        EXPECT_EQ(s->matrix.ty, move.ty) << move.x << "," << move.y;
    }
    clocked()->drag().stopDrag();
    EXPECT_FALSE(mouse().dragging);
}

// Dropped over a clip of older content, the drag also names the clip by its
// target path; over newer content's, it names none.
TEST_F(ButtonTrackingTest, ADropOverALegacyClipNamesItsTargetPath)
{
    SObject* dragged = sprite("dragged", 0, 0, 10);
    SObject* target = sprite("target", 30, 30, 10);
    ScriptThread timeline(player());
    timeline.setMovie(player()->rootMovie());
    timeline.setRootObject(target);
    target->setThread(&timeline);
    target->setName(player()->internString("cone"));
    draw();
    for (bool tx3 : { false, true }) {
        player()->rootMovie()->setTX3(tx3);
        press(5, 5);
        clocked()->drag().startDrag(dragged, true, false, 0, 0, 0, 0);
        view().onMouseMove(35, 35, false, false);
        clocked()->drag().stopDrag();
        // The drop target is the innermost object under the pointer, the shape inside the sprite,
        // while the legacy path names the clip that holds it.
        EXPECT_EQ(mouse().dropTarget(), target->firstChild()) << tx3;
        EXPECT_EQ(mouse().legacyDropTarget, tx3 ? "" : "/cone") << tx3;
        view().onMouseUp(35, 35, 1);
    }
    // The thread is a local of this test and the node outlives it, so the node must let go of it
    // before it is destroyed.
    target->setThread(nullptr);
}

TEST_F(ButtonTrackingTest, OutOfRangeDragBoundsSaturate)
{
    SObject* s = sprite("s", 0, 0, 10);
    const double inf = std::numeric_limits<double>::infinity();
    clocked()->drag().startDrag(s, true, true, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e10);
    // Infinity and 1e300 stop at the int32 limits. The top, not a number, becomes 0 and the
    // bottom, -1e10, becomes INT32_MIN; as that puts them upside down, they are stored swapped.
    EXPECT_EQ(mouse().dragBounds, (SRECT { INT32_MIN, INT32_MAX, INT32_MIN, 0 }));
    clocked()->drag().stopDrag();
}

TEST_F(ButtonTrackingTest, UnderMouseLockPressesReportTheOriginAndHitNothing)
{
    SObject* b = button("b", 10, 10, 20);
    draw();
    // Outside full screen the lock does not hold.
    view().setMouseLock(true);
    EXPECT_FALSE(view().isMouseLocked());
    view().client().setFullScreen(true);
    view().setMouseLock(true);
    ASSERT_TRUE(view().isMouseLocked());
    view().onMouseDown(15, 15, 1);
    EXPECT_EQ(list->trackedButton(1), nullptr) << "the button was not hit";
    (void)b;
    EXPECT_EQ(mouse().mousePosition.x, 0);
    EXPECT_EQ(mouse().mousePosition.y, 0);
    view().onMouseUp(15, 15, 1);
    EXPECT_EQ(events(), "mouseDown@stage#1 mouseUp@stage#1 click@stage#1");
    EXPECT_EQ(view().computeCursor(), 0);
    // Leaving full screen ends the lock.
    view().client().setFullScreen(false);
    EXPECT_FALSE(view().isMouseLocked());
}

// A platform that shows a cursor is handed each cursor a transition
// decides; mouse lock needs full screen and the player's permission, and
// the player hears when it begins and ends.
TEST_F(ButtonTrackingTest, TheCursorAndTheMouseLockReachThePlayer)
{
    class CursorClient final : public ViewClient {
    public:
        using ViewClient::ViewClient;
        bool showsCursor() const override { return true; }
    };
    SObject* b = button("b", 10, 10, 20);
    draw();
    view().setClient(std::make_unique<CursorClient>(200, 150));
    ClockedPlayer& player = *clocked();
    view().onMouseMove(15, 15, false, false);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(player.cursorKinds.empty());
    EXPECT_EQ(player.cursorKinds.back(), 2) << "over the button";
    view().onMouseMove(80, 50, false, false);
    EXPECT_EQ(player.cursorKinds.back(), 1) << "off it";

    struct Case {
        const char* what;
        bool fullScreen, allowed, locked;
    };
    // The order matters: the last case leaves the lock held, and the checks after the loop start
    // from that.
    const Case cases[] = {
        { "outside full screen", false, true, false },
        { "refused by the player", true, false, false },
        { "full screen and allowed", true, true, true },
    };
    for (const Case& c : cases) {
        view().client().setFullScreen(c.fullScreen);
        player.allowsMouseLock = c.allowed;
        player.lockNotices.clear();
        view().setMouseLock(true);
        EXPECT_EQ(view().isMouseLocked(), c.locked) << c.what;
        // The count comes first, so this is one true notice when the lock is gained and an empty
        // list when it is refused.
        EXPECT_EQ(player.lockNotices, std::vector<bool>(c.locked ? 1 : 0, true)) << c.what;
    }
    EXPECT_EQ(player.cursorKinds.back(), 0) << "no cursor under the lock";
    player.lockNotices.clear();
    view().client().setFullScreen(false);
    EXPECT_FALSE(view().isMouseLocked());
    // The braces make a list holding one false; in parentheses it would be read as a length of 0.
    EXPECT_EQ(player.lockNotices, std::vector<bool> { false });
    EXPECT_EQ(player.cursorKinds.back(), 1) << "the cursor is back";
    (void)b;
}

} // namespace
