// render/gpu/filters/GPUFilterObject.cpp: the pass driver and the drawing
// of one pass.
#include "render/gpu/filters/GPUFilterObject.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/glsl/GLSLProgram.h"
#include "render/gpu/filters/FilterPrograms.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/OffscreenTarget.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

#include <algorithm>

namespace {

void identity(float m[16])
{
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1;
}

} // namespace

// The scale goes in the diagonal and the offset in elements 12 and 13. For x from 10 to 60 in a
// texture 200 wide, out[0] is 0.25 and out[12] is 0.05, so the quad's right edge samples at 0.3.
// Sizes below 1 count as 1 to avoid dividing by zero.
void filterTextureMatrix(const FilterRectF& rect, float width, float height, float out[16])
{
    identity(out);
    const float w = std::max(width, 1.0f);
    const float h = std::max(height, 1.0f);
    out[0] = (rect.x1 - rect.x0) / w;
    out[5] = (rect.y1 - rect.y0) / h;
    out[12] = rect.x0 / w;
    out[13] = rect.y0 / h;
}

// Each intermediate pass feeds the next: its target becomes input and its rounded output becomes
// running. The final pass of the last filter draws into the current target instead and returns
// early, leaving running and placement as they were.
bool GPUFilterObject::runFilter(const SRECT&, GPUTextureSource* input, bool, bool last, SRECT& running,
    FilterPlacement& placement, const FilterPassThrough* passThrough, float scaleX, float scaleY)
{
    // 1. Keep the scale and plan the passes.
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_lastRun.clear();
    const int32_t count = planPasses(running, placement);
    // One record serves all passes. Only flags, sampling and the clear colour are reset per pass,
    // so rectangles and steps keep the previous pass's values unless setupPass writes them, and
    // the steps used at the end are those left by the last pass.
    FilterPass pass;
    // 2. Set up and draw each pass.
    for (int32_t i = 0; i < count; ++i) {
        const SRECT runningCopy = running;
        pass.flags = 0;
        pass.sampling = 0;
        std::fill(pass.clearColor, pass.clearColor + 4, 0.0f);
        setupPass(i, running, runningCopy, pass);
        // Recorded before the final pass shifts its destination, so lastRun holds the rectangles
        // without the placement.
        m_lastRun.push_back(pass);
        const bool isFinal = i == count - 1 && last;
        // A pass without a program fails the chain rather than draw nothing.
        GLSLProgram* program = buildFilterProgram(*this, i, isFinal, pass, passThrough);
        if (!program)
            return false;
        if (isFinal) {
            // Intermediate passes draw in their own target's coordinates; only here is the
            // destination moved to its place in the renderer's current target.
            const float dx = placement.x0 + pass.stepX;
            const float dy = placement.y0 + pass.stepY;
            pass.destination = { pass.destination.x0 + dx, pass.destination.y0 + dy, pass.destination.x1 + dx,
                pass.destination.y1 + dy };
            drawPass(*program, input, i, true, pass, passThrough);
            m_renderer.forgetProgram();
            return true;
        }
        // The object target is kept out of the ping-pong swap because a later kTwoInputs pass
        // reads it again through filterTarget(0). The swap keeps the next pass from drawing into
        // the texture it samples.
        OffscreenTarget* target
            = m_renderer.filterTarget((pass.flags & FilterPass::kIntoObjectTarget) ? 0 : 2);
        if (!target)
            return false;
        target->setMultisampleLevel(0);
        target->setSize(pass.output.xmax, pass.output.ymax);
        // The target has to be pushed before drawPass, which takes the viewport scale from the
        // renderer's current target.
        if (!target->beginAs(m_renderer, OffscreenTarget::kLayerTarget)
            || !m_renderer.pushTarget(target->targetState()))
            return false;
        drawPass(*program, input, i, false, pass, passThrough);
        m_renderer.popTarget();
        target->targetState()->end(m_renderer);
        if (GPUTargetState* below = m_renderer.currentTarget())
            below->bind(m_renderer);
        if (!(pass.flags & FilterPass::kIntoObjectTarget))
            m_renderer.swapPingPongTargets();
        running = pass.output;
        m_renderer.forgetProgram();
        input = target;
    }
    // 3. Move the placement by the passes' step and size.
    placement.x0 += pass.stepX;
    placement.y0 += pass.stepY;
    // With no passes the record still has its default steps of 0, so the placement collapses to an
    // empty rectangle at its own corner.
    if (count == 0) {
        placement.x1 = placement.x0;
        placement.y1 = placement.y0;
    } else {
        placement.x1 = placement.x0 + (pass.destination.x1 - pass.destination.x0);
        placement.y1 = placement.y0 + (pass.destination.y1 - pass.destination.y0);
    }
    return true;
}

