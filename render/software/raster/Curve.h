// render/software/raster/Curve.h
//
// SCURVE: one quadratic segment in integer coordinates, the form in which
// shape, glyph and stroke producers hand outlines to the edge builder, and
// the integer vector helpers the curve code, the stroker and the raster
// share. Plain value code: no allocation, no failure paths.
//
// Invariant: a record made by a line constructor has isLine 1 and its
// control point at the anchors' midpoint (arithmetic shift by one). Sums of
// two coordinates are formed in 64 bits, so no input overflows.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

struct SCURVE {
    SPOINT anchor1;
    SPOINT control;
    SPOINT anchor2;
    uint8_t isLine = 0;

    void set(SPOINT a, SPOINT c, SPOINT b);
    void setFromFloatPoints(SPOINTF a, SPOINTF c, SPOINTF b);
    void setLine(SPOINT a, SPOINT b);
    void setLineFromFloatPoints(SPOINTF a, SPOINTF c);

    // The control polygon's bounds (the control point only for a curve).
    SRECT getBounds() const;
    // The anchors widened by each axis's extremum where it lies on the
    // segment.
    SRECT getTightBounds() const;
    // 0 for a line, else the approximate distance of the control point
    // from the chord's midpoint.
    int32_t deviation() const;
    // The flatness test: a deviation below 7 is flat; otherwise the curve
    // splits when twice the deviation exceeds the approximate chord.
    bool needsSplit() const;
    void splitHalf(SCURVE* first, SCURVE* second) const;
    // t in 16.16.
    void splitAt(int32_t t, SCURVE* first, SCURVE* second) const;
    void reversedInto(SCURVE* out) const;
    void reverse();
    // Crossings of the ray from p towards +x; callers start at depth 0.
    uint16_t rayCrossings(SPOINT p, int depth) const;
    SCURVE moveAnchors(SPOINT newStart, SPOINT newEnd) const;
};

// |x| + |y| - min(|x|, |y|) / 2, saturating at the int32 maximum.
int32_t approxVectorLength(SPOINT v);
int32_t approxPointDistance(SPOINT p, SPOINT q);
int32_t pointDistance(SPOINT p, SPOINT q);
// The direction of p - q in 16.16 degrees.
int32_t pointAngle(SPOINT p, SPOINT q);
void pointOnCircle(SPOINT* out, int32_t radius, int32_t angle, SPOINT centre);
// Scales v in place to length; a zero vector stays as it is.
void setVectorLength(SPOINT* v, int32_t length);

// The player's fixed-point trigonometry in degrees, 16 fraction bits in
// and out.
int32_t fixedSinDeg(int32_t angle);
int32_t fixedCosDeg(int32_t angle);
int32_t fixedAtan2Deg(int32_t y, int32_t x);
