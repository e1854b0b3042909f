/*
 * Computes, as a context is constructed, what turning the interface between two orientations
 * animates. Both status bar frames are first brought into their own orientation's space, so that a
 * bar's height is its thickness in either one. The signed angle between the orientations then
 * picks the duration, the new bounds and the new transform. The constructor's body reads the bars
 * and the angle that its initializer list has set.
 */
#include "platform/ios/app/CTViewRotationContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Differences of two turn angles run from -270 to 270, so three quarters one way count as one
// quarter the other way.
bool quarterTurn(int32_t delta)
{
    return delta == 90 || delta == -90 || delta == 270 || delta == -270;
}

CGAffineTransform rotation(double degrees)
{
    // Whole quarter turns exactly, without the sine's rounding.
    const double radians = degrees * std::numbers::pi / 180;
    double c = std::cos(radians), s = std::sin(radians);
    if (std::fmod(degrees, 90) == 0) {
        c = std::round(c);
        s = std::round(s);
    }
    return { c, s, -s, c, 0, 0 };
}

} // namespace

int32_t CTViewRotationContext::turnAngle(int64_t orientation)
{
    switch (orientation) {
    case 2:
        return 180;
    case 3:
        return 90;
    case 4:
        return 270;
    default:
        return 0;
    }
}

CTViewRotationContext::Rect CTViewRotationContext::turned(const Rect& rect, double degrees)
{
    // A bar 20 wide and 480 tall, turned by 90 degrees, comes out 480 wide and 20 tall.
    const CGAffineTransform t = rotation(degrees);
    const CGPoint corners[] = { { rect.x, rect.y }, { rect.x + rect.width, rect.y },
        { rect.x, rect.y + rect.height }, { rect.x + rect.width, rect.y + rect.height } };
    double left = 0, top = 0, right = 0, bottom = 0;
    for (size_t i = 0; i < std::size(corners); ++i) {
        const CGPoint p = applyTransform(t, corners[i]);
        // The first corner seeds the extremes; starting from 0 would pull the origin into every
        // box.
        left = i == 0 ? p.x : std::min(left, p.x);
        right = i == 0 ? p.x : std::max(right, p.x);
        top = i == 0 ? p.y : std::min(top, p.y);
        bottom = i == 0 ? p.y : std::max(bottom, p.y);
    }
    return { left, top, right - left, bottom - top };
}

CTViewRotationContext::CTViewRotationContext(const Rect& viewBounds, const CGAffineTransform& viewTransform,
    int64_t before, int64_t after, const Rect& beforeBar, const Rect& afterBar, double barTurnSeconds)
    : m_before(before)
    , m_after(after)
    , m_oldTransform(viewTransform)
    , m_beforeBar(turned(beforeBar, turnAngle(before)))
    , m_afterBar(turned(afterBar, turnAngle(after)))
    , m_delta(turnAngle(after) - turnAngle(before))
{
    m_time = quarterTurn(m_delta)             ? barTurnSeconds
        : (m_delta == 180 || m_delta == -180) ? 2 * barTurnSeconds
                                              : 0;
    // With 20-point bars, a 320 by 460 view becomes 460 + 20 = 480 wide and 320 - 20 = 300 tall.
    m_newBounds = quarterTurn(m_delta) ? Rect { viewBounds.x, viewBounds.y,
        viewBounds.height + m_beforeBar.height, viewBounds.width - m_afterBar.height }
                                       : viewBounds;
    // The turn, and the shift that keeps the status bars' room.
    double angle = 0, tx = 0, ty = 0;
    // Angles a full circle apart share a case: from orientation 4 to 1 the difference is 0 - 270 =
    // -270, animated as 90.
    switch (m_delta) {
    case 90:
    case -270:
        angle = 90;
        tx = -0.5 * m_beforeBar.height;
        ty = 0.5 * m_afterBar.height;
        break;
    case 270:
    case -90:
        angle = -90;
        tx = 0.5 * m_beforeBar.height;
        ty = 0.5 * m_afterBar.height;
        break;
    case 180:
    case -180:
        angle = m_delta;
        ty = m_afterBar.height;
        break;
    default:
        break;
    }
    m_newTransform = CGAffineTransform::translation(tx, ty).then(rotation(angle).then(viewTransform));
}
