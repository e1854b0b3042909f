// platform/ios/input/tests/CTStageViewTouchesTest.cpp: the stage view's
// touch road and the gestures it recognises, from the events of the
// fingers to what the player's entries receive.
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/input/CTStageView.h"
#include "player/input/TouchInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace stageviewtouchestest {

// What the entries receive, one word each.
class Entries final : public CTStageView::InputEntries {
public:
    void mouse(int32_t kind, double x, double y) override
    {
        static const char* const kKinds[] = { "down", "up", "move" };
        add(std::string(kKinds[kind]) + "(" + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")");
        if (kind == 1 && onMouseUp)
            std::exchange(onMouseUp, nullptr)();
    }
    void touch(const TouchEventData& r) override
    {
        records.push_back(r);
        if (logTouches)
            add("touch#" + std::to_string(r.id - firstId) + ":" + std::to_string(r.stage)
                + (r.primaryPoint ? "*" : ""));
    }
    void gesture(GestureEventData& g) override
    {
        char line[160];
        std::snprintf(line, sizeof line, "%s:%d@%d,%d s%.3f r%.1f o%.1f,%.1f%s", g.type + 7, g.phase,
            g.point[0], g.point[1], double(g.scaleX), double(g.rotation), double(g.offsetX),
            double(g.offsetY), g.velocity > 0 ? " v+" : "");
        add(line);
    }
    void doubleClick(double x, double y) override
    {
        add("double(" + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")");
    }
    uint64_t timestampMillis() override { return 7; }

    std::string log;
    // Runs inside the next mouse release.
    std::function<void()> onMouseUp;
    bool logTouches = false;
    int32_t firstId = 0;
    std::vector<TouchEventData> records;

private:
    void add(const std::string& what) { log += (log.empty() ? "" : " ") + what; }
};

class CTStageViewTouchesTest : public ::testing::Test {
protected:
    CTStageViewTouchesTest()
    {
        MainRunLoop::main().reset();
        view = std::make_unique<CTStageView>(CTStageView::Rect { 0, 0, 640, 480 });
        view->setContentSize(640, 480);
        view->setInputEntries(&entries);
    }
    ~CTStageViewTouchesTest() override
    {
        view.reset();
        MainRunLoop::main().reset();
        CTUtilities::resetForTesting();
    }
    // The screen's scale the view works at (decided once a process; made
    // again here).
    static void useScreenScale(int32_t scale)
    {
        CTUtilities::resetForTesting();
        DeviceDescription device = PlatformCapabilities::device();
        const DeviceDescription saved = device;
        device.screenScale = scale;
        PlatformCapabilities::setDevice(device);
        CTAppDescriptor descriptor;
        descriptor.setValue("CTRequestedDisplayResolution", CTAppDescriptor::Value::ofText("high"));
        CTAppDescriptor::setActive(&descriptor);
        (void)CTUtilities::scale();
        CTAppDescriptor::setActive(nullptr);
        PlatformCapabilities::setDevice(saved);
    }

    struct Finger {
        int n;
        double x;
        double y;
        int32_t taps = 1;
    };
    // One event of fingers in a phase at time now (a begin makes them).
    void event(UITouch::Phase phase, std::initializer_list<Finger> fingers)
    {
        UIEvent e;
        for (const Finger& f : fingers) {
            auto& touch = touches[f.n];
            if (!touch)
                touch = std::make_unique<UITouch>(CGPoint { f.x, f.y }, now);
            touch->change(phase, { f.x, f.y }, now, f.taps);
            e.changed.push_back(touch.get());
        }
        for (auto& [n, touch] : touches)
            if (touch)
                e.allTouches.push_back(touch.get());
        switch (phase) {
        case UITouch::Phase::Began:
            view->touchesBegan(e);
            break;
        case UITouch::Phase::Moved:
            view->touchesMoved(e);
            break;
        case UITouch::Phase::Cancelled:
            view->touchesCancelled(e);
            for (const Finger& f : fingers)
                touches.erase(f.n);
            break;
        default:
            view->touchesEnded(e);
            for (const Finger& f : fingers)
                touches.erase(f.n);
            break;
        }
    }
    void down(std::initializer_list<Finger> f) { event(UITouch::Phase::Began, f); }
    void move(std::initializer_list<Finger> f) { event(UITouch::Phase::Moved, f); }
    void up(std::initializer_list<Finger> f) { event(UITouch::Phase::Ended, f); }
    void cancel(std::initializer_list<Finger> f) { event(UITouch::Phase::Cancelled, f); }
    // Time passes and the main run loop's timers that are due fire.
    void wait(double seconds)
    {
        now += seconds;
        MainRunLoop::main().runTurn(now * 1000, false);
    }

