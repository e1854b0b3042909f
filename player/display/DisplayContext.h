// player/display/DisplayContext.h
//
// DisplayContext: the drawing context of a view, the surface a display list
// paints and presents. The renderers live above the player (render/gpu);
// they implement this interface and register a factory per context kind,
// which a view asks for its context (design: a lower target declares the
// hook, the higher registers).
//
// Kind 1 is the software context: the display list rasterises into its
// pixel surface on the CPU and it has no GPU compositing interface.
#pragma once

#include <cstdint>
#include <memory>

class IGPUCompositing;
class PixelSurface;

class DisplayContext {
public:
    static constexpr int32_t kSoftware = 1;

    virtual ~DisplayContext() = default;

    // The surface the display list paints; the context keeps it.
    virtual PixelSurface* getPixelSurface() = 0;
    virtual int32_t getKind() const = 0;
    // Whether the painted rectangles are pushed to the context.
    virtual bool wantsDirtyRects() const = 0;
    // Ends the video planes of a frame.
    virtual void finishPlanes() = 0;
    // Prepares a frame at a raster scale; false refuses it.
    virtual bool prepareFrame(int32_t rasterScale) = 0;
    virtual void present() = 0;
    // None in software mode.
    virtual IGPUCompositing* getGPUCompositing() = 0;

    // A context of a kind for a view of width x height pixels, or null.
    using Factory = std::unique_ptr<DisplayContext> (*)(int32_t width, int32_t height);
    static void registerFactory(int32_t kind, Factory factory);
    // Null when no factory of that kind is registered or it refused.
    static std::unique_ptr<DisplayContext> create(int32_t kind, int32_t width, int32_t height);
};
