// platform/linux/HostTouches.cpp
#include "platform/linux/HostTouches.h"

#include "platform/ios/input/CTStageView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hosttouches {

// Half the distance of the scripted gesture's two fingers, in points.
constexpr double kGestureRadius = 50;
// How far a scripted swipe drags, in points.
constexpr double kSwipeTravel = 80;
// The steps of a scripted path within a frame, in seconds.
constexpr double kPathStep = 0.004;

} // namespace hosttouches

void HostTouches::setView(CTStageView* view)
{
    m_pending.clear();
    m_view = view;
}

UITouch::Phase HostTouches::phaseOf(int64_t finger) const
{
    const auto it = m_touches.find(finger);
    return it == m_touches.end() ? UITouch::Phase::Ended : it->second->phase();
}

void HostTouches::change(int64_t finger, UITouch::Phase phase, CGPoint points, int32_t tapCount)
{
    const bool inEvent = std::find(m_pending.begin(), m_pending.end(), finger) != m_pending.end();
    if (!m_pending.empty() && (phase != m_pendingPhase || inEvent))
        send();
    const double at = m_now + m_pathTime;
    auto& touch = m_touches[finger];
    if (!touch)
        touch = std::make_unique<UITouch>(points, at, tapCount);
    touch->change(phase, points, at, tapCount);
    m_pendingPhase = phase;
    m_pending.push_back(finger);
}

void HostTouches::down(int64_t finger, int32_t x, int32_t y)
{
    if (isDown(finger) || m_touches.size() >= kMostFingers)
        return;
    change(finger, UITouch::Phase::Began, inPoints(x, y), 1);
}

void HostTouches::move(int64_t finger, int32_t x, int32_t y)
{
    if (isDown(finger))
        change(finger, UITouch::Phase::Moved, inPoints(x, y), 1);
}

void HostTouches::up(int64_t finger, int32_t x, int32_t y, int32_t tapCount)
{
    if (isDown(finger))
        change(finger, UITouch::Phase::Ended, inPoints(x, y), tapCount);
}

void HostTouches::cancel(int64_t finger)
{
    if (isDown(finger))
        change(finger, UITouch::Phase::Cancelled, m_touches[finger]->windowLocation(), 1);
}

void HostTouches::send()
{
    if (m_pending.empty())
        return;
    UIEvent event;
    for (int64_t finger : m_pending)
        event.changed.push_back(m_touches[finger].get());
    for (auto& [finger, touch] : m_touches)
        event.allTouches.push_back(touch.get());
    const UITouch::Phase phase = m_pendingPhase;
    const std::vector<int64_t> fingers = std::move(m_pending);
    m_pending.clear();
    if (m_view) {
        switch (phase) {
        case UITouch::Phase::Began:
            m_view->touchesBegan(event);
            break;
        case UITouch::Phase::Moved:
        case UITouch::Phase::Stationary:
            m_view->touchesMoved(event);
            break;
        case UITouch::Phase::Ended:
            m_view->touchesEnded(event);
            break;
        case UITouch::Phase::Cancelled:
            m_view->touchesCancelled(event);
            break;
        }
    }
    if (phase == UITouch::Phase::Ended || phase == UITouch::Phase::Cancelled)
        for (int64_t finger : fingers) {
            m_ended.push_back(std::move(m_touches[finger]));
            m_touches.erase(finger);
        }
    // The view forgets a finger at its end, or at its next event of only
    // new fingers.
    std::erase_if(m_ended, [&](const auto& touch) { return !m_view || !m_view->infoForTouch(touch.get()); });
}

void HostTouches::placeGestureFingers(
    CGPoint centre, double scale, double rotation, CGPoint offset, CGPoint out[2]) const
{
    const double r = hosttouches::kGestureRadius * scale;
    const double a = rotation * std::numbers::pi / 180;
    const CGPoint c { centre.x + offset.x, centre.y + offset.y };
    out[0] = { c.x - r * std::cos(a), c.y - r * std::sin(a) };
    out[1] = { c.x + r * std::cos(a), c.y + r * std::sin(a) };
}

