// render/gpu/shapes/ShapePoint.h
//
// ShapePoint: a vertex position or a vertex normal of a GPU shape, in
// shape units (two 32-bit floats, as the vertex buffers take them).
#pragma once

struct ShapePoint {
    float x;
    float y;
};

static_assert(sizeof(ShapePoint) == 8);
