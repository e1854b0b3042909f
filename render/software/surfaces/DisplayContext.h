// render/software/surfaces/DisplayContext.h
//
// DisplayContext: the object through which one view reaches the screen. It
// owns the root pixel surface the display list paints into (software) or
// the GL state the display list composites through (GPU), presents finished
// frames, reports the screen layout (letterboxing) and hands out pixel
// surfaces. This is the base every context derives from: the software
// context (render/gpu) and the GL contexts; the virtual operations below
// are its whole table, in table order, with the base's answers.
//
// The view and the display list sit below this target: they hold a
// forward-declared DisplayContext* and reach these operations through the
// entry table that installDisplayContexts() gives the player
// (player/display/DisplayContextEntry.h).
//
// Invariants:
//  1. The view is never null and outlives the context (the view deletes it).
//  2. Both pending flags are written together (setPendingFlags): set after
//     the raster's scale changed on a GPU context, cleared after a resize.
//  3. The GPU lock exists from construction to destruction.
#pragma once

#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>
#include <string>

class DisplayGPULock;
class GPURenderer2D;
class IGPUCompositing;
class IVideoPlane;
class PixelSurface;
class View;

class DisplayContext {
public:
    // getContextKind's answers.
    enum Kind : int32_t {
        kSoftware = kSoftwareContextKind,
        kDirect = kDirectContextKind,
        kGPU = kGPUContextKind
    };

    explicit DisplayContext(View* view);
    virtual ~DisplayContext();
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;

    // The surface the display list's root render target paints into.
    virtual PixelSurface* getRootSurface() = 0;
    virtual int32_t getContextKind() = 0;
    // True while a resize is pending, else whether the root surface's size
    // differs from viewSize. screenSize is the device's size in full screen,
    // else viewSize; the view asks nothing below 1 x 1.
    virtual bool needsResize(const int32_t viewSize[2], const int32_t screenSize[2]);
    // False makes the view destroy the context.
    virtual bool resize(const int32_t viewSize[2], const int32_t screenSize[2]) = 0;
    // Whether a software paint without a background colour first clears
    // its dirty area to transparent black.
    virtual bool clearsDirtyArea() { return true; }
    // The letterbox: source and viewport rectangles, up to two borders
    // (nullable) and the screen size (nullable); answers the border count.
    virtual int32_t getScreenLayout(SRECT* source, SRECT* viewport, SRECT borders[2], int32_t screenSize[2]);
    // Where a stage of stageWidth x stageHeight (both above 0) shows on a
    // screen of width x height, centred at its own aspect; heightLimits
    // (nullable) tells whether the height fixes the scale.
    static SRECT letterboxViewport(
        int32_t width, int32_t height, int64_t stageWidth, int64_t stageHeight, bool* heightLimits = nullptr);
    // After the display list composited its dirty rectangles on the GPU.
    virtual void gpuCompositeDone() { }
    // A changed rectangle of the root surface, clipped to it.
    virtual void invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Shows the back buffer; called inside lockGPU/unlockGPU.
    virtual void present(int32_t flag) = 0;
    // False makes the display list paint nothing this time and invalidate
    // its whole area again.
    virtual bool beginFrame(int32_t /*rasterScale*/) { return true; }
    virtual void endFrame() { }
    // False makes the view invalidate the whole list before a redraw.
    virtual bool retainsBackBuffer() { return true; }
    virtual void setRetainsBackBuffer(bool) { }
    // Null when this context cannot make that kind of surface. Worker
    // threads may call it too.
    virtual PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags)
        = 0;
    virtual PixelSurface* createTextureSurface(int32_t, int32_t, uint32_t) { return nullptr; }
    // Non-null selects GPU compositing in the display list.
    virtual GPURenderer2D* getGPURenderer() { return nullptr; }
    // Makes the context's GPU renderer, when it has one, the current one of
    // the thread (before script that may draw runs); nothing without one.
    virtual void makeRendererCurrent() { }
    // A CPU copy of the root surface, or of rect of it.
    virtual PixelSurface* snapshotRootSurface(const SRECT*) { return nullptr; }
    // A stage-video plane of the context's own; null: the view makes one.
    virtual IVideoPlane* createVideoPlane() { return nullptr; }
    virtual bool planesNeedDrawing() { return false; }
    // The screen rectangle (pixels) of a Stage3D layer the display shows
    // under the painted frame by itself, which the frame's background must
    // leave transparent; false when there is none.
    virtual bool directStage3DRect(SRECT*) { return false; }
    virtual void invalidatePlaneAreas() { }
    virtual void compositePlanes() { }
    // Positive available, negative unavailable, 0 the view's own rule.
    virtual int32_t getStageVideoAvailability() { return 0; }
    virtual bool attachPlane(IVideoPlane*, int32_t) { return false; }
    virtual IVideoPlane* getStage3DPlane(int32_t) { return nullptr; }
    // Index 0..8 gives the colour-space codes 0, 16, 1, 17, 2, 18, 3, 19, 6
    // and true; another index false, code untouched.
    virtual bool getSupportedColourSpace(int32_t index, int32_t* code);
    // False: the stage video's driver text is "hardware".
    virtual bool appendDriverInfo(std::string&) { return false; }
    // False: the view skips the frame's stage-video update, or the present.
    virtual bool lockGPU() { return true; }
    virtual void unlockGPU() { }
    virtual int32_t getVSyncAvailability() { return 0; }
    // The display mode the context runs in, and a switch to another (false
    // makes the view drop the context).
    virtual bool getBooleanOption() { return true; }
    virtual bool setBooleanOption(bool) { return false; }

    View* view() const { return m_view; }
    DisplayGPULock& gpuLock() { return *m_gpuLock; }
    // Resize pending and rebuild pending, written together.
    void setPendingFlags(bool resizePending, bool rebuildPending);
    bool resizePending() const { return m_resizePending; }
    bool rebuildPending() const { return m_rebuildPending; }
    // The compositing face the display code works on next, with the
    // raster's scale and the rectangle concerned (none: no rectangle).
    void setCompositingTarget(IGPUCompositing* target, int32_t rasterScale, const SRECT* rect);
    struct CompositingGroup {
        IGPUCompositing* target = nullptr;
        SRECT rect;
        int32_t scale = 0;
        bool hasRect = false;
    };
    const CompositingGroup& currentTarget() const { return m_current; }
    // Whether the view's surface cannot draw now (its client refuses: a
    // hidden or minimised window); the frame driver skips such a view.
    bool isBlocked() const;

    // The pixel format code of a surface type (0..3) and its
    // premultiplied flag: type or 16 + type; 5 for another type.
    static int32_t formatCode(int32_t type, bool flag);

private:
    CompositingGroup m_current;
    View* m_view;
    bool m_resizePending = false;
    bool m_rebuildPending = false;
    std::unique_ptr<DisplayGPULock> m_gpuLock;
};
