// platform/ios/input/UITouch.h
//
// The system's touches as the stage view receives them: a finger (its
// phase, the time of its latest change on the host's one clock, where it is
// in the window and how many taps it made), the event that carries the
// touches of one change, and the affine transforms a view is moved by.
//
// A touch's location is kept in the window's points; locationInView gives
// it in a view's own space, through the inverse of the view's current
// transform (the transform maps the view's space onto the window's).
#pragma once

#include "platform/ios/CGGeometry.h"

#include <cstdint>
#include <vector>

class UITouch {
public:
    enum class Phase : uint8_t { Began, Moved, Stationary, Ended, Cancelled };

    UITouch(CGPoint windowLocation, double timestamp, int32_t tapCount = 1)
        : m_location(windowLocation)
        , m_timestamp(timestamp)
        , m_tapCount(tapCount)
    {
    }

    Phase phase() const { return m_phase; }
    // Seconds.
    double timestamp() const { return m_timestamp; }
    int32_t tapCount() const { return m_tapCount; }
    CGPoint windowLocation() const { return m_location; }
    // In the space of a view moved by transform.
    CGPoint locationInView(const CGAffineTransform& transform) const
    {
        return applyTransform(transform.inverted(), m_location);
    }

    // The host's layer moves the finger on.
    void change(Phase phase, CGPoint windowLocation, double timestamp, int32_t tapCount)
    {
        m_phase = phase;
        m_location = windowLocation;
        m_timestamp = timestamp;
        m_tapCount = tapCount;
    }

private:
    Phase m_phase = Phase::Began;
    CGPoint m_location;
    double m_timestamp = 0;
    int32_t m_tapCount = 1;
};

// One change of the fingers: the touches that changed, and every touch on
// the view (down, changed or not).
struct UIEvent {
    std::vector<UITouch*> changed;
    std::vector<UITouch*> allTouches;
};
