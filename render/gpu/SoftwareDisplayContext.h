// render/gpu/SoftwareDisplayContext.h
//
// SoftwareDisplayContext: the display context of software rendering. The
// display list rasterises each frame on the CPU into the context's root
// surface, a 32-bit surface in main memory; the view reports each painted
// rectangle (invalidateRect) and then presents, which hands the surface
// and those rectangles to the host's presenter: a window copies them to
// the screen, the headless host records them and keeps the surface for
// screenshots.
#pragma once

#include "render/bitmap/core/PixelSurface.h"
#include "render/software/surfaces/DisplayContext.h"

#include <memory>
#include <vector>

class SoftwareDisplayContext final : public DisplayContext {
public:
    // Root surface flags: render target (0x4000), rows committed to the
    // context (0x800), CPU memory (0x100).
    static constexpr uint32_t kRootSurfaceFlags = 0x4900;

    // What the host does with a presented frame: rects are the rectangles
    // painted since the last present, clipped to the surface (possibly
    // none, when only pending output is shown).
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual void present(PixelSurface& surface, const std::vector<SurfaceRect>& rects) = 0;
    };

    // A surface of width x height; presenter may be null (nothing shown).
    SoftwareDisplayContext(View* view, int32_t width, int32_t height, Presenter* presenter);

    PixelSurface* getRootSurface() override { return m_surface.get(); }
    int32_t getContextKind() override { return kSoftware; }
    // A new surface of viewSize; false (the view drops the context) when
    // that size cannot have pixels.
    bool resize(const int32_t viewSize[2], const int32_t screenSize[2]) override;
    void invalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void present(int32_t flag) override;
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;

    int32_t presentedFrames() const { return m_presentedFrames; }
    // Rectangles reported since the last present.
    const std::vector<SurfaceRect>& pendingRects() const { return m_pending; }

private:
    std::unique_ptr<MemoryPixelSurface> makeSurface(int32_t width, int32_t height);

    std::unique_ptr<MemoryPixelSurface> m_surface;
    Presenter* m_presenter;
    std::vector<SurfaceRect> m_pending;
    int32_t m_presentedFrames = 0;
};
