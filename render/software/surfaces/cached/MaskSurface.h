// render/software/surfaces/cached/MaskSurface.h
//
// A cached mask applied to a cached node: the node's surface keeps its
// pixels only where the mask's surface has alpha, and what the mask does
// not cover is cleared.
#pragma once

#include "player/display/SObject.h"

#include <cstdint>

class RenderTarget;
class ScanlineRasterizer;

// Multiplies masked's main surface by the alpha of mask's surface (its
// filter output when it has filters) where the two overlap and clears the
// rest of masked's surface. flags bit 0: the mask lies inside the masked
// node, so both share the origin. Nothing when masked has no surface or
// it cannot be locked.
void applyMaskSurface(RenderTarget* masked, RenderTarget* mask, uint32_t flags);

// How a node drawn through its surface is masked while the surface is
// painted: by the mask's own surface (its alpha multiplied in after the
// rectangles) or by the mask's shape filed as a clip under the subtree.
struct SurfaceMask {
    SObject* mask = nullptr;
    // Combined from the mask's own surface.
    bool fromSurface = false;
    // The mask lies inside the node (content of version 10 on shares the
    // surface's origin then).
    bool inside = false;
};
// None for a node that is itself a mask or has no active mask (never the
// node or one of its ancestors), and for a mask whose records the parent
// raster holds now (usesRasterState): painting the surface would rebuild
// them under the raster. A mask is combined
// from its surface when that surface is in use with a size and neither
// node has an opaque background.
SurfaceMask surfaceMaskOf(SObject* node, const ScanlineRasterizer* parentRaster, uintptr_t clipChain);
// Whether node's subtree is in use by raster now: one of its fills lies on
// clipChain (it clips what is being filed), or one of its two edge lists
// is filed in the raster's rows.
bool usesRasterState(SObject* node, const ScanlineRasterizer* raster, uintptr_t clipChain);
// Files mask's shape as a clip in the raster painting node's surface.
// state is the node's transform into its parent target; the mask is carried
// by the same outer surfaces and moved onto the surface's origin.
void fileMaskClip(
    SObject* node, SObject* mask, const TransformState& state, ScanlineRasterizer* raster, uintptr_t* clip);
