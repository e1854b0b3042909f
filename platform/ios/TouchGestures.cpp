// platform/ios/TouchGestures.cpp
#include "platform/ios/TouchGestures.h"

#include <algorithm>
#include <cmath>

namespace {

double distance(GesturePoint a, GesturePoint b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The larger move of the two along an axis, or the smaller when the first
// finger went back along it.
double axisMove(double d0, double d1)
{
    // The first finger's direction decides: moves of 3 and 8 give 8, 2 and -9 give 2, -5 and 3
    // give -5.
    return d0 < 0 ? std::min(d0, d1) : std::max(d0, d1);
}

} // namespace

// The midpoint lies on the line, so only the direction from p2 to p1 counts: p1 straight above p2
// gives 0, p1 straight to its right gives 90.
float angleOfLine(GesturePoint p1, GesturePoint p2)
{
    // With y measured upwards; the view's height cancels out of the
    // difference, so the flip is about 0.
    const double y1 = -p1.y;
    const double y2 = -p2.y;
    const double midX = (p1.x + p2.x) / 2;
    const double midY = (y1 + y2) / 2;
    return float(std::atan2(p1.x - midX, y1 - midY) * 57.29577951471995);
}

// The flags default to true, so a default transform answers its identity values without measuring.
// Here they are cleared, so each quantity is computed on its first request and then kept.
TouchTransform::TouchTransform(GesturePoint from0, GesturePoint to0, GesturePoint from1, GesturePoint to1)
    : m_from { from0, from1 }
    , m_to { to0, to1 }
    , m_rotationDone(false)
    , m_scaleDone(false)
    , m_translationDone(false)
{
}

float TouchTransform::rotation()
{
    if (!m_rotationDone) {
        m_rotation = angleOfLine(m_to[0], m_to[1]) - angleOfLine(m_from[0], m_from[1]);
        m_rotationDone = true;
    }
    return m_rotation;
}

float TouchTransform::scale()
{
    if (!m_scaleDone) {
        const double initial = distance(m_from[0], m_from[1]);
        const double current = distance(m_to[0], m_to[1]);
        // Fingers that began on one point have no scale to measure.
        m_scale = initial > 0 ? float(current / initial) : 1.0f;
        // Set under the same flag as the scale, which is why zoomDistance() calls scale() before
        // it reads this.
        m_zoomDistance = float(current - initial);
        m_scaleDone = true;
    }
    return m_scale;
}

float TouchTransform::zoomDistance()
{
    scale();
    return m_zoomDistance;
}

GesturePoint TouchTransform::translation()
{
    if (!m_translationDone) {
        m_translation.x = axisMove(m_to[0].x - m_from[0].x, m_to[1].x - m_from[1].x);
        m_translation.y = axisMove(m_to[0].y - m_from[0].y, m_to[1].y - m_from[1].y);
        m_absoluteTranslation = float(std::hypot(m_translation.x, m_translation.y));
        m_translationDone = true;
    }
    return m_translation;
}

float TouchTransform::absoluteTranslation()
{
    translation();
    return m_absoluteTranslation;
}

void GestureState::begin()
{
    // With an identity transform as the starting point, the first addTransform() reports its whole
    // change as the delta.
    m_currentTransform = TouchTransform();
    m_previousTransform = TouchTransform();
    m_current = m_previous = kNone;
    m_ended = false;
}

void GestureState::addTransform(const TouchTransform& transform)
{
    m_previousTransform = m_currentTransform;
    m_currentTransform = transform;
    // Has to come before the return for pan: phaseOf() looks at m_previous, and a pan missing from
    // it would report begin again on every update.
    m_previous = m_current;
    if (m_current == kPan)
        return;
    TouchTransform& t = m_currentTransform;
    // Rotation does not return, so one transform of 7 degrees and 20 points of spread starts
    // rotate and zoom together. Once set, it also makes m_current nonzero, which shuts out pan
    // below.
    if (!(m_current & kRotate) && std::fabs(t.rotation()) > 6)
        m_current |= kRotate;
    if (!(m_current & kZoom) && std::fabs(t.zoomDistance()) > 16) {
        m_current |= kZoom;
        return;
    }
    if (m_current == kNone && t.absoluteTranslation() > 20)
        m_current = kPan;
}

float GestureState::rotation()
{
    return m_currentTransform.rotation() - m_previousTransform.rotation();
}

float GestureState::scale()
{
    // A difference centred on 1, not a ratio: going from a scale of 1.5 to 1.8 reports 1.3, where
    // the quotient would be 1.2.
    return m_currentTransform.scale() - m_previousTransform.scale() + 1;
}

GesturePoint GestureState::translation()
{
    const GesturePoint now = m_currentTransform.translation();
    const GesturePoint before = m_previousTransform.translation();
    return { now.x - before.x, now.y - before.y };
}

uint8_t GestureState::phaseOf(int32_t kind) const
{
    if (m_ended)
        return kEnd;
    // m_previous lacks a recognised kind only for the transform that started it, so begin turns
    // into update with the next addTransform().
    return (m_previous & kind) ? kUpdate : kBegin;
}

bool GestureState::hasZoom(float& value, uint8_t& phase)
{
    if (!(m_current & kZoom))
        return false;
    phase = phaseOf(kZoom);
    if (m_ended) {
        value = 1;
        return true;
    }
    value = scale();
    // An update that changes nothing is held back, but a begin is reported whatever its value.
    return value != 1 || phase == kBegin;
}

bool GestureState::hasRotation(float& value, uint8_t& phase)
{
    if (!(m_current & kRotate))
        return false;
    phase = phaseOf(kRotate);
    if (m_ended) {
        value = 0;
        return true;
    }
    value = rotation();
    return value != 0 || phase == kBegin;
}

bool GestureState::hasPan(GesturePoint& value, uint8_t& phase)
{
    if (!(m_current & kPan))
        return false;
    phase = phaseOf(kPan);
    // Zoom and rotation end with a neutral 1 or 0; an ending pan still carries the last
    // transform's move.
    value = translation();
    return phase == kBegin || m_ended || value.x != 0 || value.y != 0;
}

const char* transformGestureName(int32_t kind)
{
    switch (kind) {
    case GestureState::kNone:
        return "CTTransformGestureNull";
    case GestureState::kZoom:
        return "CTTransformGestureZoom";
    case GestureState::kRotate:
        return "CTTransformGestureRotate";
    case GestureState::kPan:
        return "CTTransformGesturePan";
    default:
        return "CTTransformGesture<?>";
    }
}
