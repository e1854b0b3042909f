// render/gpu/renderer/RendererTextures.cpp: the renderer's texture
// formats, its texture list and the GL error drain of uploads.
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

#include <algorithm>

bool GPURenderer2D::formatNeedsSwizzle(int32_t index) const
{
    return index >= 0 && index <= kTextureFormatCount && m_formats[size_t(index)].swizzle != 0;
}

void GPURenderer2D::clampTextureSize(int32_t& width, int32_t& height) const
{
    // A limit not read from the device (0) lowers nothing.
    if (m_textureSizeLimit <= 0)
        return;
    width = std::min(width, m_textureSizeLimit);
    height = std::min(height, m_textureSizeLimit);
}

GPUTexture* GPURenderer2D::createTexture(void* owner)
{
    return new GPUTexture(this, owner);
}

void GPURenderer2D::registerTexture(GPUTextureSource* object)
{
    if (object && !isTextureRegistered(object))
        m_textures.push_back(object);
}

void GPURenderer2D::unregisterTexture(GPUTextureSource* object)
{
    auto at = std::find(m_textures.begin(), m_textures.end(), object);
    if (at == m_textures.end())
        return;
    // While the renderer goes, the release walk is indexing the list: the
    // slot is only cleared.
    if (m_destroying)
        *at = nullptr;
    else
        m_textures.erase(at);
}

bool GPURenderer2D::isTextureRegistered(GPUTextureSource* object) const
{
    return object && std::find(m_textures.begin(), m_textures.end(), object) != m_textures.end();
}

bool GPURenderer2D::rendersToTexture()
{
    return m_context->deviceCaps().rendersToTexture;
}

bool GPURenderer2D::drainGLErrors(bool* outOfMemory)
{
    // Bounded: a lost context may answer an error for ever.
    bool any = false;
    bool memory = false;
    for (int32_t i = 0; i < 32; ++i) {
        const GLenum error = gl().glGetError();
        if (error == GL_NO_ERROR)
            break;
        any = true;
        memory |= error == GL_OUT_OF_MEMORY;
    }
    if (memory)
        m_context->reportOutOfMemory();
    if (outOfMemory)
        *outOfMemory = memory;
    return any;
}

CorePlayer* GPURenderer2D::player()
{
    return m_context->player();
}
