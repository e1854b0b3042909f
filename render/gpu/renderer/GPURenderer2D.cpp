// render/gpu/renderer/GPURenderer2D.cpp: construction, the frame,
// anti-aliasing and release.
#include "render/gpu/renderer/GPURenderer2D.h"

#include "platform/ios/gl/GLEntryPoints.h"

#include "render/gpu/renderer/BitmapCoreTextures.h"
#include "render/gpu/renderer/GPUBufferObject.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/GPUTextureSource.h"
#include "render/gpu/renderer/OffscreenTarget.h"
#include "render/gpu/renderer/RendererDisplayContext.h"
#include "render/software/surfaces/DisplayGPULock.h"

#include <algorithm>

namespace {

void splitColor(uint32_t c, float rgba[4])
{
    rgba[0] = float((c >> 16) & 0xff) / 255.0f;
    rgba[1] = float((c >> 8) & 0xff) / 255.0f;
    rgba[2] = float(c & 0xff) / 255.0f;
    rgba[3] = float(c >> 24) / 255.0f;
}

// Installed by the glyph caches' target.
const GlyphCacheHooks* s_glyphCacheHooks = nullptr;

} // namespace

GPURenderer2D::GPURenderer2D(RendererDisplayContext* context)
    : m_context(context)
{
    const RendererDeviceCaps& caps = m_context->deviceCaps();
    m_unpackRowLength = caps.unpackRowLength;
    m_framebufferFetch = caps.framebufferFetch;
    m_coverageClear = caps.coverageClear;
    m_renderDataCache.setBudget(kRenderDataBudget);
    // Bitmap cores reach this renderer's textures through the hooks.
    installBitmapCoreTextures();
}

GPURenderer2D::~GPURenderer2D()
{
    m_destroying = true;
    releaseAllResources();
    if (s_glyphCacheHooks)
        s_glyphCacheHooks->destroyTextureCaches(m_glyphTextureCaches);
    m_glyphTextureCaches = nullptr;
    // Textures their owners still hold forget the renderer.
    for (GPUTextureSource* object : m_textures)
        if (object)
            object->rendererDestroyed(*this);
    // The resource list's own destructor unlinks the nodes still on it.
}

void GPURenderer2D::activate()
{
    if (!m_inFrame)
        m_context->makeCurrent();
}

bool GPURenderer2D::initialize()
{
    const RendererDeviceCaps& caps = m_context->deviceCaps();
    m_formats = adjustedTextureFormats(caps.sixteenBitTextures, caps.bgraTextures);
    m_textureSizeLimit = caps.textureSizeLimit;
    return true;
}

int32_t GPURenderer2D::getGPUVendorClass()
{
    return m_context->deviceCaps().vendorClass;
}

void GPURenderer2D::setAntialiasFactor(int32_t factor)
{
    // The display context applies it the next time it chooses its GL
    // configuration; layers take the multisample level from here.
    m_context->setAntiAliasLevel(factor);
    int32_t level = factor <= 1 ? 0 : factor == 2 ? 1 : 2;
    m_multisampleLevel = std::min(level, m_context->deviceCaps().maxMultisampleLevel);
    m_antialiasFactor = factor;
    int32_t log2 = 0;
    if (factor > 1) {
        uint32_t f = uint32_t(factor);
        log2 = 1;
        while (f > 3) {
            f >>= 1;
            ++log2;
        }
    }
    m_antialiasLog2 = log2;
}

bool GPURenderer2D::beginFrameOnRect(PixelSurface* surface, const SRECT& rect, bool keepContents)
{
    return beginFrameShared(surface, &rect, 1, keepContents, 0, false);
}

bool GPURenderer2D::beginFrame(PixelSurface* surface, const SRECT* rects, int32_t count, uint32_t background)
{
    return beginFrameShared(surface, rects, count, false, background, true);
}

void GPURenderer2D::releaseFrameLock()
{
    if (!m_frameLockHeld)
        return;
    m_frameLockHeld = false;
    m_context->gpuLock().leave();
}

