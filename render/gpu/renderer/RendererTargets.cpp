// render/gpu/renderer/RendererTargets.cpp: the target stack, clips, the
// deferred clears and depth layers.
#include "platform/ios/gl/GLEntryPoints.h"
#include "player/display/ActiveMasks.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

namespace {

// Defers clears on a stack of targets, so that they reach GL late and, where their rectangles
// match, together. clearRect, requestDepthClear and requestStencilClear record a request on the
// top target, and flushPendingClears hands clearSet those whose buffer is both dirty and in use.
// Clips are kept on the target too, where clipKinds tells popClip whether to undo a scissor or a
// mask. popClip and popTarget flush before they change the scissor or leave the target, because a
// flush works on the current target under the scissor then in force.
constexpr uint32_t kColor = GPUTargetState::kColorBit;
constexpr uint32_t kDepth = GPUTargetState::kDepthBit;
constexpr uint32_t kStencil = GPUTargetState::kStencilBit;
// The coverage buffer some devices clear together with the colour.
constexpr GLbitfield kCoverageBufferBit = 0x8000;

// Takes the colour as alpha, red, green, blue from the top byte down: 0xFF804000 gives red
// 128/255, green 64/255, blue 0 and alpha 1.
void setColorClearValue(uint32_t c)
{
    gl().glClearColor(float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
        float(c & 0xff) / 255.0f, float(c >> 24) / 255.0f);
}

} // namespace

bool GPURenderer2D::pushTarget(GPUTargetState* target)
{
    // Every buffer starts out dirty but unused, so a clear request is accepted at once yet held
    // until its buffer is marked in use.
    target->dirtyBuffers = GPUTargetState::kAllBuffers;
    target->buffersInUse = 0;
    target->clearsRequested = 0;
    m_context->setReferenceSize(target->getWidth(), target->getHeight(), target->coversWholeSurface());
    m_targets.push_back(target);
    if (!target->bind(*this)) {
        m_targets.pop_back();
        if (GPUTargetState* below = currentTarget())
            m_context->setReferenceSize(below->getWidth(), below->getHeight(), below->coversWholeSurface());
        return false;
    }
    resetState();
    return true;
}

GPUTargetState* GPURenderer2D::popTarget()
{
    GPUTargetState* top = currentTarget();
    if (!top)
        return nullptr;
    // A colour clear still happens; depth and stencil clears nobody drew
    // against are pointless now.
    top->clearsRequested &= kColor;
    flushPendingClears();
    m_targets.pop_back();
    if (GPUTargetState* below = currentTarget()) {
        below->bind(*this);
        m_context->setReferenceSize(below->getWidth(), below->getHeight(), below->coversWholeSurface());
    }
    return top;
}

// Flips the rows when the renderer draws upside down: on a target 100 high, rows 10 to 30 become
// 70 to 90. The two edges trade places so that ymin stays the smaller.
SRECT GPURenderer2D::mapToTarget(const SRECT& rect) const
{
    const GPUTargetState* target = currentTarget();
    if (!m_flipY || !target || rect.isEmpty())
        return rect;
    const int32_t height = const_cast<GPUTargetState*>(target)->getHeight();
    return SRECT { rect.xmin, rect.xmax, height - rect.ymax, height - rect.ymin };
}

void GPURenderer2D::pushClip(const SRECT& rect)
{
    GPUTargetState* target = currentTarget();
    if (!target)
        return;
    if (m_context->deviceCaps().clipsByStencil) {
        target->clipKinds.push_back(GPUTargetState::kStencilClip);
        pushRectMask(rect);
        return;
    }
    pushForcedClip(rect);
}

void GPURenderer2D::pushForcedClip(const SRECT& rect)
{
    GPUTargetState* target = currentTarget();
    if (!target)
        return;
    SRECT clip;
    // Each stored rectangle is already cut by the clips around it, so popClip can put back the
    // previous entry without intersecting again.
    rectIntersect(mapToTarget(rect), target->innermostClip(), &clip);
    target->clipKinds.push_back(GPUTargetState::kScissorClip);
    target->clipRects.push_back(clip);
    m_context->setScissor(clip);
}

void GPURenderer2D::popClip()
{
    GPUTargetState* target = currentTarget();
    if (!target || target->clipKinds.empty())
        return;
    const uint8_t kind = target->clipKinds.back();
    target->clipKinds.pop_back();
    // Must run before the scissor changes below: with the scissor off, a flush ignores the
    // recorded rectangles and would clear the whole buffer.
    flushPendingClears();
    if (kind == GPUTargetState::kStencilClip) {
        popMask();
        return;
    }
    if (!target->clipRects.empty())
        target->clipRects.pop_back();
    applyClipScissor(*target);
}

void GPURenderer2D::applyClipScissor(GPUTargetState& target)
{
    if (target.clipRects.empty())
        m_context->disableScissor();
    else
        m_context->setScissor(target.clipRects.back());
}

bool GPURenderer2D::skipsDraws()
{
    return m_context->scissorEmpty();
}

void GPURenderer2D::clearRect(const SRECT* rect, uint32_t color)
{
    GPUTargetState* target = currentTarget();
    if (!target)
        return;
    // The target has room for one colour and one rectangle, so an earlier clear has to go out
    // before this one overwrites them.
    flushPendingClears();
    target->dirtyBuffers |= kColor;
    if (rect)
        pushForcedClip(*rect);
    if (!m_context->scissorEmpty()) {
        target->buffersInUse |= kColor;
        target->clearsRequested |= kColor;
        target->clearColor = color;
        target->colorClearRect = target->innermostClip();
    }
    // popClip flushes, so a clear with a rectangle reaches GL before this returns; one without a
    // rectangle stays pending.
    if (rect)
        popClip();
}

