// platform/linux/HostPointerEvents.cpp
#include "platform/linux/HostPointerEvents.h"

#include "platform/linux/HostSession.h"

#include <SDL.h>

bool feedPointerEvent(HostSession& session, const SDL_Event& event)
{
    constexpr int64_t kMouseFinger = -1;
    TouchMouseGlue& touches = session.touches();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            touches.touchBegan(kMouseFinger, event.button.x, event.button.y);
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && (event.motion.state & SDL_BUTTON_LMASK))
            touches.touchMoved(kMouseFinger, event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
            touches.touchEnded(kMouseFinger, event.button.x, event.button.y, event.button.clicks);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        int width = 0;
        int height = 0;
        SDL_Window* window = SDL_GetWindowFromID(event.tfinger.windowID);
        if (window)
            SDL_GetWindowSize(window, &width, &height);
        else
            width = session.stageWidth(), height = session.stageHeight();
        const int32_t x = int32_t(event.tfinger.x * float(width));
        const int32_t y = int32_t(event.tfinger.y * float(height));
        const int64_t finger = int64_t(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN)
            touches.touchBegan(finger, x, y);
        else if (event.type == SDL_FINGERMOTION)
            touches.touchMoved(finger, x, y);
        else
            touches.touchEnded(finger, x, y, 1);
        return true;
    }
    default:
        return false;
    }
}
