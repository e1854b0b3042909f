// bench/gpu/PresentBench.cpp: presenting the software stage context's
// 1024 x 768 root surface, beside SDL2's streaming-texture update and copy
// (its software renderer, into a surface of the same size). Each round
// changes the surface (whole, or one band of 64 rows), hands the change on
// (the surface's commit / SDL_UpdateTexture) and shows the frame (present /
// SDL_RenderCopy and SDL_RenderPresent). The layer is headless, as the
// host's is, so present copies the committed rows from the surface into
// the layer's image, the copy a screenshot needs; a window layer's present
// goes through the screen texture and a quad instead.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/software/surfaces/SoftwareDisplayContext.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kBand = 64;

class BenchPlayer final : public CorePlayer {
public:
    explicit BenchPlayer(VHgc::GC* gc)
        : CorePlayer(gc)
    {
    }
};

// The rows a round changes: all, or a band moving down the surface.
SurfaceRect changedRows(bool whole, int64_t round)
{
    if (whole)
        return SurfaceRect { 0, kWidth, 0, kHeight };
    const int32_t top = int32_t(round * kBand % (kHeight - kBand));
    return SurfaceRect { 0, kWidth, top, top + kBand };
}

void fillRows(uint8_t* pixels, int32_t stride, const SurfaceRect& rows, uint32_t colour)
{
    for (int32_t y = rows.ymin; y < rows.ymax; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * stride);
        for (int32_t x = 0; x < kWidth; ++x)
            row[x] = colour + uint32_t(x);
    }
}

struct SdlPeer {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<uint32_t[]> pixels { new uint32_t[size_t(kWidth) * kHeight]() };

    SdlPeer()
    {
        target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
        texture = renderer ? SDL_CreateTexture(
                      renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                           : nullptr;
    }
    ~SdlPeer()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (target)
            SDL_FreeSurface(target);
    }
    void round(const SurfaceRect& rows, uint32_t colour)
    {
        auto* first = reinterpret_cast<uint8_t*>(pixels.get());
        fillRows(first, kWidth * 4, rows, colour);
        const SDL_Rect area { 0, rows.ymin, kWidth, rows.ymax - rows.ymin };
        SDL_UpdateTexture(texture, &area, first + ptrdiff_t(rows.ymin) * kWidth * 4, kWidth * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
};

void BM_Present(benchmark::State& state, bool whole)
{
    auto host = std::make_unique<VHgc::CollectorHost>();
    std::shared_ptr<EAGLContext> gles1 = EAGLContext::create(EAGLContext::kAPI1);
    SdlPeer peer;
    if (!gles1 || !peer.texture) {
        state.SkipWithError("no GL ES 1 context or no SDL renderer");
        return;
    }
    auto player = std::make_unique<BenchPlayer>(host->gc());
    EAGLLayer layer(kWidth, kHeight);
    auto context = std::make_unique<SoftwareDisplayContext>(
        &player->mainDisplayList()->view(), kWidth, kHeight, 2, gles1, &layer);
    if (!context->createSurfaceBitmap()) {
        state.SkipWithError("no root surface");
        return;
    }
    PixelSurface& surface = *context->getRootSurface();
    int64_t nativeRound = 0;
    int64_t peerRound = 0;
    vhbench::compareWithPeer(
        state, int64_t(kWidth) * (whole ? kHeight : kBand),
        [&] {
            const SurfaceRect rows = changedRows(whole, nativeRound);
            surface.lock(&rows);
            fillRows(surface.getPixels(), surface.getRowBytes(), rows, 0xFF000000u + uint32_t(nativeRound++));
            surface.unlock();
            context->present(0);
        },
        [&] {
            const SurfaceRect rows = changedRows(whole, peerRound);
            peer.round(rows, 0xFF000000u + uint32_t(peerRound++));
        });
    benchmark::DoNotOptimize(layer.presentedImage().data());
    context.reset();
    player.reset();
    host.reset();
}

BENCHMARK_CAPTURE(BM_Present, whole, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Present, band64, false)->Unit(benchmark::kMillisecond);

} // namespace
