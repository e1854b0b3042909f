// render/gpu/renderer/RendererStencil.cpp: stencil levels of masks and the
// routine that derives colour-mask, depth and stencil state from them.
//
// Level n of a target (counted from 1) uses stencil bit 1 << (7 - n): level
// 1 is 0x40, level 7 is 0x01; 0x80 is never a level bit, and levels beyond
// the seventh get no bit (their content neither writes nor tests).
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

#include <bit>

namespace {

// The stencil bit of level n of a target (n from 1): 0x40 down to 0x01 for
// levels 1 to 7, none beyond (with 8 stencil bits, 0x80 is never a level's).
int32_t levelBitOf(int32_t n, int32_t stencilBits)
{
    return n >= 1 && n <= 7 && n < stencilBits ? 1 << (stencilBits - 1 - n) : 0;
}

} // namespace

void GPURenderer2D::pushStencilLevel(GPUTargetState& target)
{
    target.maskLevels += 1;
    target.buffersInUse |= GPUTargetState::kStencilBit;
    target.levelBit = levelBitOf(target.maskLevels, m_stencilBits);
}

void GPURenderer2D::popStencilLevel(GPUTargetState& target)
{
    target.stencilTestBits &= ~target.levelBit;
    target.dirtyBuffers |= GPUTargetState::kStencilBit;
    target.maskLevels -= 1;
    if (target.maskLevels <= 0) {
        target.maskLevels = 0;
        target.levelBit = 0;
        if (m_stencilMode == 0)
            target.buffersInUse &= ~GPUTargetState::kStencilBit;
    } else {
        target.levelBit = levelBitOf(target.maskLevels, m_stencilBits);
    }
}

namespace {

// The bit of nesting level index (from 0). Content decides how deep masks
// nest; from the 32nd level on there is no bit, and such masks take no
// stencil level: they neither write nor test the stencil.
int32_t nestingBit(int32_t index)
{
    return index >= 0 && index < 31 ? int32_t(1u << index) : 0;
}

} // namespace

bool GPURenderer2D::enterMaskDepth(const SRECT& rect)
{
    const bool clipsByStencil = m_context->deviceCaps().clipsByStencil;
    if (!clipsByStencil)
        pushForcedClip(rect);
    m_currentMaskBit = nestingBit(m_maskDepth);
    m_maskDepth += 1;
    return clipsByStencil;
}

void GPURenderer2D::startMaskLevel(GPUTargetState& target)
{
    m_maskBitsInUse |= m_currentMaskBit;
    pushStencilLevel(target);
    target.stencilWriteBits = target.levelBit;
    // Outer levels keep their bits; the new bit starts at 0.
    requestStencilClear(nullptr, 0xffu & ~uint32_t(target.stencilTestBits));
}

void GPURenderer2D::beginMask(const SRECT& rect)
{
    if (m_drawingMask)
        return;
    enterMaskDepth(rect);
    m_drawingMask = true;
    GPUTargetState* target = currentTarget();
    // Nothing will be drawn, but the depth still counts so that popMask pairs.
    if (!target || m_context->scissorEmpty() || m_currentMaskBit == 0)
        return;
    startMaskLevel(*target);
    applyStencilState();
}

void GPURenderer2D::endMaskContent()
{
    if (!m_drawingMask)
        return;
    m_drawingMask = false;
    m_solidClear = false;
    GPUTargetState* target = currentTarget();
    if (target && (m_maskBitsInUse & m_currentMaskBit)) {
        target->stencilWriteBits = 0;
        target->stencilTestBits |= target->levelBit;
        applyStencilState();
    }
}

void GPURenderer2D::popMask()
{
    if (m_maskDepth <= 0)
        return;
    GPUTargetState* target = currentTarget();
    if (target && (m_maskBitsInUse & m_currentMaskBit)) {
        popStencilLevel(*target);
        applyStencilState();
        m_maskBitsInUse &= ~m_currentMaskBit;
    }
    if (!m_context->deviceCaps().clipsByStencil && target && !target->clipRects.empty()) {
        // The scissor clip beginMask or pushRectMask pushed.
        target->clipKinds.pop_back();
        flushPendingClears();
        target->clipRects.pop_back();
        applyClipScissor(*target);
    }
    m_maskDepth -= 1;
    m_currentMaskBit = m_maskDepth == 0 ? 0 : nestingBit(m_maskDepth - 1);
}

namespace {

// Anti-alias units to target pixels: a shift by a power-of-two factor.
SRECT divideByFactor(const SRECT& rect, int32_t factor)
{
    if (factor <= 1 || rect.isEmpty())
        return rect;
    if ((factor & (factor - 1)) == 0) {
        const int32_t shift = std::countr_zero(uint32_t(factor));
        return { rect.xmin >> shift, rect.xmax >> shift, rect.ymin >> shift, rect.ymax >> shift };
    }
    return { rect.xmin / factor, rect.xmax / factor, rect.ymin / factor, rect.ymax / factor };
}

} // namespace

