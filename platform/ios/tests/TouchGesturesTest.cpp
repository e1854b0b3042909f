// platform/ios/tests/TouchGesturesTest.cpp: gestures recognised from the
// fingers the glue tracks: the transform gesture's thresholds and phases,
// the swipe, the two-finger tap.
#include "platform/ios/TouchGestures.h"
#include "platform/ios/TouchMouseGlue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace tvmplus::iostest::gestures {

// Two fingers 100 points apart about (50, 0), the line between them turned
// by degrees from the horizontal, and the second pair moved apart by grow.
TouchTransform turnedAndGrown(double degrees, double grow)
{
    const double a = (-90 + degrees) * std::numbers::pi / 180;
    const double r = 50 + grow / 2;
    const GesturePoint from0 { 0, 0 };
    const GesturePoint from1 { 100, 0 };
    const GesturePoint to0 { 50 + r * std::sin(a), -r * std::cos(a) };
    const GesturePoint to1 { 50 - r * std::sin(a), r * std::cos(a) };
    return TouchTransform(from0, to0, from1, to1);
}

TEST(TouchGesturesTest, EachKindStartsOnlyPastItsThreshold)
{
    struct Case {
        const char* what;
        TouchTransform transform;
        int32_t recognised;
    };
    Case cases[] = {
        { "6 degrees", turnedAndGrown(6, 0), GestureState::kNone },
        { "6.1 degrees", turnedAndGrown(6.1, 0), GestureState::kRotate },
        { "16 points apart", turnedAndGrown(0, 16), GestureState::kNone },
        { "17 points apart", turnedAndGrown(0, 17), GestureState::kZoom },
        { "both", turnedAndGrown(10, 30), GestureState::kZoom | GestureState::kRotate },
        { "20 points along", TouchTransform({ 0, 0 }, { 20, 0 }, { 100, 0 }, { 120, 0 }),
            GestureState::kNone },
        { "21 points along", TouchTransform({ 0, 0 }, { 21, 0 }, { 100, 0 }, { 121, 0 }),
            GestureState::kPan },
        { "one point", TouchTransform({ 5, 5 }, { 40, 5 }, { 5, 5 }, { 40, 5 }), GestureState::kPan },
    };
    for (Case& c : cases) {
        GestureState state;
        state.begin();
        state.addTransform(c.transform);
        EXPECT_EQ(state.recognised(), c.recognised) << c.what;
    }
    EXPECT_STREQ(transformGestureName(GestureState::kPan), "CTTransformGesturePan");
    EXPECT_STREQ(transformGestureName(3), "CTTransformGesture<?>");
}

TEST(TouchGesturesTest, PanAndTheOthersExcludeEachOther)
{
    GestureState panning;
    panning.begin();
    panning.addTransform(TouchTransform({ 0, 0 }, { 25, 0 }, { 100, 0 }, { 125, 0 }));
    panning.addTransform(turnedAndGrown(30, 60));
    EXPECT_EQ(panning.recognised(), GestureState::kPan);

    GestureState zooming;
    zooming.begin();
    zooming.addTransform(turnedAndGrown(0, 20));
    zooming.addTransform(TouchTransform({ 0, 0 }, { 80, 0 }, { 100, 0 }, { 200, 0 }));
    EXPECT_EQ(zooming.recognised(), GestureState::kZoom);
}

// The gestures the glue reports: type, phase, point and what they carry.
class GestureLog final : public TouchMouseGlue::PointerSink {
public:
    void mouseMove(int32_t, int32_t, bool) override { }
    void mouseDown(int32_t, int32_t, int32_t) override { }
    void mouseUp(int32_t, int32_t, int32_t) override { }
    void doubleClick(int32_t, int32_t, int32_t) override { }
    void gesture(const TouchMouseGlue::Gesture& g) override
    {
        char line[160];
        std::snprintf(line, sizeof line, "%s:%d@%d,%d s%.3f r%.1f o%.1f,%.1f%s;", g.type + 7, g.phase, g.x,
            g.y, double(g.scaleX), double(g.rotation), double(g.offsetX), double(g.offsetY),
            g.velocity > 0 ? " v+" : "");
        log += line;
    }
    std::string log;
};

