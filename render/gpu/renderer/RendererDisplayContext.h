// render/gpu/renderer/RendererDisplayContext.h
//
// RendererDisplayContext: what the renderer asks of the GL display context
// that made it. The display context sits above this target (it creates the
// renderer), so it implements this face; the renderer holds it unowned.
// Rectangles are in target coordinates (y already flipped).
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/gpu/renderer/RendererDeviceCaps.h"

#include <cstdint>

class CorePlayer;
class DisplayGPULock;
class GPUTargetState;
class OffscreenTarget;
class PixelSurface;

class RendererDisplayContext {
public:
    virtual ~RendererDisplayContext() = default;

    // Makes the context's GL context current on the calling thread.
    virtual void makeCurrent() = 0;
    virtual DisplayGPULock& gpuLock() = 0;
    virtual const RendererDeviceCaps& deviceCaps() = 0;
    // The GL target a surface draws into; null when it has none.
    virtual GPUTargetState* targetOfSurface(PixelSurface* surface) = 0;

    // Clears the whole current target to rgba; with depthAndStencil the same
    // glClear also clears depth to 1.0 and the stencil to 0xff.
    virtual void clearBuffers(const float rgba[4], bool depthAndStencil) = 0;
    // An empty rectangle marks the scissor empty: draws are then skipped.
    virtual void setScissor(const SRECT& rect) = 0;
    virtual void disableScissor() = 0;
    virtual bool scissorEnabled() = 0;
    virtual bool scissorEmpty() = 0;
    virtual SRECT scissorRect() = 0;
    // The size scissor rectangles of the current target refer to.
    virtual void setReferenceSize(int32_t width, int32_t height, bool scaleScissor) = 0;
    // Marks every cached GL binding dirty.
    virtual void invalidateGLStateCache() = 0;
    // Stored for the next choice of the window's GL configuration.
    virtual void setAntiAliasLevel(int32_t factor) = 0;
    // A new offscreen target (the caller owns it) for layers and filter
    // passes; null when the context cannot make one.
    virtual OffscreenTarget* createOffscreenTarget() { return nullptr; }
    // The player of the view the context draws; null when it has none.
    virtual CorePlayer* player() { return nullptr; }
    // GL ran out of memory: the player hears of it once.
    virtual void reportOutOfMemory() { }
};
