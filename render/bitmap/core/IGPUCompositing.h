// render/bitmap/core/IGPUCompositing.h
//
// IGPUCompositing: the GPU compositing face of a pixel surface. A GL
// render-target surface (render/gpu) offers it through
// PixelSurface::gpuCompositing(); every other surface answers none. It
// has two sides:
//
//  - the surface's own operations on the GPU (fill, read back, scroll,
//    copy into the scratch texture, the needs-readback flag), which the
//    bitmap code and the display list use in place of CPU pixel work;
//  - the compositor's operations: the face of the display framebuffer is
//    what the display list composites through, and the cached surfaces
//    render into their own GPU surfaces through it (begin and end
//    rendering into a surface, filter lists from one surface into
//    another, a surface drawn as a texture, stencil layers, clips).
//
// The display list and the cached surfaces sit below the GPU renderer, so
// they reach it only through this face; getState() hands the walk the
// renderer its own GPU hooks draw with.
//
// Rectangles are SurfaceRects {xmin, xmax, ymin, ymax} in the pixels of
// the surface concerned, unless an operation says "units": pixels times
// the raster scale set by setRasterScale. Matrices map into units.
#pragma once

#include "render/bitmap/core/PixelSurface.h"

#include <cstdint>

class GPURenderer2D;
class ListedFilter;
struct MATRIX;

class IGPUCompositing {
public:
    IGPUCompositing() = default;
    virtual ~IGPUCompositing() = default;
    IGPUCompositing(const IGPUCompositing&) = delete;
    IGPUCompositing& operator=(const IGPUCompositing&) = delete;

    // --- The surface's own operations ---------------------------------------------------------
    // The CPU copy of the pixels may be older than the GPU's: set when the
    // face is made and whenever the texture is made anew.
    bool needsReadback() const { return m_needsReadback; }
    virtual void markCPUCopyCurrent() { m_needsReadback = false; }
    // Replaces rect (null: the whole surface) with colour 0xAARRGGBB.
    virtual bool fill(const SurfaceRect* rect, uint32_t colour) = 0;
    // Moves the content by (dx, dy) over width x height on the GPU; true
    // when done (the CPU row moves are then skipped).
    virtual bool copyShifted(int32_t dx, int32_t dy, int32_t height, int32_t width) = 0;
    // width x height pixels at (x, y) into destination, rows top-down,
    // bytes B, G, R, A.
    virtual bool readPixels(
        uint8_t* destination, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height)
        = 0;
    virtual void copyToScratch(const SurfaceRect& rect) = 0;
    // The CPU painted pixels of this surface (locked and unlocked around
    // the painting); the face shows them. argument is what the surface's
    // owner gave the raster for it.
    virtual void presentRect(const SurfaceRect& pixels, uintptr_t argument) { (void)pixels, (void)argument; }
    // Fills rect of this surface on the GPU from the same rectangle of
    // source's CPU pixels (a bitmap's GPU-side copy being made). False: the
    // face has no such transfer, and the caller puts the pixels in through
    // the surface's lock and upload instead.
    virtual bool takePixels(PixelSurface* source, const SurfaceRect& rect)
    {
        (void)source, (void)rect;
        return false;
    }

    // --- The compositor -----------------------------------------------------------------------
    // The renderer the GPU walk draws with; null when the context has none.
    virtual GPURenderer2D* getState() = 0;
    virtual void makeCurrent() = 0;
    virtual void setRasterScale(int32_t scale) = 0;
    virtual int32_t getLayerDepth() = 0;
    // A stencil layer over pixels of the current target: what is drawn
    // until closeStencilLayer is its coverage, what follows until
    // popLayer is clipped to it.
    virtual void openStencilLayer(const SurfaceRect& pixels) = 0;
    virtual void closeStencilLayer() = 0;
    virtual void popLayer() = 0;
    // Replaces pixels of the current target with colour.
    virtual void clearRect(const SurfaceRect& pixels, uint32_t colour) = 0;
    // A clip to rect under matrix (rect in the matrix's space, mapped into
    // units; none: rect is pixels of the current target), until popClip.
    virtual void pushClip(const SurfaceRect& rect, const MATRIX* matrix) = 0;
    virtual void popClip() = 0;
    // A solid fill of colour 0xAARRGGBB over rect under matrix, blended
    // over what lies below (none: rect is pixels of the current target).
    virtual void fillRect(const SurfaceRect& rect, const MATRIX* matrix, uint32_t colour) = 0;
    // An outline width pixels wide along the inside of pixels of the
    // current target, in colour, blended.
    virtual void drawRectOutline(const SurfaceRect& pixels, uint32_t colour, int32_t width) = 0;
    // A scissor to pixels of the current target, within the clips in
    // force, until popScissor.
    virtual void pushScissor(const SurfaceRect& pixels) { (void)pixels; }
    virtual void popScissor() { }
    // Whether pushClip cuts a rotated or skewed rectangle exactly; where it
    // does not, such a clip is better given as its bounds' scissor.
    virtual bool clipsRotatedExactly() const { return false; }
    // A line thickness wide (in the matrix's space) from (x0, y0) to (x1,
    // y1) under matrix, in colour 0xAARRGGBB, blended; butt ends. A
    // compositor without the operation draws none.
    virtual void strokeLine(
        float x0, float y0, float x1, float y1, float thickness, const MATRIX& matrix, uint32_t colour)
    {
        (void)x0, (void)y0, (void)x1, (void)y1, (void)thickness, (void)matrix, (void)colour;
    }

    // Drawing goes into surface (one this face's context made), clipped to
    // pixels of it; keepContents false lets the rest be undefined. False:
    // the surface refuses (nothing is pushed, endSurface is not called).
    virtual bool beginSurface(PixelSurface* surface, const SurfaceRect& pixels, bool keepContents) = 0;
    virtual void endSurface(PixelSurface* surface) = 0;
    // Runs the filters from first on source's sourceRect into
    // destination's destinationRect at the view's scale. False when a
    // filter cannot run on the GPU or a surface cannot be used.
    virtual bool renderFilters(PixelSurface* source, const SurfaceRect& sourceRect, PixelSurface* destination,
        const SurfaceRect& destinationRect, ListedFilter* first, double scaleX, double scaleY)
        = 0;
    // source's rectangle as a quad into the current target: one texel per
    // scale units, placed by placement (units), under colour, composited
    // with blendMode. False when the surface has no texture.
    virtual bool drawSurface(PixelSurface* source, const SurfaceRect& sourceRect, const MATRIX& placement,
        const ColorTransform* colour, int32_t scale, int32_t blendMode)
        = 0;

    // A projected surface: the polygon of count vertices (xy, raster
    // units) filled with texture sampled in perspective, s = (rows[0..2] .
    // (X, Y, 1)) / (rows[6..8] . (X, Y, 1)) and t likewise with rows[3..5],
    // (s, t) normalised over the texture and (X, Y) moved by offset first;
    // under colour. False when it was not drawn (a compositor without the
    // operation draws none).
    virtual bool drawProjectedSurface(PixelSurface* texture, const float rows[9], const float offset[2],
        const ColorTransform& colour, const float* xy, int32_t count)
    {
        (void)texture, (void)rows, (void)offset, (void)colour, (void)xy, (void)count;
        return false;
    }
    // Whether the compositor's textures are stored upside down (their t
    // runs from the bottom).
    virtual bool texturesUpsideDown() const { return false; }

protected:
    void setNeedsReadback(bool value) { m_needsReadback = value; }

private:
    bool m_needsReadback = true;
};
