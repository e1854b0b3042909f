// platform/ios/input/CTTouchInfo.cpp
#include "platform/ios/input/CTTouchInfo.h"

#include <cmath>

namespace cttouchinfo {

// Every finger gets the next identifier, for the whole process.
int32_t g_nextId = 0;

} // namespace cttouchinfo

CGAffineTransform CGAffineTransform::concat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return { t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty };
}

CGAffineTransform CGAffineTransform::inverted() const
{
    const double det = a * d - b * c;
    if (det == 0)
        return {};
    return { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
}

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
    const CGPoint p = m_touch->locationInView(viewTransform);
    if (viewTransform == m_initialViewTransform)
        return p;
    // Back into the space the finger began in: where the view is now, then
    // where it was.
    return CGAffineTransform::concat(viewTransform, m_initialViewTransform.inverted()).apply(p);
}

float CTTouchInfo::motionDistance(const CGAffineTransform& viewTransform) const
{
    const CGPoint p = currentPointInView(viewTransform);
    return float(std::hypot(p.x - m_initialPoint.x, p.y - m_initialPoint.y));
}

void CTTouchInfo::restartIds()
{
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
    m_data = TouchEventData();
    m_data.id = m_id;
    m_data.x = float(stagePoint.x);
    m_data.y = float(stagePoint.y);
    m_data.contactX = m_data.contactY = 1.0f;
    m_data.pressure = 1.0f;
    m_data.primaryPoint = m_isMouse;
    m_data.timestamp = timestamp;
    m_data.stage = stageOf(m_touch->phase());
    return m_data;
}
