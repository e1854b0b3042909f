// platform/ios/app/tests/CTStageViewControllerTest.cpp: the stage view's
// scrolling above the soft keyboard: how far a field's rectangle moves the
// stage, the last of two requests winning, and the stage web view's hold.
#include "platform/ios/app/CTStageViewController.h"

#include <gtest/gtest.h>

namespace {

using Rect = CTStageViewController::Rect;

// A 480-point view whose lower 200 points the keyboard covers.
constexpr double kViewHeight = 480;
constexpr Rect kVisible { 0, 0, 320, 280 };

TEST(CTStageViewControllerTest, AFieldMovesTheStageUpToTheMiddleOfWhatShowsAndNoFurther)
{
    const struct {
        const char* name;
        Rect field;
        double shift;
    } cases[] = {
        { "inside", { 0, 100, 100, 30 }, 0 },
        { "at the visible part's foot", { 0, 250, 100, 30 }, 0 },
        { "below it, centred", { 0, 300, 100, 40 }, 180 },
        // Centred it would rise above its place.
        { "across its top", { 0, -20, 100, 40 }, 0 },
        // Never more than the view less the visible height.
        { "at the view's foot", { 0, 470, 100, 40 }, 200 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTStageViewController::shiftFor(c.field, kVisible, kViewHeight), c.shift) << c.name;
}

TEST(CTStageViewControllerTest, TheLastRequestWinsAndAnEqualOneStartsNoAnimation)
{
    CTStageViewController controller;
    controller.setViewHeight(kViewHeight);
    controller.scrollRectIntoView({ 0, 300, 100, 40 }, kVisible);
    EXPECT_EQ(controller.translationY(), -180);
    controller.scrollRectIntoView({ 0, 470, 100, 40 }, kVisible);
    EXPECT_EQ(controller.translationY(), -200) << "from the unscrolled place, not from the last move";
    EXPECT_EQ(controller.animations(), 2);
    controller.scrollRectIntoView({ 0, 470, 100, 40 }, kVisible);
    EXPECT_EQ(controller.animations(), 2) << "already there";
    EXPECT_FALSE(controller.isTextFieldTransforming());
    // The keyboard goes: both rectangles are the view's bounds.
    controller.scrollRectIntoView({ 0, 0, 320, kViewHeight }, { 0, 0, 320, kViewHeight });
    EXPECT_EQ(controller.translationY(), 0);

    controller.setStageWebViewScrolled(true);
    controller.scrollRectIntoView({ 0, 300, 100, 40 }, kVisible);
    EXPECT_EQ(controller.translationY(), 0) << "the web view holds the stage";
    EXPECT_EQ(controller.animations(), 3);
}

} // namespace
