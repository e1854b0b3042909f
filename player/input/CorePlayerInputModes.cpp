// player/input/CorePlayerInputModes.cpp
//
// The player's own multitouch operations behind the Multitouch class, and
// the cursor's visibility. A platform's player overrides the operations it
// answers itself; these forms follow the platform globals' multitouch
// query, which answers false on every platform this system runs on.
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"

namespace {

constexpr uint32_t kGestureBit = TouchState::kGesture;

} // namespace

bool CorePlayer::multitouchQuery() const
{
    return m_globals && m_globals->touchStateFlag;
}

uint32_t CorePlayer::supportedInputModes()
{
    return multitouchQuery() ? m_touch->inputMode : 0;
}

bool CorePlayer::setInputMode(uint32_t mode)
{
    if (multitouchQuery()) {
        m_touch->inputMode = uint8_t(mode);
        m_globals->inputModeMask = mode;
        return true;
    }
    if (mode != 0 && (mode & supportedInputModes()) == 0)
        return false;
    m_touch->inputMode = uint8_t(mode);
    return true;
}

bool CorePlayer::getSupportedGestures(std::vector<std::string>* out)
{
    TouchState& touch = *m_touch;
    if (!touch.supportedGestures && (supportedInputModes() & kGestureBit))
        buildSupportedGestures();
    if (!touch.supportedGestures || touch.supportedGestures->empty())
        return false;
    if (out)
        *out = *touch.supportedGestures;
    return true;
}

void CorePlayer::setSupportedGestures(const std::vector<std::string>* names)
{
    TouchState& touch = *m_touch;
    touch.supportedGestures.emplace();
    if (names)
        *touch.supportedGestures = *names;
    if (m_globals) {
        if (names && !names->empty())
            m_globals->inputModeMask |= kGestureBit;
        else
            m_globals->inputModeMask &= ~kGestureBit;
    }
}

int32_t CorePlayer::getMaxTouchPoints()
{
    return multitouchQuery() ? 5 : 0;
}

void CorePlayer::buildSupportedGestures()
{
    if (!multitouchQuery() || m_touch->supportedGestures)
        return;
    m_touch->supportedGestures = std::vector<std::string> { "gestureSwipe", "gestureZoom", "gesturePan",
        "gestureRotate", "gestureTwoFingerTap", "gesturePressAndTap" };
}

bool CorePlayer::showMouse(bool show)
{
    MouseState& m = *m_mouse;
    const bool wasVisible = !m.mouseHidden;
    if (!show && deferCursorHide) {
        m_cursorHidePending = true;
        return wasVisible;
    }
    m_cursorHidePending = false;
    m.mouseHidden = !show;
    // The main view's own cursor decision stands where it has one.
    bool visible = show;
    if (DisplayList* list = mainDisplayList(); list && list->view().showsCursor())
        visible = list->view().computeCursor() != 0;
    setCursorVisible(visible);
    return wasVisible;
}