// Ignored once the depth buffer has been cleared and is no longer dirty. An accepted request waits
// until beginDepthLayer marks depth in use, and popTarget drops it if that has not happened.
void GPURenderer2D::requestDepthClear(const SRECT* rect, bool restart)
{
    GPUTargetState* target = currentTarget();
    if (!target || !(target->dirtyBuffers & kDepth))
        return;
    if (rect)
        pushForcedClip(*rect);
    if (!m_context->scissorEmpty()) {
        // A later request replaces an earlier one.
        target->clearsRequested |= kDepth;
        target->restartDepth = restart;
        target->depthClearRect = target->innermostClip();
    }
    if (rect)
        popClip();
}

void GPURenderer2D::requestStencilClear(const SRECT* rect, uint32_t mask)
{
    GPUTargetState* target = currentTarget();
    if (!target || !(target->dirtyBuffers & kStencil))
        return;
    if (rect)
        pushForcedClip(*rect);
    // The first request's mask and rectangle stay.
    if (!m_context->scissorEmpty() && !(target->clearsRequested & kStencil)) {
        target->clearsRequested |= kStencil;
        target->stencilClearMask = mask;
        target->stencilClearRect = target->innermostClip();
    }
    if (rect)
        popClip();
}

void GPURenderer2D::flushPendingClears()
{
    GPUTargetState* target = currentTarget();
    if (!target)
        return;
    // A clear goes out only when its buffer is dirty, in use and requested; a request failing the
    // in-use test stays recorded for a later flush.
    uint32_t pending = target->dirtyBuffers & target->buffersInUse & target->clearsRequested;
    if (!pending)
        return;
    const bool scissorOn = m_context->scissorEnabled();
    const SRECT scissor = m_context->scissorRect();

    // Buffers with equal rectangles share one glClear. If colour and depth cover the whole target
    // and stencil a corner, the first call clears colour and depth, and the last block clears
    // stencil alone.
    if (pending & kColor) {
        uint32_t set = kColor;
        if ((pending & kDepth) && target->depthClearRect == target->colorClearRect)
            set |= kDepth;
        if ((pending & kStencil) && target->stencilClearRect == target->colorClearRect)
            set |= kStencil;
        if (scissorOn)
            m_context->setScissor(target->colorClearRect);
        clearSet(*target, set);
        pending &= ~set;
    }
    if (pending & kDepth) {
        uint32_t set = kDepth;
        if ((pending & kStencil) && target->stencilClearRect == target->depthClearRect)
            set |= kStencil;
        if (scissorOn)
            m_context->setScissor(target->depthClearRect);
        clearSet(*target, set);
        pending &= ~set;
    }
    if (pending & kStencil) {
        if (scissorOn)
            m_context->setScissor(target->stencilClearRect);
        clearSet(*target, kStencil);
    }
    if (scissorOn)
        m_context->setScissor(scissor);
    else
        m_context->disableScissor();
}

void GPURenderer2D::clearSet(GPUTargetState& target, uint32_t set)
{
    GLbitfield bits = 0;
    if (set & kColor) {
        // glClear obeys the write masks, so a channel left masked by earlier drawing would keep
        // its old contents.
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        setColorClearValue(target.clearColor);
        bits |= GL_COLOR_BUFFER_BIT;
        if (m_coverageClear)
            bits |= kCoverageBufferBit;
    }
    if (set & kDepth) {
        // The restart leaves one step above the frame's first layer so that
        // a layer's depth never equals what the clear wrote.
        const float x = target.restartDepth ? 1.0f - target.depthStep : 1.0f;
        gl().glEnable(GL_DEPTH_TEST);
        gl().glDepthFunc(GL_ALWAYS);
        gl().glDepthMask(GL_TRUE);
        // Layer depths run from 1 down to -1, while GL clears in 0 to 1. With a step of 0.25, a
        // plain clear writes 1 and leaves screenDepth at 0.75; a restart writes 0.875 and leaves
        // it at 0.5.
        gl().glClearDepthf((x + 1.0f) * 0.5f);
        target.screenDepth = x - target.depthStep;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (set & kStencil) {
        // The mask also limits glClear, so stencil bits outside it survive.
        gl().glStencilMask(target.stencilClearMask);
        gl().glClearStencil(0);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    gl().glClear(bits);
    applyStencilState();
    target.dirtyBuffers &= ~set;
    target.clearsRequested &= ~set;
}

// Moves one step down for the new layer and marks depth in use, which lets a waiting depth clear
// go out at the next flush. That clear then sets screenDepth afresh.
void GPURenderer2D::beginDepthLayer()
{
    GPUTargetState* target = currentTarget();
    if (!target)
        return;
    target->buffersInUse |= kDepth;
    target->screenDepth -= target->depthStep;
    // Wraps before the depth reaches the far end: with a step of 0.25, the layer after -0.75 gets
    // 0.5 instead of -1.
    if (target->screenDepth <= -1.0f)
        target->screenDepth = 1.0f - 2.0f * target->depthStep;
    m_depthLayerActive = true;
    applyStencilState();
}

void GPURenderer2D::endDepthLayer()
{
    m_depthLayerActive = false;
    applyStencilState();
}
