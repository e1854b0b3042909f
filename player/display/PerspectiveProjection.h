// player/display/PerspectiveProjection.h
//
// PerspectiveProjection: the record that maps eye space (eye at the origin,
// looking along +z) onto the raster for the three-dimensional nodes below
// the node that owns it. A point (x, y, z) of eye space lands on
// V . (centreRaster + focalLength . (x, y) / z), V the viewport matrix.
//
// Invariants:
//  1. The pixel centre is the authority; the raster centre is derived from
//     it before each layout.
//  2. While computed is set, recompute does nothing; every field write
//     clears it, and copies made for other nodes start uncomputed.
#pragma once

#include <cstdint>

#include "player/display/DisplayGeometry.h"
#include "player/display/Matrix3D.h"

struct PerspectiveProjection {
    static constexpr double kDefaultFieldOfViewDegrees = 55;
    static constexpr double kDegreesToRadians = 0.017453292519943295;
    static constexpr float kDefaultRasterFactor = 4;
    // The viewport of a record bound to nothing: 500 x 500 pixels.
    static constexpr int32_t kDefaultViewportTwips = 10000;

    // Eye space to homogeneous raster coordinates, viewport included.
    Matrix3D projection;
    float rasterFactor = kDefaultRasterFactor;
    // Half the viewport in raster units.
    int32_t halfWidth = 1000;
    int32_t halfHeight = 1000;
    // In pixels, and the same times the raster factor.
    float centreX = 250;
    float centreY = 250;
    float centreRasterX = 1000;
    float centreRasterY = 1000;
    // Radians.
    double fieldOfView = kDefaultFieldOfViewDegrees * kDegreesToRadians;
    // Raster units: cot(fieldOfView / 2) x halfWidth.
    float focalLength = 0;
    // The projection with only the half-size scaling (no centre, no viewport).
    Matrix3D scaleOnly;
    // Depth range of the vertices projected since the last reset.
    float nearestDepth = 0;
    float farthestDepth = 0;
    bool computed = false;

    // The record of a new script projection, or of one built without a
    // source: 55 degrees, factor 4, centred on a 500 x 500 pixel viewport.
    static PerspectiveProjection unboundDefault();
    // A copy of source (or the unbound default) for another node: computed
    // once for the source's own viewport, then left uncomputed so that its
    // next user recomputes it for its own.
    static PerspectiveProjection copyOf(const PerspectiveProjection* source, const MATRIX& viewport);
    // The default of a movie's root: centred on its stage rectangle.
    static PerspectiveProjection forMovieRoot(
        double degrees, float factor, const SRECT& stage, const MATRIX& viewport);

    // Rebuilds both matrices and the focal length for a viewport of
    // width x height twips at raster factor under the viewport matrix;
    // nothing when already computed.
    void recompute(int32_t widthTwips, int32_t heightTwips, float factor, const MATRIX& viewport);
};
