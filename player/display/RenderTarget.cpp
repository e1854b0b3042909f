// player/display/RenderTarget.cpp: a render target's base part and the two
// rectangle-list algorithms of its dirty list.
#include "player/display/RenderTarget.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/FilterListHooks.h"
#include "player/display/SurfaceTransform3D.h"
#include "render/bitmap/core/PixelSurface.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<const RenderTarget::RasterHooks*> g_rasterHooks { nullptr };

SRECT unionOf(const SRECT& a, const SRECT& b)
{
    SRECT out;
    rectUnion(&out, a, b);
    return out;
}

// The cost of joining two rectangles: what their union covers beyond them.
int64_t joinCost(const SRECT& a, int64_t areaA, const SRECT& b, int64_t areaB)
{
    return rectArea(unionOf(a, b)) - areaA - areaB;
}

// A band from explicit edges; a band of no height or width is empty.
SRECT band(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    SRECT r;
    if (xmin >= xmax || ymin >= ymax)
        return r;
    r.xmin = xmin;
    r.xmax = xmax;
    r.ymin = ymin;
    r.ymax = ymax;
    return r;
}

} // namespace

int64_t rectArea(const SRECT& rect)
{
    if (rect.isEmpty())
        return 0;
    return (int64_t(rect.xmax) - rect.xmin) * (int64_t(rect.ymax) - rect.ymin);
}

void RenderTarget::setRasterHooks(const RasterHooks* hooks)
{
    g_rasterHooks.store(hooks);
}

const RenderTarget::RasterHooks* RenderTarget::rasterHooks()
{
    return g_rasterHooks.load();
}

RenderTarget::RenderTarget(DisplayList* owner, CorePlayer* player)
    : m_owner(owner)
    , m_player(player)
{
    if (player)
        if (DisplayList* main = player->mainDisplayList(); main && main->rootTarget())
            m_rasterScale = main->rootTarget()->rasterScale();
    if (const RasterHooks* hooks = rasterHooks())
        m_raster = hooks->create(this, player);
    if (m_raster)
        rasterHooks()->setScale(m_raster, m_rasterScale);
    updateBounds();
}

RenderTarget::~RenderTarget()
{
    m_extension.reset();
    destroyTransform3D();
    if (filters)
        if (const FilterListHooks* hooks = filterListHooks())
            hooks->destroy(filters);
    if (m_surface && !m_borrowed)
        delete m_surface;
    if (m_raster)
        if (const RasterHooks* hooks = rasterHooks())
            hooks->destroy(m_raster);
}

void RenderTarget::release()
{
    if (--m_refCount == 0)
        delete this;
}

void RenderTarget::assign(RenderTarget*& slot, RenderTarget* target)
{
    if (slot == target)
        return;
    if (target)
        target->retain();
    RenderTarget* old = slot;
    slot = target;
    if (old)
        old->release();
}

void RenderTarget::setRasterScale(int32_t scale)
{
    m_rasterScale = scale;
    if (m_raster)
        rasterHooks()->setScale(m_raster, scale);
}

ScanlineRasterizer* RenderTarget::swapRaster(ScanlineRasterizer* raster)
{
    ScanlineRasterizer* previous = m_raster;
    m_raster = raster;
    if (const RasterHooks* hooks = rasterHooks(); raster && hooks && hooks->bind)
        hooks->bind(raster, m_player);
    return previous;
}

void RenderTarget::updateBounds()
{
    const int64_t width = m_surface ? m_surface->width() : kDefaultExtent;
    const int64_t height = m_surface ? m_surface->height() : kDefaultExtent;
    m_bounds.xmin = 0;
    m_bounds.ymin = 0;
    m_bounds.xmax = saturateInt32(width * m_rasterScale);
    m_bounds.ymax = saturateInt32(height * m_rasterScale);
}

void RenderTarget::setPixelSurface(PixelSurface* surface)
{
    if (m_surface && m_surface != surface && !m_borrowed)
        delete m_surface;
    m_surface = surface;
    m_surfaceFormat = surface ? surface->format() : kNoSurfaceFormat;
    m_borrowed = surface != nullptr;
    m_active = surface != nullptr;
    updateBounds();
    invalidateAll();
}

void RenderTarget::setOwnedSurface(PixelSurface* surface)
{
    if (m_surface && m_surface != surface && !m_borrowed)
        delete m_surface;
    m_surface = surface;
    m_borrowed = false;
    m_surfaceFormat = surface ? surface->format() : kNoSurfaceFormat;
}

void RenderTarget::clearDirty()
{
    m_dirtyCount = 0;
    m_dirtyUnion = SRECT();
    m_paintCount = 0;
}

void RenderTarget::invalidateAll()
{
    clearDirty();
    invalidateRect(m_bounds, true);
}

void RenderTarget::invalidateRect(const SRECT& rect, bool expand)
{
    if (!m_active || m_frozen || noDirtyTracking)
        return;
    SRECT r = rect;
    if (expand) {
        if (r.isEmpty())
            return;
        const int64_t grow = int64_t(2) * m_rasterScale;
        r.xmin = saturateInt32(r.xmin - grow);
        r.ymin = saturateInt32(r.ymin - grow);
        r.xmax = saturateInt32(r.xmax + grow);
        r.ymax = saturateInt32(r.ymax + grow);
        if (r.xmin > r.xmax || r.ymin > r.ymax)
            return;
    }
    if (r.isEmpty() || r.xmin > m_bounds.xmax || m_bounds.xmin > r.xmax || r.ymin > m_bounds.ymax
        || m_bounds.ymin > r.ymax)
        return;
    SRECT& slot = m_dirtyRects[m_dirtyCount];
    slot.xmin = std::max(r.xmin, m_bounds.xmin);
    slot.xmax = std::min(r.xmax, m_bounds.xmax);
    slot.ymin = std::max(r.ymin, m_bounds.ymin);
    slot.ymax = std::min(r.ymax, m_bounds.ymax);
    rectUnion(&m_dirtyUnion, m_dirtyUnion, slot);
    m_dirtyAreas[m_dirtyCount] = rectArea(slot);
    addPaintRect(slot);
    ++m_dirtyCount;
    // Only a fifth forces a merge: the frame paints each of four apart, and
    // forcing at the fourth joined rectangles far apart (a panel above a
    // moving row, drops thrown at the top while others leave at the bottom)
    // into one that paints everything between.
    mergeDirtyRects(m_dirtyCount > kMaxDirtyRects, m_dirtyCount, m_dirtyRects, m_dirtyAreas);
}

