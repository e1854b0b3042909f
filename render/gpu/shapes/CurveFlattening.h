// render/gpu/shapes/CurveFlattening.h
//
// Adaptive flattening of one edge into a polyline, in single precision.
// A curve is subdivided at parameter 1/2 until each piece is flat
// (|chord midpoint - curve midpoint|^2 <= tolerance) or the depth runs
// out; the curve's own midpoint is not a vertex at the top level.
#pragma once

#include "render/gpu/shapes/ShapePoint.h"

#include <cstdint>

struct GPUEdge;

// The most points one edge yields: its two ends and at most 127 inner
// points per half.
constexpr uint32_t kMaxEdgePoints = 256;

// Writes the edge's points to out (room for kMaxEdgePoints); returns how
// many. tolerance is a squared distance in shape units.
uint32_t flattenEdge(const GPUEdge& edge, float tolerance, ShapePoint* out);
// The same points, each with the unnormalised perpendicular of the local
// tangent in normals.
uint32_t flattenEdgeWithNormals(const GPUEdge& edge, float tolerance, ShapePoint* out, ShapePoint* normals);
