// render/3d/core/Context3DRenderTargets.cpp: the render-target cache.
// Switching between textures of the same size and settings reuses one
// device object; the textures attached are counted so that their deletion
// waits; objects unused for a whole frame are trimmed after a present.
#include "render/3d/core/Context3DCore.h"

#include "render/3d/core/RenderTarget3D.h"
#include "render/3d/core/TextureResource.h"

namespace {

bool slotDiffers(const RenderTargetSlot& a, const RenderTargetSlot& b)
{
    if (!a.texture != !b.texture)
        return true;
    if (!a.texture)
        return false;
    return a.texture->id() != b.texture->id() || a.antiAlias != b.antiAlias
        || a.enableDepthAndStencil != b.enableDepthAndStencil || a.surfaceSelector != b.surfaceSelector;
}

} // namespace

void Context3DCore::detachApplied()
{
    RenderTarget3D* bound = m_currentTarget >= 0 ? m_cache[size_t(m_currentTarget)].target : nullptr;
    for (size_t i = 0; i < m_applied.size(); ++i) {
        RenderTargetSlot& applied = m_applied[i];
        TextureResource* t = applied.texture;
        if (!t)
            continue;
        t->noteDetached(applied.surfaceSelector);
        if (bound) {
            if (i == 0)
                bound->detachColor0(t, applied.surfaceSelector);
            else
                bound->detachColor(t, applied.surfaceSelector, int32_t(i));
        }
        t->detach();
        applied = {};
    }
    m_currentTarget = -1;
}

void Context3DCore::trimCache()
{
    if (!m_trimRequested)
        return;
    for (int32_t i = 0; i < m_cacheCount;) {
        CacheEntry& entry = m_cache[size_t(i)];
        if (entry.used) {
            ++i;
            continue;
        }
        delete entry.target;
        entry = m_cache[size_t(m_cacheCount - 1)];
        m_cache[size_t(m_cacheCount - 1)] = {};
        --m_cacheCount;
        // The bound object may be the one moved.
        if (m_currentTarget == m_cacheCount)
            m_currentTarget = i;
    }
    for (int32_t i = 0; i < m_cacheCount; ++i)
        m_cache[size_t(i)].used = false;
    m_trimRequested = false;
}

RenderTarget3D* Context3DCore::selectRenderTarget(bool& changed)
{
    changed = true;
    Context3DState& record = m_executing ? *m_executing : m_state;
    const int32_t slots = renderTargetSlots();
    bool appliedAny = false;
    for (const RenderTargetSlot& a : m_applied)
        appliedAny = appliedAny || a.texture;
    // What is wanted.
    enum class Want { Same, Rebind, Unbind, BackBufferUnchanged } want;
    if (record.renderTargets[0].texture) {
        bool several = false;
        for (int32_t i = 1; i < 4; ++i)
            several = several || record.renderTargets[size_t(i)].texture;
        if (several)
            for (RenderTargetSlot& rt : record.renderTargets)
                if (rt.texture)
                    rt.antiAlias = 0;
        bool differs = false;
        for (int32_t i = 0; i < slots; ++i)
            differs = differs || slotDiffers(record.renderTargets[size_t(i)], m_applied[size_t(i)]);
        want = !differs && appliedAny && m_currentTarget >= 0 ? Want::Same : Want::Rebind;
    } else {
        want = appliedAny ? Want::Unbind : Want::BackBufferUnchanged;
    }
    // A changed or ended target lets go of what is attached.
    if (want == Want::Rebind || want == Want::Unbind)
        detachApplied();
    // The bound object is in use as long as it stays bound, also across
    // presents without a switch: a trim must not delete it under the draw.
    if (want == Want::Same)
        m_cache[size_t(m_currentTarget)].used = true;
    // Targets left unused are dropped from the cache.
    trimCache();
    // The same target stays bound.
    if (want == Want::Same) {
        changed = false;
        return m_cache[size_t(m_currentTarget)].target;
    }
    // The back buffer's target, made again when its description changed.
    if (want != Want::Rebind) {
        const TargetDescription& bb = record.backBuffer;
        if (!m_backBufferTarget)
            return nullptr;
        if (!m_backBufferTarget->matches(
                bb.width, bb.height, bb.antiAlias, bb.depthAndStencil, 1, false, 0, 0)) {
            if (!m_backBufferTarget->configure(
                    bb.width, bb.height, bb.antiAlias, bb.depthAndStencil, 1, false, true))
                return nullptr;
            m_backBufferTarget->ready = true;
        } else if (want == Want::BackBufferUnchanged) {
            changed = false;
        }
        return m_backBufferTarget;
    }
    // Slot 0 picks the object; the others are attached to it.
    RenderTarget3D* target = nullptr;
    for (int32_t i = 0; i < slots; ++i) {
        RenderTargetSlot& rt = record.renderTargets[size_t(i)];
        TextureResource* t = rt.texture;
        if (!t)
            continue;
        t->attach();
        m_applied[size_t(i)] = rt;
        if (i > 0) {
            if (target)
                target->attachColor(t, rt.surfaceSelector, i);
            continue;
        }
        int32_t found = -1;
        for (int32_t k = 0; k < m_cacheCount && found < 0; ++k)
            if (m_cache[size_t(k)].target->matches(rt.width, rt.height, rt.antiAlias,
                    rt.enableDepthAndStencil, t->format, t->optimizeForRenderToTexture, 0, 0))
                found = k;
        if (found < 0) {
            if (m_cacheCount == kCacheEntries) {
                found = kCacheEntries - 1;
            } else {
                RenderTarget3D* made = createRenderTarget(false);
                if (!made)
                    return nullptr;
                found = m_cacheCount++;
                m_cache[size_t(found)] = { made, false };
            }
            if (!m_cache[size_t(found)].target->configure(rt.width, rt.height, rt.antiAlias,
                    rt.enableDepthAndStencil, t->format, t->optimizeForRenderToTexture, false))
                return nullptr;
        }
        CacheEntry& entry = m_cache[size_t(found)];
        entry.used = true;
        m_currentTarget = found;
        target = entry.target;
        target->attachColor0(t, rt.surfaceSelector);
    }
    return target;
}

void Context3DCore::clearRenderTargetCache()
{
    for (int32_t i = 0; i < m_cacheCount; ++i) {
        delete m_cache[size_t(i)].target;
        m_cache[size_t(i)] = {};
    }
    m_cacheCount = 0;
    m_currentTarget = -1;
    m_trimRequested = false;
}
