// platform/ios/app/CTViewRotationContext.h
//
// CTViewRotationContext: what a turn of the interface that content asks for
// animates: the view's transform before and after, the bounds the view
// takes once it has turned, the status bar's frame before and after (each in
// its orientation's turned space), the turn in degrees and how long it
// lasts. A quarter turn exchanges the bounds' sides, less the status bar
// that the new orientation shows and plus the one the old one showed.
#pragma once

#include "platform/ios/CGGeometry.h"
#include "platform/ios/input/CTStageView.h"

#include <cstdint>

class CTViewRotationContext {
public:
    using Rect = CTStageView::Rect;

    // barTurnSeconds: how long the system turns the status bar a quarter.
    CTViewRotationContext(const Rect& viewBounds, const CGAffineTransform& viewTransform, int64_t before,
        int64_t after, const Rect& beforeBar, const Rect& afterBar, double barTurnSeconds);

    // The turn of an orientation from portrait: 180 upside down, 90 and 270
    // the landscapes, 0 for anything else.
    static int32_t turnAngle(int64_t orientation);
    // The bounding rectangle of rect turned by degrees about the origin.
    static Rect turned(const Rect& rect, double degrees);

    int64_t beforeOrientation() const { return m_before; }
    int64_t afterOrientation() const { return m_after; }
    const CGAffineTransform& oldTransform() const { return m_oldTransform; }
    const CGAffineTransform& newTransform() const { return m_newTransform; }
    const Rect& newBounds() const { return m_newBounds; }
    const Rect& beforeStatusBarFrame() const { return m_beforeBar; }
    const Rect& afterStatusBarFrame() const { return m_afterBar; }
    int32_t rotationDelta() const { return m_delta; }
    double rotationTime() const { return m_time; }

private:
    int64_t m_before;
    int64_t m_after;
    CGAffineTransform m_oldTransform;
    CGAffineTransform m_newTransform;
    Rect m_newBounds;
    Rect m_beforeBar;
    Rect m_afterBar;
    int32_t m_delta;
    double m_time;
};
