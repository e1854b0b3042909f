// platform/ios/TouchMouseGlue.cpp
#include "platform/ios/TouchMouseGlue.h"

#include <algorithm>

void TouchMouseGlue::setMapTouchToMouse(bool on)
{
    m_mapTouchToMouse = on;
    if (!on)
        m_hasPrimary = false;
}

bool TouchMouseGlue::isDown(int64_t id) const
{
    return std::find(m_fingers.begin(), m_fingers.end(), id) != m_fingers.end();
}

void TouchMouseGlue::reportTouch(int64_t id, int32_t x, int32_t y, uint8_t stage)
{
    if (m_sink)
        m_sink->touchPoint(
            int32_t(uint32_t(uint64_t(id))), m_hasTouchPrimary && id == m_touchPrimary, x, y, stage);
}

void TouchMouseGlue::liftFinger(int64_t id, int32_t x, int32_t y)
{
    if (!isDown(id))
        return;
    reportTouch(id, x, y, kTouchEnd);
    m_fingers.erase(std::find(m_fingers.begin(), m_fingers.end(), id));
    if (m_hasTouchPrimary && id == m_touchPrimary)
        m_hasTouchPrimary = false;
}

void TouchMouseGlue::touchBegan(int64_t id, int32_t x, int32_t y)
{
    if (isDown(id) || m_fingers.size() >= kMostFingers)
        return;
    if (m_fingers.empty()) {
        m_hasTouchPrimary = true;
        m_touchPrimary = id;
    }
    m_fingers.push_back(id);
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
}

void TouchMouseGlue::touchMoved(int64_t id, int32_t x, int32_t y)
{
    if (isPrimary(id) && m_sink) {
        m_lastX = x;
        m_lastY = y;
        m_sink->mouseMove(x, y, false);
    }
    if (isDown(id))
        reportTouch(id, x, y, kTouchMove);
}

void TouchMouseGlue::touchEnded(int64_t id, int32_t x, int32_t y, int32_t tapCount)
{
    if (isPrimary(id)) {
        m_hasPrimary = false;
        if (m_sink) {
            m_sink->mouseUp(x, y, 1);
            if (tapCount == 2)
                m_sink->doubleClick(x, y, 2);
        }
    }
    liftFinger(id, x, y);
}

void TouchMouseGlue::touchCancelled(int64_t id)
{
    const int32_t x = m_lastX;
    const int32_t y = m_lastY;
    if (isPrimary(id)) {
        m_hasPrimary = false;
        if (m_sink)
            m_sink->mouseUp(x, y, 1);
    }
    liftFinger(id, x, y);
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
    if (m_sink)
        m_sink->touchPoint(kHoverId, false, m_hoverX, m_hoverY, kHoverEnd);
}

void TouchMouseGlue::gestureRecognised(const Gesture& gesture)
{
    if (m_sink && gesture.type)
        m_sink->gesture(gesture);
}
