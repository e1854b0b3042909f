// render/gpu/shapes/draw/NineSliceMapping.h
//
// A node's scale-9 mapping as the renderer's nine-slice context, and points
// and rectangles mapped through that context on the CPU exactly as the
// nine-slice vertex stage maps them: through the composite matrix, the
// slice of the cell the point then falls in, and the matrix to the root. A
// point on a grid line counts to the cell after it, as the stage's step()
// decides; the slices agree along the lines, so either cell maps it alike.
//
// The fill matrices of a sliced draw come from these: a fill's texture
// stays spread over the whole sliced shape, as it lies under the node's
// plain matrix, instead of being cut and stretched with the slices.
#pragma once

#include "render/gpu/renderer/GPURenderer2D.h"

struct Scale9Mapping;

// inner = the grid, slices = the cells' regions, composite = the matrix in
// front of the cells, toRoot = the one after them.
NineSlice nineSliceOf(const Scale9Mapping& mapping);

SPOINTF mapNineSlicePoint(const NineSlice& slice, SPOINTF p);
// The images of (xmin, ymin), (xmax, ymin) and (xmin, ymax), rounded.
void nineSliceRectCorners(const NineSlice& slice, const SRECT& rect, SPOINT out[3]);
// The bounding box of the four mapped corners.
SRECT nineSliceRectBounds(const NineSlice& slice, const SRECT& rect);

// The fill matrix of a sliced fill over bounds (shape units): the matrix
// taking bounds' three corners as the slices place them onto the same
// corners under matrix. Null when it is the identity (or bounds is empty).
const MATRIX* slicedFillMapping(
    const NineSlice& slice, const MATRIX& matrix, const SRECT& bounds, MATRIX* out);
// The fill matrix of a sliced stroke over its edges' bounds: the bounds
// under matrix and under the slices, each grown by half the width, the
// second mapped onto the first. Null when it is the identity.
const MATRIX* slicedStrokeMapping(
    const NineSlice& slice, const MATRIX& matrix, const SRECT& bounds, float width, MATRIX* out);
