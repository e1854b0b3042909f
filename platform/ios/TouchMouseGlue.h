// platform/ios/TouchMouseGlue.h
//
// TouchMouseGlue: the stage view's touches as the pointer the player knows.
// While mapTouchToMouse is on (it starts on) the first finger down is the
// mouse: its touch-down is a forced move and a press, its moves are moves,
// its lift is a release, and a lift with a tap count of 2 also reports a
// double click. Other fingers are not the mouse; a cancelled primary touch
// releases where it was. There is no gesture timing.
//
// Every finger is also reported as a touch point, after the mouse calls:
// the first finger down while no other is down is the primary point; a
// finger's begin carries the phase bits begin and move (3), its moves move
// (1), its lift or cancel end (4).
//
// A pointer held over the view without touching it (a stylus) hovers: one
// hover point of its own id, never primary and never the mouse, begins
// (0x10), moves (0x8) and ends (0x20).
//
// The glue recognises gestures from the fingers it tracks, as the stage
// view does: two fingers that travel more than 20 points start a transform
// gesture (zoom, rotate or pan, TouchGestures.h) reported at the midpoint of
// where they began; a lone finger that moves 64 points along one axis and
// at most 32 along the other swipes once; two fingers that lift together
// (the second within 0.5 s of the first) tap. Distances are in points, the
// view's pixels over the screen's scale; times come from setTime. Gestures
// recognised elsewhere (gestureRecognised) pass through as they are.
//
// The glue sits below the player; the player's view receives the calls
// through a PointerSink that the layer above installs.
#pragma once

#include "platform/ios/TouchGestures.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TouchMouseGlue {
public:
    // The phase bits of touch points.
    enum : uint8_t {
        kTouchMove = 0x1,
        kTouchBegin = 0x2,
        kTouchEnd = 0x4,
        kHoverMove = 0x8,
        kHoverBegin = 0x10,
        kHoverEnd = 0x20,
    };
    // The hover point's id, which the host gives no finger (its mouse
    // finger is -1).
    static constexpr int32_t kHoverId = -2;
    // A gesture as the platform recognised it: its event type
    // ("gestureZoom", "gesturePan", "gestureRotate", "gestureSwipe",
    // "gestureTwoFingerTap", "gesturePressAndTap"), phase (0x1 update, 0x2
    // begin, 0x4 end, 0x8 all at once), centre in view pixels, scales,
    // rotation in degrees and offset (pans and swipes; a press-and-tap's
    // tap).
    struct Gesture {
        const char* type = nullptr;
        uint8_t phase = 0;
        int32_t x = 0;
        int32_t y = 0;
        float scaleX = 1;
        float scaleY = 1;
        float rotation = 0;
        float offsetX = 0;
        float offsetY = 0;
        // A swipe's speed in points a second.
        double velocity = 0;
    };
    // Where pointer calls go: the view of the display list the stage shows.
    class PointerSink {
    public:
        virtual ~PointerSink() = default;
        virtual void mouseMove(int32_t x, int32_t y, bool force) = 0;
        virtual void mouseDown(int32_t x, int32_t y, int32_t clickCount) = 0;
        virtual void mouseUp(int32_t x, int32_t y, int32_t clickCount) = 0;
        virtual void doubleClick(int32_t x, int32_t y, int32_t clickCount) = 0;
        // A finger as a touch point (view pixels, phase bits as above).
        virtual void touchPoint(
            int32_t /*id*/, bool /*primary*/, int32_t /*x*/, int32_t /*y*/, uint8_t /*stage*/)
        {
        }
        // Whether the player maps the primary touch to the mouse.
        virtual bool mapsTouchToMouse() const { return true; }
        // A recognised gesture.
        virtual void gesture(const Gesture& /*gesture*/) { }
    };
    // Fingers down at once beyond which new ones are ignored.
    static constexpr size_t kMostFingers = 32;

    explicit TouchMouseGlue(PointerSink* sink)
        : m_sink(sink)
    {
    }
    void setSink(PointerSink* sink) { m_sink = sink; }
    // View pixels per point (the screen's scale; 1 until set).
    void setScreenScale(double scale) { m_scale = scale > 0 ? scale : 1; }
    // The time of the touches that follow, in seconds.
    void setTime(double seconds) { m_now = seconds; }

    bool mapTouchToMouse() const { return m_mapTouchToMouse; }
    // Turning the mapping off forgets the primary touch.
    void setMapTouchToMouse(bool on);

    // Touch phases in view pixels; id tells fingers apart. The moves of
    // one event (every finger that moved at once) end with endOfEvent, or
    // with the next begin or lift: the transform gesture looks at them
    // together, as the device reports them in one event.
    void touchBegan(int64_t id, int32_t x, int32_t y);
    void touchMoved(int64_t id, int32_t x, int32_t y);
    void touchEnded(int64_t id, int32_t x, int32_t y, int32_t tapCount);
    void touchCancelled(int64_t id);
    void endOfEvent();
    // The hover point moved to (x, y) (its first move begins it), or left.
    void hoverMoved(int32_t x, int32_t y);
    void hoverEnded();
    bool isHovering() const { return m_hovering; }
    void gestureRecognised(const Gesture& gesture);

    bool hasPrimary() const { return m_hasPrimary; }