void HostTouches::transformPath(const Gesture& g)
{
    const int64_t f0 = kGestureFinger;
    const int64_t f1 = kGestureFinger + 1;
    const CGPoint centre = inPoints(g.x, g.y);
    const bool lands = (g.phase & 0xA) || !m_gestureDown;
    if (lands)
        liftGestureFingers();
    CGPoint at[2];
    if (lands) {
        m_gestureCentre = centre;
        placeGestureFingers(centre, 1, 0, {}, at);
        change(f0, UITouch::Phase::Began, at[0], 1);
        change(f1, UITouch::Phase::Began, at[1], 1);
        send();
        m_gestureDown = true;
        m_pathTime += hosttouches::kPathStep;
    }
    const CGPoint to = inPoints(g.offsetX, g.offsetY);
    const CGPoint offset { to.x - centre.x, to.y - centre.y };
    placeGestureFingers(m_gestureCentre, g.scale, g.rotation, offset, at);
    if (at[0] != m_touches[f0]->windowLocation() || at[1] != m_touches[f1]->windowLocation()) {
        change(f0, UITouch::Phase::Moved, at[0], 1);
        change(f1, UITouch::Phase::Moved, at[1], 1);
        send();
        m_pathTime += hosttouches::kPathStep;
    }
    if (g.phase & 0xC) {
        change(f0, UITouch::Phase::Ended, at[0], 1);
        change(f1, UITouch::Phase::Ended, at[1], 1);
        send();
        m_gestureDown = false;
    }
}

void HostTouches::liftGestureFingers()
{
    if (!m_gestureDown)
        return;
    // The gesture under way ends where its fingers are.
    for (int64_t finger : { kGestureFinger, kGestureFinger + 1 })
        if (isDown(finger))
            change(finger, UITouch::Phase::Ended, m_touches[finger]->windowLocation(), 1);
    send();
    m_gestureDown = false;
}

void HostTouches::gesture(const Gesture& g)
{
    send();
    m_pathTime = 0;
    if (g.kind == GestureKind::Swipe || g.kind == GestureKind::TwoFingerTap)
        liftGestureFingers();
    const int64_t f0 = kGestureFinger;
    const int64_t f1 = kGestureFinger + 1;
    const CGPoint centre = inPoints(g.x, g.y);
    switch (g.kind) {
    case GestureKind::Unnamed:
        break;
    case GestureKind::Zoom:
    case GestureKind::Rotate:
    case GestureKind::Pan:
        transformPath(g);
        break;
    case GestureKind::Swipe: {
        // Along the offset's longer axis, right when it has none.
        const double dx = g.offsetX - g.x;
        const double dy = g.offsetY - g.y;
        CGPoint to = centre;
        if (std::fabs(dy) > std::fabs(dx))
            to.y += dy > 0 ? hosttouches::kSwipeTravel : -hosttouches::kSwipeTravel;
        else
            to.x += dx < 0 ? -hosttouches::kSwipeTravel : hosttouches::kSwipeTravel;
        change(f0, UITouch::Phase::Began, centre, 1);
        send();
        m_pathTime += hosttouches::kPathStep;
        change(f0, UITouch::Phase::Moved, to, 1);
        send();
        change(f0, UITouch::Phase::Ended, to, 1);
        send();
        break;
    }
    case GestureKind::TwoFingerTap: {
        CGPoint at[2];
        placeGestureFingers(centre, 0.5, 0, {}, at);
        change(f0, UITouch::Phase::Began, at[0], 1);
        change(f1, UITouch::Phase::Began, at[1], 1);
        send();
        m_pathTime += hosttouches::kPathStep;
        change(f0, UITouch::Phase::Ended, at[0], 1);
        change(f1, UITouch::Phase::Ended, at[1], 1);
        send();
        break;
    }
    }
    m_pathTime = 0;
}
