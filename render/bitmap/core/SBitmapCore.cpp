// render/bitmap/core/SBitmapCore.cpp
#include "render/bitmap/core/SBitmapCore.h"

#include "player/core/base/CriticalSectionLocker.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/cache/RawLockHold.h"
#include "render/bitmap/core/BitmapDefinition.h"
#include "render/bitmap/core/BitmapTextureHooks.h"
#include "render/bitmap/core/FrameSource.h"
#include "render/bitmap/core/PixelFetch.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr size_t kPaletteBytes = (1 + SBitmapCore::kPaletteEntries) * sizeof(uint32_t);

} // namespace

uint32_t bitsPerPixelOfFormat(uint32_t format)
{
    static constexpr uint32_t kBits[] = { 1, 2, 4, 8, 16, 32, 32 };
    return format < std::size(kBits) ? kBits[format] : 0;
}

uint64_t rowBytesFor(uint32_t format, int64_t width)
{
    if (width < 0)
        return 0;
    const uint64_t w = uint64_t(width);
    switch (format) {
    case SBitmapCore::kFormat1:
        return ((w + 31) >> 3) & ~uint64_t(3);
    case SBitmapCore::kFormat2:
        return ((w + 15) >> 2) & ~uint64_t(3);
    case SBitmapCore::kFormat4:
        return ((w + 7) >> 1) & ~uint64_t(3);
    case SBitmapCore::kFormat8:
        return (w + 3) & ~uint64_t(3);
    case SBitmapCore::kFormat16:
        return (2 * w + 3) & ~uint64_t(3);
    case SBitmapCore::kFormat32:
    case SBitmapCore::kFormatFrameSource:
        return 4 * w;
    default:
        return 0;
    }
}

SBitmapCore::SBitmapCore()
    : m_format(0)
    , m_fetchPixel(fetchEmptyPixel)
{
    reset(true);
}

SBitmapCore::~SBitmapCore()
{
    if (m_holder)
        BitmapShare::release(m_holder, true);
    releasePixels(true);
    destroyLevels();
    dropTexture();
    if (m_textureFace)
        if (BitmapTextureHooks* hooks = BitmapTextureHooks::get())
            hooks->destroyFace(m_textureFace);
    m_textureFace = nullptr;
    delete m_cacheItem;
    m_cacheItem = nullptr;
    delete m_definition;
    m_definition = nullptr;
}

void SBitmapCore::reset(bool clearHolder)
{
    if (clearHolder)
        m_holder = nullptr;
    freeBits();
    m_pixels = nullptr;
    m_rowBytes = 0;
    m_width = 0;
    m_height = 0;
    m_lockCount = 0;
    m_useCount = 0;
    freePalette();
    m_transparent = false;
    m_inkKnown = false;
    m_surfaceBacked = false;
    m_orphaned = false;
    m_transparencyNeedsDecode = false;
    m_noHalfLevels = false;
    // The half-size level and the cache item are forgotten, not deleted:
    // whoever resets a core that has them has handed them on.
    m_halfLevel = nullptr;
    m_cacheItem = nullptr;
    m_parent = nullptr;
    dropTexture();
    // The definition and the frame source are dropped; nothing decodes
    // this image again.
    dropFrameSource();
    delete m_definition;
    m_definition = nullptr;
    m_sharedTablesJpeg = false;
    m_dynamicFrame = false;
    m_videoGeometry = VideoGeometry();
}

void SBitmapCore::dropFrameSource()
{
    if (m_frameSource)
        m_frameSource->release();
    m_frameSource = nullptr;
}

void SBitmapCore::attachFrameSource(FrameSource* source)
{
    if (source == m_frameSource)
        return;
    dropFrameSource();
    m_frameSource = source;
    if (source)
        source->retain();
}

void SBitmapCore::setDefinition(BitmapDefinition* definition)
{
    if (definition == m_definition)
        return;
    delete m_definition;
    m_definition = definition;
}

bool SBitmapCore::isTransparentDecoded()
{
    if (!m_surfaceBacked && !m_bits.get() && m_transparencyNeedsDecode)
        ensureBits();
    return m_transparent;
}

void SBitmapCore::freeBits()
{
    if (uint8_t* bits = m_bits.get())
        VHgc::systemFree(bits);
    m_bits = nullptr;
}

void SBitmapCore::freePalette()
{
    if (m_palette)
        VHgc::systemFree(m_palette);
    m_palette = nullptr;
}

void SBitmapCore::selectFetcher()
{
    m_fetchPixel
        = (m_width.get() != 0 && m_height.get() != 0) ? bitmapFetcherForFormat(m_format) : fetchEmptyPixel;
}

