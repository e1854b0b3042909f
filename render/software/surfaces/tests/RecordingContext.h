// render/software/surfaces/tests/RecordingContext.h: a display context and
// a view client that record what the view asks of them.
#pragma once

#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/surfaces/DisplayContext.h"

#include <memory>
#include <utility>
#include <vector>

// Provides a display context backed by plain memory and a client that hands such contexts to the
// view. Calls from the view raise counters or append to lists, and tests read those public fields
// directly. Other fields are switches a test sets beforehand to choose the answers, such as a
// failing resize or a refused GPU context. The client configures a context as it creates it and
// keeps a pointer to the newest one, through which a test reaches it.
class GPURenderer2D;

// A GPU renderer is never dereferenced by the view: any address marks a
// context as compositing on the GPU.
inline GPURenderer2D* fakeRenderer()
{
    // Being static, it gives one non-null address for the whole program, so results of separate
    // calls compare equal.
    static int marker;
    return reinterpret_cast<GPURenderer2D*>(&marker);
}

class RecordingContext final : public DisplayContext {
public:
    RecordingContext(View* view, int32_t width, int32_t height)
        : DisplayContext(view)
        , surface(makeSurface(width, height))
    {
    }
    ~RecordingContext() override
    {
        // The counters die with the context, so this count is copied out to an int that must
        // outlive it.
        if (madeCurrentAtDrop)
            *madeCurrentAtDrop = madeCurrent;
    }

    PixelSurface* getRootSurface() override { return surface.get(); }
    int32_t getContextKind() override { return kind; }
    bool resize(const int32_t viewSize[2], const int32_t[2]) override
    {
        ++resizes;
        // A refused resize is still counted and leaves the old surface in place.
        if (!resizeWorks)
            return false;
        // This frees the old surface, so pointers taken earlier from getRootSurface no longer
        // hold.
        surface = makeSurface(viewSize[0], viewSize[1]);
        return surface->hasPixels();
    }
    void invalidateRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        // Turns position and size into edges in the order xmin, xmax, ymin, ymax: (10, 20, 30, 40)
        // is stored as { 10, 40, 20, 60 }.
        invalidated.push_back(SurfaceRect { x, x + w, y, y + h });
    }
    void present(int32_t) override { ++presents; }
    bool beginFrame(int32_t) override
    {
        ++frames;
        return true;
    }
    bool retainsBackBuffer() override { return retains; }
    PixelSurface* createPixelSurface(int32_t w, int32_t h, int32_t format, uint32_t flags) override
    {
        // The context keeps no pointer to the new surface, so deleting it is up to the caller.
        return new MemoryPixelSurface(this, nullptr, w, h, uint32_t(format), flags);
    }
    GPURenderer2D* getGPURenderer() override { return gpu ? fakeRenderer() : nullptr; }
    void makeRendererCurrent() override { madeCurrent += gpu ? 1 : 0; }
    bool planesNeedDrawing() override { return pendingOutput; }
    bool getBooleanOption() override { return mode; }

    static std::unique_ptr<MemoryPixelSurface> makeSurface(int32_t w, int32_t h)
    {
        return std::make_unique<MemoryPixelSurface>(nullptr, nullptr, w, h, kSurface32Opaque);
    }

    std::unique_ptr<MemoryPixelSurface> surface;
    int32_t kind = kSoftware;
    bool retains = true;
    bool gpu = false;
    bool resizeWorks = true;
    bool pendingOutput = false;
    bool mode = true;
    int resizes = 0;
    int presents = 0;
    int frames = 0;
    int madeCurrent = 0;
    // Where the destructor leaves madeCurrent.
    int* madeCurrentAtDrop = nullptr;
    std::vector<SurfaceRect> invalidated;
};

class RecordingClient final : public ViewClient {
public:
    using ViewClient::ViewClient;

    DisplayContext* createDisplayContext(View& view, bool useGPU, int32_t modeIndex, const int32_t size[2],
        const int32_t pixelSize[2]) override
    {
        // Logged before the refusal below, so a failed GPU request is listed too.
        requests.emplace_back(useGPU, modeIndex);
        // The pixel size is logged, while the context below is built from size.
        sizes.emplace_back(pixelSize[0], pixelSize[1]);
        if (useGPU && !gpuWorks)
            return nullptr;
        auto* context = new RecordingContext(&view, size[0], size[1]);
        context->kind = useGPU ? DisplayContext::kDirect : DisplayContext::kSoftware;
        context->gpu = useGPU;
        // Not owned: it dangles once the context is deleted, and a refused request leaves the
        // earlier pointer here.
        last = context;
        return context;
    }
    bool canDraw() override { return drawable; }
    void beginPaint() override { ++paints; }

    bool gpuWorks = false;
    bool drawable = true;
    int paints = 0;
    RecordingContext* last = nullptr;
    std::vector<std::pair<bool, int32_t>> requests;
    std::vector<std::pair<int32_t, int32_t>> sizes;
};
