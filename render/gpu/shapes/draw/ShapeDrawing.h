// render/gpu/shapes/draw/ShapeDrawing.h
//
// Drawing a tessellated GPUShape through GPURenderer2D: the flattening
// tolerance from the draw's matrix, vertex and triangle rebuilds when the
// scale left the window around the last one, the GPU buffers of points,
// normals and fill indices, one draw per fill and one or two per stroke.
#pragma once

#include <cstdint>

class GPUFillStyle;
class GPURenderer2D;
class GPUShape;
struct MATRIX;
struct NineSlice;
struct TransformState;

// Registers the shapes' draw entry (GPUShapeDrawEntry.h); called once at
// start-up by whoever brings up GPU drawing, and by the tests.
void installGPUShapeDrawing();

// The squared flattening tolerance a draw under matrix uses at anti-alias
// factor aa, before the shape's minimum: (aa / 2)^2 over the larger squared
// axis scale, at most 16,777,216, which is also what a degenerate (zero or
// not finite) scale gives.
int32_t squaredTolerance(const MATRIX& matrix, int32_t aa);

// What the entry's draw runs.
bool drawGPUShape(GPUShape& shape, GPURenderer2D* renderer, const TransformState& state,
    const NineSlice* nineSlice, GPUFillStyle* override);
