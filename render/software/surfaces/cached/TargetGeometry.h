// render/software/surfaces/cached/TargetGeometry.h
//
// Where a cached node's content lies in its surface: the content matrix
// and bounds, their snapping to the raster grid, the view scale the
// filters are sized with, and the growth of rectangles by a filter list.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class FilterList;
class RenderTarget;

// Rounds the rectangle outward to multiples of step (a power of two); the
// empty marker is left alone.
void snapRectOutward(SRECT* rect, int32_t step);

// Stores m as the target's content matrix and computes its contentBounds
// from *bounds (the node's bounds under m, raster units): the transformed
// scroll window with a scroll rectangle, the transformed background
// rectangle for an opaque node under a rotated or skewed m, else *bounds.
// The translation is taken out; the result is grown by 2 raster pixels a
// side with outset, else snapped outward to the raster grid (content
// version 8 and below also add scale - 1 to the far edges). The content
// matrix's translation then puts contentBounds' corner at the origin, and
// the filters grow *bounds and filteredBounds. False when a filter
// refuses.
bool setContentMatrix(RenderTarget* target, const MATRIX& m, SRECT* bounds, bool outset);

// The matrix a node with a cacheAsBitmapMatrix is painted through into
// its surface: the cacheAsBitmapMatrix (twips to twips) followed by the
// view scale times the raster scale / 20 (twips to surface raster units).
MATRIX cacheMatrixToSurface(const RenderTarget* target, const MATRIX& cacheMatrix);
// The matrix that follows a and then b, in double precision, in b's form.
MATRIX concatInDouble(const MATRIX& a, const MATRIX& b);
// The inverse of m in double precision, in m's form; false (and the
// identity) when m cannot be inverted.
bool invertInDouble(const MATRIX& m, MATRIX* out);

// (1, 1) while the target's raster is claimed (a 3D surface being laid
// out); else the display list's view scale, or the player's main list's
// when the target has no list; (1, 1) without either.
void getViewScale(const RenderTarget* target, double out[2]);

// Grows rect (raster units, or pixels at scale 1) by every filter in list
// order; srcBounds is the whole content rectangle that filters reading
// outside the changed area are limited to (its own growth is tracked
// beside). False when a filter refuses; rect is then unspecified.
bool growByFilters(const FilterList& filters, SRECT* rect, double scaleX, double scaleY);
bool growByFiltersWithin(
    const FilterList& filters, SRECT* rect, SRECT* srcBounds, double scaleX, double scaleY);
