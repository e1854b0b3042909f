// platform/ios/app/tests/CTDefaultImageViewControllerTest.cpp: the launch
// picture follows the first usable orientation report only, and goes with
// the stage or to the window shell.
#include "platform/ios/app/CTDefaultImageViewController.h"

#include "platform/ios/CTAppDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tvmplus::platformtest::defaultimage {

// Both kinds of call go into one list, so tests can check their order as well as their number: the
// status bar is turned before the launch orientation is stored.
class Recorder : public LaunchOrientationSink {
public:
    std::vector<std::string> calls;
    void setStatusBarOrientation(int32_t orientation) override
    {
        calls.push_back("statusBar " + std::to_string(orientation));
    }
    void storeLaunchOrientation(int32_t orientation) override
    {
        calls.push_back("launch " + std::to_string(orientation));
    }
};

// The order of the members matters: the selection is built from the descriptor, and the controller
// from the selection and the recorder, so each must be declared after what it uses.
class CTDefaultImageViewControllerTest : public testing::Test {
protected:
    // A 667-point phone in portrait.
    static LaunchImageDevice phone()
    {
        LaunchImageDevice device;
        device.model = "iPhone";
        device.screenWidth = 667;
        device.screenHeight = 375;
        return device;
    }

    CTAppDescriptor m_descriptor;
    // The function stands in for the bundle's contents: just these two pictures exist, one upright
    // and one landscape.
    CTLaunchImage m_selection { m_descriptor, phone(), [](const std::string& name) {
                                   return name == "Default-375w-667h.png"
                                       || name == "Default-Landscape-375w-667h.png";
                               } };
    Recorder m_application;
    CTDefaultImageViewController m_controller { m_selection, m_application };
};

// Face up (5) is no usable orientation: the launch picture and orientation
// stay as loaded. The first landscape report follows; the next changes
// nothing.
TEST_F(CTDefaultImageViewControllerTest, OnlyTheFirstUsableReportIsFollowed)
{
    m_controller.loadView(true, false);
    EXPECT_EQ(m_controller.defaultImageView(), (LaunchImage { "Default-375w-667h.png", 0 }));
    // Unknown (0), face up (5) and face down (6) don't say which way the screen is turned. They
    // also must not use up the one report that is followed.
    for (const int32_t unusable : { 0, 5, 6 })
        m_controller.deviceDidRotate(unusable);
    EXPECT_EQ(m_controller.defaultImageView(), (LaunchImage { "Default-375w-667h.png", 0 }));
    EXPECT_EQ(m_application.calls, std::vector<std::string> { "launch 1" });
    EXPECT_TRUE(m_controller.listeningForRotation());

    // Landscape changes the picture, the status bar and the stored orientation together, and ends
    // the listening; the portrait report after it therefore changes none of them.
    m_controller.deviceDidRotate(3);
    EXPECT_EQ(m_controller.defaultImageView(), (LaunchImage { "Default-Landscape-375w-667h.png", 0 }));
    m_controller.deviceDidRotate(1);
    EXPECT_EQ(m_controller.defaultImageView(), (LaunchImage { "Default-Landscape-375w-667h.png", 0 }));
    EXPECT_EQ(m_application.calls, (std::vector<std::string> { "launch 1", "statusBar 3", "launch 3" }));
    EXPECT_FALSE(m_controller.listeningForRotation());
}

TEST_F(CTDefaultImageViewControllerTest, ThePictureGoesToTheShellOrWithTheStage)
{
    // With false as the first argument, loading stores no launch orientation, unlike the "launch
    // 1" of the other test.
    m_controller.loadView(false, false);
    EXPECT_TRUE(m_application.calls.empty());
    // Detaching hands the picture over once; a second call finds none.
    EXPECT_EQ(m_controller.detachImageView(), (LaunchImage { "Default-375w-667h.png", 0 }));
    EXPECT_EQ(m_controller.detachImageView(), std::nullopt);
    // Once detached, a rotation shows nothing here.
    m_controller.deviceDidRotate(3);
    EXPECT_EQ(m_controller.defaultImageView(), std::nullopt);
    // The launch completes even though the picture has already gone to the shell.
    m_controller.stageLoaded();
    EXPECT_TRUE(m_controller.hasLaunchCompleted());

    CTDefaultImageViewController second(m_selection, m_application);
    second.loadView(false, false);
    // Here nobody detached the picture, so the loaded stage removes it.
    second.stageLoaded();
    EXPECT_EQ(second.defaultImageView(), std::nullopt);
    EXPECT_TRUE(second.hasLaunchCompleted());
}

} // namespace tvmplus::platformtest::defaultimage
