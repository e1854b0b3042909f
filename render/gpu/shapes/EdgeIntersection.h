// render/gpu/shapes/EdgeIntersection.h
//
// intersectEdges: the crossing points of two monotone edges, for the
// fill sweep's crossing events. Curves are walked as 8-segment polylines
// (CurveStepper), so two curves crossing twice inside one segment pair
// report one point there; at most four points are reported in all. The
// result does not depend on the argument order: the edge stored first in
// the shape's edge array (lower address) is always taken first.
#pragma once

#include "render/gpu/shapes/ShapePoint.h"

#include <cstdint>

struct GPUEdge;

struct EdgeCrossings {
    static constexpr int kMaxPoints = 4;
    ShapePoint points[kMaxPoints];
    int32_t count;
};

EdgeCrossings intersectEdges(const GPUEdge& a, const GPUEdge& b);