    Entries entries;
    std::unique_ptr<CTStageView> view;
    std::map<int, std::unique_ptr<UITouch>> touches;
    double now = 0;
};

TEST_F(CTStageViewTouchesTest, TheEarlierOfTwoFingersInOneEventIsTheMouse)
{
    entries.logTouches = true;
    down({ { 1, 50, 50 } });
    entries.firstId = entries.records.back().id;
    up({ { 1, 50, 50 } });
    entries.log.clear();
    // Finger 3 landed first by its time, though the event lists it last.
    touches[3] = std::make_unique<UITouch>(CGPoint { 30, 40 }, now - 0.01);
    UIEvent both;
    touches[2] = std::make_unique<UITouch>(CGPoint { 10, 20 }, now);
    both.changed = { touches[2].get(), touches[3].get() };
    both.allTouches = both.changed;
    view->touchesBegan(both);
    EXPECT_EQ(entries.log, "down(30,40) touch#1:3* touch#2:3");
    entries.log.clear();
    // A finger landing later is never the mouse; lifting the first ends it.
    down({ { 4, 90, 90 } });
    move({ { 4, 91, 91 } });
    up({ { 3, 31, 41 } });
    move({ { 2, 11, 21 } });
    up({ { 2, 11, 21 }, { 4, 91, 91 } });
    // The last two lift together: a two-finger tap where they began.
    EXPECT_EQ(entries.log,
        "touch#3:3 touch#3:1 up(31,41) touch#1:4* touch#2:1 touch#2:4 touch#3:4 "
        "TwoFingerTap:8@50,55 s1.000 r0.0 o0.0,0.0")
        << "each finger keeps its id; the first's end is the mouse's";
    EXPECT_EQ(view->trackedTouchCount(), 0u);
}

TEST_F(CTStageViewTouchesTest, ADoubleTapClicksTwiceAndAnEndWithNoFingersChangesNothing)
{
    down({ { 1, 5, 6 } });
    up({ { 1, 5, 6, 2 } });
    EXPECT_EQ(entries.log, "down(5,6) up(5,6) double(5,6)");
    entries.log.clear();
    UITouch stray({ 1, 1 }, 0);
    stray.change(UITouch::Phase::Ended, { 1, 1 }, 0, 1);
    view->touchesCancelled(UIEvent { { &stray }, { &stray } });
    EXPECT_EQ(entries.log, "");
    EXPECT_EQ(view->touchesEndedRecursionDepth(), -1);
    EXPECT_EQ(view->activeTouchCount(), 0);
}

// A cancelled mouse finger releases the mouse where it last was.
TEST_F(CTStageViewTouchesTest, ACancelledFingerReleasesWhereItWas)
{
    down({ { 1, 30, 40 } });
    move({ { 1, 31, 41 } });
    cancel({ { 1, 31, 41 } });
    EXPECT_EQ(entries.log, "down(30,40) move(31,41) up(31,41)");
    EXPECT_EQ(view->trackedTouchCount(), 0u);
}

