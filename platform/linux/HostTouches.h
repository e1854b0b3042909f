// platform/linux/HostTouches.h
//
// HostTouches: the host's fingers as the system's touches for the stage
// view: each finger (the window's mouse, a touch screen's fingers, the
// scripted fingers) is a UITouch whose phase, time, location in the view
// and tap count the layer keeps, and the changes of the fingers are the
// events the stage view receives. Changes of one kind that come together
// (fingers named in one frame, one after another) are one event; a change
// of another kind, or of a finger already in the event, sends the event
// first. send() ends the event under way.
//
// Positions are view pixels; the view's points are pixels over the screen's
// scale. Times are seconds of the host's one clock.
//
// A scripted gesture is finger paths that the stage view's recogniser
// sees: two fingers of their own, 100 points apart across the gesture's
// centre, whose distance, turn and travel at each line are the line's
// scale, rotation and offset; a begin lands them, an end lifts them, all
// does both. A swipe is one finger dragged 80 points along its offset, a
// two-finger tap two fingers landing and lifting together.
#pragma once

#include "platform/ios/input/UITouch.h"
#include "platform/linux/ScriptedInput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CTStageView;

class HostTouches {
public:
    // Fingers down at once beyond which new ones are ignored.
    static constexpr size_t kMostFingers = 32;
    // The scripted gestures' own fingers.
    static constexpr int64_t kGestureFinger = 1000;

    void setView(CTStageView* view);
    void setScreenScale(double scale) { m_scale = scale > 0 ? scale : 1; }
    // Where the stage view's root view sits in the window, in pixels (full
    // screen fits it to a source rectangle): fingers are told in its space.
    void setViewOrigin(double x, double y)
    {
        m_originX = x;
        m_originY = y;
    }
    void setTime(double seconds) { m_now = seconds; }

    void down(int64_t finger, int32_t x, int32_t y);
    void move(int64_t finger, int32_t x, int32_t y);
    void up(int64_t finger, int32_t x, int32_t y, int32_t tapCount);
    // A cancelled finger ends where it was last seen.
    void cancel(int64_t finger);
    void send();
    bool isDown(int64_t finger) const { return m_touches.count(finger) != 0; }

    using GestureKind = ScriptedInput::GestureKind;
    struct Gesture {
        GestureKind kind = GestureKind::Zoom;
        // 0x1 update, 0x2 begin, 0x4 end, 0x8 all.
        uint8_t phase = 0;
        // The centre, and the offset's end, in view pixels.
        int32_t x = 0;
        int32_t y = 0;
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        double scale = 1;
        double rotation = 0;
    };
    void gesture(const Gesture& gesture);

private:
    UITouch::Phase phaseOf(int64_t finger) const;
    void change(int64_t finger, UITouch::Phase phase, CGPoint points, int32_t tapCount);
    CGPoint inPoints(int32_t x, int32_t y) const
    {
        return { (x - m_originX) / m_scale, (y - m_originY) / m_scale };
    }
    void transformPath(const Gesture& gesture);
    void liftGestureFingers();
    // The two gesture fingers where the line puts them, in points.
    void placeGestureFingers(
        CGPoint centre, double scale, double rotation, CGPoint offset, CGPoint out[2]) const;

    CTStageView* m_view = nullptr;
    double m_scale = 1;
    double m_originX = 0;
    double m_originY = 0;
    double m_now = 0;
    std::map<int64_t, std::unique_ptr<UITouch>> m_touches;
    // Touches that ended, kept until the view lets go of them.
    std::vector<std::unique_ptr<UITouch>> m_ended;
    // The event under way: its phase and fingers.
    UITouch::Phase m_pendingPhase = UITouch::Phase::Began;
    std::vector<int64_t> m_pending;
    // The scripted transform gesture's centre in points, while its fingers
    // are down.
    CGPoint m_gestureCentre;
    bool m_gestureDown = false;
    // The path's steps within one frame come this much apart.
    double m_pathTime = 0;
};