void GPUFilterObject::drawPass(GLSLProgram& program, GPUTextureSource* input, int32_t index, bool final,
    FilterPass& pass, const FilterPassThrough* passThrough)
{
    GPUTargetState* target = m_renderer.currentTarget();
    if (!target || !input)
        return;
    // 1. Bind the pass's program.
    m_renderer.bindProgram(&program);
    // 2. Only the final pass blends and transforms colour.
    int32_t mode = kBlendOpaque;
    const ColorTransform* transform = nullptr;
    if (final) {
        // Intermediate results replace what the target held; only the final pass is blended, with
        // the caller's mode if one is set and normal blending otherwise.
        mode = passThrough && passThrough->blendModeSet ? passThrough->blendMode : kBlendNormal;
        if (filterColorTransformFlags(true, passThrough))
            transform = passThrough->colorTransform;
    }
    // 3. The shell's uniforms.
    const bool twoInputs = pass.flags & FilterPass::kTwoInputs;
    OffscreenTarget* objectTarget = twoInputs ? m_renderer.filterTarget(0) : nullptr;
    if (twoInputs && !objectTarget)
        return;
    float m[16];
    identity(m);
    m[0] = pass.destination.x1 - pass.destination.x0;
    m[5] = pass.destination.y1 - pass.destination.y0;
    m[12] = pass.destination.x0;
    m[13] = pass.destination.y0;
    program.setUniformMatrix4fv("u_modelMatrix", m, 1);
    // Takes target pixels to clip space. In a target 200 wide, x = 150 gives 150 * 0.01 - 1 = 0.5.
    const float view[4] = { 2.0f / float(std::max(target->getWidth(), 1)),
        2.0f / float(std::max(target->getHeight(), 1)), -1, -1 };
    program.setUniform4fv("u_viewTransform", view, 1);
    const float inputWidth = float(input->width());
    const float inputHeight = float(input->height());
    filterTextureMatrix(pass.source, inputWidth, inputHeight, m);
    program.setUniformMatrix4fv("u_textureMatrix1", m, 1);
    float objectWidth = 0;
    float objectHeight = 0;
    if (twoInputs) {
        objectWidth = float(objectTarget->width());
        objectHeight = float(objectTarget->height());
        filterTextureMatrix(pass.second, objectWidth, objectHeight, m);
        program.setUniformMatrix4fv("u_textureMatrix0", m, 1);
    }
    // 4. Set blending and the colour transform.
    m_renderer.applyBlendState(mode);
    if (transform)
        m_renderer.setColorTransformUniforms(*transform);
    // 5. Set the filter's uniforms.
    bindFilterUniforms(index, pass, program, twoInputs && objectWidth > 0 ? 1.0f / objectWidth : 0.0f,
        twoInputs && objectHeight > 0 ? 1.0f / objectHeight : 0.0f, inputWidth > 0 ? 1.0f / inputWidth : 0.0f,
        inputHeight > 0 ? 1.0f / inputHeight : 0.0f);
    // 6. Clear first when the pass asks.
    if (pass.flags & FilterPass::kClear)
        clearFrame(pass);
    // 7. Bind the input textures, clamped at the edges.
    const int32_t filter
        = pass.sampling == 1 ? GPUTextureSource::kFilterSmooth : GPUTextureSource::kFilterNearest;
    // The wrap modes are set after binding because glTexParameteri acts on the texture currently
    // bound. Clamping stops linear filtering from mixing in the opposite edge.
    const auto bind = [&](GPUTextureSource* texture, int32_t unit) {
        if (!texture->bindTexture(m_renderer, unit, 0, filter))
            return false;
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    };
    bool bound = true;
    if (twoInputs)
        bound = bind(objectTarget, 0) && bind(input, 1);
    else
        bound = bind(input, 0);
    // The quad is skipped if a texture fails to bind, but the unbinding and afterPass below still
    // run.
    if (bound)
        m_renderer.drawUnitQuad();
    input->unbindTexture(m_renderer, twoInputs ? 1 : 0);
    if (twoInputs)
        objectTarget->unbindTexture(m_renderer, 0);
    // 8. Let the filter finish the pass.
    afterPass(index);
}

// Reached only when kClear is set; kClearFrame merely narrows the clear to the border area.
void GPUFilterObject::clearFrame(const FilterPass& pass)
{
    // glClear obeys the colour mask and the scissor, so a mask left by earlier drawing would keep
    // channels from being cleared.
    gl().glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl().glClearColor(pass.clearColor[0], pass.clearColor[1], pass.clearColor[2], pass.clearColor[3]);
    RendererDisplayContext* context = m_renderer.displayContext();
    if (!(pass.flags & FilterPass::kClearFrame)) {
        context->disableScissor();
        gl().glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const SRECT& in = pass.innerClear;
    const SRECT& out = pass.outerClear;
    // The side strips take the full height and the other two only the span between them, so none
    // overlap. With outer 0 to 100 and inner 10 to 90 on both axes, the third strip is x 10 to 90,
    // y 0 to 10.
    const SRECT strips[] = {
        { out.xmin, in.xmin, out.ymin, out.ymax },
        { in.xmax, out.xmax, out.ymin, out.ymax },
        { in.xmin, in.xmax, out.ymin, in.ymin },
        { in.xmin, in.xmax, in.ymax, out.ymax },
    };
    for (const SRECT& strip : strips) {
        // Where the inner rectangle reaches or passes the outer edge the strip is empty or
        // reversed, and glScissor rejects negative sizes.
        if (strip.xmin >= strip.xmax || strip.ymin >= strip.ymax)
            continue;
        context->setScissor(strip);
        gl().glClear(GL_COLOR_BUFFER_BIT);
    }
    context->disableScissor();
}
