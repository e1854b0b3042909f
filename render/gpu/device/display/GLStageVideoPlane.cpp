// render/gpu/device/display/GLStageVideoPlane.cpp
#include "render/gpu/device/display/GLStageVideoPlane.h"

#include "render/gpu/device/display/GLDisplayContext.h"

GLStageVideoPlane::GLStageVideoPlane(GLDisplayContext* context)
    : GLVideoPlane(context)
    , m_node(context, *this)
{
}

GLStageVideoPlane::~GLStageVideoPlane() = default;

void GLStageVideoPlane::drawQuads(const SRECT& origin)
{
    if (!m_context)
        return;
    m_quads.draw(origin, m_context->getBlitNode(), m_context->getProjection());
}

void GLStageVideoPlane::releaseFrameTextures()
{
    for (int32_t i = 0; i < kMaxBuffers; ++i)
        if (auto* frame = static_cast<VideoFrameTextures*>(bufferAt(i)))
            frame->deleteTextures();
    m_quads.releaseTextures();
    releaseGL();
}

IVideoPlane* GLDisplayContext::createVideoPlane()
{
    return new GLStageVideoPlane(this);
}
