// render/gpu/device/display/SurfaceCompositing.h
//
// SurfaceCompositing: the IGPUCompositing face of a GL render-target
// surface. Its own operations are the surface's (fill, read back, scroll,
// scratch copy); its compositor operations go to the GPU renderer of the
// surface's display context, so the face of the display framebuffer is
// the compositor the display list and its cached surfaces draw through.
//
// Invariant: a beginSurface that answered true has pushed the surface's
// target and one clip on the renderer; endSurface of the same surface
// pops both, so the renderer's target stack is as it was before.
#pragma once

#include "render/bitmap/core/IGPUCompositing.h"

class GLRenderTargetSurface;

class SurfaceCompositing final : public IGPUCompositing {
public:
    explicit SurfaceCompositing(GLRenderTargetSurface& surface)
        : m_surface(surface)
    {
    }

    // The surface's texture was made anew, or its pixels read back.
    void setReadbackNeeded(bool value) { setNeedsReadback(value); }

    bool fill(const SurfaceRect* rect, uint32_t colour) override;
    bool copyShifted(int32_t dx, int32_t dy, int32_t height, int32_t width) override;
    bool readPixels(
        uint8_t* destination, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void copyToScratch(const SurfaceRect& rect) override;
    // CPU painting of the surface went into its texture: the texture holds
    // pixels the CPU copy lacks.
    void presentRect(const SurfaceRect& pixels, uintptr_t argument) override;
    bool takePixels(PixelSurface* source, const SurfaceRect& rect) override;

    GPURenderer2D* getState() override;
    void makeCurrent() override;
    void setRasterScale(int32_t scale) override;
    int32_t getLayerDepth() override;
    void openStencilLayer(const SurfaceRect& pixels) override;
    void closeStencilLayer() override;
    void popLayer() override;
    void clearRect(const SurfaceRect& pixels, uint32_t colour) override;
    void pushClip(const SurfaceRect& rect, const MATRIX* matrix) override;
    void popClip() override;
    void fillRect(const SurfaceRect& rect, const MATRIX* matrix, uint32_t colour) override;
    void drawRectOutline(const SurfaceRect& pixels, uint32_t colour, int32_t width) override;
    void pushScissor(const SurfaceRect& pixels) override;
    void popScissor() override;
    // A rotated rectangle is cut by a stencil level.
    bool clipsRotatedExactly() const override { return true; }
    void strokeLine(float x0, float y0, float x1, float y1, float thickness, const MATRIX& matrix,
        uint32_t colour) override;

    bool beginSurface(PixelSurface* surface, const SurfaceRect& pixels, bool keepContents) override;
    void endSurface(PixelSurface* surface) override;
    bool renderFilters(PixelSurface* source, const SurfaceRect& sourceRect, PixelSurface* destination,
        const SurfaceRect& destinationRect, ListedFilter* first, double scaleX, double scaleY) override;
    bool drawSurface(PixelSurface* source, const SurfaceRect& sourceRect, const MATRIX& placement,
        const ColorTransform* colour, int32_t scale, int32_t blendMode) override;
    // A polygon fan filled with the texture through the mapping rows as a
    // projective texture matrix.
    bool drawProjectedSurface(PixelSurface* texture, const float rows[9], const float offset[2],
        const ColorTransform& colour, const float* xy, int32_t count) override;
    // GL keeps a texture's rows bottom-up.
    bool texturesUpsideDown() const override { return true; }

private:
    GLRenderTargetSurface& m_surface;
};
