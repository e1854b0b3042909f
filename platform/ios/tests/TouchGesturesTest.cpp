// platform/ios/tests/TouchGesturesTest.cpp: the transform gesture's
// thresholds and which kinds exclude which (the stage view's fingers make
// the transforms: platform/ios/input/tests/CTStageViewTouchesTest.cpp).
#include "platform/ios/TouchGestures.h"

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
    // The -90 makes a turn of 0 degrees the identity: sin is -1 and cos 0, so with no growth to0
    // is (0, 0) and to1 is (100, 0), up to rounding.
    const double a = (-90 + degrees) * std::numbers::pi / 180;
    // Each finger takes half of grow, so a grow of 16 puts them 116 apart while their midpoint
    // stays at (50, 0) and no pan is mixed in.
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
    // The cases come in pairs on either side of each limit: the limit itself starts nothing, a
    // little more does. The last one has both fingers on one point, which gives no distance or
    // angle to compare, so only its 35 points of travel count.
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
        // A fresh state for each case, because a kind once recognised would carry over and shut
        // out others.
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
    // 30 degrees and 60 points are both far past their limits, so only the pan already under way
    // can keep them out.
    panning.addTransform(turnedAndGrown(30, 60));
    EXPECT_EQ(panning.recognised(), GestureState::kPan);

    GestureState zooming;
    zooming.begin();
    zooming.addTransform(turnedAndGrown(0, 20));
    // The midpoint travels from 50 to 140, well past the pan's limit, while the fingers end 120
    // apart, so a pan would start here were the zoom not already recognised.
    zooming.addTransform(TouchTransform({ 0, 0 }, { 80, 0 }, { 100, 0 }, { 200, 0 }));
    EXPECT_EQ(zooming.recognised(), GestureState::kZoom);
}

} // namespace tvmplus::iostest::gestures
