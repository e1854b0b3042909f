// media/video/gl/GLRenderSurface.h
//
// GLRenderSurface: what a framebuffer chain needs of the render surface
// that owns it. The GL display context implements it; it keeps one main
// chain and a pool of offscreen ones, and holds the bound-framebuffer and
// viewport caches that the chain goes through.
//
// Framebuffer name 0 is the window's framebuffer: whatever the surface
// presents from (the platform's own framebuffer when it draws offscreen).
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

#include <cstdint>
#include <vector>

class GLDeviceBase;
class GLFramebufferChain;
struct SRECT;

class GLRenderSurface {
public:
    // Bits of the flags word a chain marks.
    static constexpr uint32_t kChainRebuilt = 0x1;
    static constexpr uint32_t kDrawingStateChanged = 0xf;

    virtual ~GLRenderSurface() = default;

    virtual GLDeviceBase* device() = 0;
    virtual void markChanged(uint32_t bits) = 0;
    // target: GL_FRAMEBUFFER, GL_READ_FRAMEBUFFER or GL_DRAW_FRAMEBUFFER.
    // Forced: bound even when the cache says it already is.
    virtual void bindFramebuffer(GLenum target, GLuint framebuffer, bool force) = 0;
    // Tells the surface that a framebuffer of a chain is being deleted.
    virtual void framebufferDeleted(GLuint framebuffer) = 0;
    virtual void setViewport(const SRECT& rect) = 0;
    virtual void setViewportSize(int32_t width, int32_t height, float scale) = 0;
    // The rectangles a copy is split into (pixels of the requested size);
    // null: copy the whole rectangle at once.
    virtual const std::vector<SRECT>* copyRects() { return nullptr; }
    // The surface's list of GPU resources: the chain joins it when made
    // and leaves it when destroyed; a release of the list reaches the
    // chain's release.
    virtual void adoptChain(GLFramebufferChain* chain) = 0;
    virtual void removeChain(GLFramebufferChain* chain) = 0;
};