uint64_t SBitmapCore::describeImage(uint32_t format, int32_t width, int32_t height, bool alignRows)
{
    // A fresh image: nothing published, nothing locked, no palette.
    freeBits();
    m_pixels = nullptr;
    freePalette();
    m_lockCount = 0;
    m_transparent = false;
    m_inkKnown = false;
    m_surfaceBacked = false;
    m_transparencyNeedsDecode = false;
    m_format = format;
    m_width = width;
    m_height = height;
    selectFetcher();
    // Row bytes and the byte size in 64 bits: a 32-bit product of a
    // header's size would wrap to a small buffer that the decoder then
    // overruns. Negative sizes give no row bytes.
    uint64_t rowBytes = height < 0 ? 0 : rowBytesFor(format, width);
    if (alignRows)
        rowBytes = (rowBytes + 31) & ~uint64_t(31);
    const uint64_t byteSize = rowBytes * uint64_t(height < 0 ? 0 : height);
    m_rowBytes = byteSize <= kMaxByteSize ? int32_t(rowBytes) : 0;
    return byteSize;
}

void SBitmapCore::setupWithoutPixels(uint32_t format, int32_t width, int32_t height)
{
    describeImage(format, width, height, false);
}

bool SBitmapCore::setup(uint32_t format, int32_t width, int32_t height, const uint32_t* palette,
    bool alignRows, bool noHalfLevels)
{
    // The image's format, size and row bytes.
    const uint64_t byteSize = describeImage(format, width, height, alignRows);
    // 2. Transparent as soon as one palette entry is not opaque.
    const uint32_t count = palette ? std::min(palette[0], kPaletteEntries) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if ((palette[1 + i] >> 24) != 0xFF) {
            m_transparent = true;
            break;
        }
    }
    // 3. Remember whether half-size levels are wanted.
    m_noHalfLevels = noHalfLevels;
    // 6. Frame sources hold their own pixels.
    if (format == kFormatFrameSource)
        return true;
    // 7. A zero-filled palette, so entries past the count are transparent.
    if (format <= kFormat8 && palette) {
        m_palette = static_cast<uint32_t*>(
            VHgc::systemAlloc(kPaletteBytes, VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail));
        if (!m_palette)
            return false;
        std::memcpy(m_palette, palette, (1 + size_t(count)) * sizeof(uint32_t));
        m_palette[0] = count;
    }
    // 8. Refuse empty and oversized images.
    if (byteSize < 1 || byteSize > kMaxByteSize)
        return false;
    // 9. The size comes from outside input (an image header may name any
    // screen), so a refusal is a failed decode, never the out-of-memory
    // abort.
    m_bits = static_cast<uint8_t*>(
        VHgc::systemAlloc(size_t(byteSize), VHgc::kSystemAllocZero | VHgc::kSystemAllocCanFail));
    releaseTexture(m_renderer, 0);
    return m_bits.get() != nullptr;
}

void SBitmapCore::setFormat(uint32_t format)
{
    m_format = format;
    selectFetcher();
}

void SBitmapCore::lockBits(bool forWrite)
{
    // 1. A surface-backed core is locked for its life; a write only makes
    // the texture's copy stale.
    if (forWrite)
        m_inkKnown = false;
    if (m_surfaceBacked) {
        if (forWrite)
            noteSurfaceWrite();
        return;
    }
    // 2. A write makes the border check stale; frame sources have no bits to lock.
    if (forWrite)
        m_borderChecked = false;
    if (m_format == kFormatFrameSource)
        return;
    // 3. Nested locks only count.
    if (m_lockCount++ > 0 && m_pixels.get())
        return;
    // 4. A write makes the texture's copy stale.
    if (forWrite)
        releaseTexture(m_renderer, 0);
    // 5. Make sure of the bits and publish them.
    ensureBits();
    m_pixels = m_bits.get();
}

void SBitmapCore::unlockBits()
{
    if (m_surfaceBacked || m_format == kFormatFrameSource)
        return;
    // An unpaired unlock does not take the count below zero: the pointer
    // must not stay published past the last real lock.
    if (m_lockCount <= 0)
        return;
    if (m_lockCount-- == 1) {
        m_pixels = nullptr;
        if (m_retired)
            delete this;
    }
}

uint8_t* SBitmapCore::getPixelBuffer()
{
    if (!m_surfaceBacked && m_format != kFormatFrameSource && !m_bits.get())
        ensureBits();
    return m_pixels.get();
}