void RenderTarget::addPaintRect(const SRECT& rect)
{
    // Rounded out: a pixel the change reaches in part is committed whole.
    // Stored rectangles lie inside the bounds, so none is negative.
    const int32_t scale = m_rasterScale > 0 ? m_rasterScale : 1;
    if (m_paintCount == 0)
        m_paintScale = scale;
    if (scale != m_paintScale)
        return;
    const auto down = [scale](int32_t v) {
        return int32_t((int64_t(v) - ((int64_t(v) % scale + scale) % scale)) / scale);
    };
    const auto up = [&](int32_t v) { return -down(-v); };
    SRECT added = band(down(rect.xmin), up(rect.xmax), down(rect.ymin), up(rect.ymax));
    if (added.isEmpty())
        return;
    // The new rectangle takes in every one it joins cheaply (one inside
    // it, one nearly covering it, a neighbour); grown, it may join others,
    // so it goes round again. A full record takes the cheapest join
    // instead of one more rectangle. Overlaps stay where joining costs
    // more: the turned squares of neighbours meet at their corners.
    for (;;) {
        for (bool grew = true; grew;) {
            grew = false;
            for (int32_t i = 0; i < m_paintCount;) {
                const SRECT& kept = m_paintRects[i];
                if (joinCost(added, rectArea(added), kept, rectArea(kept)) > kPaintJoinSlack) {
                    ++i;
                    continue;
                }
                added = unionOf(added, kept);
                m_paintRects[i] = m_paintRects[--m_paintCount];
                grew = true;
            }
        }
        if (m_paintCount < kMaxPaintRects)
            break;
        int32_t cheapest = 0;
        int64_t best = std::numeric_limits<int64_t>::max();
        for (int32_t i = 0; i < m_paintCount; ++i) {
            const int64_t cost = joinCost(added, rectArea(added), m_paintRects[i], rectArea(m_paintRects[i]));
            if (cost < best) {
                best = cost;
                cheapest = i;
            }
        }
        added = unionOf(added, m_paintRects[cheapest]);
        m_paintRects[cheapest] = m_paintRects[--m_paintCount];
    }
    m_paintRects[m_paintCount++] = added;
}

bool mergeDirtyRects(bool forced, int32_t& count, SRECT* rects, int64_t* areas)
{
    if (count < 2)
        return false;
    // Forced, any pair qualifies: with 64-bit areas a cost can pass 2^31,
    // and a forced merge that found no pair would leave a fifth rectangle.
    int64_t best = forced ? std::numeric_limits<int64_t>::max() : 0;
    int32_t bestI = -1;
    int32_t bestJ = -1;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            const int64_t cost = joinCost(rects[i], areas[i], rects[j], areas[j]);
            if (cost < best) {
                best = cost;
                bestI = i;
                bestJ = j;
            }
        }
    if (bestI < 0)
        return false;
    rects[bestI] = unionOf(rects[bestI], rects[bestJ]);
    areas[bestI] = rectArea(rects[bestI]);
    for (int32_t k = bestJ; k + 1 < count; ++k) {
        rects[k] = rects[k + 1];
        areas[k] = areas[k + 1];
    }
    --count;
    return true;
}

void normaliseDirtyRects(int32_t& count, SRECT* rects, int64_t* areas)
{
    while (mergeDirtyRects(false, count, rects, areas)) { }
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            const SRECT a = rects[i];
            const SRECT b = rects[j];
            if (a.isEmpty() || b.isEmpty())
                continue;
            if (!(a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax))
                continue;
            const SRECT& upper = a.ymin < b.ymin ? a : b; // j when equal
            const SRECT& lower = a.ymax >= b.ymax ? a : b; // i when equal
            const int32_t top = std::min(a.ymin, b.ymin);
            const int32_t topEnd = std::max(a.ymin, b.ymin);
            const int32_t bottomStart = std::min(a.ymax, b.ymax);
            const int32_t bottom = std::max(a.ymax, b.ymax);
            const SRECT topBand = band(upper.xmin, upper.xmax, top, topEnd);
            const SRECT middle
                = band(std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), topEnd, bottomStart);
            const SRECT bottomBand = band(lower.xmin, lower.xmax, bottomStart, bottom);
            const int64_t wasteTop = joinCost(topBand, rectArea(topBand), middle, rectArea(middle));
            const int64_t wasteBottom = joinCost(middle, rectArea(middle), bottomBand, rectArea(bottomBand));
            if (wasteTop < wasteBottom) {
                rects[i] = unionOf(topBand, middle);
                rects[j] = bottomBand;
            } else {
                rects[i] = topBand;
                rects[j] = unionOf(middle, bottomBand);
            }
        }
}

SurfaceTransform3D* RenderTarget::ensureTransform3D()
{
    if (!m_transform3D)
        m_transform3D = new SurfaceTransform3D(this);
    return m_transform3D;
}

void RenderTarget::destroyTransform3D()
{
    delete m_transform3D;
    m_transform3D = nullptr;
}
