// render/gpu/renderer/GPUTargetState.h
//
// GPUTargetState: a render target as the renderer sees it (the window
// surface, an offscreen layer). Besides its size it carries its clip
// stack, the stencil levels of its masks, its screen depth and the clears
// asked for but not yet done. Clears are deferred: a request only records
// itself, and the renderer's flush merges what is pending into as few
// glClear calls as possible right before the next draw or when the target
// is popped.
//
// Buffer bits (dirty, in use, requested) are the glClear bits: 0x4000
// colour, 0x100 depth, 0x400 stencil. A clear is pending when its buffer is
// dirty, in use and requested.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <vector>

class GPURenderer2D;

class GPUTargetState {
public:
    static constexpr uint32_t kColorBit = 0x4000;
    static constexpr uint32_t kDepthBit = 0x100;
    static constexpr uint32_t kStencilBit = 0x400;
    static constexpr uint32_t kAllBuffers = kColorBit | kDepthBit | kStencilBit;
    static constexpr float kInitialScreenDepth = 0.999f;
    static constexpr float kDepthStep = 0.001f;

    // Clip kinds, one per pushClip.
    enum ClipKind : uint8_t { kScissorClip = 0, kStencilClip = 1 };

    GPUTargetState() = default;
    virtual ~GPUTargetState() = 0;
    GPUTargetState(const GPUTargetState&) = delete;
    GPUTargetState& operator=(const GPUTargetState&) = delete;

    // Resets the state for a new use: no clips, full rectangle from the size.
    virtual bool begin(GPURenderer2D& renderer, bool keepContents);
    virtual bool end(GPURenderer2D& renderer);
    // Re-applies the scissor of the innermost clip (or none) and the
    // stencil, colour-mask and depth state; subclasses bind their
    // framebuffer first. False: the target cannot be drawn into.
    virtual bool bind(GPURenderer2D& renderer);
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    // Whether a full glClear of the target clears exactly what is shown.
    virtual bool coversWholeSurface() = 0;

    SRECT fullRect;
    std::vector<SRECT> clipRects;
    std::vector<uint8_t> clipKinds;
    uint32_t dirtyBuffers = 1;
    uint32_t clearColor = 0;
    bool restartDepth = false;
    uint32_t stencilClearMask = 0;
    uint32_t buffersInUse = 0;
    uint32_t clearsRequested = 0;
    SRECT colorClearRect;
    SRECT depthClearRect;
    SRECT stencilClearRect;
    float screenDepth = kInitialScreenDepth;
    float depthStep = kDepthStep;
    // Stencil bookkeeping of the masks drawn on this target.
    int32_t maskLevels = 0;
    int32_t levelBit = 0;
    int32_t stencilWriteBits = 0;
    int32_t stencilTestBits = 0;
    int32_t coverageBits = 0;
    int32_t coverTestBits = 0;

    // The innermost clip, or the full rectangle when there is none.
    const SRECT& innermostClip() const { return clipRects.empty() ? fullRect : clipRects.back(); }
};