bool GPURenderer2D::beginFrameShared(PixelSurface* surface, const SRECT* rects, int32_t count,
    bool keepContents, uint32_t background, bool fillBackground)
{
    // A frame begun inside a frame would take the lock twice and stack a
    // second window target on the first.
    if (m_inFrame)
        return false;
    activate();
    m_multiRectClear = false;

    // 1. The non-empty rectangles (at most three are looked at) and their union.
    SRECT kept[kMaxFrameRects];
    int32_t keptCount = 0;
    SRECT frameUnion;
    for (int32_t i = 0; rects && i < count && i < kMaxFrameRects; ++i) {
        if (rects[i].isEmpty())
            continue;
        kept[keptCount++] = rects[i];
        rectUnion(&frameUnion, frameUnion, rects[i]);
    }
    if (keptCount == 0 || frameUnion.isEmpty())
        return false;

    // 2. The GPU lock, held until endFrame.
    if (!m_context->gpuLock().enter(DisplayGPULock::kPaintFrame, nullptr))
        return false;
    m_frameLockHeld = true;

    GPUTargetState* target = m_context->targetOfSurface(surface);
    if (!target) {
        releaseFrameLock();
        return false;
    }
    const RendererDeviceCaps& caps = m_context->deviceCaps();
    if (caps.glStateMayHaveChanged && m_targets.empty())
        m_context->invalidateGLStateCache();
    if (!target->begin(*this, keepContents) || !pushTarget(target)) {
        releaseFrameLock();
        return false;
    }

    // 3. The frame rectangles in target coordinates.
    m_frameRectCount = keptCount;
    for (int32_t i = 0; i < keptCount; ++i)
        m_frameRects[i] = mapToTarget(kept[i]);
    target->buffersInUse |= GPUTargetState::kColorBit;

    // 4. Fast full clear: one glClear of the whole target.
    if (fillBackground && target->coversWholeSurface() && caps.fullClearsAllowed) {
        float rgba[4];
        splitColor(background, rgba);
        m_context->clearBuffers(rgba, !keepContents);
        m_inFrame = true;
        return true;
    }

    // 5. Otherwise scissor to the union and defer the clears.
    if (!rectNearlyEqual(frameUnion, target->fullRect, 0))
        pushForcedClip(frameUnion);
    if (!keepContents) {
        requestDepthClear(nullptr, true);
        if (caps.clearStencilAtFrameStart)
            requestStencilClear(nullptr, 0xffffffffu);
    }
    if (fillBackground) {
        if (keptCount < 2) {
            clearRect(nullptr, background);
        } else {
            // Several rectangles: paint the background through a stencil
            // mask of them, which then confines the whole frame's drawing.
            m_multiRectClear = true;
            m_solidClear = true;
            m_solidFillColor = background;
            beginMask(frameUnion);
            if (!setupSolidFill()) {
                endMaskContent();
                m_inFrame = true;
                endFrame(surface);
                return false;
            }
            for (int32_t i = 0; i < keptCount; ++i)
                fillRect(float(kept[i].xmin), float(kept[i].ymin), float(kept[i].xmax), float(kept[i].ymax));
            endMaskContent();
        }
    }
    m_inFrame = true;
    return true;
}

void GPURenderer2D::endFrame(PixelSurface*)
{
    if (!m_inFrame)
        return;
    if (m_multiRectClear) {
        popMask();
        m_multiRectClear = false;
    }
    if (GPUTargetState* target = popTarget())
        target->end(*this);
    releaseFrameLock();
    m_inFrame = false;
}

void GPURenderer2D::installGlyphCacheHooks(const GlyphCacheHooks* hooks)
{
    s_glyphCacheHooks = hooks;
}

const GlyphCacheHooks* GPURenderer2D::glyphCacheHooks()
{
    return s_glyphCacheHooks;
}

GlyphAtlasCache* GPURenderer2D::getAtlasCache()
{
    if (!m_atlasCache && s_glyphCacheHooks && !m_destroying)
        m_atlasCache = s_glyphCacheHooks->createAtlasCache(*this);
    return m_atlasCache;
}

void GPURenderer2D::releaseAllResources()
{
    activate();
    m_resources.releaseAll();
    // The device-text textures go; the atlas cache goes whole.
    if (s_glyphCacheHooks) {
        s_glyphCacheHooks->releaseTextureCaches(m_glyphTextureCaches);
        if (m_atlasCache)
            s_glyphCacheHooks->destroyAtlasCache(m_atlasCache);
    }
    m_atlasCache = nullptr;
    m_renderDataCache.clear();
    m_programCache.clear();
    m_currentProgram = nullptr;
    // Last to first; a release may unregister its own slot.
    for (size_t i = m_textures.size(); i-- > 0;)
        if (i < m_textures.size() && m_textures[i])
            m_textures[i]->releaseTexture(*this, false);
    releaseRamps();
    releaseOffscreenTargets();
    // Live buffer objects give their names back (and forget the renderer),
    // then every free name is deleted.
    for (GPUBufferObject* object : std::vector<GPUBufferObject*>(m_bufferObjects))
        object->releaseBuffer();
    m_bufferObjects.clear();
    for (uint32_t name : m_freeBufferNames)
        gl().glDeleteBuffers(1, &name);
    m_freeBufferNames.clear();
}
