// render/bitmap/core/BitmapTextures.cpp: the GPU texture of a bitmap core
// and of its half-size levels, through the renderer's texture hooks.
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/cache/RawLockHold.h"
#include "render/bitmap/core/BitmapTextureHooks.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>

namespace {

BitmapTextureHooks* s_hooks = nullptr;

// The renderer's swizzle flag (GPUTextureSource::kSwapRedBlue) and the two
// flags the core adds.
constexpr uint32_t kSwapRedBlue = 0x1;
constexpr uint32_t kTranslucent = 0x4;
constexpr uint32_t kHalfLevels = 0x20;

} // namespace

BitmapTextureHooks* BitmapTextureHooks::get()
{
    return s_hooks;
}

void BitmapTextureHooks::install(BitmapTextureHooks* hooks)
{
    s_hooks = hooks;
}

int32_t SBitmapCore::textureFormatIndex(uint32_t format)
{
    static constexpr int32_t kIndex[7] = { 0, 1, 2, 3, 7, 11, 11 };
    return format < 7 ? kIndex[format] : kIndex[kFormat32];
}

GPUTextureSource* SBitmapCore::textureFace()
{
    if (!m_textureFace && s_hooks)
        m_textureFace = s_hooks->makeFace(*this);
    return m_textureFace;
}

void SBitmapCore::dropTexture()
{
    if (!s_hooks) {
        m_texture = nullptr;
        m_renderer = nullptr;
        return;
    }
    if (m_texture && m_renderer)
        s_hooks->release(*m_texture, *m_renderer, false);
    if (m_texture)
        s_hooks->destroyTexture(m_texture);
    m_texture = nullptr;
    if (m_renderer && m_textureFace)
        s_hooks->unregisterFace(*m_renderer, m_textureFace);
    m_renderer = nullptr;
}

void SBitmapCore::rendererDestroyed(GPURenderer2D& renderer)
{
    if (m_renderer != &renderer)
        return;
    // No GL call may go through a renderer on its way out: the texture
    // object forgets its name as it is deleted.
    if (m_texture && s_hooks)
        s_hooks->destroyTexture(m_texture);
    m_texture = nullptr;
    m_renderer = nullptr;
}

bool SBitmapCore::bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t skipLevels, int32_t filter)
{
    if (!s_hooks)
        return false;
    BitmapCache* cache = s_hooks->cacheOf(renderer);
    // 1. The level the bias asks for, as far down as levels can be made.
    SBitmapCore* requested = this;
    for (int32_t i = 0; i < skipLevels; ++i) {
        SBitmapCore* next = requested->makeHalfLevel(cache);
        if (!next)
            break;
        requested = next;
    }
    // 2. Levels are stored in 32 bits but allocated in the root's format.
    const int32_t formatIndex = textureFormatIndex(m_format);
    if (requested->bindLevelTexture(renderer, unit, filter, formatIndex))
        return true;
    // 3. Then the full size and each smaller level; the level that failed
    // is not asked twice.
    for (SBitmapCore* level = this; level; level = level->makeHalfLevel(cache)) {
        if (level != requested && level->bindLevelTexture(renderer, unit, filter, formatIndex))
            return true;
    }
    return false;
}

bool SBitmapCore::bindLevelTexture(GPURenderer2D& renderer, int32_t unit, int32_t filter, int32_t formatIndex)
{
    if (!s_hooks)
        return false;
    // 1. A core follows one renderer: another one's texture is dropped.
    if (m_renderer && m_renderer != &renderer)
        dropTexture();
    if (!m_renderer) {
        m_renderer = &renderer;
        if (GPUTextureSource* face = textureFace())
            s_hooks->registerFace(renderer, face);
    }
    if (!m_texture)
        m_texture = s_hooks->createTexture(renderer, *this);
    if (!m_texture)
        return false;
    // 2. The bits this texture shows stay warm in the cache.
    if (m_cacheItem)
        m_cacheItem->touch();
    // 3. A ready texture is bound as it is.
    if (s_hooks->isReady(*m_texture))
        return s_hooks->bind(*m_texture, renderer, unit, filter);
    // 4. Otherwise lock the pixels, which must exist.
    lockBits(false);
    const uint8_t* pixels = getPixelBuffer();
    if ((!m_bits.get() && !m_surfaceBacked) || !pixels) {
        unlockBits();
        return false;
    }
    // 5. Allocate the texture at the bitmap's size.
    const int32_t width = m_width;
    const int32_t height = m_height;
    if (!s_hooks->allocate(*m_texture, renderer, width, height, formatIndex)) {
        unlockBits();
        return false;
    }
    // 6. Palette formats carry their count word before the entries.
    const uint32_t* palette = m_palette ? m_palette + 1 : nullptr;
    const uint32_t paletteCount = m_palette ? std::min(m_palette[0], kPaletteEntries) : 0;
    const bool uploaded = s_hooks->upload(*m_texture, renderer, width, height, pixels, m_rowBytes,
        textureFormatIndex(m_format), palette, paletteCount);
    unlockBits();
    if (!uploaded)
        return false;
    // 7. Bind the uploaded texture.
    return s_hooks->bind(*m_texture, renderer, unit, filter);
}

void SBitmapCore::unbindTexture(GPURenderer2D& renderer, int32_t unit)
{
    if (m_texture && s_hooks)
        s_hooks->unbind(*m_texture, renderer, unit);
}

void SBitmapCore::releaseTexture(GPURenderer2D* renderer, uint32_t flag)
{
    // 1. A running decode writes the bits: the release waits for its end.
    {
        RawLockHold hold(m_mutex);
        if (m_decodeRunning) {
            m_textureReleaseDeferred = true;
            return;
        }
    }
    if (!s_hooks)
        return;
    // 2. Without a renderer given, the core's own does the GL work.
    GPURenderer2D* through = renderer ? renderer : m_renderer;
    if (m_texture && through)
        s_hooks->release(*m_texture, *through, flag != 0);
    // 3. Another renderer takes the core from its own: the texture object
    // belongs to the renderer that made it and goes with the core's leave.
    if (renderer != m_renderer && m_renderer) {
        if (m_texture)
            s_hooks->destroyTexture(m_texture);
        m_texture = nullptr;
        if (m_textureFace)
            s_hooks->unregisterFace(*m_renderer, m_textureFace);
        m_renderer = nullptr;
    }
}

uint32_t SBitmapCore::getTextureFlags(GPURenderer2D& renderer)
{
    uint32_t flags = 0;
    if (s_hooks && s_hooks->formatNeedsSwizzle(renderer, textureFormatIndex(m_format)))
        flags |= kSwapRedBlue;
    if (!m_noHalfLevels) {
        const int32_t width = m_width;
        const int32_t height = m_height;
        if (!(width & 1) && !(height & 1))
            flags |= kHalfLevels;
        else
            flags &= ~kHalfLevels;
    }
    if (m_transparent)
        flags |= kTranslucent;
    return flags;
}

void SBitmapCore::noteTexturesChanged()
{
    if (!s_hooks)
        return;
    for (SBitmapCore* level = this; level; level = level->m_halfLevel) {
        if (!level->m_renderer || !level->m_texture)
            continue;
        if (s_hooks->hintFlag(*level->m_texture))
            s_hooks->contextEvent(*level->m_texture, *level->m_renderer);
        else
            s_hooks->contextEvent2(*level->m_texture, *level->m_renderer);
    }
}

void SBitmapCore::noteSurfaceWrite()
{
    if (s_hooks && m_texture && m_renderer)
        s_hooks->contextEvent(*m_texture, *m_renderer);
}
