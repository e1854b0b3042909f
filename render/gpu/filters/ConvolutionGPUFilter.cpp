// render/gpu/filters/ConvolutionGPUFilter.cpp: pass 0 un-premultiplies
// (framing the image in the filter's colour when edges are not clamped),
// pass 1 convolves and premultiplies again.
#include "render/3d/glsl/GLSLProgram.h"
#include "render/gpu/filters/FilterKinds.h"
#include "render/gpu/filters/FilterSnippets.h"
#include "render/gpu/filters/GPUFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

int32_t ConvolutionGPUFilter::planPasses(const SRECT&, const FilterPlacement&)
{
    const SConvolutionFilter& f = record();
    if (f.matrixCount() <= 0)
        return 1;
    m_halfX = std::ceil(float(f.matrixX - 1) * 0.5f);
    m_halfY = std::ceil(float(f.matrixY - 1) * 0.5f);
    return 2;
}

void ConvolutionGPUFilter::setupPass(int32_t index, const SRECT& running, const SRECT&, FilterPass& pass)
{
    const SConvolutionFilter& f = record();
    const int32_t n = f.matrixCount();
    const float w = float(running.xmax - running.xmin);
    const float h = float(running.ymax - running.ymin);
    if (n <= 0 || index == 0) {
        pass.source = { float(running.xmin), float(running.ymin), float(running.xmax), float(running.ymax) };
        pass.destination = { 0, 0, w, h };
        pass.output = roundedRect(pass.destination);
        pass.kind = n <= 0 ? kConvolutionCopyPass : kConvolutionUnpremultiplyPass;
        if (n > 0 && !f.clamp) {
            // The colour frame the kernel reads beyond the edges: twice the
            // kernel's reach, since the output grows by one reach and its
            // outer pixels read one reach further.
            pass.destination = { 2 * m_halfX, 2 * m_halfY, w + 2 * m_halfX, h + 2 * m_halfY };
            pass.output.xmax += filterPixel(4 * m_halfX);
            pass.output.ymax += filterPixel(4 * m_halfY);
            pass.flags |= FilterPass::kClear | FilterPass::kClearFrame;
            pass.innerClear = orderedFilterRect({ filterPixel(std::ceil(pass.destination.x0)),
                filterPixel(std::floor(pass.destination.x1)), filterPixel(std::ceil(pass.destination.y0)),
                filterPixel(std::floor(pass.destination.y1)) });
            pass.outerClear = orderedFilterRect(pass.output);
            const uint32_t c = f.color;
            pass.clearColor[0] = float((c >> 16) & 0xff) / 255.0f;
            pass.clearColor[1] = float((c >> 8) & 0xff) / 255.0f;
            pass.clearColor[2] = float(c & 0xff) / 255.0f;
            pass.clearColor[3] = float(c >> 24) / 255.0f;
        }
        return;
    }
    pass.sampling = 1;
    const float rw = float(running.xmax - running.xmin);
    const float rh = float(running.ymax - running.ymin);
    if (f.clamp) {
        pass.source = { float(running.xmin), float(running.ymin), float(running.xmax), float(running.ymax) };
        pass.destination = { 0, 0, rw, rh };
    } else {
        // The image grown by the kernel's reach into its frame, as the
        // software kernel grows it, placed that far up and left.
        pass.source = { float(running.xmin) + m_halfX, float(running.ymin) + m_halfY,
            float(running.xmax) - m_halfX, float(running.ymax) - m_halfY };
        pass.destination = { 0, 0, rw - 2 * m_halfX, rh - 2 * m_halfY };
        pass.stepX = -m_halfX;
        pass.stepY = -m_halfY;
    }
    pass.output = roundedRect(pass.destination);
    // The count saturates so that larger kernels cannot wrap onto a
    // smaller kernel's program.
    pass.kind = kConvolutionPass + (f.bias != 0 ? 0x10000u : 0u) + (f.clamp ? 0x20000u : 0u)
        + (f.preserveAlpha ? 0x40000u : 0u) + uint32_t(std::min(n, kLargestConvolutionKernel)) * 0x80000u;
}

void ConvolutionGPUFilter::appendFilterCode(int32_t index, const FilterPass&, GLSLProgramBuilder& builder)
{
    const SConvolutionFilter& f = record();
    ConvolutionShape shape;
    shape.count = f.matrixCount();
    shape.clamp = f.clamp != 0;
    shape.preserveAlpha = f.preserveAlpha != 0;
    shape.bias = f.bias != 0;
    appendConvolutionPiece(builder, index, shape);
}

void ConvolutionGPUFilter::bindFilterUniforms(int32_t index, const FilterPass& pass, GLSLProgram& program,
    float, float, float texelWidth, float texelHeight)
{
    const SConvolutionFilter& f = record();
    const int32_t n = f.matrixCount();
    if (index != 1 || n <= 0 || n >= kLargestConvolutionKernel)
        return;
    std::vector<float> offsets(size_t(n) * 2, 0.0f);
    std::vector<float> weights(size_t(n), 0.0f);
    const int64_t used = int64_t(std::max(f.matrixX, 0)) * std::max(f.matrixY, 0);
    const float scale = f.divisor == 0 ? 1.0f : 1.0f / f.divisor;
    for (int32_t i = 0; i < f.matrixY; ++i)
        for (int32_t j = 0; j < f.matrixX; ++j) {
            const int64_t e = int64_t(i) * f.matrixX + j;
            if (e >= n)
                continue;
            offsets[size_t(e) * 2] = (float(j) - m_halfX) * texelWidth;
            offsets[size_t(e) * 2 + 1] = -(float(i) - m_halfY) * texelHeight;
        }
    // Coefficients stored past the kernel (kept when it shrank) weigh
    // nothing, as in the software kernel.
    for (int64_t e = 0; e < std::min<int64_t>(used, n); ++e)
        weights[size_t(e)] = f.matrix[size_t(e)] * scale;
    program.setUniform2fv("u_offsets", offsets.data(), n);
    program.setUniform1fv("u_weights", weights.data(), n);
    if (f.bias != 0)
        program.setUniform1f("u_bias", f.bias * 0.003921569f);
    if (f.clamp) {
        program.setUniform2f("u_texMinBound", pass.source.x0 * texelWidth, pass.source.y0 * texelHeight);
        program.setUniform2f("u_texMaxBound", pass.source.x1 * texelWidth, pass.source.y1 * texelHeight);
    }
}
