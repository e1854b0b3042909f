// platform/ios/app/tests/StandaloneViewControllerTest.cpp: the root view
// controller's stage load, the orientations it allows and the turns it
// follows.
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/app/CTStandaloneViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace standalonecontrollertest {

class StandaloneViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainRunLoop::main().reset();
        CTStandaloneViewController::Host host;
        host.orientationChanging = [this](const char* before, const char* after) {
            events.push_back(std::string("changing ") + before + " " + after);
            return prevent;
        };
        host.orientationChange = [this](const char* before, const char* after) {
            events.push_back(std::string("change ") + before + " " + after);
        };
        host.turnWindow = [this](int64_t orientation) { turns.push_back(orientation); };
        host.stageShown = [this] { ++shown; };
        host.fullScreenChanged
            = [this](bool fullScreen) { events.push_back(fullScreen ? "fullScreen on" : "fullScreen off"); };
        controller.setHost(host);
        CTStandaloneViewController::hideStatusBar(false);
    }
    void TearDown() override
    {
        MainRunLoop::main().reset();
        CTStandaloneViewController::hideStatusBar(false);
    }
    void showStage()
    {
        controller.stageLoaded();
        MainRunLoop::main().runTurn(1);
    }

    CTStandaloneViewController controller;
    std::vector<std::string> events;
    std::vector<int64_t> turns;
    bool prevent = false;
    int shown = 0;
};

TEST_F(StandaloneViewControllerTest, TheStageShowsOnTheTurnAfterItLoadsAndTakesThePendingOrientation)
{
    controller.setOrientation(3);
    EXPECT_EQ(controller.pendingOrientation(), 3);
    EXPECT_EQ(controller.orientation(), 1) << "before the stage shows it only records";
    EXPECT_TRUE(turns.empty());
    controller.stageLoaded();
    EXPECT_FALSE(controller.isStageLoaded());
    MainRunLoop::main().runTurn(1);
    EXPECT_TRUE(controller.isStageLoaded());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(controller.orientation(), 3);
    EXPECT_EQ(turns, (std::vector<int64_t> { 3 }));
    EXPECT_EQ(events, (std::vector<std::string> { "change default rotatedRight" }));
}

TEST_F(StandaloneViewControllerTest, TheAllowedOrientationsFollowTheAspectRatio)
{
    EXPECT_EQ(CTStandaloneViewController::windowOrientations("landscape", 1, nullptr), 30u);
    EXPECT_EQ(CTStandaloneViewController::windowOrientations("portrait", 1, nullptr), 6u);
    EXPECT_EQ(CTStandaloneViewController::windowOrientations("", 0, nullptr), 30u);
    controller.setAspectRatio(1);
    EXPECT_EQ(CTStandaloneViewController::windowOrientations("landscape", 3, &controller), 30u);
    showStage();
    controller.setAspectRatio(2);
    controller.setOrientation(4);
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 16u) << "only its own landscape";
    controller.setAutoOrients(true);
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 24u);
}

TEST_F(StandaloneViewControllerTest, OlderContentMayPreventADeviceTurnAndNewerContentOnlyHearsIt)
{
    controller.setAutoOrients(true);
    showStage();
    prevent = true;
    controller.setApiLevel(23);
    EXPECT_FALSE(controller.deviceDidRotate(3));
    EXPECT_EQ(controller.orientation(), 1);
    EXPECT_EQ(events, (std::vector<std::string> { "changing default rotatedRight" }));
    events.clear();
    controller.setApiLevel(25);
    EXPECT_TRUE(controller.deviceDidRotate(3));
    EXPECT_EQ(controller.orientation(), 3);
    EXPECT_EQ(controller.deviceOrientation(), 3);
    EXPECT_EQ(events,
        (std::vector<std::string> { "changing default rotatedRight", "change default rotatedRight" }));
    EXPECT_EQ(turns, (std::vector<int64_t> { 3 }));
}

TEST_F(StandaloneViewControllerTest, AnInterfaceThatDoesNotAutoOrientStaysWhereItIs)
{
    showStage();
    EXPECT_FALSE(controller.deviceDidRotate(3));
    EXPECT_TRUE(events.empty());
    controller.setAutoOrients(true);
    controller.setAspectRatio(1);
    EXPECT_FALSE(controller.deviceDidRotate(4)) << "a portrait interface keeps out of the landscapes";
    EXPECT_TRUE(controller.deviceDidRotate(2));
    EXPECT_EQ(controller.orientation(), 2);
}

TEST_F(StandaloneViewControllerTest, FullScreenHidesTheStatusBarOnceAndDefersTheScreenEdges)
{
    showStage();
    EXPECT_EQ(controller.preferredScreenEdgesDeferringSystemGestures(), 0u);
    controller.setFullScreen(true);
    controller.setFullScreen(true);
    EXPECT_TRUE(controller.isFullScreen());
    EXPECT_EQ(controller.preferredScreenEdgesDeferringSystemGestures(), 15u);
    controller.setFullScreen(false);
    EXPECT_FALSE(controller.isFullScreen());
    EXPECT_EQ(events, (std::vector<std::string> { "fullScreen on", "fullScreen off" }));
}

// Asked while a turn runs, full screen waits for its end. The status bar
// the turn hides meanwhile is back before the change is weighed, so the
// change is the one content asked for.
TEST_F(StandaloneViewControllerTest, FullScreenAskedDuringATurnIsMadeWhenTheTurnEnds)
{
    showStage();
    CTStandaloneViewController::Host host;
    host.turnWindow = [this](int64_t) {
        controller.setFullScreen(true);
        events.push_back(controller.isFullScreen() ? "turning in full screen" : "turning");
    };
    host.orientationChange = [this](const char*, const char*) {
        events.push_back(controller.isFullScreen() ? "turned in full screen" : "turned");
    };
    host.fullScreenChanged
        = [this](bool fullScreen) { events.push_back(fullScreen ? "fullScreen on" : "fullScreen off"); };
    controller.setHost(host);
    controller.setOrientation(3);
    EXPECT_EQ(controller.orientation(), 3);
    EXPECT_TRUE(controller.isFullScreen());
    EXPECT_EQ(events, (std::vector<std::string> { "turning", "fullScreen on", "turned in full screen" }));
}

} // namespace standalonecontrollertest
