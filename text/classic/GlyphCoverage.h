// text/classic/GlyphCoverage.h
//
// Distance-field coverage of one glyph: the outline is transformed into the
// bitmap's samples, its curves flattened into lines, each sample near the
// outline gets its distance to the nearest line (negative outside, positive
// inside), and the distance becomes coverage along a linear ramp from the
// outside cutoff (0) to the inside cutoff (255).
//
// Work is proportional to the outline's length times the band around it,
// not to the bitmap's area: samples beyond the band keep -1000 (outside) or
// +1000 (inside) and only the inside test and the final mapping visit them.
#pragma once

#include "text/classic/GlyphShape.h"

#include <cstdint>
#include <vector>

struct CoverageBitmap;
struct CoverageTransform;
struct DistanceOutline;

// The transformed outline as moves and lines (curves flattened); false when
// stem alignment was asked for (grid fit 3) and failed.
bool transformAndFlatten(
    const DistanceOutline& outline, const CoverageTransform& transform, std::vector<ShapeSegment>* lines);

// Pieces a quadratic with deviation D = |C - (P0 + P2) / 2| becomes.
uint32_t flattenPieceCount(double deviation);

// Coverage of a signed distance on the ramp from lo (0) to hi (255).
inline uint8_t coverageFromDistance(float v, float lo, float hi)
{
    if (v < lo)
        return 0;
    if (v >= hi)
        return 255;
    return uint8_t((v - lo) / (hi - lo) * 255.0f);
}

// Zeroes the bitmap's pixels and, for a valid outline, writes its coverage.
void renderGlyphCoverage(
    const DistanceOutline* outline, const CoverageTransform& transform, CoverageBitmap* bitmap);