// An end that starts while another runs, once every finger is counted up,
// cuts the outer one short after its mouse: the fingers left get no end
// record, and the view forgets them all.
TEST_F(CTStageViewTouchesTest, AnEndInsideAnEndStopsItAfterTheMouse)
{
    entries.logTouches = true;
    down({ { 1, 10, 10 }, { 2, 50, 50 } });
    entries.firstId = entries.records.front().id;
    entries.log.clear();
    UIEvent both { { touches[1].get(), touches[2].get() }, { touches[1].get(), touches[2].get() } };
    for (UITouch* t : both.changed)
        t->change(UITouch::Phase::Ended, t->windowLocation(), now, 1);
    entries.onMouseUp = [&] {
        view->touchesEnded(both);
        EXPECT_EQ(view->touchesEndedRecursionDepth(), 0) << "inside the outer end";
    };
    view->touchesEnded(both);
    EXPECT_EQ(entries.log, "up(10,10)");
    EXPECT_EQ(view->trackedTouchCount(), 0u);
    EXPECT_EQ(view->touchesEndedRecursionDepth(), -1);
    touches.clear();
}

TEST_F(CTStageViewTouchesTest, AnEventOfOnlyNewFingersForgetsFingersThatNeverEnded)
{
    down({ { 1, 5, 5 }, { 2, 50, 50 } });
    // Their ends were lost: the next event knows of no other finger.
    touches.clear();
    entries.log.clear();
    down({ { 3, 70, 70 } });
    EXPECT_EQ(entries.log, "down(70,70)") << "the new finger is the mouse";
    EXPECT_EQ(view->trackedTouchCount(), 1u);
    EXPECT_EQ(view->activeTouchCount(), 1);
}

// The mouse finger may hover instead of pressing: its press waits 0.75 s
// and comes at its end if that is sooner; once it has hovered it is still
// the mouse, with no press.
TEST_F(CTStageViewTouchesTest, AMouseFingerThatMayHoverPressesLateOrNever)
{
    struct Delegate final : CTStageView::HoverDelegate {
        bool touchMayHover(const UITouch&) override { return true; }
        void touchDidHover(const UITouch&) override { ++hovers; }
        int hovers = 0;
    } delegate;
    view->setDelegate(&delegate);
    down({ { 1, 10, 10 } });
    EXPECT_EQ(entries.log, "");
    up({ { 1, 10, 10 } });
    EXPECT_EQ(entries.log, "down(10,10) up(10,10)");
    entries.log.clear();
    down({ { 2, 20, 20 } });
    wait(0.8);
    EXPECT_EQ(delegate.hovers, 1);
    move({ { 2, 22, 22 } });
    up({ { 2, 22, 22 } });
    EXPECT_EQ(entries.log, "move(22,22) up(22,22)");
    view->setDelegate(nullptr);
}

TEST_F(CTStageViewTouchesTest, AFingerHeldWhileTheViewMovesDoesNotJump)
{
    down({ { 1, 100, 200 } });
    // The view scrolls up by 80 points under the still finger.
    view->setTransform(CGAffineTransform::translation(0, -80));
    entries.log.clear();
    move({ { 1, 100, 200 } });
    EXPECT_EQ(entries.log, "move(100,200)");
}

TEST_F(CTStageViewTouchesTest, FullScreenPointsAreDividedByTheSmallerFitAndRounded)
{
    // A 480 x 320 pixel source in a 1024 x 768 window: 2.1333 across, 2.4
    // down. The source is held in twips (9600 x 6400) while the window and
    // the points are pixels: the fit is taken against its pixels, for a
    // point divided by a fit against twips lands 20 times off.
    const SRECT source { 0, 9600, 0, 6400 };
    const struct {
        CGPoint in;
        bool landscape;
        CGPoint out;
    } cases[] = {
        { { 100, 100 }, false, { 47, 47 } }, // 46.875
        { { 101, 33 }, false, { 47, 15 } }, // 47.34, 15.47
        { { 80, 48 }, true, { 50, 30 } }, // 768 x 1024: 1.6 across, 3.2 down
    };
    for (const auto& c : cases) {
        const CGPoint p = CTStageView::fitToFullScreen(c.in, 1024, 768, c.landscape, source);
        EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y << (c.landscape ? " landscape" : "");
    }
    EXPECT_EQ(CTStageView::fitToFullScreen({ 3, 4 }, 1024, 768, false, SRECT {}), (CGPoint { 3, 4 }));
}

