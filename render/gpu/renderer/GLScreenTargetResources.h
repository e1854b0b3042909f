// render/gpu/renderer/GLScreenTargetResources.h
//
// GLScreenTargetResources: the GL objects the stage is drawn into and
// blitted from on its way to the screen: up to three framebuffers, three
// textures, seven renderbuffers (the second is the platform's colour
// buffer, only borrowed) and the blit program with its two shaders and
// the attributes posAttr and texAttr and the sampler img. It is the GL
// display context's main framebuffer chain, and a node of that context's
// list of GPU resources, so a release of the context's resources reaches
// it with the rest.
//
// Invariants:
//  1. needsSetup is set from construction and by every release until the
//     display target has been set up on it (its size given and the
//     platform's colour buffer attached); a chain built without that
//     set-up would draw into no colour buffer.
//  2. After a release every GL name is 0, so a second release makes no GL
//     call; the binding cache of the device (the render surface) heard of
//     each framebuffer before it was deleted.
#pragma once

#include "media/video/gl/GLFramebufferChain.h"
#include "render/software/surfaces/RenderResourceList.h"

class GLScreenTargetResources final : public GLFramebufferChain, public RenderResourceNode {
public:
    // device: the render surface whose binding cache hears of each
    // framebuffer going away; owner: the list that releases it.
    GLScreenTargetResources(GLRenderSurface* device, RenderResourceList* owner);
    // Releases, then leaves the owner's list.
    ~GLScreenTargetResources() override;

    void release() override;
    bool ready() override { return true; }

    bool needsSetup() const { return m_needsSetup; }
    // The display target was set up on the chain (size and platform
    // colour buffer given, and bound).
    void markSetUp() { m_needsSetup = false; }

private:
    bool m_needsSetup = true;
};
