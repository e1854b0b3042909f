// platform/ios/TouchMouseGlue.h
//
// TouchMouseGlue: the stage view's touches as the pointer the player knows.
// While mapTouchToMouse is on (it starts on) the first finger down is the
// mouse: its touch-down is a forced move and a press, its moves are moves,
// its lift is a release, and a lift with a tap count of 2 also reports a
// double click. Other fingers are not the mouse; a cancelled primary touch
// releases where it was. There is no hover and no gesture timing.
//
// Every finger is also reported as a touch point, after the mouse calls:
// the first finger down while no other is down is the primary point; a
// finger's begin carries the phase bits begin and move (3), its moves move
// (1), its lift or cancel end (4).
//
// The glue sits below the player; the player's view receives the calls
// through a PointerSink that the layer above installs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TouchMouseGlue {
public:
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
    };
    // The phase bits of touch points.
    enum : uint8_t { kTouchMove = 0x1, kTouchBegin = 0x2, kTouchEnd = 0x4 };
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
};