// At screen scale 2: view points are the window's, reports come back in
// pixels at the whole points of the fingers' starting midpoint.
TEST_F(CTStageViewTouchesTest, TwoFingersSpreadingZoomFromTheirStartingMidpointUntilTheyLift)
{
    useScreenScale(2);
    down({ { 1, 100.5, 100 }, { 2, 200, 100 } });
    entries.log.clear();
    now = 0.1;
    move({ { 2, 217, 100 } }); // 17 points: not yet a gesture
    EXPECT_EQ(entries.log, "");
    for (double x : { 79.5, 79.5, 69.5 }) // 21 points; no change, no report; 10 more
        move({ { 1, x, 100 } });
    up({ { 1, 69.5, 100 } });
    up({ { 2, 217, 100 } });
    EXPECT_EQ(entries.log,
        "move(159,200) Zoom:2@300,200 s1.382 r0.0 o0.0,0.0" // 137.5 / 99.5 points
        " move(159,200) move(139,200) Zoom:1@300,200 s1.101 r0.0 o0.0,0.0" // (147.5 - 137.5) / 99.5 + 1
        " up(139,200) Zoom:4@300,200 s1.000 r0.0 o0.0,0.0") // and no two-finger tap
        << "the mouse moves in pixels";
}

TEST_F(CTStageViewTouchesTest, ALoneFingerSwipesOnceAlongOneAxis)
{
    down({ { 1, 100, 100 } });
    now = 0.2;
    move({ { 1, 164, 110 } });
    move({ { 1, 300, 110 } }); // one swipe a finger
    up({ { 1, 300, 110 } });
    down({ { 2, 100, 100 } });
    now = 0.4;
    move({ { 2, 164, 140 } }); // too far across
    move({ { 2, 100, 36 } }); // straight up
    up({ { 2, 100, 36 } });
    std::string gestures;
    for (size_t at = entries.log.find("Swipe"); at != std::string::npos;
         at = entries.log.find("Swipe", at + 1))
        gestures += entries.log.substr(at, entries.log.find(" v+", at) + 3 - at) + ";";
    EXPECT_EQ(gestures,
        "Swipe:8@100,100 s1.000 r0.0 o1.0,0.0 v+;"
        "Swipe:8@100,100 s1.000 r0.0 o0.0,-1.0 v+;");
}

TEST_F(CTStageViewTouchesTest, TwoFingersLiftedTogetherTapAtTheirStartingMidpoint)
{
    down({ { 1, 100, 100 }, { 2, 141, 161 } });
    move({ { 2, 145, 165 } });
    wait(0.3);
    entries.log.clear();
    up({ { 1, 100, 100 }, { 2, 145, 165 } });
    EXPECT_EQ(entries.log, "up(100,100) TwoFingerTap:8@120,130 s1.000 r0.0 o0.0,0.0");

    entries.log.clear();
    down({ { 3, 100, 100 }, { 4, 140, 160 } });
    wait(0.1);
    up({ { 3, 100, 100 } });
    wait(0.6); // the second lift comes too late
    up({ { 4, 140, 160 } });
    EXPECT_EQ(entries.log, "down(100,100) up(100,100)");
}

TEST_F(CTStageViewTouchesTest, TwoFingersMovingTogetherPanAndEndWithTheirLastDelta)
{
    down({ { 1, 100, 100 }, { 2, 200, 100 } });
    move({ { 1, 125, 100 }, { 2, 225, 100 } }); // both 25 points along in one event: a pan
    move({ { 2, 300, 100 } }); // spreading later zooms nothing
    up({ { 2, 300, 100 } });
    up({ { 1, 125, 100 } });
    EXPECT_EQ(entries.log,
        "down(100,100) move(125,100) Pan:2@150,100 s1.000 r0.0 o25.0,0.0"
        " Pan:1@150,100 s1.000 r0.0 o75.0,0.0" // the larger move: the second finger's 100
        " Pan:4@150,100 s1.000 r0.0 o0.0,0.0 up(125,100)");
}

} // namespace stageviewtouchestest
