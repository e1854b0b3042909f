// render/gpu/renderer/GPUTargetState.cpp
#include "render/gpu/renderer/GPUTargetState.h"

#include "render/gpu/renderer/GPURenderer2D.h"

// Base steps of a render target: starting a use empties the clip stack and sets the full rectangle
// from the size; binding restores scissor and stencil state.
GPUTargetState::~GPUTargetState() = default;

bool GPUTargetState::begin(GPURenderer2D&, bool)
{
    clipRects.clear();
    clipKinds.clear();
    fullRect = SRECT { 0, getWidth(), 0, getHeight() };
    return true;
}

bool GPUTargetState::end(GPURenderer2D&)
{
    return true;
}

bool GPUTargetState::bind(GPURenderer2D& renderer)
{
    renderer.applyClipScissor(*this);
    renderer.applyStencilState();
    return true;
}
