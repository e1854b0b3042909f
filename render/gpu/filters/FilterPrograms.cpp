// render/gpu/filters/FilterPrograms.cpp
#include "render/gpu/filters/FilterPrograms.h"

#include "render/3d/glsl/GLSLProgramBuilder.h"
#include "render/gpu/filters/FilterSnippets.h"
#include "render/gpu/filters/GPUFilterObject.h"
#include "render/gpu/renderer/BlendModes.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/ProgramComposer.h"

uint32_t filterColorTransformFlags(bool isFinal, const FilterPassThrough* passThrough)
{
    if (!isFinal || !passThrough || !passThrough->colorTransform || passThrough->colorTransform->flags == 0)
        return 0;
    // The alpha-only form is other program text, so it is part of the key.
    return passThrough->colorTransform->isAlphaOnly() ? (kProgramColorTransform | kProgramAlphaOnlyTransform)
                                                      : kProgramColorTransform;
}

ProgramKey filterProgramKey(const GPUFilterObject& filter, const FilterPass& pass, uint32_t transformFlags)
{
    ProgramKey key;
    key.kind = pass.kind;
    key.word = programKeyWord(transformFlags, 0, 0, 0) | (uint32_t(pass.flags) << 24);
    key.owner = &filter.renderer();
    return key;
}

void composeFilterProgram(GLSLProgramBuilder& builder, GPUFilterObject& filter, int32_t index,
    const FilterPass& pass, uint32_t transformFlags, RendererDeviceCaps::FramebufferFetch fetch)
{
    appendFilterShell(builder, (pass.flags & FilterPass::kTwoInputs) != 0);
    filter.appendFilterCode(index, pass, builder);
    if (transformFlags)
        appendColorTransformPiece(builder, transformFlags, true);
    appendBlendPiece(builder, kBlendOpaque, fetch);
    builder.appendBody(GLSLProgramBuilder::kFragment, "gl_FragColor = cur_color;\n");
}

GLSLProgram* buildFilterProgram(GPUFilterObject& filter, int32_t index, bool isFinal, const FilterPass& pass,
    const FilterPassThrough* passThrough)
{
    GPURenderer2D& renderer = filter.renderer();
    const uint32_t transformFlags = filterColorTransformFlags(isFinal, passThrough);
    const ProgramKey key = filterProgramKey(filter, pass, transformFlags);
    if (GLSLProgram* cached = renderer.programCache().lookup(key))
        return cached;
    GLSLProgramBuilder builder;
    composeFilterProgram(builder, filter, index, pass, transformFlags, renderer.framebufferFetch());
    std::unique_ptr<GLSLProgram> program = builder.link();
    // Linking made the new program current in GL.
    renderer.forgetProgram();
    if (!program)
        return nullptr;
    GLSLProgram* linked = program.release();
    renderer.programCache().insert(linked, key, 1);
    return linked;
}
