// player/input/tests/MouseDispatchTest.cpp: what the view's pointer entry
// points send to script objects: moves, presses, releases and clicks with
// their timing, and the roll bookkeeping between objects.
#include "net/access/SecurityContext.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/input/MouseState.h"
#include "player/input/tests/PointerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class MouseDispatchTest : public PointerFixture { };

TEST_F(MouseDispatchTest, ASecondMoveToTheSamePointCountsOnlyWhenForced)
{
    sprite("a", 10, 10, 20);
    draw();
    EXPECT_TRUE(view().onMouseMove(15, 15, false, false));
    clearLog();
    EXPECT_FALSE(view().onMouseMove(15, 15, false, false));
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(view().onMouseMove(15, 15, true, false));
    EXPECT_EQ(events(), "mouseMove@a");
}

// The legacy "Mouse" object's listeners, the button tracking and the
// events, in the order a touch press runs them; each entry shows the
// tracking state it met (1 up, 2 over, 3 down).
TEST_F(MouseDispatchTest, ATouchPressRunsLegacyListenersTrackingAndEventsInOrder)
{
    SObject* b = button("b", 10, 10, 20);
    b->addFlags(SObject::kTX3Thread);
    // A button of script content is hit where its hit-test state lies:
    // here the square it shows.
    hooks.settings[b].hitTestState = b->firstChild();
    draw();
    static std::vector<std::string>* seen = nullptr;
    static DisplayList* tracked = nullptr;
    std::vector<std::string> entries;
    seen = &entries;
    tracked = list.get();
    const auto state = [] { return std::to_string(tracked->buttonTrack(1).state); };
    LegacyScriptObject* mouseObject = newObject();
    mouseObject->setMemberByName("broadcastMessage", object(nativeFunction([](LegacyNativeCall& call) {
        char* name = call.player->valueToNewCString(call.arguments[0]);
        seen->push_back(std::string("Mouse.") + name + ":" + std::to_string(tracked->buttonTrack(1).state));
        VHgc::systemFree(name);
    })),
        0);
    LegacyScriptObject* global = newObject();
    global->setMemberByName("Mouse", object(mouseObject), 0);
    static const int kDomain = 0;
    player()->domains.emplace_back(SecurityContext::create(gc(), &kDomain, 8), global);
    hooks.onEvent = [&](const char* type) { entries.push_back(std::string(type) + ":" + state()); };
    press(15, 15);
    EXPECT_EQ(entries,
        (std::vector<std::string> { "Mouse.onMouseMove:1", "mouseMove:2", "rollOver:2", "mouseOver:2",
            "Mouse.onMouseDown:2", "mouseDown:3" }));
    player()->domains.clear();
    seen = nullptr;
}

TEST_F(MouseDispatchTest, PressOnOneObjectAndReleaseOnAnotherIsNoClick)
{
    sprite("a", 0, 0, 20);
    sprite("b", 40, 0, 20);
    draw();
    clocked()->setRootMovieVersion(16);
    press(5, 5);
    view().onMouseMove(45, 5, false, false);
    clearLog();
    view().onMouseUp(45, 5, 1);
    EXPECT_EQ(events(), "mouseUp@b releaseOutside@a");
    // Older content hears no release outside.
    clocked()->setRootMovieVersion(15);
    press(5, 5);
    view().onMouseMove(45, 5, false, false);
    clearLog();
    view().onMouseUp(45, 5, 1);
    EXPECT_EQ(events(), "mouseUp@b");
}

TEST_F(MouseDispatchTest, TimedClicksBecomeADoubleClickWithin499Milliseconds)
{
    struct Case {
        const char* name;
        int32_t gap;
        bool moveBetween;
        bool enabled;
        const char* second;
    };
    const Case cases[] = {
        { "quick", 499, false, true, "mouseUp@a#2 doubleClick@a#2" },
        { "too slow", 500, false, true, "mouseUp@a click@a" },
        { "moved in between", 100, true, true, "mouseUp@a click@a" },
        { "not enabled", 100, false, false, "mouseUp@a click@a" },
    };
    SObject* a = sprite("a", 0, 0, 30);
    draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.settings[a].doubleClickEnabled = c.enabled;
        mouse().setLastClicked(nullptr);
        mouse().lastClickTime = 0;
        // The first click: the count -1 asks the player to time it.
        press(5, 5);
        view().onMouseUp(5, 5, -1);
        clocked()->now += c.gap;
        if (c.moveBetween)
            view().onMouseMove(6, 6, false, false);
        view().onMouseDown(6, 6, 1);
        clearLog();
        view().onMouseUp(6, 6, -1);
        EXPECT_EQ(events(), c.second);
        clocked()->now += 1000;
    }
}