void SBitmapCore::ensureBits()
{
    if (!m_bits.get()) {
        // 2. The cache item knows how to build the bits (a decode).
        if (m_cacheItem)
            m_cacheItem->rebuild();
        if (!m_bits.get()) {
            // 3. A decode queued on a worker will deliver them: wait for it
            // rather than decode twice.
            {
                RawLockHold hold(m_mutex);
                while (m_decodeQueued)
                    m_decodeDone.wait(m_mutex);
            }
            // Room for the bits from the cache's cold end (nothing once a
            // release has cleared the row bytes), then the item once more.
            if (!m_bits.get() && m_cacheItem) {
                if (BitmapCache* cache = m_cacheItem->owner())
                    cache->purgeBytes(
                        uint64_t(uint32_t(m_rowBytes.get())) * uint64_t(uint32_t(m_height.get())));
                if (!m_bits.get())
                    m_cacheItem->rebuild();
            }
        }
    }
    // 5. Bits may still be missing: callers cope with a null pointer.
    if (!m_surfaceBacked && m_lockCount > 0)
        m_pixels = m_bits.get();
}

void SBitmapCore::releasePixels(bool dropHalfLevels)
{
    // 1. A running decode writes the bits: the release waits for its end.
    {
        RawLockHold hold(m_mutex);
        if (m_decodeRunning) {
            m_releaseDeferred = true;
            m_deferredReleaseLevels = dropHalfLevels;
            return;
        }
    }
    // 2. The texture's GPU storage goes with the GPU renderer's textures.
    // 3. Drop the frame source and the palette.
    dropFrameSource();
    freePalette();
    // 4. A surface-backed core keeps its pixels.
    if (m_surfaceBacked)
        return;
    // 5. Take the bits out of the cache and free them.
    if (m_bits.get()) {
        if (m_cacheItem)
            m_cacheItem->removeFromCache();
        m_pixels = nullptr;
        m_rowBytes = 0;
        freeBits();
    }
    // 6. Drop the half-size levels if asked.
    if (dropHalfLevels) {
        retireChain(m_halfLevel);
        m_halfLevel = nullptr;
    }
}

const uint32_t* SBitmapCore::getPalette()
{
    if (m_format != kFormatFrameSource && !m_pixels.get())
        ensureBits();
    return m_palette;
}

void SBitmapCore::checkTransparentBorder()
{
    // 1. Checked once until the next write.
    if (m_borderChecked)
        return;
    m_transparentBorder = false;
    // 2. The scan is cheap only for small bitmaps; larger ones are never
    // checked (and never marked checked).
    const int32_t width = m_width;
    const int32_t height = m_height;
    if (m_format != kFormat32 || width <= 0 || height <= 0
        || uint64_t(width) * uint64_t(height) > kMaxBorderCheckPixels)
        return;
    // 3. Lock the pixels to read them.
    lockBits(false);
    const uint8_t* pixels = getPixelBuffer();
    if (!pixels) {
        unlockBits();
        return;
    }
    m_transparentBorder = true;
    // 4. Top row, bottom row, then the first and last pixel of each row.
    const int32_t stride = m_rowBytes;
    auto alphaAt = [&](int32_t x, int32_t y) { return pixels[ptrdiff_t(y) * stride + ptrdiff_t(x) * 4 + 3]; };
    bool clear = true;
    for (int32_t x = 0; clear && x < width; ++x)
        clear = alphaAt(x, 0) == 0 && alphaAt(x, height - 1) == 0;
    for (int32_t y = 0; clear && y < height; ++y)
        clear = alphaAt(0, y) == 0 && alphaAt(width - 1, y) == 0;
    // 5. Record the result and unlock.
    m_transparentBorder = clear;
    m_borderChecked = true;
    unlockBits();
}

void SBitmapCore::markOrphaned()
{
    for (SBitmapCore* level = this; level; level = level->m_halfLevel)
        level->m_orphaned = true;
    if (m_definition)
        m_definition->orphaned();
}

void SBitmapCore::destroyLevels()
{
    retireChain(m_halfLevel);
    m_halfLevel = nullptr;
}

void SBitmapCore::retireChain(SBitmapCore* level)
{
    // Deepest first, as a level's own destructor would.
    if (!level)
        return;
    retireChain(level->m_halfLevel);
    level->m_halfLevel = nullptr;
    level->m_parent = nullptr;
    if (level->m_lockCount <= 0) {
        delete level;
        return;
    }
    // Nothing rebuilds or purges it now: its pixels are the holder's.
    level->m_retired = true;
    if (level->m_cacheItem)
        level->m_cacheItem->removeFromCache();
}

