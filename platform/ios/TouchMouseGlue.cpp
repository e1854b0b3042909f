// platform/ios/TouchMouseGlue.cpp
#include "platform/ios/TouchMouseGlue.h"

#include <algorithm>

// Turns finger and hover events into mouse, touch-point and gesture calls on the sink. A begin or
// a lift first settles the moves still pending through endOfEvent, then changes m_fingers, and the
// gesture steps run at fixed places around that change because they read the finger count. The
// mouse's primary and the touch points' primary are tracked separately and can be different
// fingers. Without a sink fingers are still tracked, but none becomes the mouse.
void TouchMouseGlue::setMapTouchToMouse(bool on)
{
    m_mapTouchToMouse = on;
    // With the primary forgotten, the finger's later moves and lift make no mouse calls, while its
    // touch points go on.
    if (!on)
        m_hasPrimary = false;
}

TouchMouseGlue::Finger* TouchMouseGlue::finger(int64_t id)
{
    for (Finger& f : m_fingers)
        if (f.id == id)
            return &f;
    return nullptr;
}

bool TouchMouseGlue::isDown(int64_t id) const
{
    return std::any_of(m_fingers.begin(), m_fingers.end(), [&](const Finger& f) { return f.id == id; });
}

void TouchMouseGlue::reportTouch(int64_t id, int32_t x, int32_t y, uint8_t stage)
{
    // The sink gets the low 32 bits of the id: 0x100000005 is reported as 5.
    if (m_sink)
        m_sink->touchPoint(
            int32_t(uint32_t(uint64_t(id))), m_hasTouchPrimary && id == m_touchPrimary, x, y, stage);
}

void TouchMouseGlue::liftFinger(int64_t id, int32_t x, int32_t y)
{
    if (!isDown(id))
        return;
    // The report goes out before the primary flag is cleared, so the end of the primary finger
    // still says primary. No remaining finger inherits the role; it is given again only when a
    // finger lands on an empty list.
    reportTouch(id, x, y, kTouchEnd);
    m_fingers.erase(
        std::find_if(m_fingers.begin(), m_fingers.end(), [&](const Finger& f) { return f.id == id; }));
    if (m_hasTouchPrimary && id == m_touchPrimary)
        m_hasTouchPrimary = false;
}

void TouchMouseGlue::touchBegan(int64_t id, int32_t x, int32_t y)
{
    endOfEvent();
    // A repeated id or a finger beyond the limit is dropped whole: no press, no touch point, no
    // gesture step.
    if (isDown(id) || m_fingers.size() >= kMostFingers)
        return;
    if (m_fingers.empty()) {
        m_hasTouchPrimary = true;
        m_touchPrimary = id;
    }
    const GesturePoint at { double(x), double(y) };
    m_fingers.push_back({ id, at, at, m_now, false });
    // This asks for a free mouse, not for an empty list. If finger A lifts while B stays down, a
    // new finger C becomes the mouse although it is not the primary touch point.
    if (mapping() && !m_hasPrimary && m_sink) {
        m_hasPrimary = true;
        m_primary = id;
        m_lastX = x;
        m_lastY = y;
        // The pointer jumps to the finger, then presses.
        m_sink->mouseMove(x, y, true);
        m_sink->mouseDown(x, y, 1);
    }
    reportTouch(id, x, y, kTouchBegin | kTouchMove);
    gesturesAfterBegin();
}

void TouchMouseGlue::touchMoved(int64_t id, int32_t x, int32_t y)
{
    Finger* moved = finger(id);
    if (moved)
        moved->current = { double(x), double(y) };
    if (isPrimary(id) && m_sink) {
        m_lastX = x;
        m_lastY = y;
        m_sink->mouseMove(x, y, false);
    }
    if (!moved)
        return;
    // A second finger clears the swipe candidate, so this runs for a lone finger only, and the
    // swipe reaches the sink before the move that completed it.
    if (m_candidates.swipe && m_hasTouchPrimary && id == m_touchPrimary)
        checkForSwipe();
    reportTouch(id, x, y, kTouchMove);
    m_movesPending = true;
    m_transformInputMoved |= moved->transformInput;
}

void TouchMouseGlue::endOfEvent()
{
    if (!m_movesPending)
        return;
    // Both flags are reset before the gesture step, so an endOfEvent called from within a sink
    // call returns at once.
    m_movesPending = false;
    const bool transformInputMoved = m_transformInputMoved;
    m_transformInputMoved = false;
    gesturesAfterMoves(transformInputMoved);
}

void TouchMouseGlue::touchEnded(int64_t id, int32_t x, int32_t y, int32_t tapCount)
{
    endOfEvent();
    Finger* ended = finger(id);
    if (ended) {
        // The lift position counts as the finger's last move, so the closing transform update
        // includes it.
        ended->current = { double(x), double(y) };
        tapBookkeepingBeforeEnd();
    }
    if (isPrimary(id)) {
        m_hasPrimary = false;
        if (m_sink) {
            m_sink->mouseUp(x, y, 1);
            if (tapCount == 2)
                m_sink->doubleClick(x, y, 2);
        }
    }
    if (!ended)
        return;
    // The closing update needs both fingers in m_fingers, so it must come before liftFinger. The
    // tap check in gesturesAfterEnd needs the list without this finger, so it comes after.
    if (ended->transformInput)
        endTransformGesture();
    liftFinger(id, x, y);
    gesturesAfterEnd();
}

void TouchMouseGlue::touchCancelled(int64_t id)
{
    // A cancelled finger ends where the pointer was last seen.
    if (isDown(id)) {
        touchEnded(id, m_lastX, m_lastY, 0);
        return;
    }
    if (isPrimary(id)) {
        m_hasPrimary = false;
        if (m_sink)
            m_sink->mouseUp(m_lastX, m_lastY, 1);
    }
}

void TouchMouseGlue::hoverMoved(int32_t x, int32_t y)
{
    const uint8_t stage = m_hovering ? kHoverMove : kHoverBegin;
    m_hovering = true;
    m_hoverX = x;
    m_hoverY = y;
    if (m_sink)
        m_sink->touchPoint(kHoverId, false, x, y, stage);
}

void TouchMouseGlue::hoverEnded()
{
    if (!m_hovering)
        return;
    m_hovering = false;
    // Leaving brings no position, so the end is reported at the last hover point.
    if (m_sink)
        m_sink->touchPoint(kHoverId, false, m_hoverX, m_hoverY, kHoverEnd);
}

void TouchMouseGlue::gestureRecognised(const Gesture& gesture)
{
    if (m_sink && gesture.type)
        m_sink->gesture(gesture);
}
