// platform/ios/app/tests/CTStandaloneViewTest.cpp: the root view's layout:
// the stage view filling it, the stage's size in points, the player's view
// drawn at once while the stage view has loaded but is not shown and on the
// next display otherwise, the colour around the stage (taken again as a
// turn starts), and the stage's best size in the key window.
#include "platform/ios/app/CTStandaloneView.h"
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/app/CTStandaloneViewController.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"

#include <gtest/gtest.h>

namespace standaloneviewtest {

class CTStandaloneViewTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        MainRunLoop::main().reset();
    }
    void TearDown() override
    {
        MainRunLoop::main().reset();
        PlayerFixture::TearDown();
    }
};

TEST_F(CTStandaloneViewTest, TheLayoutSizesTheStageViewAndDrawsAtOnceOnlyWhileTheStageLoads)
{
    CTStandaloneViewController controller;
    CTStandaloneView view({ 0, 0, 320, 480 }, controller);
    controller.setView(&view);
    ASSERT_EQ(controller.stageViewController(), &view.stageViewController());
    CTStageView& stage = view.stageView();
    EXPECT_EQ(stage.frame(), (CTStageView::Rect { 0, 0, 320, 480 }));
    EXPECT_FALSE(stage.autoScalesContent());
    EXPECT_EQ(view.backgroundColor(), CTStandaloneView::kInitialBackground);
    stage.setPlayer(player);
    player->setStageView(&stage);
    DisplayList& list = *player->mainDisplayList();
    const int now = list.redrawsNow;
    const int scheduled = list.redrawsScheduled;

    // Before the stage view has loaded: drawn on the next display, the
    // stage's size in whole points.
    view.setBounds({ 0, 0, 200.7, 150.2 });
    EXPECT_EQ(stage.frame(), (CTStageView::Rect { 0, 0, 200.7, 150.2 }));
    EXPECT_EQ(stage.contentWidth(), 200);
    EXPECT_EQ(stage.contentHeight(), 150);
    EXPECT_EQ(list.redrawsNow - now, 0);
    EXPECT_EQ(list.redrawsScheduled - scheduled, 1);

    // Loaded and not shown yet: at once, with the stage's colour around it.
    list.setBackgroundColor(int32_t(0xFF102030), -1);
    controller.stageLoaded();
    EXPECT_EQ(list.redrawsNow - now, 1);
    EXPECT_EQ(view.backgroundColor(), 0xFF102030u);
    view.updateLayout();
    EXPECT_EQ(list.redrawsNow - now, 2);

    // Shown, on the next turn: on the next display again.
    MainRunLoop::main().runTurn(1);
    ASSERT_TRUE(controller.isStageLoaded());
    view.layoutSubviews();
    EXPECT_EQ(list.redrawsNow - now, 2);
    EXPECT_EQ(list.redrawsScheduled - scheduled, 2);

    // A turn takes the stage's colour as it starts and lays the stage out
    // as it ends.
    list.setBackgroundColor(int32_t(0xFF405060), -1);
    controller.setOrientation(3);
    EXPECT_EQ(controller.orientation(), 3);
    EXPECT_EQ(view.backgroundColor(), 0xFF405060u);
    EXPECT_EQ(list.redrawsScheduled - scheduled, 3);
    ASSERT_TRUE(controller.rotationContext().has_value());
    EXPECT_EQ(view.bounds().width, controller.rotationContext()->newBounds().width) << "the turned bounds";
    EXPECT_EQ(view.bounds().height, controller.rotationContext()->newBounds().height);
    player->setStageView(nullptr);
    stage.setPlayer(nullptr);
    controller.setView(nullptr);
}

// The stage's content scaled to fit the key window (here the view's own
// bounds, with no application delegate) in portrait.
TEST_F(CTStandaloneViewTest, TheBestStageSizeFitsTheKeyWindow)
{
    CTStandaloneViewController controller;
    CTStandaloneView view({ 0, 0, 320, 480 }, controller);
    EXPECT_EQ(view.bestStageSizeForStageViewFrame().width, 0) << "no content yet";
    view.stageView().setContentSize(480, 320);
    const CTStandaloneView::Size best = view.bestStageSizeForStageViewFrame();
    EXPECT_DOUBLE_EQ(best.width, 320);
    EXPECT_DOUBLE_EQ(best.height, 320.0 * 320 / 480);
    view.centerStageView();
    EXPECT_EQ(view.stageView().frame().x, 0) << "portrait keeps the stage at the left";
}

} // namespace standaloneviewtest
