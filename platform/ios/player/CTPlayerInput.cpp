// platform/ios/player/CTPlayerInput.cpp
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/input/TouchInput.h"

uint32_t CTPlayer::supportedInputModes()
{
    if (CTGlobals* platform = globals())
        platform->inputModeMask = kSupportedInputModes;
    return kSupportedInputModes;
}

int32_t CTPlayer::getMaxTouchPoints()
{
    return PlatformCapabilities::device().model.rfind("iPad", 0) == 0 ? 11 : 5;
}

void CTPlayer::buildSupportedGestures()
{
    TouchState& state = touch();
    if (!(supportedInputModes() & TouchState::kGesture) || state.supportedGestures)
        return;
    state.supportedGestures = std::vector<std::string> { "gestureZoom", "gesturePan", "gestureRotate",
        "gestureTwoFingerTap", "gestureSwipe" };
}
