// platform/ios/TouchMouseGlue.cpp
#include "platform/ios/TouchMouseGlue.h"

void TouchMouseGlue::setMapTouchToMouse(bool on)
{
    m_mapTouchToMouse = on;
    if (!on)
        m_hasPrimary = false;
}

void TouchMouseGlue::touchBegan(int64_t id, int32_t x, int32_t y)
{
    if (!m_mapTouchToMouse || m_hasPrimary || !m_sink)
        return;
    m_hasPrimary = true;
    m_primary = id;
    m_lastX = x;
    m_lastY = y;
    // The pointer jumps to the finger, then presses.
    m_sink->mouseMove(x, y, true);
    m_sink->mouseDown(x, y, 1);
}

void TouchMouseGlue::touchMoved(int64_t id, int32_t x, int32_t y)
{
    if (!isPrimary(id) || !m_sink)
        return;
    m_lastX = x;
    m_lastY = y;
    m_sink->mouseMove(x, y, false);
}

void TouchMouseGlue::touchEnded(int64_t id, int32_t x, int32_t y, int32_t tapCount)
{
    if (!isPrimary(id))
        return;
    m_hasPrimary = false;
    if (!m_sink)
        return;
    m_sink->mouseUp(x, y, 1);
    if (tapCount == 2)
        m_sink->doubleClick(x, y, 2);
}

void TouchMouseGlue::touchCancelled(int64_t id)
{
    if (!isPrimary(id))
        return;
    m_hasPrimary = false;
    if (m_sink)
        m_sink->mouseUp(m_lastX, m_lastY, 1);
}
