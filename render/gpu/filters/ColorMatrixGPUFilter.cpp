// render/gpu/filters/ColorMatrixGPUFilter.cpp: one pass, the matrix applied
// to the un-premultiplied colour.
#include "render/3d/glsl/GLSLProgram.h"
#include "render/gpu/filters/FilterKinds.h"
#include "render/gpu/filters/FilterSnippets.h"
#include "render/gpu/filters/GPUFilters.h"

void ColorMatrixGPUFilter::setupPass(int32_t, const SRECT& running, const SRECT&, FilterPass& pass)
{
    pass.source = { float(running.xmin), float(running.ymin), float(running.xmax), float(running.ymax) };
    pass.destination = { 0, 0, float(running.xmax - running.xmin), float(running.ymax - running.ymin) };
    pass.output = roundedRect(pass.destination);
    pass.kind = kColorMatrixPass;
}

void ColorMatrixGPUFilter::appendFilterCode(int32_t, const FilterPass&, GLSLProgramBuilder& builder)
{
    appendColorMatrixPiece(builder);
}

void ColorMatrixGPUFilter::bindFilterUniforms(
    int32_t, const FilterPass&, GLSLProgram& program, float, float, float, float)
{
    const float* m = static_cast<const SColorMatrixFilter&>(m_filter).matrix;
    // Column j holds row j, so that the row vector times the matrix gives
    // the four output channels.
    float columns[16];
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t k = 0; k < 4; ++k)
            columns[j * 4 + k] = m[5 * j + k];
    program.setUniformMatrix4fv("u_colorFilterMatrix", columns, 1);
    const float bias[4]
        = { m[4] * 0.00390625f, m[9] * 0.00390625f, m[14] * 0.00390625f, m[19] * 0.00390625f };
    program.setUniform4fv("u_colorFilterBias", bias, 1);
}
