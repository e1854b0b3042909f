// bench/gpu/GPUFilterBench.cpp
//
// Each filter on a 512 x 512 node: on the GPU, the renderer's filter chain
// from the node's texture into a read-back target on the system's driver
// (llvmpipe on CI), ending with glFinish; beside it the software filter of
// the bitmap filters applying the same record to the same pixels on the
// calling thread. "ratio" is the GPU's time / the software's time.
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "bench/gpu/RendererFrame.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/gpu/filters/GPUFilters.h"

#include <chrono>
#include <functional>
#include <memory>
#include <random>

// Named, so that a unity batch keeps these apart from the other benchmarks'.
namespace gpufilterbench {
namespace {

constexpr int32_t kNode = 512;
// Room for the widest effect around the node.
constexpr int32_t kMargin = 64;
// The effect gets 64 pixels on each side: 512 + 2 * 64 = 640.
constexpr int32_t kWindow = kNode + 2 * kMargin;

using Clock = std::chrono::steady_clock;

// Opaque and translucent blocks of smooth colours over transparency.
std::vector<uint32_t> nodeImage()
{
    // Zero is fully transparent, so whatever no block covers stays empty.
    std::vector<uint32_t> px(size_t(kNode) * kNode, 0);
    std::mt19937 random(5);
    for (int32_t block = 0; block < 24; ++block) {
        // The largest start is 391, so a block ends at 491 at most and the writes below stay
        // inside the 512 pixel node.
        const int32_t x0 = int32_t(random() % (kNode - 120)), y0 = int32_t(random() % (kNode - 120));
        const uint32_t a = block % 3 == 0 ? 140 : 255;
        // A later block overwrites an earlier one where they overlap; nothing is blended.
        for (int32_t y = y0; y < y0 + 100; ++y)
            for (int32_t x = x0; x < x0 + 100; ++x) {
                // Colours are premultiplied, as the surface format requires: at x = 200 and alpha
                // 140, red is 200 * 140 / 255 = 109, and no channel can exceed its alpha.
                const uint32_t r = uint32_t(x % 256) * a / 255, g = uint32_t(y % 256) * a / 255,
                               b = uint32_t((x + y) % 256) * a / 255;
                px[size_t(y) * kNode + x] = a << 24 | r << 16 | g << 8 | b;
            }
    }
    return px;
}

// A displacement map with a fixed picture, drawn once in the constructor and owned by the map, so
// surface() hands out a pointer that is valid only as long as the map lives.
class WavesMap final : public DisplacementMap {
public:
    WavesMap()
        : m_surface(nullptr, nullptr, kNode, kNode, kSurface32Premultiplied)
    {
        m_surface.lock(nullptr);
        auto* row = static_cast<uint8_t*>(m_surface.getPixels());
        // Rows advance by the surface's own row bytes, which need not equal 512 * 4.
        for (int32_t y = 0; y < kNode; ++y, row += m_surface.getRowBytes()) {
            auto* p = reinterpret_cast<uint32_t*>(row);
            // Red climbs by 3 per column and green by 5 per row, both wrapping at 256: column 86
            // gives 258 % 256 = 2. Alpha is full, so the premultiplied values equal the plain
            // ones.
            for (int32_t x = 0; x < kNode; ++x)
                p[x] = 0xFF000000u | uint32_t((x * 3) % 256) << 16 | uint32_t((y * 5) % 256) << 8;
        }
        m_surface.unlock();
    }
    void commitChanges() override { }
    int32_t width() const override { return kNode; }
    int32_t height() const override { return kNode; }
    PixelSurface* surface() override { return &m_surface; }
    PixelSurface* scaledSurface(int32_t, int32_t, int32_t) override { return nullptr; }

private:
    MemoryPixelSurface m_surface;
};

// Builds one filter with fixed settings, which the GPU and the software path then share. Kinds
// without a case of their own, the two gradient filters, end in the default branch.
std::unique_ptr<SBitmapFilter> makeFilter(int32_t kind)
{
    switch (kind) {
    case kColorMatrixFilter: {
        auto f = std::make_unique<SColorMatrixFilter>();
        // Four rows of five, for red, green, blue and alpha, the fifth entry being an offset.
        // Input (100, 200, 50) gives 30 + 118 + 5.5 = 153.5 for green, 163.5 for red with its
        // offset of 10, and an unchanged blue.
        const float m[20]
            = { 0.3f, 0.59f, 0.11f, 0, 10, 0.3f, 0.59f, 0.11f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
        std::copy(m, m + 20, f->matrix);
        // Prepared after the copy, so that it works from these values.
        f->prepareColorMatrix();
        return f;
    }
    case kConvolutionFilter: {
        auto f = std::make_unique<SConvolutionFilter>();
        // The matrix must have its nine slots before the copy below writes through begin().
        f->resizeConvolutionMatrix(3, 3);
        f->matrixX = f->matrixY = 3;
        // The weights add up to 5 - 4 = 1, so flat areas keep their colour while edges get
        // sharper.
        const float k[9] = { 0, -1, 0, -1, 5, -1, 0, -1, 0 };
        std::copy(k, k + 9, f->matrix.begin());
        return f;
    }
    case kDisplacementMapFilter: {
        auto f = std::make_unique<SDisplacementMapFilter>();
        // The filter shares ownership, so the map lives as long as the filter does.
        f->mapBitmap = std::make_shared<WavesMap>();
        f->componentX = 1;
        f->componentY = 2;
        f->scaleX = f->scaleY = 20;
        f->mode = SDisplacementMapFilter::kClamp;
        return f;
    }
    case kBlurFilter: {
        auto f = std::make_unique<SBlurFilter>();
        f->blurX = f->blurY = 16;
        f->quality = 2;
        return f;
    }
    // Drop shadow, glow and bevel run with the settings their constructors give them.
    case kDropShadowFilter:
        return std::make_unique<SDropShadowFilter>();
    case kGlowFilter:
        return std::make_unique<SGlowFilter>();
    case kBevelFilter:
        return std::make_unique<SBevelFilter>();
    default: {
        // The flag is true for the bevel and false for the glow; everything else is the same for
        // both.
        auto f = std::make_unique<SGradientFilter>(kind == kGradientBevelFilter);
        f->inner = 0;
        f->gradientCount = 3;
        const uint8_t ratios[3] = { 0, 128, 255 };
        const uint32_t colours[3] = { 0xFFFF0000, 0x00000000, 0xFF0000FF };
        std::copy(ratios, ratios + 3, f->ratios);
        std::copy(colours, colours + 3, f->gradientColors);
        // The ramp comes last, once the count, ratios and colours it is built from are in place.
        f->buildRamp();
        return f;
    }
    }
}

// The software filter's seconds for rounds applies of the node.
double softwareSeconds(const SBitmapFilter& filter, const std::vector<uint32_t>& image, int64_t rounds)
{
    MemoryPixelSurface src(nullptr, nullptr, kNode, kNode, kSurface32Premultiplied);
    src.lock(nullptr);
    auto* row = static_cast<uint8_t*>(src.getPixels());
    for (int32_t y = 0; y < kNode; ++y, row += src.getRowBytes())
        std::copy(
            &image[size_t(y) * kNode], &image[size_t(y) * kNode] + kNode, reinterpret_cast<uint32_t*>(row));
    src.unlock();
    const SurfaceRect all { 0, kNode, 0, kNode };
    SurfaceRect out, probe;
    // The filter itself tells how large its result is for the whole node, and the destination is
    // allocated to that size.
    filter.generateRect(all, all, &out, 1, {});
    // A small probe at the origin shows how far the effect reaches left and up: an xmin of -16
    // gives gx = 16.
    filter.generateRect(all, { 0, 100, 0, 100 }, &probe, 1, {});
    const int32_t w = out.xmax - out.xmin, h = out.ymax - out.ymin;
    MemoryPixelSurface dst(nullptr, nullptr, w, h, kSurface32Premultiplied);
    const auto* shadow = dynamic_cast<const SDropShadowFilter*>(&filter);
    const int32_t gx = shadow && shadow->inner ? 0 : -probe.xmin,
                  gy = shadow && shadow->inner ? 0 : -probe.ymin;
    // This is the destination's area in the node's coordinates. With gx = 16 it starts at column
    // -16, so the part of the effect before the node's edge has room.
    const SurfaceRect dstRect { -gx, w - gx, -gy, h - gy };
    // Only the applies are timed; the surfaces and rectangles are ready beforehand.
    return vhbench::secondsOf(rounds, [&] { filter.apply(&src, all, &dst, dstRect, all, {}, {}); });
}

void BM_GPUFilter(benchmark::State& state, int32_t kind)
{
    vhbench::RendererFrame frame(kWindow, kWindow);
    if (!frame.ready) {
        state.SkipWithError("no headless GL ES 2 context on this host");
        return;
    }
    installGPUFilters();
    const std::vector<uint32_t> image = nodeImage();
    rendertest::TestOffscreenTarget source;
    source.upload(kNode, kNode, image);
    std::unique_ptr<SBitmapFilter> filter = makeFilter(kind);
    const SRECT all { 0, kWindow, 0, kWindow };
    // One whole frame: clear to transparent, run the chain with the node placed kMargin in from
    // the left and top, end the frame and wait for the driver. It answers whether the chain ran.
    const auto run = [&] {
        frame.renderer->beginFrame(nullptr, &all, 1, 0x00000000);
        const bool ran = frame.renderer->applyFilterChain(&source, { 0, kNode, 0, kNode },
            { kMargin, kMargin + kNode, kMargin, kMargin + kNode }, filter.get(), nullptr, 1, 1);
        frame.renderer->endFrame(nullptr);
        // GL only queues commands, so without the wait the clock would measure their submission
        // instead of the filtering.
        gl().glFinish();
        return ran;
    };
    // An untimed first run proves that the chain works and keeps first-use costs out of the
    // measured rounds.
    if (!run()) {
        state.SkipWithError("the filter chain failed");
        return;
    }
    // Counted here so that the software filter is applied exactly as often as the GPU chain.
    int64_t rounds = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        run();
        ++rounds;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double software = softwareSeconds(*filter, image, rounds);
    state.counters["ratio"] = software > 0 ? seconds / software : 0;
    // The GPU object goes with the renderer's resources, before the renderer.
    filter.reset();
}

// The second argument becomes the suffix of the benchmark's name, as in BM_GPUFilter/colorMatrix,
// and the third is the kind passed to makeFilter.
BENCHMARK_CAPTURE(BM_GPUFilter, colorMatrix, int32_t(kColorMatrixFilter))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, convolution, int32_t(kConvolutionFilter))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, displacementMap, int32_t(kDisplacementMapFilter))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, blur, int32_t(kBlurFilter))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, dropShadow, int32_t(kDropShadowFilter))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, glow, int32_t(kGlowFilter))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, bevel, int32_t(kBevelFilter))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, gradientGlow, int32_t(kGradientGlowFilter))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GPUFilter, gradientBevel, int32_t(kGradientBevelFilter))->Unit(benchmark::kMillisecond);

} // namespace
} // namespace gpufilterbench
