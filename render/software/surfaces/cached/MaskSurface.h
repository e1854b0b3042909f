// render/software/surfaces/cached/MaskSurface.h
//
// A cached mask applied to a cached node: the node's surface keeps its
// pixels only where the mask's surface has alpha, and what the mask does
// not cover is cleared.
#pragma once

#include <cstdint>

class RenderTarget;

// Multiplies masked's main surface by the alpha of mask's surface (its
// filter output when it has filters) where the two overlap and clears the
// rest of masked's surface. flags bit 0: the mask lies inside the masked
// node, so both share the origin. Nothing when masked has no surface or
// it cannot be locked.
void applyMaskSurface(RenderTarget* masked, RenderTarget* mask, uint32_t flags);
