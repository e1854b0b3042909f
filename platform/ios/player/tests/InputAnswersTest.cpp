// platform/ios/player/tests/InputAnswersTest.cpp: what the platform's
// player answers of its input: the input modes it supports and starts in,
// its touch points and gestures, and its cursor and keyboards.
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"

#include <gtest/gtest.h>

namespace {

using InputAnswersTest = PlayerFixture;

TEST_F(InputAnswersTest, TouchPointAndGestureWithGestureSelectedAtCreation)
{
    CTPlayer& p = *player;
    EXPECT_EQ(p.getInputMode(), uint32_t(TouchState::kGesture));
    EXPECT_EQ(p.supportedInputModes(), 3u);
    EXPECT_EQ(globals.inputModeMask, 3u);
    EXPECT_FALSE(p.multitouchQuery());
    EXPECT_TRUE(p.setInputMode(TouchState::kTouchPoint));
    EXPECT_EQ(p.getInputMode(), uint32_t(TouchState::kTouchPoint));
    EXPECT_FALSE(p.setInputMode(4)) << "a mode sharing no bit with 3";
    EXPECT_EQ(p.getInputMode(), uint32_t(TouchState::kTouchPoint));
    EXPECT_TRUE(p.setInputMode(0));
    EXPECT_TRUE(p.touch().mapTouchToMouse);
}

TEST_F(InputAnswersTest, ItsGesturesAreBuiltOnceAndHandedOutAsCopies)
{
    std::vector<std::string> first;
    ASSERT_TRUE(player->getSupportedGestures(&first));
    EXPECT_EQ(first,
        (std::vector<std::string> {
            "gestureZoom", "gesturePan", "gestureRotate", "gestureTwoFingerTap", "gestureSwipe" }));
    first.clear();
    std::vector<std::string> second;
    ASSERT_TRUE(player->getSupportedGestures(&second));
    EXPECT_EQ(second.size(), 5u) << "the cache is not the caller's";
}

TEST_F(InputAnswersTest, ElevenTouchPointsOnATabletAndFiveOnAPhone)
{
    const DeviceDescription saved = PlatformCapabilities::device();
    DeviceDescription device = saved;
    device.model = "iPhone8,1";
    PlatformCapabilities::setDevice(device);
    EXPECT_EQ(player->getMaxTouchPoints(), 5);
    device.model = "iPad4,1";
    PlatformCapabilities::setDevice(device);
    EXPECT_EQ(player->getMaxTouchPoints(), 11);
    PlatformCapabilities::setDevice(saved);
}

TEST_F(InputAnswersTest, NoCursorNoToggledKeyNoPhysicalKeyboardAndAVirtualOne)
{
    CTPlayer& p = *player;
    EXPECT_FALSE(p.hasMouseCursor());
    EXPECT_FALSE(p.isKeyToggled(20));
    EXPECT_FALSE(p.isKeyToggled(144));
    EXPECT_EQ(p.physicalKeyboardFlags(), 0u);
    EXPECT_TRUE(p.hasVirtualKeyboard());
    // Hiding and showing answer the previous visibility.
    EXPECT_TRUE(p.showMouse(false));
    EXPECT_FALSE(p.showMouse(true));
    EXPECT_TRUE(p.showMouse(true));
}

TEST_F(InputAnswersTest, WithoutScriptsAPointerThatIsUpStillCounts)
{
    // No VM core: the buttons step asks no Mouse class.
    player->mouse().mouseButtonState = 0;
    EXPECT_TRUE(player->pointerPresent());
    player->mouse().mouseButtonState = -1;
    EXPECT_FALSE(player->pointerPresent());
}

} // namespace
