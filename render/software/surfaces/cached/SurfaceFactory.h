// render/software/surfaces/cached/SurfaceFactory.h
//
// Where cached surfaces come from: the view of the target's display list
// (its display context), else plain memory. Tests replace the maker to
// inject a failed allocation.
#pragma once

#include <cstdint>

class PixelSurface;
class RenderTarget;

// Creation flags of the platform surface interface for a node's main or
// filter surface in software.
uint32_t surfaceCreationFlags(RenderTarget* target, bool filterSurface);
// A surface of width x height (checked in 64 bits) in format; null when
// the size is refused or the allocation fails.
PixelSurface* createCachedSurface(
    RenderTarget* target, int32_t width, int32_t height, uint32_t format, uint32_t flags);

using CachedSurfaceMaker
    = PixelSurface* (*)(RenderTarget* target, int32_t width, int32_t height, uint32_t format, uint32_t flags);
// Replaces the maker (null restores the view's); the previous one.
CachedSurfaceMaker setCachedSurfaceMaker(CachedSurfaceMaker maker);
