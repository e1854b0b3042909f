// platform/ios/TouchGestures.h
//
// The two-finger transform gestures the stage view recognises from its own
// tracked fingers: TouchTransform measures two fingers against where each
// began, GestureState accumulates one transform after another, decides
// which of zoom, rotate and pan have started and gives each update's delta
// and phase. Distances are in view points.
//
// Pan excludes the others: once it has started alone, zoom and rotate never
// start in that gesture, and once either of them has, pan never does. The
// thresholds are strict: 6 degrees of rotation, 16 points of change in the
// fingers' distance, 20 points of travel.
#pragma once

#include <cstdint>

struct GesturePoint {
    double x = 0;
    double y = 0;
};

// The angle of the line from p1 through the midpoint of p1 and p2, in
// degrees from the upward vertical towards +x (view points, y down).
float angleOfLine(GesturePoint p1, GesturePoint p2);

class TouchTransform {
public:
    // No change: rotation 0, scale 1, no translation.
    TouchTransform() = default;
    // Two fingers, each from where it began to where it is; the quantities
    // are computed when first asked for.
    TouchTransform(GesturePoint from0, GesturePoint to0, GesturePoint from1, GesturePoint to1);

    float rotation();
    float scale();
    float zoomDistance();
    // Per axis the larger move of the two fingers, or the smaller when the
    // first finger moved back along it.
    GesturePoint translation();
    float absoluteTranslation();

private:
    GesturePoint m_from[2];
    GesturePoint m_to[2];
    float m_rotation = 0;
    float m_scale = 1;
    float m_zoomDistance = 0;
    GesturePoint m_translation;
    float m_absoluteTranslation = 0;
    bool m_rotationDone = true;
    bool m_scaleDone = true;
    bool m_translationDone = true;
};

class GestureState {
public:
    enum Kind : int32_t { kNone = 0, kZoom = 1, kRotate = 2, kPan = 4 };
    // The phases of a report: update, begin, end.
    enum Phase : uint8_t { kUpdate = 0x1, kBegin = 0x2, kEnd = 0x4 };

    // A new gesture: no change yet and nothing recognised.
    void begin();
    // The fingers left: every recognised kind reports its end next.
    void end() { m_ended = true; }
    void addTransform(const TouchTransform& transform);

    // The change since the previous transform.
    float rotation();
    float scale();
    GesturePoint translation();

    // Whether to report the kind now, with its value and phase.
    bool hasZoom(float& value, uint8_t& phase);
    bool hasRotation(float& value, uint8_t& phase);
    bool hasPan(GesturePoint& value, uint8_t& phase);

    int32_t recognised() const { return m_current; }

private:
    uint8_t phaseOf(int32_t kind) const;

    int32_t m_current = kNone;
    int32_t m_previous = kNone;
    TouchTransform m_currentTransform;
    TouchTransform m_previousTransform;
    bool m_ended = false;
};

// The name of a gesture-kind value, "CTTransformGesture<?>" for a mix.
const char* transformGestureName(int32_t kind);
