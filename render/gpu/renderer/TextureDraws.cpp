// render/gpu/renderer/TextureDraws.cpp: drawing into a renderer texture
// through a texture target (kind 1 of the offscreen pools), which draws
// straight into the texture's GL name: no multisampling, depth or
// stencil, nothing to resolve.
//
// The target is sized to the allocated texture, which the device's size
// limit may have made smaller than requested; rectangles arrive in
// requested pixels and are scaled as uploads are.
#include "player/display/DisplayGeometry.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/OffscreenTarget.h"

SRECT GPUTexture::toAllocated(const SRECT& rect) const
{
    if (m_allocatedWidth == m_requestedWidth && m_allocatedHeight == m_requestedHeight)
        return rect;
    // 64 bits: a coordinate times the allocated size may pass 2^31.
    const auto x = [this](int32_t v) { return int32_t(int64_t(v) * m_allocatedWidth / m_requestedWidth); };
    const auto y = [this](int32_t v) { return int32_t(int64_t(v) * m_allocatedHeight / m_requestedHeight); };
    return SRECT { x(rect.xmin), x(rect.xmax), y(rect.ymin), y(rect.ymax) };
}

SRECT GPUTexture::rowsOfTexture(GPURenderer2D& renderer, const SRECT& rect) const
{
    // A flipping renderer turns target rows upside down, but a texture's
    // first row is its image's top row: flipping first lands rect on the
    // rows it names.
    SRECT r = toAllocated(rect);
    if (renderer.getFlipY() && !r.isEmpty())
        r = SRECT { r.xmin, r.xmax, m_allocatedHeight - r.ymax, m_allocatedHeight - r.ymin };
    return r;
}

OffscreenTarget* GPUTexture::pushTextureTarget(GPURenderer2D& renderer)
{
    if (!m_name || m_allocatedWidth < 1 || m_allocatedHeight < 1)
        return nullptr;
    renderer.activate();
    OffscreenTarget* target
        = renderer.takeTarget(OffscreenTarget::kTextureTarget, m_allocatedWidth, m_allocatedHeight);
    if (!target)
        return nullptr;
    target->attachTexture(m_name, m_allocatedWidth, m_allocatedHeight);
    if (!target->beginAs(renderer, OffscreenTarget::kTextureTarget)
        || !renderer.pushTarget(target->targetState())) {
        renderer.returnTarget(target);
        return nullptr;
    }
    return target;
}

void GPUTexture::popTextureTarget(GPURenderer2D& renderer, OffscreenTarget* target)
{
    renderer.popTarget();
    target->targetState()->end(renderer);
    renderer.returnTarget(target);
}

bool GPUTexture::fillRect(GPURenderer2D& renderer, const SRECT& rect, uint32_t colour)
{
    OffscreenTarget* target = pushTextureTarget(renderer);
    if (!target)
        return false;
    // A texture holding red and blue swapped takes the colour swapped too.
    if (flags(renderer) & kSwapRedBlue)
        colour = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
    const SRECT rows = rowsOfTexture(renderer, rect);
    renderer.clearRect(&rows, colour);
    popTextureTarget(renderer, target);
    return true;
}

bool GPUTexture::copyFrom(GPURenderer2D& renderer, GPUTextureSource* source, const SRECT& sourceRect,
    const SRECT& destinationRect, int32_t blendMode)
{
    // GL leaves a texture read while it is drawn into undefined: a copy
    // within one texture is the caller's to stage.
    if (!source || source->heldTexture() == this)
        return false;
    OffscreenTarget* target = pushTextureTarget(renderer);
    if (!target)
        return false;
    renderer.pushForcedClip(SRECT { 0, m_allocatedWidth, 0, m_allocatedHeight });
    const SRECT destination = rowsOfTexture(renderer, destinationRect);
    if (renderer.drawTexture(source, sourceRect, destination, nullptr, nullptr, blendMode)
        && !renderer.drawsSkipped())
        renderer.drawUnitQuad();
    source->unbindTexture(renderer, 0);
    renderer.popClip();
    popTextureTarget(renderer, target);
    return true;
}
