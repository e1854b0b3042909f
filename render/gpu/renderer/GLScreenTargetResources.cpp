// render/gpu/renderer/GLScreenTargetResources.cpp
#include "render/gpu/renderer/GLScreenTargetResources.h"

GLScreenTargetResources::GLScreenTargetResources(GLRenderSurface* device, RenderResourceList* owner)
    : GLFramebufferChain(device, false)
    , RenderResourceNode(owner)
{
}

GLScreenTargetResources::~GLScreenTargetResources()
{
    // The node's own destructor, which runs next, unlinks it from the list.
    release();
}

void GLScreenTargetResources::release()
{
    GLFramebufferChain::release();
    m_needsSetup = true;
}
