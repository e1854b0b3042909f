// player/input/TouchInput.h
//
// What the platform's touch glue hands the view for touch points and
// gestures, and what the player keeps of them between calls
// (CorePlayer::touch()).
//
// Invariants:
//  1. Nodes are held weakly (a node the collector frees is over nothing and
//     stops being a gesture's target), except dragNode, which the drag
//     forgets as soon as the node leaves its display list.
//  2. A TouchPointState never moves once made (the map holds it by
//     pointer), so its own root keeps covering its weak references.
//  3. A state's copy of a record carries no samples: they belong to the
//     platform's record and live only for the call that brought them.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SObject;

namespace VHgc {
class GC;
class GCWeakRef;
} // namespace VHgc

// The platform's record of one touch point.
struct TouchEventData {
    // Bits of stage; a record may carry several, handled in turn.
    enum : uint8_t {
        kMove = 0x1,
        kBegin = 0x2,
        kEnd = 0x4,
        kHoverMove = 0x8,
        kHoverBegin = 0x10,
        kHoverEnd = 0x20,
        kAnyPhase = 0x3F,
    };
    // Bits of auxFlags: the touch intent.
    enum : uint8_t { kPen = 0x1, kEraser = 0x2 };

    uint64_t timestamp = 0;
    int32_t id = 0;
    bool primaryPoint = false;
    // Extra (x, y, value) samples; borrowed for the call.
    const float* samples = nullptr;
    uint32_t samplesLength = 0;
    // View pixels.
    float x = 0;
    float y = 0;
    float contactX = 0;
    float contactY = 0;
    float pressure = 0;
    uint8_t stage = 0;
    uint8_t buttonsDown = 0;
    uint8_t auxFlags = 0;
};

// The platform's record of one recognised gesture.
struct GestureEventData {
    enum : uint8_t { kUpdate = 0x1, kBegin = 0x2, kEnd = 0x4, kAll = 0x8 };

    GestureEventData();

    // "gestureZoom", "gesturePan", "gestureRotate", "gestureSwipe",
    // "gestureTwoFingerTap" or "gesturePressAndTap"; null when unset.
    const char* type;
    uint8_t phase;
    // View pixels.
    int32_t point[2];
    int32_t isTransform;
    float scaleX;
    float scaleY;
    // For a press-and-tap, the tap's position.
    float offsetX;
    float offsetY;
    float rotation;
    double velocity = 0;
    // Reuse the target of the gesture in progress.
    bool continuing;
};

struct TouchPointState {
    explicit TouchPointState(VHgc::GC* gc);
    TouchPointState(const TouchPointState&) = delete;
    TouchPointState& operator=(const TouchPointState&) = delete;

    SObject* over() const;
    void setOver(SObject* node);
    SObject* beginTarget() const;
    void setBeginTarget(SObject* node);
    // Copies every field of record but its samples.
    void copy(const TouchEventData& record);

    TouchEventData data;
    SObject* dragNode = nullptr;
    bool dragging = false;
    bool dragLockCenter = false;
    // View pixels.
    SPOINT dragStart { 0, 0 };
    // Twips in the dragged node's parent space; empty when unbounded.
    SRECT dragBounds;

private:
    VHgc::GCWeakRef* m_over = nullptr;
    VHgc::GCWeakRef* m_beginTarget = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_root;
};

struct TouchState {
    explicit TouchState(VHgc::GC* gc);
    TouchState(const TouchState&) = delete;
    TouchState& operator=(const TouchState&) = delete;

    // 0 none, 1 touchPoint, 2 gesture.
    enum : uint8_t { kNone = 0, kTouchPoint = 1, kGesture = 2 };
    uint8_t inputMode = kNone;
    // The primary touch is also reported as the mouse.
    bool mapTouchToMouse = true;

    // The points in contact, ids ascending. put replaces the state of an
    // id that has one.
    TouchPointState* find(int32_t id) const;
    TouchPointState& put(int32_t id);
    void remove(int32_t id) { m_points.erase(id); }
    size_t pointCount() const { return m_points.size(); }
    std::vector<int32_t> ids() const;

    // The single hovering point, or null.
    std::unique_ptr<TouchPointState> hoverPoint;

    SObject* gestureTarget() const;
    void setGestureTarget(SObject* node);

    // The cached supported-gesture names; none until built or set.
    std::optional<std::vector<std::string>> supportedGestures;

    // Forgets every point, the hover and the gesture (a reset of the player).
    void reset();

private:
    VHgc::GC* m_gc;
    std::map<int32_t, std::unique_ptr<TouchPointState>> m_points;
    VHgc::GCWeakRef* m_gestureTarget = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_root;
};