void SBitmapCore::releaseAllTextures()
{
    for (SBitmapCore* level = this; level; level = level->m_halfLevel)
        level->releaseTexture(level->m_renderer, 0);
}

void SBitmapCore::setHalfLevel(SBitmapCore* level)
{
    if (level == m_halfLevel)
        return;
    retireChain(m_halfLevel);
    m_halfLevel = level;
    if (level)
        level->m_parent = this;
}

void SBitmapCore::setCacheItem(BitmapCacheItem* item)
{
    if (item == m_cacheItem)
        return;
    delete m_cacheItem;
    m_cacheItem = item;
}

void SBitmapCore::initFromSurface(PixelSurface* surface, int32_t width, int32_t height)
{
    // 1. Locked for life, never owning bits.
    m_noHalfLevels = true;
    destroyLevels();
    m_parent = nullptr;
    freeBits();
    freePalette();
    m_width = width;
    m_height = height;
    m_lockCount = 1;
    m_useCount = 0;
    m_surfaceBacked = true;
    // What the surface holds is not known here: its owner says.
    m_inkKnown = false;
    // 2. The texture and its renderer go (the surface's pixels are what a
    // texture shows from now on); the cache item is forgotten.
    dropTexture();
    m_cacheItem = nullptr;
    // 3. Describe the surface's pixels to the core.
    if (surface) {
        m_transparent = surface->format() == kSurface32Premultiplied;
        if (!surface->describeInto(*this)) {
            m_pixels = nullptr;
            m_rowBytes = 0;
        }
    } else {
        // 4. Without a surface: opaque 32-bit with no pixels.
        m_format = kFormat32;
        m_transparent = false;
        m_pixels = nullptr;
        m_rowBytes = 0;
    }
    selectFetcher();
}

void SBitmapCore::describePixels(uint32_t format, uint8_t* pixels, int32_t rowBytes)
{
    m_format = format;
    m_pixels = pixels;
    m_rowBytes = rowBytes;
}

BitmapShare* SBitmapCore::accessRecord()
{
    if (!m_holder)
        m_holder = new BitmapShare(this);
    return m_holder;
}

bool SBitmapCore::queueDecode()
{
    RawLockHold hold(m_mutex);
    if (m_decodeQueued)
        return false;
    m_decodeQueued = true;
    return true;
}

void SBitmapCore::beginDecodeRun()
{
    RawLockHold hold(m_mutex);
    m_decodeRunning = true;
}

void SBitmapCore::endDecodeRun()
{
    RawLockHold hold(m_mutex);
    m_decodeQueued = false;
    m_decodeRunning = false;
    m_decodeDone.broadcast();
}

bool SBitmapCore::decodeQueued()
{
    RawLockHold hold(m_mutex);
    return m_decodeQueued;
}

bool SBitmapCore::decodeRunning()
{
    RawLockHold hold(m_mutex);
    return m_decodeRunning;
}

bool SBitmapCore::waitForQueuedDecode()
{
    RawLockHold hold(m_mutex);
    if (!m_decodeQueued)
        return false;
    while (m_decodeQueued)
        m_decodeDone.wait(m_mutex);
    return true;
}

void SBitmapCore::syncWithDecoder()
{
    RawLockHold hold(m_mutex);
}

void SBitmapCore::restoreCounts(int32_t locks, uint32_t uses)
{
    m_lockCount = locks;
    m_useCount = uses;
    if (!m_surfaceBacked && m_lockCount > 0)
        m_pixels = m_bits.get();
}

void SBitmapCore::finishDecode(bool failed)
{
    // 1. The releases asked for while the decode ran, the last argument
    // winning.
    {
        RawLockHold hold(m_mutex);
        if (m_textureReleaseDeferred) {
            m_textureReleaseDeferred = false;
            releaseAllTextures();
        }
        if (m_releaseDeferred) {
            m_releaseDeferred = false;
            releasePixels(m_deferredReleaseLevels);
        }
    }
    // 3. Nothing to account after a failure or without bits.
    if (failed || (!m_surfaceBacked && !m_bits.get()))
        return;
    // 4. Put the decoded bits in the cache.
    if (m_cacheItem)
        m_cacheItem->addToCache();
}

void BitmapShare::release(BitmapShare* share, bool detach)
{
    if (!share)
        return;
    if (share->m_count > 1) {
        if (share->m_count == 2 && share->m_core && share->m_core->isOrphaned())
            share->m_core->releasePixels(false);
        --share->m_count;
        if (detach)
            share->m_core = nullptr;
        return;
    }
    SBitmapCore* core = share->m_core;
    if (core)
        core->m_holder = nullptr;
    delete share;
    if (core && !detach)
        delete core;
}
