// render/software/surfaces/cached/SurfaceFactory.cpp
#include "render/software/surfaces/cached/SurfaceFactory.h"

#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/input/View.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"

#include <limits>

namespace {

// Pixels a cached surface may hold at most: 2^29, the largest bitmap any
// content version allows, times 4 bytes stays far below the address space.
constexpr int64_t kMostPixels = int64_t(1) << 29;

CachedSurfaceMaker g_maker = nullptr;

PixelSurface* fromView(RenderTarget* target, int32_t width, int32_t height, uint32_t format, uint32_t flags)
{
    if (DisplayList* list = target->owner())
        if (PixelSurface* surface = list->view().createPixelSurface(width, height, int32_t(format), flags))
            return surface;
    // Headless lists without a context draw into memory of their own.
    return new MemoryPixelSurface(target, nullptr, width, height, format, flags);
}

} // namespace

IGPUCompositing* compositingOf(const RenderTarget* target)
{
    const DisplayList* list = target ? target->owner() : nullptr;
    return list ? list->getGPUCompositing() : nullptr;
}

uint32_t surfaceCreationFlags(bool filterSurface, bool gpu)
{
    // Under GPU compositing both surfaces are GPU render targets, never
    // CPU memory.
    if (gpu)
        return 0x4010;
    // Software surfaces are plain CPU memory: no platform backing of the
    // parent, so every other case of the platform interface's table gives
    // these two.
    return filterSurface ? 0x2101 : 0x4101;
}

PixelSurface* createCachedSurface(
    RenderTarget* target, int32_t width, int32_t height, uint32_t format, uint32_t flags)
{
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMostPixels)
        return nullptr;
    PixelSurface* surface = (g_maker ? g_maker : fromView)(target, width, height, format, flags);
    if (surface && !surface->hasPixels()) {
        delete surface;
        return nullptr;
    }
    return surface;
}

CachedSurfaceMaker setCachedSurfaceMaker(CachedSurfaceMaker maker)
{
    CachedSurfaceMaker previous = g_maker;
    g_maker = maker;
    return previous;
}
