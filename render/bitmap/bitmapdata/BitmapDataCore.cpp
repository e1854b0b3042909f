// render/bitmap/bitmapdata/BitmapDataCore.cpp
#include "render/bitmap/bitmapdata/BitmapDataCore.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/bitmapdata/BitmapDraw.h"
#include "render/bitmap/bitmapdata/SurfaceCacheItem.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/PixelOps.h"
#include "runtime/gc/GC.h"

#include <algorithm>
#include <cstring>

namespace {

// The collector's kind for native buffers that collected objects hold.
constexpr int kExternalNativeBuffers = 1;

// A holder more of bitmap's share; a new share first counts the bitmap's
// own hold.
BitmapShare* acquireShare(SBitmapCore* bitmap)
{
    BitmapShare* share = bitmap->accessRecord();
    if (share->count() == 0)
        share->retain();
    share->retain();
    return share;
}

uint64_t validBytes(const PixelSurface* surface)
{
    return surface && surface->hasPixels() ? uint64_t(surface->byteSize()) : 0;
}

} // namespace

void growChangeRect(SRECT* pending, const SRECT& rect)
{
    if (rect.isEmpty())
        return;
    auto grown = [](int32_t v, int32_t by) {
        return int32_t(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
    };
    const SRECT wide { grown(rect.xmin, -1), grown(rect.xmax, 1), grown(rect.ymin, -1), grown(rect.ymax, 1) };
    if (pending->isEmpty()) {
        *pending = wide;
        return;
    }
    pending->xmin = std::min(pending->xmin, wide.xmin);
    pending->xmax = std::max(pending->xmax, wide.xmax);
    pending->ymin = std::min(pending->ymin, wide.ymin);
    pending->ymax = std::max(pending->ymax, wide.ymax);
}

BitmapDataCore::BitmapDataCore(CorePlayer* player)
    : m_player(player)
    , m_gc(player ? player->gc() : nullptr)
{
}

BitmapDataCore::BitmapDataCore(CorePlayer* player, int32_t width, int32_t height, bool transparent,
    uint32_t fillColour, bool forScript, const SurfaceRect* leaveUnfilled)
    : m_player(player)
    , m_gc(player ? player->gc() : nullptr)
    , m_refCount(1)
{
    if (width <= 0 || height <= 0
        || !CorePlayer::isBitmapSizeAllowed(width, height, player->currentQMVVersion()))
        return;
    const uint32_t format = transparent ? kSurface32Premultiplied : kSurface32Opaque;
    PixelSurface* made = bindSurface(mainView(), width, height, format,
        kMainPixels | kCpuPixels | (forScript ? kForScript : 0), SurfaceCacheItem::kMainSurface,
        SurfaceRole::kMain, true);
    if (!made || !made->hasPixels())
        return;
    const SurfaceRect whole { 0, width, 0, height };
    SurfaceRect hole = leaveUnfilled ? *leaveUnfilled : SurfaceRect {};
    hole = { std::max(hole.xmin, 0), std::min(hole.xmax, width), std::max(hole.ymin, 0),
        std::min(hole.ymax, height) };
    // The fills below widen the bound by what they leave other than 0; the
    // hole holds whatever the memory held until its creator writes it.
    if (transparent) {
        clearedToZero();
        if (!hole.isEmpty())
            widenInk(hole.xmin, hole.xmax, hole.ymin, hole.ymax);
    }
    // A fill with 0 over memory made zeroed would only touch every page of
    // a big bitmap at once, well before anything is drawn into it.
    if (made->madeZeroed() && surfaceFill(fillColour) == 0)
        return;
    if (hole.isEmpty()) {
        fillNew(whole, fillColour);
        return;
    }
    // The bands above and below the hole, then its two sides.
    fillNew({ 0, width, 0, hole.ymin }, fillColour);
    fillNew({ 0, width, hole.ymax, height }, fillColour);
    fillNew({ 0, hole.xmin, hole.ymin, hole.ymax }, fillColour);
    fillNew({ hole.xmax, width, hole.ymin, hole.ymax }, fillColour);
}

uint32_t BitmapDataCore::surfaceFill(uint32_t fillColour) const
{
    uint32_t fill = fillColour | 0xFF000000u;
    if (m_surface && m_surface->format() == kSurface32Premultiplied)
        fill = scalePixelByAlpha(fill, fillColour >> 24);
    return fill;
}

void BitmapDataCore::fillNew(const SurfaceRect& rect, uint32_t fillColour)
{
    if (!m_surface || !m_surface->hasPixels())
        return;
    const SurfaceRect r { std::max(rect.xmin, 0), std::min(rect.xmax, m_surface->width()),
        std::max(rect.ymin, 0), std::min(rect.ymax, m_surface->height()) };
    if (r.isEmpty())
        return;
    const uint32_t fill = surfaceFill(fillColour);
    m_surface->fillRect(r, fill);
    if (fill != 0)
        widenInk(r.xmin, r.xmax, r.ymin, r.ymax);
}

BitmapDataCore::BitmapDataCore(CorePlayer* player, SBitmapCore* bitmap)
    : m_player(player)
    , m_gc(player ? player->gc() : nullptr)
    , m_refCount(1)
{
    if (!bitmap)
        return;
    bitmap->ensureBits();
    m_backing = acquireShare(bitmap);
    bitmap->addUse();
}

BitmapDataCore::BitmapDataCore(CorePlayer* player, std::shared_ptr<SBitmapCore> bitmap)
    : BitmapDataCore(player, bitmap.get())
{
    if (m_backing)
        m_backingHold = std::move(bitmap);
}

BitmapDataCore::BitmapDataCore(CorePlayer* player, BitmapDataCore* source, bool forScript)
    : m_player(player)
    , m_gc(player ? player->gc() : nullptr)
    , m_refCount(1)
{
    if (!source || !source->hasPixels())
        return;
    if (SBitmapCore* shared = source->backing()) {
        m_backing = acquireShare(shared);
        m_backingHold = source->m_backingHold;
        shared->addUse();
        return;
    }
    PixelSurface* from = source->surface();
    // The copy comes from the view that made the source's pixels.
    PixelSurface* made = bindSurface(mainView(), from->width(), from->height(), from->format(),
        kCpuPixels | (forScript ? kForScript : 0), SurfaceCacheItem::kCopySurface, SurfaceRole::kMain);
    if (!made)
        return;
    BlitSource blit;
    blit.initFromSurface(from);
    blitPixels(blit, m_surface, { 0, from->width(), 0, from->height() }, SPOINT { 0, 0 }, nullptr, nullptr,
        true, nullptr, nullptr);
    blit.release();
    BitmapRect ink;
    if (source->inkBound(&ink))
        setInk(ink);
}

BitmapDataCore::~BitmapDataCore()
{
    releaseBacking(false, false);
    destroyLevels();
    if (m_surface)
        initFromSurface(nullptr, 0, 0);
    deleteMainSurface();
    m_users.reset();
    deleteScaledSurface();
    deleteGpuCopy();
    if (m_reportedBytes && m_gc)
        m_gc->removeExternalAllocation(size_t(m_reportedBytes), kExternalNativeBuffers);
    m_reportedBytes = 0;
}

View* BitmapDataCore::mainView() const
{
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    return list ? &list->view() : nullptr;
}

int32_t BitmapDataCore::getWidth() const
{
    if (m_surface)
        return m_surface->width();
    if (m_backing && m_backing->core())
        return m_backing->core()->getWidth();
    return 0;
}

int32_t BitmapDataCore::getHeight() const
{
    if (m_surface)
        return m_surface->height();
    if (m_backing && m_backing->core())
        return m_backing->core()->getHeight();
    return 0;
}

bool BitmapDataCore::hasPixels() const
{
    if (m_surface)
        return m_surface->width() > 0 && m_surface->height() > 0 && m_surface->hasPixels();
    SBitmapCore* bitmap = backing();
    // A bitmap that lost its bits can build them again while its
    // definition lives.
    return bitmap && bitmap->getWidth() > 0 && bitmap->getHeight() > 0
        && (bitmap->hasBits() || bitmap->isSurfaceBacked() || !bitmap->isOrphaned());
}

bool BitmapDataCore::transparent() const
{
    if (SBitmapCore* bitmap = backing())
        return bitmap->isTransparent();
    return m_surface && m_surface->format() == kSurface32Premultiplied;
}

PixelSurface* BitmapDataCore::bindSurface(View* view, int32_t width, int32_t height, uint32_t format,
    uint32_t flags, int32_t kind, SurfaceRole role, bool keepInvalid)
{
    // 1. Ask the view for a surface of the size and format.
    PixelSurface* surface = view ? view->createPixelSurface(width, height, int32_t(format), flags) : nullptr;
    // 2. No surface or no pixels: keep an invalid main one only if asked, else give up.
    if (!surface || !surface->hasPixels()) {
        if (keepInvalid && surface && role == SurfaceRole::kMain)
            m_surface = surface;
        else
            delete surface;
        return nullptr;
    }
    // 3. The lock lasts for the surface's life; later locks only nest.
    if (!surface->lock(nullptr)) {
        delete surface;
        return nullptr;
    }
    // 4. Register the surface with the bitmap cache and store it in its role's slot.
    auto item = std::make_unique<SurfaceCacheItem>(kind, surface);
    if (m_player)
        item->addToCache(&m_player->bitmapCache());
    switch (role) {
    case SurfaceRole::kMain:
        m_surface = surface;
        m_surfaceItem = std::move(item);
        bindMain(surface);
        break;
    case SurfaceRole::kScaled:
        m_scaledSurface = surface;
        m_scaledItem = std::move(item);
        break;
    case SurfaceRole::kGpuCopy:
        m_gpuCopy = surface;
        m_gpuCopyItem = std::move(item);
        break;
    }
    updateMemoryAccounting();
    return surface;
}

void BitmapDataCore::bindMain(PixelSurface* surface)
{
    // 5. Image rows top-down whatever the memory order (pixelAddress walks
    // a bottom-up surface from its last memory row already).
    int32_t stride = 0;
    uint8_t* base = surface->pixelAddress({ 0, surface->width(), 0, surface->height() }, &stride);
    m_pixelBase = reinterpret_cast<uint32_t*>(base);
    m_rowStep = stride / 4;
    // 6. Describe the surface to the core, transparent when premultiplied.
    initFromSurface(surface, surface->width(), surface->height());
    setTransparent(surface->format() == kSurface32Premultiplied);
}

void BitmapDataCore::commitChanges()
{
    // 1. Nothing to commit without a backing bitmap.
    SBitmapCore* bitmap = backing();
    if (!bitmap)
        return;
    // 2. Make sure the backing has its pixels decoded.
    bitmap->ensureBits();
    // 3. Copy them into a surface of our own.
    buildSurfaceFromBitmap(bitmap);
    // 4. Let go of the backing, which is no longer needed.
    releaseBacking(true, false);
    // 5. Every pixel counts as changed.
    markWholeChanged(true);
    // 6. Every node showing the bitmap redraws.
    if (m_users)
        for (const auto& [node, reference] : *m_users)
            node->invalidate(SObject::kContentChanged);
}

void BitmapDataCore::buildSurfaceFromBitmap(SBitmapCore* bitmap)
{
    const int32_t width = bitmap->getWidth(), height = bitmap->getHeight();
    if (width <= 0 || height <= 0)
        return;
    const bool opaque = !bitmap->isTransparent();
    PixelSurface* made
        = bindSurface(mainView(), width, height, opaque ? kSurface32Opaque : kSurface32Premultiplied,
            kMainPixels | kCpuPixels, SurfaceCacheItem::kMainSurface, SurfaceRole::kMain);
    if (!made)
        return;
    made->clearRect(nullptr);
    BitmapDrawState state;
    drawBitmapCoreToSurface(m_player, made, bitmap, state, { 0, width, 0, height }, false,
        DisplayList::getRasterScale(static_cast<const DisplayList*>(nullptr), m_player));
    if (opaque)
        for (int32_t y = 0; y < height; ++y)
            for (uint32_t *p = pixelAt(0, y), *end = p + width; p != end; ++p)
                *p |= 0xFF000000u;
}

void BitmapDataCore::releaseBacking(bool allowPurge, bool force)
{
    if (!m_backing)
        return;
    SBitmapCore* bitmap = m_backing->core();
    if (bitmap) {
        bitmap->removeUse();
        // An unused bitmap's decoded pixels go when forced, or when it has
        // not been let go of for longer than the cache keeps buffers; only
        // a bitmap that can decode them again lets them go.
        if (allowPurge && m_player && bitmap->definition() && bitmap->lockCount() == 0
            && bitmap->useCount() == 0) {
            const BitmapCache& cache = m_player->bitmapCache();
            const uint32_t previous = bitmap->lastUseFrame();
            bitmap->setLastUseFrame(cache.frame());
            if (force || cache.frame() - previous > cache.maxAge())
                bitmap->releasePixels(false);
        }
    }
    BitmapShare::release(m_backing, false);
    m_backing = nullptr;
    m_backingHold.reset();
}

void BitmapDataCore::markWholeChanged(bool notifyTextures)
{
    markChanged({ 0, getWidth(), 0, getHeight() }, notifyTextures);
}

void BitmapDataCore::markChanged(const SRECT& rect, bool notifyTextures)
{
    // 1. The scaled and GPU copies are stale; the ink grows to the changed area.
    m_scaledValid = false;
    m_gpuCopyValid = false;
    widenInk(rect.xmin, rect.xmax, rect.ymin, rect.ymax);
    // 2. The GPU textures of the bitmap and its levels, as a whole.
    if (notifyTextures)
        noteTexturesChanged();
    // 3. The levels get the changed pixels (maxima inclusive), halved
    // level by level.
    if (m_locked)
        return;
    if (rect.xmin < rect.xmax && rect.ymin < rect.ymax)
        updateLevels({ rect.xmin, rect.xmax - 1, rect.ymin, rect.ymax - 1 });
    if (!m_users)
        return;
    for (const auto& [node, reference] : *m_users)
        invalidateUserRect(node, reference, rect);
}

bool BitmapDataCore::inkWithin(const SRECT& rect) const
{
    BitmapRect ink;
    if (!inkBound(&ink))
        return false;
    return ink.xmin > ink.xmax || ink.ymin > ink.ymax
        || (rect.xmin <= ink.xmin && rect.xmax > ink.xmax && rect.ymin <= ink.ymin && rect.ymax > ink.ymax);
}

void BitmapDataCore::widenInk(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    BitmapRect ink;
    if (!inkBound(&ink) || xmin >= xmax || ymin >= ymax)
        return;
    const int32_t width = getWidth(), height = getHeight();
    const BitmapRect grown { std::max(xmin, 1) - 1, std::min(xmax, width - 1), std::max(ymin, 1) - 1,
        std::min(ymax, height - 1) };
    if (grown.xmin > grown.xmax || grown.ymin > grown.ymax)
        return;
    if (ink.xmin > ink.xmax || ink.ymin > ink.ymax)
        setInk(grown);
    else
        setInk({ std::min(ink.xmin, grown.xmin), std::max(ink.xmax, grown.xmax),
            std::min(ink.ymin, grown.ymin), std::max(ink.ymax, grown.ymax) });
}

void BitmapDataCore::invalidateUserRect(SObject* node, BitmapReference* reference, const SRECT& rect)
{
    const CharacterDefinition* character = node->character();
    if (reference && character && character->kind == CharacterDefinition::kBitmapShape) {
        growChangeRect(&reference->pendingChange, rect);
        node->invalidate(SObject::kPixelsChanged);
        return;
    }
    node->invalidate(SObject::kContentChanged);
}

void BitmapDataCore::addUser(SObject* node, BitmapReference* reference)
{
    ++m_refCount;
    if (!node)
        return;
    if (!m_users)
        m_users = std::make_unique<std::unordered_map<SObject*, BitmapReference*>>(3);
    (*m_users)[node] = reference;
}

void BitmapDataCore::removeUser(SObject* node)
{
    if (node && m_users)
        m_users->erase(node);
    if (m_refCount-- == 1)
        delete this;
}

void BitmapDataCore::dispose()
{
    // 1. Drop the backing bitmap.
    releaseBacking(true, true);
    // 2. Drop the half-size levels and clear the core's description.
    destroyLevels();
    initFromSurface(nullptr, 0, 0);
    // 3. Free every surface.
    deleteMainSurface();
    deleteScaledSurface();
    deleteGpuCopy();
    // The pixels are gone now, not when the script object is collected:
    // still counting them would have the collector work to free memory
    // that is already free.
    updateMemoryAccounting();
}

void BitmapDataCore::deleteMainSurface()
{
    if (!m_surface)
        return;
    m_surfaceItem.reset();
    if (m_surface->lockCount() > 0)
        m_surface->unlock();
    delete m_surface;
    m_surface = nullptr;
    m_pixelBase = nullptr;
    m_rowStep = 0;
    forgetInk();
}

void BitmapDataCore::deleteScaledSurface()
{
    m_scaledItem.reset();
    delete m_scaledSurface;
    m_scaledSurface = nullptr;
    m_scaledValid = false;
}

void BitmapDataCore::deleteGpuCopy()
{
    m_gpuCopyItem.reset();
    delete m_gpuCopy;
    m_gpuCopy = nullptr;
    m_gpuCopyValid = false;
}

PixelSurface* BitmapDataCore::getScaledSurface(int32_t width, int32_t height, int32_t rasterScale)
{
    // 1. A scaled surface of this size is reused, redrawn if stale.
    if (m_scaledSurface && m_scaledSurface->width() == width && m_scaledSurface->height() == height) {
        if (!m_scaledValid)
            redrawScaled(width, height, rasterScale);
        return m_scaledSurface;
    }
    // 2. Any other size is thrown away.
    deleteScaledSurface();
    // 3. Make a new scaled surface in the main surface's format.
    commitChanges();
    if (!m_surface || width <= 0 || height <= 0)
        return nullptr;
    if (!bindSurface(mainView(), width, height, m_surface->format(), kCpuPixels,
            SurfaceCacheItem::kScaledSurface, SurfaceRole::kScaled))
        return nullptr;
    // 4. Draw the main pixels into it.
    redrawScaled(width, height, rasterScale);
    return m_scaledSurface;
}

void BitmapDataCore::redrawScaled(int32_t width, int32_t height, int32_t rasterScale)
{
    if (!m_surface || !m_scaledSurface)
        return;
    SBitmapCore source;
    source.initFromSurface(m_surface, m_surface->width(), m_surface->height());
    source.setTransparent(m_surface->format() == kSurface32Premultiplied);
    BitmapDrawState state;
    // The +1 belongs to the rule: the copy reaches one pixel further.
    const float sx = float(width + 1) / float(m_surface->width());
    const float sy = float(height + 1) / float(m_surface->height());
    state.matrix.set(0, 0, sx, 0, 0, sy);
    m_scaledSurface->clearRect(nullptr);
    drawBitmapCoreToSurface(
        m_player, m_scaledSurface, &source, state, { 0, width, 0, height }, false, rasterScale);
    m_scaledValid = true;
}

PixelSurface* BitmapDataCore::getGpuCopy(void* /*key*/)
{
    // 1. A current copy stands unless the GPU holds pixels newer than the
    // CPU's (the key only names the asker; one face serves every asker).
    if (m_gpuCopyValid) {
        IGPUCompositing* face = m_gpuCopy ? m_gpuCopy->gpuCompositing() : nullptr;
        if (!face || !face->needsReadback())
            return m_gpuCopy;
    }
    // 2. Rebuild the copy from the main surface, or from the backing bitmap if there is none.
    deleteGpuCopy();
    SBitmapCore* bitmap = m_surface ? nullptr : backing();
    if (!m_surface && !bitmap) {
        m_gpuCopyValid = true;
        return nullptr;
    }
    if (bitmap)
        bitmap->ensureBits();
    const int32_t width = getWidth(), height = getHeight();
    const uint32_t format = m_surface
        ? m_surface->format()
        : (bitmap->isTransparent() ? kSurface32Premultiplied : kSurface32Opaque);
    View* view = mainView();
    PixelSurface* copy = view && width > 0 && height > 0
        ? view->createPixelSurface(width, height, int32_t(format), kGpuSide)
        : nullptr;
    // A context without GPU makes none: asked again next time.
    if (!copy)
        return nullptr;
    IGPUCompositing* face = copy->gpuCompositing();
    if (!face || !copy->hasPixels()) {
        delete copy;
        m_gpuCopyValid = true;
        return nullptr;
    }
    const SurfaceRect whole { 0, width, 0, height };
    const SRECT area { 0, width, 0, height };
    if (DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr)
        list->setCompositingTarget(face, &area);
    bool filled = false;
    if (m_surface) {
        filled = face->takePixels(m_surface, whole);
        // A face without the transfer gets the pixels through its lock,
        // whose last unlock uploads them.
        if (!filled && copy->lock(&whole)) {
            int32_t stride = 0;
            uint8_t* to = copy->pixelAddress(whole, &stride);
            if (to) {
                const size_t rowBytes = size_t(width) * size_t(bytesPerSurfacePixel(format));
                for (int32_t y = 0; y < height; ++y)
                    std::memcpy(to + int64_t(y) * stride, pixelAt(0, y), rowBytes);
                filled = true;
            }
            copy->unlock();
        }
    } else if (copy->lock(&whole)) {
        copy->clearRect(nullptr);
        BitmapDrawState state;
        drawBitmapCoreToSurface(m_player, copy, bitmap, state, area, false,
            DisplayList::getRasterScale(static_cast<const DisplayList*>(nullptr), m_player));
        m_gpuCopyItem = std::make_unique<SurfaceCacheItem>(SurfaceCacheItem::kGpuCopy, copy);
        if (m_player)
            m_gpuCopyItem->addToCache(&m_player->bitmapCache());
        // The last unlock is the copy's texture upload.
        copy->unlock();
        filled = true;
    }
    // A copy that could not be filled would show stale pixels as current.
    if (!filled) {
        m_gpuCopyItem.reset();
        delete copy;
        return nullptr;
    }
    face->markCPUCopyCurrent();
    m_gpuCopy = copy;
    // 3. The copy is current; count its memory.
    m_gpuCopyValid = true;
    updateMemoryAccounting();
    return m_gpuCopy;
}

void BitmapDataCore::updateMemoryAccounting()
{
    VHgc::GC* gc = m_gc;
    if (!gc)
        return;
    if (m_scriptOwned) {
        const uint64_t total = validBytes(m_surface) + validBytes(m_scaledSurface) + validBytes(m_gpuCopy);
        if (total > m_reportedBytes)
            gc->addExternalAllocation(size_t(total - m_reportedBytes), kExternalNativeBuffers);
        else if (total < m_reportedBytes)
            gc->removeExternalAllocation(size_t(m_reportedBytes - total), kExternalNativeBuffers);
        m_reportedBytes = total;
    } else if (m_reportedBytes) {
        gc->removeExternalAllocation(size_t(m_reportedBytes), kExternalNativeBuffers);
        m_reportedBytes = 0;
    }
}

uint32_t BitmapDataCore::getPixel32(int32_t x, int32_t y) const
{
    if (!pixelsValid() || x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return 0;
    const uint32_t word = *pixelAt(x, y);
    return m_surface->format() == kSurface32Premultiplied ? unpremultiplyPixel(word) : word;
}

void BitmapDataCore::setPixel32(int32_t x, int32_t y, uint32_t colour)
{
    if (!pixelsValid() || x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return;
    uint32_t value = colour | 0xFF000000u;
    if (m_surface->format() == kSurface32Premultiplied)
        value = scalePixelByAlpha(value, colour >> 24);
    *pixelAt(x, y) = value;
    markChanged({ x, x + 1, y, y + 1 }, true);
}

void BitmapDataCore::setPixel(int32_t x, int32_t y, uint32_t colour)
{
    if (!pixelsValid() || x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return;
    uint32_t* at = pixelAt(x, y);
    uint32_t value = colour | 0xFF000000u;
    if (m_surface->format() == kSurface32Premultiplied)
        value = scalePixelByAlpha(value, *at >> 24);
    *at = value;
    markChanged({ x, x + 1, y, y + 1 }, true);
}
