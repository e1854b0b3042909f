// render/gpu/device/display/GPUOffscreenTarget.cpp
#include "render/gpu/device/display/GPUOffscreenTarget.h"

// Forwards size, texture and binding requests to one framebuffer chain and keeps the wanted size
// beside it, which the target state reports as its own even when the chain's texture is larger.
// beginAs sets up the chain before the target state begins.
GPUOffscreenTarget::GPUOffscreenTarget(GLRenderSurface* surface)
    : m_chain(surface)
{
}

GPUOffscreenTarget::~GPUOffscreenTarget() = default;

void GPUOffscreenTarget::setSize(int32_t width, int32_t height)
{
    m_wantedWidth = width;
    m_wantedHeight = height;
    m_chain.setOffscreenSize(width, height);
}

void GPUOffscreenTarget::attachTexture(uint32_t name, int32_t width, int32_t height)
{
    m_wantedWidth = width;
    m_wantedHeight = height;
    m_chain.setExternalTexture(GLuint(name), width, height, true);
}

bool GPUOffscreenTarget::bindTexture(GPURenderer2D&, int32_t unit, int32_t, int32_t filter)
{
    return m_chain.bindResultTexture(GLenum(GL_TEXTURE0 + unit), filter);
}

void GPUOffscreenTarget::unbindTexture(GPURenderer2D&, int32_t unit)
{
    gl().glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl().glBindTexture(GL_TEXTURE_2D, 0);
}

void GPUOffscreenTarget::releaseTexture(GPURenderer2D&, bool keep)
{
    if (!keep)
        m_chain.release();
}

bool GPUOffscreenTarget::beginAs(GPURenderer2D& renderer, int32_t targetKind)
{
    kind = targetKind;
    const bool layer = targetKind == kLayerTarget;
    // Both settings reach the chain before begin. A texture target passes quality 0 but leaves
    // m_multisampleLevel alone, so the next layer use gets its level back.
    m_chain.setQuality(layer ? m_multisampleLevel : 0);
    m_chain.setDepthStencil(layer);
    return m_target.begin(renderer, false);
}
