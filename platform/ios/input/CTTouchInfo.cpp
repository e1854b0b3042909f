// platform/ios/input/CTTouchInfo.cpp
#include "platform/ios/input/CTTouchInfo.h"

#include <cmath>

namespace cttouchinfo {

// Every finger gets the next identifier, for the whole process.
int32_t g_nextId = 0;

} // namespace cttouchinfo

// Keeps the touch by pointer, so the touch must outlive this object. The start point, time and
// transform are copied because the touch overwrites its own location and time at each change.
CTTouchInfo::CTTouchInfo(UITouch* touch, const CGAffineTransform& viewTransform)
    : m_touch(touch)
    , m_initialPoint(touch->locationInView(viewTransform))
    , m_initialTimeStamp(touch->timestamp())
    , m_initialViewTransform(viewTransform)
    , m_id(cttouchinfo::g_nextId++)
{
}

CGPoint CTTouchInfo::currentPointInView(const CGAffineTransform& viewTransform) const
{
    // If the view began untransformed and has since moved up 80, a finger still at window (100,
    // 200) reads (100, 280) here; the mapping below returns it to (100, 200).
    const CGPoint p = m_touch->locationInView(viewTransform);
    if (viewTransform == m_initialViewTransform)
        return p;
    // Back into the space the finger began in: where the view is now, then
    // where it was.
    return applyTransform(viewTransform.then(m_initialViewTransform.inverted()), p);
}

float CTTouchInfo::motionDistance(const CGAffineTransform& viewTransform) const
{
    const CGPoint p = currentPointInView(viewTransform);
    // Straight-line distance from the start, not the path travelled: a finger that comes back
    // gives 0.
    return float(std::hypot(p.x - m_initialPoint.x, p.y - m_initialPoint.y));
}

void CTTouchInfo::restartIds()
{
    // Objects already made keep their identifiers.
    cttouchinfo::g_nextId = 0;
}

uint8_t CTTouchInfo::stageOf(UITouch::Phase phase)
{
    switch (phase) {
    case UITouch::Phase::Began:
        return TouchEventData::kBegin | TouchEventData::kMove;
    case UITouch::Phase::Moved:
        return TouchEventData::kMove;
    case UITouch::Phase::Stationary:
        return 0;
    case UITouch::Phase::Ended:
    case UITouch::Phase::Cancelled:
        return TouchEventData::kEnd;
    }
    return 0;
}

const TouchEventData& CTTouchInfo::currentTouchEventData(CGPoint stagePoint, uint64_t timestamp)
{
    // A fresh record keeps the previous call's values out of fields not set below.
    m_data = TouchEventData();
    m_data.id = m_id;
    m_data.x = float(stagePoint.x);
    m_data.y = float(stagePoint.y);
    m_data.contactX = m_data.contactY = 1.0f;
    m_data.pressure = 1.0f;
    m_data.primaryPoint = m_isMouse;
    m_data.timestamp = timestamp;
    // Read from the live touch, so call this before its phase changes again.
    m_data.stage = stageOf(m_touch->phase());
    return m_data;
}
