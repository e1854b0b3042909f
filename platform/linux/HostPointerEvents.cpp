// platform/linux/HostPointerEvents.cpp
#include "platform/linux/HostPointerEvents.h"

#include "platform/linux/HostSession.h"

#include <SDL.h>

namespace {

// The window's size, or the stage's without a window.
void windowSize(HostSession& session, SDL_Window* window, int* width, int* height)
{
    if (window) {
        SDL_GetWindowSize(window, width, height);
        return;
    }
    *width = session.stageWidth();
    *height = session.stageHeight();
}

// The down flag of a button other than the left: the right one's is the
// secondary, any other the middle's.
int otherButton(uint8_t button)
{
    return button == SDL_BUTTON_RIGHT ? 1 : 2;
}

} // namespace

bool feedPointerEvent(HostSession& session, const SDL_Event& event)
{
    constexpr int64_t kMouseFinger = -1;
    TouchMouseGlue& touches = session.touches();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
            touches.hoverEnded();
            touches.touchBegan(kMouseFinger, event.button.x, event.button.y);
        } else if (event.button.which != SDL_TOUCH_MOUSEID) {
            session.setButtonDown(otherButton(event.button.button), true);
        }
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            return true;
        if (event.motion.state & SDL_BUTTON_LMASK)
            touches.touchMoved(kMouseFinger, event.motion.x, event.motion.y);
        else
            session.hover(event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEWHEEL:
        // The view has no wheel entry: the wheel is dropped.
        return true;
    case SDL_WINDOWEVENT:
        // The window's own handling sees it too.
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            touches.hoverEnded();
        return false;
    case SDL_MULTIGESTURE:
        // The stage recognises its gestures from the fingers themselves.
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            touches.touchEnded(kMouseFinger, event.button.x, event.button.y, event.button.clicks);
        else if (event.button.which != SDL_TOUCH_MOUSEID)
            session.setButtonDown(otherButton(event.button.button), false);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        int width = 0;
        int height = 0;
        windowSize(session, SDL_GetWindowFromID(event.tfinger.windowID), &width, &height);
        const int32_t x = int32_t(event.tfinger.x * float(width));
        const int32_t y = int32_t(event.tfinger.y * float(height));
        const int64_t finger = int64_t(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN)
            touches.touchBegan(finger, x, y);
        else if (event.type == SDL_FINGERMOTION)
            touches.touchMoved(finger, x, y);
        else {
            touches.touchEnded(finger, x, y, 1);
        }
        return true;
    }
    default:
        return false;
    }
}