void GPURenderer2D::pushRectMask(const SRECT& rect, const MATRIX* matrix)
{
    flushPendingClears();
    if (m_drawingMask)
        return;
    const bool clipsByStencil = m_context->deviceCaps().clipsByStencil;
    if (!clipsByStencil) {
        SRECT clip = rect;
        if (matrix) {
            matrix->transformRect(rect, &clip);
            clip = divideByFactor(clip, m_antialiasFactor);
        }
        pushForcedClip(clip);
    }
    m_currentMaskBit = nestingBit(m_maskDepth);
    m_maskDepth += 1;
    // An axis-aligned rectangle is exactly its scissor.
    if (!clipsByStencil && (!matrix || !matrix->isRotatedOrSkewed()))
        return;
    GPUTargetState* target = currentTarget();
    if (!target || m_context->scissorEmpty() || m_currentMaskBit == 0)
        return;
    startMaskLevel(*target);
    m_drawingMask = true;
    applyStencilState();
    if (setupSolidFill(matrix))
        fillRect(float(rect.xmin), float(rect.ymin), float(rect.xmax), float(rect.ymax));
    m_drawingMask = false;
    target->stencilWriteBits = 0;
    target->stencilTestBits |= target->levelBit;
    applyStencilState();
}

void GPURenderer2D::beginStencilFill(int32_t value)
{
    flushPendingClears();
    m_stencilMode = 1;
    m_stencilValue = value;
    GPUTargetState* target = currentTarget();
    if (target) {
        // Coverage is counted in every bit no mask level writes or tests.
        target->coverageBits = m_stencilMask & ~(target->stencilWriteBits | target->stencilTestBits);
        target->buffersInUse |= GPUTargetState::kStencilBit;
        // The coverage passes write no mask bit; the cover pass will.
        if (m_drawingMask)
            target->stencilWriteBits = 0;
    }
    applyStencilState();
}

void GPURenderer2D::beginStencilInvert()
{
    m_stencilMode = 2;
    applyStencilState();
}

void GPURenderer2D::beginStencilCover()
{
    m_stencilMode = 3;
    GPUTargetState* target = currentTarget();
    if (target) {
        target->coverTestBits = target->coverageBits;
        target->coverageBits = 0;
        if (m_drawingMask)
            target->stencilWriteBits = target->levelBit;
    }
    applyStencilState();
}

void GPURenderer2D::endStencilFill()
{
    m_stencilMode = 0;
    GPUTargetState* target = currentTarget();
    if (target) {
        target->coverTestBits = 0;
        target->dirtyBuffers |= GPUTargetState::kStencilBit;
        if (target->maskLevels == 0)
            target->buffersInUse &= ~GPUTargetState::kStencilBit;
    }
    applyStencilState();
}

void GPURenderer2D::applyStencilState()
{
    const GPUTargetState* target = currentTarget();
    // 1. Colour writes and depth.
    if (m_stencilMode == 1 || m_stencilMode == 2 || m_drawingMask) {
        const GLboolean color = (m_stencilMode == 3 || m_solidClear) ? GL_TRUE : GL_FALSE;
        gl().glColorMask(color, color, color, color);
        gl().glDepthMask(GL_FALSE);
        gl().glDisable(GL_DEPTH_TEST);
    } else {
        gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (m_depthLayerActive) {
            gl().glDepthMask(GL_TRUE);
            gl().glEnable(GL_DEPTH_TEST);
            gl().glDepthFunc(GL_NOTEQUAL);
        } else {
            gl().glDepthMask(GL_FALSE);
            gl().glDisable(GL_DEPTH_TEST);
        }
    }
    // 2. The stencil test.
    const int32_t writeBits = target ? target->stencilWriteBits | target->coverageBits : 0;
    const int32_t testBits = target ? target->stencilTestBits | target->coverTestBits : 0;
    if (writeBits == 0 && testBits == 0) {
        gl().glDisable(GL_STENCIL_TEST);
        return;
    }
    gl().glEnable(GL_STENCIL_TEST);
    const GLenum function = target->coverTestBits == 0 ? GL_EQUAL : GL_LESS;
    gl().glStencilFunc(function, target->stencilWriteBits | target->stencilTestBits, GLuint(testBits));
    gl().glStencilMask(GLuint(writeBits));
    // 3. What a passing fragment does to the stencil.
    switch (m_stencilMode) {
    case 1:
        gl().glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_ZERO);
        break;
    case 2:
        if (m_stencilValue == 0) {
            gl().glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
            gl().glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
        } else {
            gl().glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_INVERT);
        }
        break;
    default:
        gl().glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, m_drawingMask ? GL_REPLACE : GL_KEEP);
        break;
    }
}
