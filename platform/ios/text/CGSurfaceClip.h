// platform/ios/text/CGSurfaceClip.h
//
// newSurfaceClip: the clip bracket the renderers put around drawing into a
// CoreGraphics surface. Making one saves the context's drawing state and
// clips it to a rectangle of the surface (its whole extent when none is
// given); destroying it restores the state, so whatever was clipped or set
// inside the bracket ends with it.
//
// Rectangles are the surface's own: y grows downwards from its top, and a
// surface whose origin is not (0, 0) takes the origin off first. A surface
// without a context (memory CoreGraphics cannot draw into) gives a clip
// that saves and clips nothing.
#pragma once

#include "text/classic/EDevice.h"

#include <cstdint>
#include <memory>

class CGContext;

// A CoreGraphics surface: its context (or none) and where its top left
// lies in the coordinates rectangles are given in.
struct CGSurface {
    CGContext* context = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
};

std::unique_ptr<SurfaceClip> newSurfaceClip(const CGSurface& surface, const SRECT* rect = nullptr);
