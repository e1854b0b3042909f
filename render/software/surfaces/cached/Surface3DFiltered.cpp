// render/software/surfaces/cached/Surface3DFiltered.cpp
#include "render/software/surfaces/cached/Surface3DFiltered.h"

#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/SurfaceFactory.h"
#include "render/software/surfaces/cached/SurfacePainting.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

namespace {

// A 3D surface has one pixel per 20 twips of the node's space, whatever
// the raster factor: its filters run there at scale 1, and the projection
// scales their halo with the card.
constexpr int32_t kTwipsPerPixel = 20;

const FilterList* filtersOf(const SObject* node)
{
    const RenderTarget* own = node->ownTarget();
    const CachedSurfaceState* state = own ? findCachedState(own) : nullptr;
    if (!state || state->filterCount() == 0 || !(own->requestedReasons & RenderTarget::kHasFilters))
        return nullptr;
    return &state->filters;
}

int32_t pixelsAcross(int32_t from, int32_t to)
{
    return to > from ? int32_t((int64_t(to) - from) / kTwipsPerPixel) : 0;
}

} // namespace

bool filtersOwn3DSurface(const SObject* node)
{
    if (!node->is3DActive() || node->cacheSuspendCount() != 0 || !filtersOf(node))
        return false;
    // A filtered surface that could not be made is not asked for again:
    // the card draws unfiltered from then on, as a 2D node draws from its
    // vectors.
    if (findCachedState(node->ownTarget())->stateFlags & CachedSurfaceState::kAllocationFailed)
        return false;
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling())
        if (child->is3DActive())
            return false;
    return true;
}

bool filterRoom3D(const SObject* node, SRECT* rect)
{
    if (rect->isEmpty() || !filtersOwn3DSurface(node))
        return false;
    SRECT pixels { 0, pixelsAcross(rect->xmin, rect->xmax), 0, pixelsAcross(rect->ymin, rect->ymax) };
    if (pixels.isEmpty() || !growByFilters(*filtersOf(node), &pixels, 1, 1))
        return false;
    const auto at = [](int32_t origin, int32_t offset) {
        return saturateInt32(int64_t(origin) + int64_t(offset) * kTwipsPerPixel);
    };
    *rect = SRECT { at(rect->xmin, pixels.xmin), at(rect->xmin, pixels.xmax), at(rect->ymin, pixels.ymin),
        at(rect->ymin, pixels.ymax) };
    return true;
}

bool filter3DSurface(SObject* node, const SurfaceTransform3D& record, PixelSurface* content,
    std::unique_ptr<PixelSurface>* filtered)
{
    const FilterList* filters = filtersOf(node);
    const int32_t w = pixelsAcross(record.surfaceRect.xmin, record.surfaceRect.xmax);
    const int32_t h = pixelsAcross(record.surfaceRect.ymin, record.surfaceRect.ymax);
    if (!filters || !content || w <= 0 || h <= 0)
        return false;
    RenderTarget* own = node->ownTarget();
    if (!*filtered || (*filtered)->width() != w || (*filtered)->height() != h) {
        filtered->reset(
            createCachedSurface(own, w, h, kSurface32Premultiplied, surfaceCreationFlags(true, false)));
        if (!*filtered) {
            cachedState(own).stateFlags |= CachedSurfaceState::kAllocationFailed;
            return false;
        }
    }
    runFilterChain(
        *filters, content, content->width(), content->height(), filtered->get(), FilterScale { 1, 1 }, own);
    return true;
}

bool filter3DSurfaceGPU(SObject* node, const SurfaceTransform3D& record, IGPUCompositing* g,
    PixelSurface* content, std::unique_ptr<PixelSurface>* filtered)
{
    const FilterList* filters = filtersOf(node);
    const int32_t w = pixelsAcross(record.surfaceRect.xmin, record.surfaceRect.xmax);
    const int32_t h = pixelsAcross(record.surfaceRect.ymin, record.surfaceRect.ymax);
    if (!filters || !content || !g || w <= 0 || h <= 0)
        return false;
    if (!*filtered || (*filtered)->width() != w || (*filtered)->height() != h)
        filtered->reset(createCachedSurface(
            node->ownTarget(), w, h, kSurface32Premultiplied, surfaceCreationFlags(true, true)));
    if (!*filtered)
        return false;
    // The content lies where its rectangle lies in the filtered one.
    const int32_t ox = pixelsAcross(record.surfaceRect.xmin, record.contentRect.xmin);
    const int32_t oy = pixelsAcross(record.surfaceRect.ymin, record.contentRect.ymin);
    const SurfaceRect source { 0, content->width(), 0, content->height() };
    const SurfaceRect into { ox, ox + content->width(), oy, oy + content->height() };
    return g->renderFilters(content, source, filtered->get(), into, filters->first(), 1, 1);
}
