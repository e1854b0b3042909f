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
// (0x10), moves (0x8) and ends (0x20). Gestures the platform recognised
// pass through as they are.
//
// The glue sits below the player; the player's view receives the calls
// through a PointerSink that the layer above installs.
#pragma once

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

    bool mapTouchToMouse() const { return m_mapTouchToMouse; }
    // Turning the mapping off forgets the primary touch.
    void setMapTouchToMouse(bool on);

    // Touch phases in view pixels; id tells fingers apart.
    void touchBegan(int64_t id, int32_t x, int32_t y);
    void touchMoved(int64_t id, int32_t x, int32_t y);
    void touchEnded(int64_t id, int32_t x, int32_t y, int32_t tapCount);
    void touchCancelled(int64_t id);
    // The hover point moved to (x, y) (its first move begins it), or left.
    void hoverMoved(int32_t x, int32_t y);
    void hoverEnded();
    bool isHovering() const { return m_hovering; }
    void gestureRecognised(const Gesture& gesture);

    bool hasPrimary() const { return m_hasPrimary; }

private:
    bool isPrimary(int64_t id) const { return m_hasPrimary && id == m_primary; }
    bool mapping() const { return m_mapTouchToMouse && (!m_sink || m_sink->mapsTouchToMouse()); }
    // The touch-point side: whether id is down, and the report of a phase.
    bool isDown(int64_t id) const;
    void reportTouch(int64_t id, int32_t x, int32_t y, uint8_t stage);
    void liftFinger(int64_t id, int32_t x, int32_t y);

    PointerSink* m_sink;
    bool m_mapTouchToMouse = true;
    bool m_hasPrimary = false;
    int64_t m_primary = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    // Fingers down, in the order they came; the touch point's primary.
    std::vector<int64_t> m_fingers;
    bool m_hasTouchPrimary = false;
    int64_t m_touchPrimary = 0;
    bool m_hovering = false;
    int32_t m_hoverX = 0;
    int32_t m_hoverY = 0;
};