private:
    struct Finger {
        int64_t id = 0;
        GesturePoint initial; // view pixels
        GesturePoint current;
        double initialTime = 0;
        bool transformInput = false;
    };
    // The two-finger tap's and the lone finger's chances, and the tap's
    // window.
    struct Candidates {
        bool twoFingerTapBegin = false;
        bool twoFingerTapEnd = false;
        bool swipe = false;
        GesturePoint twoFingerTap;
        bool timerArmed = false;
        double timerDue = 0;
    };
    static constexpr double kTwoFingerWindow = 0.5;

    bool isPrimary(int64_t id) const { return m_hasPrimary && id == m_primary; }
    bool mapping() const { return m_mapTouchToMouse && (!m_sink || m_sink->mapsTouchToMouse()); }
    // The touch-point side: the finger of id or null, and the report of a
    // phase.
    Finger* finger(int64_t id);
    bool isDown(int64_t id) const;
    void reportTouch(int64_t id, int32_t x, int32_t y, uint8_t stage);
    void liftFinger(int64_t id, int32_t x, int32_t y);

    // Gesture recognition (TouchMouseGlueGestures.cpp).
    GesturePoint inPoints(GesturePoint pixels) const { return { pixels.x / m_scale, pixels.y / m_scale }; }
    // A point in points as the report carries it: whole points, in pixels.
    void placeReport(Gesture& gesture, GesturePoint points) const;
    void report(const Gesture& gesture);
    void armTwoFingerTimer();
    void dropTwoFingerTimer() { m_candidates.timerArmed = false; }
    // The window's timer fires once its time has come.
    void fireDueTimer();
    void gesturesAfterBegin();
    void gesturesAfterMoves(bool transformInputMoved);
    void tapBookkeepingBeforeEnd();
    void gesturesAfterEnd();
    void checkForSwipe();
    void updateTransformGesture();
    void endTransformGesture();

    PointerSink* m_sink;
    bool m_mapTouchToMouse = true;
    bool m_hasPrimary = false;
    int64_t m_primary = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    // Fingers down, in the order they came; the touch point's primary.
    std::vector<Finger> m_fingers;
    bool m_hasTouchPrimary = false;
    int64_t m_touchPrimary = 0;
    bool m_hovering = false;
    int32_t m_hoverX = 0;
    int32_t m_hoverY = 0;
    double m_scale = 1;
    double m_now = 0;
    Candidates m_candidates;
    GestureState m_gestures;
    // Moves of the event under way, and whether one was transform input.
    bool m_movesPending = false;
    bool m_transformInputMoved = false;
};
