// player/display/TouchSearch.h
//
// The touch-target search: when a touch misses every object, the nearest
// point of a nearby object within a radius picks it. Each node tested
// fills a candidate record (its nearest edge end or bounds point); the
// search keeps the best candidate whose point lies in the search
// rectangle. Distances are in the hit test's device units.
#pragma once

#include "player/display/DisplayGeometry.h"

class SObject;
struct REdge;

struct TouchCandidate {
    SPOINT point;
    int32_t radius = 0;
    SPOINT nearest;
    // Starts at the radius; a candidate is a point closer than that.
    double distance = 0;

    void reset(SPOINT at, int32_t searchRadius)
    {
        point = at;
        radius = searchRadius;
        nearest = at;
        distance = searchRadius;
    }
    bool found() const { return distance < radius; }
};

struct TouchSearch {
    SPOINT point;
    SRECT rect;
    int32_t radiusX = 0;
    int32_t radiusY = 0;
    int32_t radius = 0;
    SObject* best = nullptr;
    SPOINT bestPoint;
    double bestDistance = 0;

    static void init(TouchSearch* search, SPOINT target, int32_t radiusX, int32_t radiusY, const SRECT& rect);
    static void clear(TouchSearch* search);
    // Takes node when its candidate is closer than the best so far and lies
    // in the search rectangle.
    static void offer(TouchSearch* search, SObject* node, const TouchCandidate& candidate);
};

// A touch search seen from the units of a cached surface, which differ
// from the caller's by a move of the point: begin gives the search to use
// there (the caller's without a move, none when the units differ by more
// than a move, as distances would not compare), end hands what it found
// back in the caller's units.
struct MovedTouchSearch {
    TouchSearch* begin(
        TouchSearch* nearest, SPOINT from, SPOINT to, const MATRIX& before, const MATRIX& after);
    void end();

private:
    TouchSearch m_moved;
    TouchSearch* m_outer = nullptr;
    int32_t m_dx = 0;
    int32_t m_dy = 0;
};

// The lengths of the matrix's column vectors (a, b) and (c, d), 16.16.
void nodeScale(const MATRIX& m, int32_t* scaleX, int32_t* scaleY);
// Whether local lies within bounds grown so that a radius in device units
// (mapped through inverse's scales) can reach it.
bool withinTouchRadius(const MATRIX& inverse, int32_t radius, SPOINT local, const SRECT& bounds);
// The start or end point of an edge nearest to point (distance 0 ignored);
// false when there is none.
bool nearestEdgeEndpoint(const REdge* edges, SPOINT point, SPOINT* out);
// Keeps at when it is closer to the candidate's point than its best.
void offerCandidate(TouchCandidate* candidate, SPOINT at);
