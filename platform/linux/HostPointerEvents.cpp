// platform/linux/HostPointerEvents.cpp
#include "platform/linux/HostPointerEvents.h"

#include "platform/linux/HostSession.h"

#include <SDL.h>

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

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

// Two fingers of a touch device turned by dTheta radians: a rotate and a
// zoom, begun by the first such report, the zoom's scale the change of the
// fingers' distance since the last report.
void feedPinch(HostSession& session, const SDL_MultiGestureEvent& g)
{
    const SDL_Finger* a = SDL_GetTouchFinger(g.touchId, 0);
    const SDL_Finger* b = SDL_GetTouchFinger(g.touchId, 1);
    if (!a || !b)
        return;
    int width = 0;
    int height = 0;
    windowSize(session, SDL_GetMouseFocus(), &width, &height);
    const double distance
        = std::hypot(double(b->x - a->x) * double(width), double(b->y - a->y) * double(height));
    HostSession::Pinch& pinch = session.pinch();
    TouchMouseGlue::Gesture gesture;
    gesture.x = int32_t(g.x * float(width));
    gesture.y = int32_t(g.y * float(height));
    gesture.phase = pinch.active ? 0x1 : 0x2;
    gesture.type = "gestureRotate";
    gesture.rotation = pinch.active ? float(double(g.dTheta) * kDegreesPerRadian) : 0.0f;
    session.touches().gestureRecognised(gesture);
    gesture.type = "gestureZoom";
    gesture.rotation = 0;
    const float scale = pinch.active && pinch.distance > 0 ? float(distance / pinch.distance) : 1.0f;
    gesture.scaleX = gesture.scaleY = scale;
    session.touches().gestureRecognised(gesture);
    pinch.active = true;
    pinch.distance = distance;
}

// The pinch ends with its fingers.
void endPinch(HostSession& session)
{
    HostSession::Pinch& pinch = session.pinch();
    if (!pinch.active)
        return;
    pinch = HostSession::Pinch {};
    TouchMouseGlue::Gesture gesture;
    gesture.phase = 0x4;
    for (const char* type : { "gestureRotate", "gestureZoom" }) {
        gesture.type = type;
        session.touches().gestureRecognised(gesture);
    }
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
        if (event.mgesture.numFingers == 2)
            feedPinch(session, event.mgesture);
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
            endPinch(session);
            touches.touchEnded(finger, x, y, 1);
        }
        return true;
    }
    default:
        return false;
    }
}
