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
    HostTouches& touches = session.touches();
    // Each of the window's events is one change of the fingers.
    struct SendAfter {
        HostTouches& touches;
        ~SendAfter() { touches.send(); }
    } sendAfter { touches };
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
            session.hoverEnded();
            touches.down(kMouseFinger, event.button.x, event.button.y);
        } else if (event.button.which != SDL_TOUCH_MOUSEID) {
            session.setButtonDown(otherButton(event.button.button), true);
        }
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            return true;
        if (event.motion.state & SDL_BUTTON_LMASK)
            touches.move(kMouseFinger, event.motion.x, event.motion.y);
        else
            session.hover(event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEWHEEL:
        // The view has no wheel entry: the wheel is dropped.
        return true;
    case SDL_WINDOWEVENT:
        // The window's own handling sees it too.
        if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            session.hoverEnded();
        return false;
    case SDL_MULTIGESTURE:
        // The stage recognises its gestures from the fingers themselves.
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            touches.up(kMouseFinger, event.button.x, event.button.y, event.button.clicks);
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
            touches.down(finger, x, y);
        else if (event.type == SDL_FINGERMOTION)
            touches.move(finger, x, y);
        else
            touches.up(finger, x, y, 1);
        return true;
    }
    default:
        return false;
    }
}
