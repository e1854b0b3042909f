// player/display/DisplayContextEntry.h
//
// The display context as the player reaches it. DisplayContext is one
// class, the base of every context (render/software/surfaces); the view and
// the display list sit below that target, hold a forward-declared
// DisplayContext* and call its operations through this table, which the
// surfaces target fills at start-up (installDisplayContexts). Each entry
// is the context operation of the same name; without a table (a player
// made without any renderer) no context can exist, since only the view's
// client makes them, and the view never calls through a null table.
#pragma once

#include <cstdint>

class DisplayContext;
class GPURenderer2D;
class IGPUCompositing;
class PixelSurface;
struct SRECT;

// What getContextKind answers: frames painted in software into a surface
// of the player's own, composited over the view's planes, or drawn on the
// GPU.
enum DisplayContextKind : int32_t { kSoftwareContextKind = 0, kDirectContextKind = 1, kGPUContextKind = 2 };

struct DisplayContextEntry {
    void (*destroy)(DisplayContext* context);
    PixelSurface* (*getRootSurface)(DisplayContext* context);
    int32_t (*getContextKind)(DisplayContext* context);
    bool (*needsResize)(DisplayContext* context, const int32_t viewSize[2], const int32_t screenSize[2]);
    bool (*resize)(DisplayContext* context, const int32_t viewSize[2], const int32_t screenSize[2]);
    bool (*clearsDirtyArea)(DisplayContext* context);
    int32_t (*getScreenLayout)(
        DisplayContext* context, SRECT* source, SRECT* viewport, SRECT borders[2], int32_t screenSize[2]);
    void (*gpuCompositeDone)(DisplayContext* context);
    void (*invalidateRect)(DisplayContext* context, int32_t x, int32_t y, int32_t width, int32_t height);
    void (*present)(DisplayContext* context, int32_t flag);
    bool (*beginFrame)(DisplayContext* context, int32_t rasterScale);
    void (*endFrame)(DisplayContext* context);
    bool (*retainsBackBuffer)(DisplayContext* context);
    PixelSurface* (*createPixelSurface)(
        DisplayContext* context, int32_t width, int32_t height, int32_t format, uint32_t flags);
    GPURenderer2D* (*getGPURenderer)(DisplayContext* context);
    // Output of an earlier frame (the planes) waiting to be shown.
    bool (*planesNeedDrawing)(DisplayContext* context);
    void (*invalidatePlaneAreas)(DisplayContext* context);
    bool (*lockGPU)(DisplayContext* context);
    void (*unlockGPU)(DisplayContext* context);
    bool (*getBooleanOption)(DisplayContext* context);
    bool (*setBooleanOption)(DisplayContext* context, bool value);
    void (*setPendingFlags)(DisplayContext* context, bool resizePending, bool rebuildPending);
    bool (*isBlocked)(DisplayContext* context);
    // The context's DisplayGPULock, held with a lastUse code; false (not
    // held, so not to be left) when it is held too deeply.
    bool (*enterGPULock)(DisplayContext* context, int32_t use);
    void (*leaveGPULock)(DisplayContext* context);
    // The compositing face display code is about to draw into on the GPU,
    // with the raster scale and the rectangle concerned (null: none).
    void (*setCompositingTarget)(
        DisplayContext* context, IGPUCompositing* target, int32_t rasterScale, const SRECT* rect)
        = nullptr;
    // Makes the context's GPU renderer current, when it has one.
    void (*makeRendererCurrent)(DisplayContext* context) = nullptr;
    // The screen rectangle of a Stage3D layer shown under the painted
    // frame by the display itself: a hole in the frame's background.
    bool (*directStage3DRect)(DisplayContext* context, SRECT* rect) = nullptr;
    // A video texture of width x height (flags 0x1000, with 0x8000 when its
    // luma carries alpha) that a frame source uploads its pictures into;
    // null when the context makes none.
    PixelSurface* (*createTextureSurface)(
        DisplayContext* context, int32_t width, int32_t height, uint32_t flags)
        = nullptr;

    // The table, or null before a renderer installed it.
    static const DisplayContextEntry* get();
    static void install(const DisplayContextEntry* entry);
};
