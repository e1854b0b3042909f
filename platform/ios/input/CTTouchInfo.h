// platform/ios/input/CTTouchInfo.h
//
// CTTouchInfo: one finger the stage view tracks, from its begin to its end:
// where and when it began and the view's transform then, its identifier
// (a process-wide counter, one more for every finger), whether it is the
// mouse and whether it takes part in a two-finger transform gesture.
//
// Its current point is corrected for a change of the view's transform
// since the finger began, so a finger held while the view is moved by an
// animation does not jump.
#pragma once

#include "platform/ios/input/UITouch.h"
#include "player/input/TouchInput.h"

#include <cstdint>

class CTTouchInfo {
public:
    CTTouchInfo(UITouch* touch, const CGAffineTransform& viewTransform);

    UITouch* touch() const { return m_touch; }
    int32_t id() const { return m_id; }
    CGPoint initialPoint() const { return m_initialPoint; }
    double initialTimeStamp() const { return m_initialTimeStamp; }
    // In the view's space as it was when the finger began.
    CGPoint currentPointInView(const CGAffineTransform& viewTransform) const;
    float motionDistance(const CGAffineTransform& viewTransform) const;

    bool isMouse() const { return m_isMouse; }
    void setMouse(bool on) { m_isMouse = on; }
    bool isTransformGestureInput() const { return m_isTransformGestureInput; }
    void setTransformGestureInput(bool on) { m_isTransformGestureInput = on; }

    // The record of the touch's latest change at stage point (x, y),
    // refilled by every call.
    const TouchEventData& currentTouchEventData(CGPoint stagePoint, uint64_t timestamp);
    // The stage of a phase: began 3, moved 1, stationary 0, ended and
    // cancelled 4.
    static uint8_t stageOf(UITouch::Phase phase);
    // The next finger's identifier is 0 again: a new session of the host
    // is the device's new process.
    static void restartIds();

private:
    UITouch* m_touch;
    CGPoint m_initialPoint;
    double m_initialTimeStamp;
    CGAffineTransform m_initialViewTransform;
    int32_t m_id;
    TouchEventData m_data;
    bool m_isTransformGestureInput = false;
    bool m_isMouse = false;
};
