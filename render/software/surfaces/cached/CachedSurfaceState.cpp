// render/software/surfaces/cached/CachedSurfaceState.cpp
#include "render/software/surfaces/cached/CachedSurfaceState.h"

#include "player/core/CorePlayer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/surfaces/cached/RenderTargetCacheItem.h"

namespace {

BitmapCache* cacheOf(RenderTarget* target)
{
    CorePlayer* player = target->player();
    return player ? &player->bitmapCache() : nullptr;
}

std::unique_ptr<RenderTargetCacheItem> itemFor(int32_t kind, CachedSurfaceState* state, PixelSurface* surface)
{
    if (!surface)
        return nullptr;
    auto item = std::make_unique<RenderTargetCacheItem>(
        kind, state, surface, state->usageCode, cacheOf(state->target()));
    item->addToCache();
    return item;
}

} // namespace

CachedSurfaceState::CachedSurfaceState(RenderTarget* target)
    : m_target(target)
{
    CorePlayer* player = target->player();
    contentMatrix.setIdentity(player);
    drawMatrix.setIdentity(player);
    previousContentMatrix.setIdentity(player);
    previousDrawMatrix.setIdentity(player);
    childMatrix.setIdentity(player);
    scrollMatrix.setIdentity(player);
    if (player && player->getRenderMode() == 2)
        stateFlags |= kForceTransparent;
}

CachedSurfaceState::~CachedSurfaceState()
{
    for (RColor* colour : { fillColour, backgroundColour, clipColour })
        if (colour) {
            colour->freeCache();
            delete colour;
        }
    delete[] fillEdges;
    delete[] backgroundEdges;
    delete[] clipEdges;
    delete fillCore;
    delete gpuCore;
    setFilterSurface(nullptr);
    // The target deletes an owned main surface itself; only its item goes.
    m_mainItem.reset();
    filters.clear();
    RenderTarget::assign(previousParentTarget, nullptr);
}

void CachedSurfaceState::setFilterSurface(PixelSurface* surface)
{
    if (surface == m_filterSurface)
        return;
    m_filterItem.reset();
    delete m_filterSurface;
    m_filterSurface = surface;
    m_filterItem = itemFor(kFilterSurfaceItem, this, surface);
}

void CachedSurfaceState::setMainSurface(PixelSurface* surface)
{
    if (surface == mainSurface() && (m_mainItem || !surface))
        return;
    m_mainItem.reset();
    m_target->setOwnedSurface(surface);
    m_mainItem = itemFor(kMainSurfaceItem, this, surface);
}

void CachedSurfaceState::dropSurface(PixelSurface* surface)
{
    if (!surface)
        return;
    if (surface == m_filterSurface) {
        setFilterSurface(nullptr);
        stateFlags &= ~kFilterSurfaceLocked;
    } else if (surface == mainSurface() && !m_target->borrowedSurface()) {
        setMainSurface(nullptr);
        stateFlags &= ~kMainSurfaceLocked;
    }
}

CachedSurfaceState& cachedState(RenderTarget* target)
{
    if (CachedSurfaceState* state = findCachedState(target))
        return *state;
    auto made = std::make_unique<CachedSurfaceState>(target);
    CachedSurfaceState* state = made.get();
    target->setExtension(std::move(made));
    return *state;
}

CachedSurfaceState* findCachedState(const RenderTarget* target)
{
    return target ? static_cast<CachedSurfaceState*>(target->extension()) : nullptr;
}

bool hasRequestedCacheFlags(const SObject* node)
{
    const RenderTarget* own = node->ownTarget();
    return own && (own->requestedReasons & RenderTarget::kOwnSurfaceReasons) != 0
        && node->cacheSuspendCount() == 0;
}

bool hasActiveCacheFlags(const SObject* node)
{
    const CachedSurfaceState* state = findCachedState(node->ownTarget());
    return state && (state->flagsInForce.reasons & RenderTarget::kOwnSurfaceReasons) != 0
        && node->cacheSuspendCount() == 0;
}