TEST_F(MouseDispatchTest, MovingBetweenSiblingsRollsOnlyTheChildren)
{
    SObject* parent = sprite("p", 0, 0, 1);
    sprite("a", 0, 0, 20, parent);
    sprite("b", 30, 0, 20, parent);
    draw();
    view().onMouseMove(5, 5, false, false);
    EXPECT_EQ(events(), "mouseMove@a rollOver@a rollOver@p mouseOver@a");
    clearLog();
    view().onMouseMove(35, 5, false, false);
    EXPECT_EQ(events(), "mouseMove@b mouseOut@a<b rollOut@a<b rollOver@b<a mouseOver@b<a");
}

TEST_F(MouseDispatchTest, MovingOntoEmptyStageRollsOutAndMovesOnTheStage)
{
    sprite("a", 0, 0, 20);
    draw();
    view().onMouseMove(5, 5, false, false);
    clearLog();
    view().onMouseMove(60, 40, false, false);
    EXPECT_EQ(events(), "mouseMove@stage mouseOut@a rollOut@a");
    EXPECT_EQ(mouse().rollTarget(), nullptr);
}

TEST_F(MouseDispatchTest, AStillPointerFollowsContentThatMovesUnderIt)
{
    SObject* a = sprite("a", 0, 0, 20);
    draw();
    view().onMouseMove(5, 5, false, false);
    clearLog();
    // The frame's re-check of the pointer sends no "mouseMove".
    a->matrix.tx = 40 * 20;
    a->invalidate();
    draw();
    view().updatePointer();
    EXPECT_EQ(events(), "mouseOut@a rollOut@a");
}

// The player's pointer, which a display object's mouseX and mouseY read in
// its own space, is where the mouse last came to, in stage units: here the
// stage is shown at twice its size, so a view pixel is half a stage pixel.
TEST_F(MouseDispatchTest, ThePointerFollowsTheMouseInStageUnits)
{
    list->updateStageMatrix(
        SRECT { 0, kWidth * 20, 0, kHeight * 20 }, SRECT { 0, kWidth * 2, 0, kHeight * 2 }, 1, 0);
    SObject* a = sprite("a", 0, 0, 20);
    a->matrix.tx = 10 * 20;
    a->matrix.ty = 4 * 20;
    draw();
    // What the object reads, in its pixels.
    const auto local = [&] {
        SPOINT p = clocked()->pointerPosition();
        clocked()->coordinates().globalToLocal(a, p, false);
        return std::pair<double, double>(p.x / 20.0, p.y / 20.0);
    };
    using Point = std::pair<double, double>;
    press(30, 20);
    EXPECT_EQ(local(), Point(5, 6)) << "the press";
    // The legacy _xmouse and _ymouse read the same place.
    EXPECT_EQ(Point(clocked()->getLegacyDisplayProperty(a, 20), clocked()->getLegacyDisplayProperty(a, 21)),
        Point(5, 6));
    view().onMouseMove(50, 40, false, false);
    EXPECT_EQ(local(), Point(15, 16)) << "a drag";
    // Motion reported as deltas moves no place.
    view().onMouseMove(7, 7, false, true);
    EXPECT_EQ(local(), Point(15, 16)) << "deltas";
    view().onMouseUp(60, 30, 1);
    EXPECT_EQ(local(), Point(20, 11)) << "the release";
    // A press without a move before it: the listeners of the down read its
    // own place.
    Point heard;
    hooks.onEvent = [&](const char* type) {
        if (std::string(type) == "mouseDown")
            heard = local();
    };
    view().onMouseDown(80, 60, 1);
    EXPECT_EQ(heard, Point(30, 26));
    hooks.onEvent = nullptr;
}

} // namespace