// At screen scale 2: points are half the view's pixels, reports come back
// in pixels at the whole points of the fingers' starting midpoint.
TEST(TouchGesturesTest, TwoFingersSpreadingZoomFromTheirStartingMidpointUntilTheyLift)
{
    GestureLog sink;
    TouchMouseGlue glue(&sink);
    glue.setScreenScale(2);
    glue.touchBegan(1, 201, 200); // points (100.5, 100)
    glue.touchBegan(2, 400, 200);
    glue.setTime(0.1);
    glue.touchMoved(2, 434, 200); // 17 points: not yet a gesture
    glue.endOfEvent();
    EXPECT_EQ(sink.log, "");
    for (int32_t x : { 159, 159, 139 }) { // 21 points; no change, no report; 10 more
        glue.touchMoved(1, x, 200);
        glue.endOfEvent();
    }
    glue.touchEnded(1, 139, 200, 1);
    glue.touchEnded(2, 434, 200, 1);
    EXPECT_EQ(sink.log,
        "Zoom:2@300,200 s1.382 r0.0 o0.0,0.0;" // 137.5 / 99.5 points
        "Zoom:1@300,200 s1.101 r0.0 o0.0,0.0;" // (147.5 - 137.5) / 99.5 + 1
        "Zoom:4@300,200 s1.000 r0.0 o0.0,0.0;"); // and no two-finger tap
}

TEST(TouchGesturesTest, ALoneFingerSwipesOnceAlongOneAxis)
{
    GestureLog sink;
    TouchMouseGlue glue(&sink);
    glue.touchBegan(1, 100, 100);
    glue.setTime(0.2);
    glue.touchMoved(1, 164, 110);
    glue.touchMoved(1, 300, 110); // one swipe a finger
    glue.touchEnded(1, 300, 110, 1);
    glue.touchBegan(2, 100, 100);
    glue.setTime(0.4);
    glue.touchMoved(2, 164, 140); // too far across
    glue.touchMoved(2, 100, 36); // straight up
    glue.touchEnded(2, 100, 36, 1);
    EXPECT_EQ(sink.log,
        "Swipe:8@100,100 s1.000 r0.0 o1.0,0.0 v+;"
        "Swipe:8@100,100 s1.000 r0.0 o0.0,-1.0 v+;");
}

TEST(TouchGesturesTest, TwoFingersLiftedTogetherTapAtTheirStartingMidpoint)
{
    GestureLog sink;
    TouchMouseGlue glue(&sink);
    glue.touchBegan(1, 100, 100);
    glue.touchBegan(2, 141, 161);
    glue.touchMoved(2, 145, 165);
    glue.setTime(0.3);
    glue.touchEnded(1, 100, 100, 1);
    glue.touchEnded(2, 145, 165, 1);
    EXPECT_EQ(sink.log, "TwoFingerTap:8@120,130 s1.000 r0.0 o0.0,0.0;");

    sink.log.clear();
    glue.touchBegan(3, 100, 100);
    glue.touchBegan(4, 140, 160);
    glue.setTime(1);
    glue.touchEnded(3, 100, 100, 1);
    glue.setTime(1.6); // the second lift comes too late
    glue.touchEnded(4, 140, 160, 1);
    EXPECT_EQ(sink.log, "");
}

TEST(TouchGesturesTest, TwoFingersMovingTogetherPanAndEndWithTheirLastDelta)
{
    GestureLog sink;
    TouchMouseGlue glue(&sink);
    glue.touchBegan(1, 100, 100);
    glue.touchBegan(2, 200, 100);
    glue.touchMoved(1, 125, 100); // both 25 points along in one event: a pan
    glue.touchMoved(2, 225, 100);
    glue.endOfEvent();
    glue.touchMoved(2, 300, 100); // spreading later zooms nothing
    glue.endOfEvent();
    glue.touchEnded(2, 300, 100, 1);
    glue.touchEnded(1, 125, 100, 1);
    EXPECT_EQ(sink.log,
        "Pan:2@150,100 s1.000 r0.0 o25.0,0.0;"
        "Pan:1@150,100 s1.000 r0.0 o75.0,0.0;" // the larger move: the second finger's 100
        "Pan:4@150,100 s1.000 r0.0 o0.0,0.0;");
}

} // namespace tvmplus::iostest::gestures
