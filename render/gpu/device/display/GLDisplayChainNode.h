// render/gpu/device/display/GLDisplayChainNode.h
//
// GLDisplayContext::ChainNode: a framebuffer chain's node in the display
// context's resource list. Complete wherever the context is made or
// destroyed, since the context owns its nodes.
#pragma once

#include "media/video/gl/GLFramebufferChain.h"
#include "render/gpu/device/display/GLDisplayContext.h"

#include <algorithm>
#include <cstddef>

// The chain's node in the context's resource list.
struct GLDisplayContext::ChainNode final : RenderResourceNode {
    ChainNode(RenderResourceList* owner, GLFramebufferChain* chain)
        : RenderResourceNode(owner)
        , chain(chain)
    {
    }
    void release() override { chain->release(); }
    bool ready() override { return chain->ready(); }
    size_t size() override { return size_t(std::max(chain->size(), 0)); }

    GLFramebufferChain* chain;
};
