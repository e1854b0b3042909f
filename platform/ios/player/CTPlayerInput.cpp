// platform/ios/player/CTPlayerInput.cpp
#include "platform/ios/player/CTPlayer.h"
#include "player/input/TouchInput.h"

// Reports the device's input modes, touch point count and gesture names, and notes the modes in
// the player's globals when those exist.
uint32_t CTPlayer::supportedInputModes()
{
    if (CTGlobals* platform = globals())
        platform->inputModeMask = kSupportedInputModes;
    return kSupportedInputModes;
}

int32_t CTPlayer::getMaxTouchPoints()
{
    // As many fingers as the device's idiom code says.
    return getDeviceIdiomCode();
}

void CTPlayer::buildSupportedGestures()
{
    TouchState& state = touch();
    // The mode call comes first, so the mask is noted even when the list is already built.
    if (!(supportedInputModes() & TouchState::kGesture) || state.supportedGestures)
        return;
    state.supportedGestures = std::vector<std::string> { "gestureZoom", "gesturePan", "gestureRotate",
        "gestureTwoFingerTap", "gestureSwipe" };
}
