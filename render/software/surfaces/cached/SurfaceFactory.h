// render/software/surfaces/cached/SurfaceFactory.h
//
// Where cached surfaces come from: the view of the target's display list
// (its display context), else plain memory. Tests replace the maker to
// inject a failed allocation.
#pragma once

#include <cstdint>

class IGPUCompositing;
class PixelSurface;
class RenderTarget;

// The GPU compositing interface of the target's display list: null in
// software, and for a target without a list.
IGPUCompositing* compositingOf(const RenderTarget* target);
// Creation flags of the platform surface interface for a node's main or
// filter surface, under GPU compositing (gpu) or in software.
uint32_t surfaceCreationFlags(bool filterSurface, bool gpu);
// A surface of width x height (checked in 64 bits) in format; null when
// the size is refused or the allocation fails.
PixelSurface* createCachedSurface(
    RenderTarget* target, int32_t width, int32_t height, uint32_t format, uint32_t flags);

using CachedSurfaceMaker
    = PixelSurface* (*)(RenderTarget* target, int32_t width, int32_t height, uint32_t format, uint32_t flags);
// Replaces the maker (null restores the view's); the previous one.
CachedSurfaceMaker setCachedSurfaceMaker(CachedSurfaceMaker maker);
