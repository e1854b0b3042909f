// render/gpu/filters/BlurGPUFilter.cpp: copy (framed), halve, blur across,
// blur down, stretch back with the blur's margins.
#include "render/3d/glsl/GLSLProgram.h"
#include "render/gpu/filters/FilterKinds.h"
#include "render/gpu/filters/FilterSnippets.h"
#include "render/gpu/filters/GPUFilters.h"

#include <algorithm>
#include <cmath>

void frameFilterOutput(FilterPass& pass)
{
    pass.destination = { pass.destination.x0 + kBlurFrame, pass.destination.y0 + kBlurFrame,
        pass.destination.x1 + kBlurFrame, pass.destination.y1 + kBlurFrame };
    pass.output = roundedRect(pass.destination);
    pass.output.xmin -= int32_t(kBlurFrame);
    pass.output.ymin -= int32_t(kBlurFrame);
    pass.output.xmax += int32_t(kBlurFrame);
    pass.output.ymax += int32_t(kBlurFrame);
    pass.flags |= FilterPass::kClear | FilterPass::kClearFrame;
    setFrameClears(pass);
}

void setFrameClears(FilterPass& pass)
{
    pass.innerClear = orderedFilterRect(
        { filterPixel(std::ceil(pass.destination.x0)), filterPixel(std::floor(pass.destination.x1)),
            filterPixel(std::ceil(pass.destination.y0)), filterPixel(std::floor(pass.destination.y1)) });
    pass.outerClear = orderedFilterRect(pass.output);
}

void planHalvingPass(FilterPass& pass, const SRECT& running, int32_t& downLeftX, int32_t& downLeftY)
{
    const float w = float(running.xmax - running.xmin);
    const float h = float(running.ymax - running.ymin);
    pass.sampling = 1;
    pass.source = { float(running.xmin), float(running.ymin), float(running.xmax), float(running.ymax) };
    pass.destination
        = { 0, 0, downLeftX > 0 ? std::ceil(w * 0.5f) : w, downLeftY > 0 ? std::ceil(h * 0.5f) : h };
    pass.output = roundedRect(pass.destination);
    if (downLeftX > 0)
        --downLeftX;
    if (downLeftY > 0)
        --downLeftY;
}

void bindBlurTaps(GLSLProgram& program, const BlurAxis& axis, bool vertical, int32_t quality, float texel)
{
    float weight[5] = {};
    float offset[4] = {};
    const int32_t pairs = blurTapWeights(axis.taps, axis.radius, axis.factor, quality, weight, offset);
    if (pairs == 0)
        return;
    float offsets[8] = {};
    for (int32_t k = 0; k < pairs; ++k)
        offsets[k * 2 + (vertical ? 1 : 0)] = offset[k] * texel;
    program.setUniform1fv("weight", weight, pairs + 1);
    program.setUniform2fv("offset", offsets, pairs);
}

int32_t BlurGPUFilter::planPasses(const SRECT& running, const FilterPlacement& placement)
{
    const SBlurFilter& f = record();
    m_plan = BlurPlan {};
    if (f.quality == 0) {
        m_plan.passCount = 1;
        return 1;
    }
    m_plan.inputWidth = placement.x1 - placement.x0;
    m_plan.inputHeight = placement.y1 - placement.y0;
    m_plan.x = planBlurAxis(blurRadius(f.blurX, m_scaleX, f.quality), float(running.xmax - running.xmin));
    m_plan.y = planBlurAxis(blurRadius(f.blurY, m_scaleY, f.quality), float(running.ymax - running.ymin));
    m_downLeftX = m_plan.x.down;
    m_downLeftY = m_plan.y.down;
    m_plan.passCount = std::max(m_plan.x.down, m_plan.y.down) + 4;
    return m_plan.passCount;
}

void BlurGPUFilter::setupPass(int32_t index, const SRECT& running, const SRECT&, FilterPass& pass)
{
    const SBlurFilter& f = record();
    const float w = float(running.xmax - running.xmin);
    const float h = float(running.ymax - running.ymin);
    const FilterRectF whole { float(running.xmin), float(running.ymin), float(running.xmax),
        float(running.ymax) };
    const int32_t fromEnd = m_plan.passCount - index;
    if (f.quality == 0 || index == 0) {
        pass.kind = f.quality == 0 ? kBlurCopyPass : kBlurFirstPass;
        pass.source = whole;
        pass.destination = { 0, 0, w, h };
        pass.output = roundedRect(pass.destination);
        if (f.quality != 0 && m_plan.x.down == 0 && m_plan.y.down == 0)
            frameFilterOutput(pass);
        return;
    }
    if (fromEnd > 3) {
        pass.kind = kBlurHalvePass;
        planHalvingPass(pass, running, m_downLeftX, m_downLeftY);
        if (m_downLeftX == 0 && m_downLeftY == 0)
            frameFilterOutput(pass);
        return;
    }
    pass.sampling = 1;
    if (fromEnd == 3 || fromEnd == 2) {
        pass.kind = kBlurTapsPass + uint32_t(fromEnd == 3 ? m_plan.x.taps : m_plan.y.taps) * 0x10000u;
        pass.source = whole;
        pass.destination = whole;
        pass.output = roundedRect(pass.destination);
        pass.flags |= FilterPass::kClear | FilterPass::kClearFrame;
        setFrameClears(pass);
        return;
    }
    // The stretch back: the blurred content without its frame, grown by the
    // margins it reaches in the halved image.
    pass.kind = kBlurStretchPass;
    const float cx = std::ceil(m_plan.x.radius);
    const float cy = std::ceil(m_plan.y.radius);
    const FilterRectF content { whole.x0 + kBlurFrame, whole.y0 + kBlurFrame, whole.x1 - kBlurFrame,
        whole.y1 - kBlurFrame };
    const float ox = m_plan.inputWidth > 0 ? (content.x1 - content.x0) * cx / m_plan.inputWidth : 0;
    const float oy = m_plan.inputHeight > 0 ? (content.y1 - content.y0) * cy / m_plan.inputHeight : 0;
    pass.source = { content.x0 - ox, content.y0 - oy, content.x1 + ox, content.y1 + oy };
    pass.destination = { 0, 0, m_plan.inputWidth + 2 * cx, m_plan.inputHeight + 2 * cy };
    pass.output = roundedRect(pass.destination);
    pass.stepX = -cx;
    pass.stepY = -cy;
}

void BlurGPUFilter::appendFilterCode(int32_t index, const FilterPass&, GLSLProgramBuilder& builder)
{
    const int32_t fromEnd = m_plan.passCount - index;
    if (record().quality == 0)
        return;
    if (fromEnd == 3)
        appendBlurTapsPiece(builder, m_plan.x.taps);
    else if (fromEnd == 2)
        appendBlurTapsPiece(builder, m_plan.y.taps);
}

void BlurGPUFilter::bindFilterUniforms(
    int32_t index, const FilterPass&, GLSLProgram& program, float, float, float texelWidth, float texelHeight)
{
    const int32_t fromEnd = m_plan.passCount - index;
    if (record().quality == 0)
        return;
    if (fromEnd == 3)
        bindBlurTaps(program, m_plan.x, false, record().quality, texelWidth);
    else if (fromEnd == 2)
        bindBlurTaps(program, m_plan.y, true, record().quality, texelHeight);
}
