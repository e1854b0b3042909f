// text/classic/StemAlignment.h
//
// Stem alignment of an unrotated ideographic glyph: near-horizontal and
// near-vertical strokes ("stems") are found from pairs of opposite edges,
// each stem's first edge is moved onto a pixel centre, thin stems get a
// minimum width, stems that would touch after snapping are moved apart or
// share a row, and the remaining points of each contour follow by
// interpolation. The segments are changed in place.
//
// Input: segments already in bitmap pixels (y growing downwards), each
// contour starting with a move; h, the pixels per normalised unit.
#pragma once

#include "text/classic/GlyphShape.h"

#include <cstdint>

// False when the segments are malformed (a line or curve before any move,
// a single point, no points): the glyph is then not drawn.
bool alignGlyphStems(ShapeSegment* segments, int32_t count, float h);
