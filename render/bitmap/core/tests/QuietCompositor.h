// render/bitmap/core/tests/QuietCompositor.h: a GPU
// compositing face that takes every call and draws nothing, for tests
// that watch only some of the calls (they override those).
#pragma once

#include "render/bitmap/core/IGPUCompositing.h"

// Keeps no state at all, so calls may come in any order and number, and unbalanced pushes and pops
// go unnoticed. A test that cares about such pairs has to override both sides.
class QuietCompositor : public IGPUCompositing {
public:
    bool fill(const SurfaceRect*, uint32_t) override { return true; }
    bool copyShifted(int32_t, int32_t, int32_t, int32_t) override { return true; }
    // Answers false because the caller's buffer is left unwritten; true would pass its old
    // contents off as pixels.
    bool readPixels(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void copyToScratch(const SurfaceRect&) override { }
    GPURenderer2D* getState() override { return nullptr; }
    void makeCurrent() override { }
    void setRasterScale(int32_t) override { }
    // Stays 0 even after openStencilLayer, as layers are not counted.
    int32_t getLayerDepth() override { return 0; }
    void openStencilLayer(const SurfaceRect&) override { }
    void closeStencilLayer() override { }
    void popLayer() override { }
    void clearRect(const SurfaceRect&, uint32_t) override { }
    void pushClip(const SurfaceRect&, const MATRIX*) override { }
    void popClip() override { }
    void fillRect(const SurfaceRect&, const MATRIX*, uint32_t) override { }
    void drawRectOutline(const SurfaceRect&, uint32_t, int32_t) override { }
    // True tells the caller that the surface was accepted, so the code under test can carry on
    // with its drawing.
    bool beginSurface(PixelSurface*, const SurfaceRect&, bool) override { return true; }
    void endSurface(PixelSurface*) override { }
    bool renderFilters(PixelSurface*, const SurfaceRect&, PixelSurface*, const SurfaceRect&, ListedFilter*,
        double, double) override
    {
        return true;
    }
    bool drawSurface(
        PixelSurface*, const SurfaceRect&, const MATRIX&, const ColorTransform*, int32_t, int32_t) override
    {
        return true;
    }
};
