// platform/ios/input/tests/CTStageViewTest.cpp: the stage view's display
// timer (a display link while active, a quarter-second timer while
// inactive) and its layout.
#include "platform/ios/input/CTStageView.h"
#include "platform/ios/MainRunLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace stageviewtest {

class CTStageViewTest : public ::testing::Test {
protected:
    void SetUp() override { MainRunLoop::main().reset(); }
    void TearDown() override { MainRunLoop::main().reset(); }
};

TEST_F(CTStageViewTest, RestartingSwitchesBetweenTheDisplayLinkAndTheSlowTimer)
{
    CTStageView view;
    EXPECT_TRUE(view.hasDisplayLink());
    view.restartAnimation(1);
    EXPECT_FALSE(view.hasDisplayLink());
    EXPECT_DOUBLE_EQ(view.animationTimerInterval(), 250);
    // A second start while one runs makes none.
    view.startAnimation(0);
    EXPECT_FALSE(view.hasDisplayLink());
    view.restartAnimation(0);
    EXPECT_TRUE(view.hasDisplayLink());
    EXPECT_EQ(view.animationTimerInterval(), 0);
    view.stopAnimation();
    EXPECT_FALSE(MainRunLoop::main().hasPending());
}

TEST_F(CTStageViewTest, TheLayerIsCentredAndScaledOnlyWhenTheViewScalesItsContent)
{
    CTStageView view(CTStageView::Rect { 0, 0, 960, 640 });
    view.setContentSize(480, 320);
    EXPECT_EQ(view.layer().bounds, (CTStageView::Rect { 0, 0, 480, 320 }));
    EXPECT_DOUBLE_EQ(view.layer().positionX, 480);
    EXPECT_DOUBLE_EQ(view.layer().positionY, 320);
    EXPECT_DOUBLE_EQ(view.layer().scaleX, 1);
    view.setAutoScalesContent(true);
    view.setContentSize(480, 320);
    EXPECT_DOUBLE_EQ(view.layer().scaleX, 2);
    EXPECT_DOUBLE_EQ(view.layer().scaleY, 2);
}

TEST_F(CTStageViewTest, AFullScreenSourceIsFittedIntoTheWindow)
{
    const CTStageView::Rect window { 0, 0, 1024, 768 };
    const struct {
        SRECT source;
        bool landscapeBelow8;
        CTStageView::Rect expected;
    } cases[] = {
        // Wider than high: full width, centred vertically.
        { SRECT { 0, 480, 0, 320 }, false, { 0, 42.5, 1024, 683 } },
        // Higher than wide: full height, centred across.
        { SRECT { 0, 320, 0, 480 }, false, { 256, 0, 512, 768 } },
        // No source: the window's bounds.
        { SRECT {}, false, window },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTStageView::fullScreenFrame(window, 1024, 768, c.source, c.landscapeBelow8), c.expected)
            << c.source.xmax << "x" << c.source.ymax;
}

// Out of full screen (here without a player) the root view takes the key
// window's bounds as the view's transform moves them, and lays the player
// out again at once.
TEST_F(CTStageViewTest, OutOfFullScreenTheRootViewTakesTheTransformedWindowBounds)
{
    using Rect = CTStageView::Rect;
    struct Root final : CTStageView::RootView {
        Rect keyWindowBounds() const override { return { 0, 0, 320, 480 }; }
        void setFrame(const Rect& r) override { frame = r; }
        void updateLayout(bool stageLoading) override { layouts.push_back(stageLoading); }
        Rect frame;
        std::vector<bool> layouts;
    } root;
    CTStageView view;
    view.updateFullScreenRect(); // no root view: nothing to place
    view.setRootView(&root);
    // Moved up for a field the keyboard would cover.
    view.setTransform(CGAffineTransform { 1, 0, 0, 1, 0, -50 });
    view.updateFullScreenRect();
    EXPECT_EQ(root.frame, (Rect { 0, -50, 320, 480 }));
    EXPECT_EQ(root.layouts, std::vector<bool> { true });
}

TEST_F(CTStageViewTest, BoundsAreTheHeadersUntilTheViewIsLaidOut)
{
    CTStageView view;
    view.setHeaderSizeSource([](double& w, double& h) {
        w = 550;
        h = 400;
    });
    EXPECT_DOUBLE_EQ(view.bounds().width, 550);
    view.setFrame(CTStageView::Rect { 0, 0, 1024, 768 });
    EXPECT_DOUBLE_EQ(view.bounds().width, 1024);
    EXPECT_DOUBLE_EQ(view.bounds().height, 768);
}

// The view's own answers, and a load that sizes the layer again for a
// frame set while the content size was unknown.
TEST_F(CTStageViewTest, TheViewKeepsItsOrientationAndResizesItsLayerAsItLoads)
{
    CTStageView view;
    EXPECT_TRUE(view.canBecomeFirstResponder());
    view.updateOrientation(3);
    EXPECT_EQ(view.currentOrientation(), 3);
    view.setFrame(CTStageView::Rect { 0, 0, 400, 300 });
    view.setContentSize(200, 150);
    EXPECT_DOUBLE_EQ(view.contentWidth(), 200);
    EXPECT_DOUBLE_EQ(view.contentHeight(), 150);
    view.setAutoScalesContent(true);
    EXPECT_DOUBLE_EQ(view.layer().scaleX, 1) << "not scaled while it did not scale its content";
    int loads = 0;
    view.setLoadListener([&] { ++loads; });
    view.didLoad();
    EXPECT_DOUBLE_EQ(view.layer().scaleX, 2);
    EXPECT_DOUBLE_EQ(view.layer().positionX, 200);
    EXPECT_EQ(loads, 1);
    // Without a player there is nothing to pause.
    view.pause();
    view.resume();
    EXPECT_EQ(view.player(), nullptr);
}

} // namespace stageviewtest
