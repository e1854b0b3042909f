// render/gpu/SoftwareDisplayContext.h
//
// SoftwareDisplayContext: the display context of kind 1, for software
// rendering. The display list rasterises each frame on the CPU into the
// context's root surface, a 32-bit surface in main memory; presenting a
// frame only counts it, since the headless host has no screen to copy the
// surface to (a PNG of the stage is taken from the surface itself).
//
// installSoftwareDisplayContext registers the context's factory with the
// display list's DisplayContext, so views ask for kind 1 without knowing
// this target.
#pragma once

#include "player/display/DisplayContext.h"
#include "render/bitmap/core/PixelSurface.h"

#include <memory>

class SoftwareDisplayContext final : public DisplayContext {
public:
    // Root surface flags: render target (0x4000), rows committed to the
    // context (0x800), CPU memory (0x100).
    static constexpr uint32_t kRootSurfaceFlags = 0x4900;

    SoftwareDisplayContext(int32_t width, int32_t height);

    PixelSurface* getPixelSurface() override { return m_surface.get(); }
    int32_t getKind() const override { return kSoftware; }
    bool wantsDirtyRects() const override { return false; }
    void finishPlanes() override { }
    // Refused while the surface has no pixels (a size it could not have).
    bool prepareFrame(int32_t rasterScale) override;
    void present() override { ++m_presentedFrames; }
    IGPUCompositing* getGPUCompositing() override { return nullptr; }

    int32_t presentedFrames() const { return m_presentedFrames; }
    int32_t lastRasterScale() const { return m_rasterScale; }

private:
    std::unique_ptr<MemoryPixelSurface> m_surface;
    int32_t m_presentedFrames = 0;
    int32_t m_rasterScale = 0;
};

// Registers the factory of kind 1; idempotent.
void installSoftwareDisplayContext();
