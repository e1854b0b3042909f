// render/software/surfaces/cached/GPUWalkSurface.h
//
// A node cached as a bitmap in a frame the GPU renderer composites (one
// with filters alone filters on the GPU instead): its surfaces are
// painted and filtered in software, exactly as for a software frame, and
// the finished surface is handed to the GPU walk as a texture to draw
// where the software frame would copy or resample it.
#pragma once

#include "player/display/DisplayGeometry.h"

class CachedSurfaceState;
struct CachedSurfaceDraw;
class SObject;
struct TransformState;

// False when the node is drawn from its vectors (no surface in use, or
// one that could not be made).
bool surfaceForGPU(SObject* node, const TransformState& state, CachedSurfaceDraw* out);

// Where a finished surface's pixels go in its parent, in the parent's
// raster units: at its rectangle there, or through drawMatrix from the
// surface's own space under a cacheAsBitmapMatrix.
MATRIX surfacePlacement(const CachedSurfaceState& state);
