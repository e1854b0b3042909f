// player/display/TriangleTexture.h
//
// The texture map of one bitmap triangle of a drawing. Its three corners and
// their texture coordinates (u, v, and t for perspective) fix three affine
// functions of the position: u t, v t and t (t = 1 without perspective). The
// texel at a point is (u t / t, v t / t) of those functions, which keeps the
// perspective correct across the triangle; u and v run over the bitmap from
// 0 to 1, texel centres half a texel in, as the GPU samples them.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/display/RasterRecordHooks.h"

#include <cstdint>

struct TriangleTexture {
    SPOINTF corners[3];
    // (u, v, t) of each corner.
    float uvt[3][3] = {};
};

// The raster's perspective map for the triangle whose corners are in device
// units of scale to a pixel side, for a bitmap of width x height, repeating
// or clamped; pixels are sampled at their centres. False for a triangle
// without area, a bitmap without pixels or values that do not fit.
bool perspectiveMapping(const TriangleTexture& triangle, int32_t scale, int32_t width, int32_t height,
    bool repeat, PerspectiveMapping* out);

// The affine map from bitmap pixels to the corners' space that puts each
// corner's (u, v) there (t is left out: an affine fill cannot follow it),
// as a float matrix; false when the texture coordinates span no area.
bool bitmapToCorners(const TriangleTexture& triangle, int32_t width, int32_t height, MATRIX* out);
