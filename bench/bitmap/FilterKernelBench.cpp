// bench/bitmap/FilterKernelBench.cpp
//
// The colour matrix, convolution and displacement map filters beside
// their peers, in milliseconds per megapixel of output. Colour matrix: our
// alpha-only, fixed-point and floating kernels (each un-premultiplies and
// premultiplies again) beside OpenCV's cv::transform with the same 4 × 5
// matrix on the raw bytes. Convolution: 3 × 3 and 9 × 9 kernels beside
// pixman's convolution filter compositing the source through them.
// Displacement map: our filter in wrap and clamp modes beside cv::remap
// with bilinear sampling, its coordinate maps made from the same map image
// on every round, as our filter reads it on every apply.
#include <benchmark/benchmark.h>

#include "bench/bitmap/FilterBenchSupport.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/bitmap/filters/FilterGeometry.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <pixman.h>

#include <memory>
#include <vector>

namespace {

using namespace filterbench;

enum Kernel { kAlphaOnly, kFixed, kFloating };

void BM_ColorMatrix(benchmark::State& state)
{
    const int w = side(), h = side();
    std::vector<uint32_t> px = objectPixels(w, h);
    auto src = surfaceOf(px, w, h);
    auto dst = surfaceOf(px, w, h);
    SColorMatrixFilter f;
    const float sepia[20] = { 0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0, 0.272f, 0.534f,
        0.131f, 0, 0, 0, 0, 0, 1, 0 };
    if (state.range(0) == kAlphaOnly)
        f.matrix[18] = 0.5f;
    else
        std::copy(std::begin(sepia), std::end(sepia), f.matrix);
    if (state.range(0) != kFloating)
        f.prepareColorMatrix();
    // OpenCV's channel order in memory is the word's: blue, green, red,
    // alpha; the matrix rows and columns follow it.
    const int order[4] = { 2, 1, 0, 3 };
    cv::Mat matrix(4, 5, CV_32F);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            matrix.at<float>(r, c) = f.matrix[order[r] * 5 + order[c]];
        matrix.at<float>(r, 4) = f.matrix[order[r] * 5 + 4];
    }
    cv::Mat in(h, w, CV_8UC4, px.data()), out(h, w, CV_8UC4);
    const SurfaceRect all { 0, w, 0, h };
    timeBeside(
        state, double(w) * h / 1e6,
        [&] { benchmark::DoNotOptimize(f.apply(src.get(), all, dst.get(), all, all, {}, {})); },
        [&] {
            cv::transform(in, out, matrix);
            benchmark::DoNotOptimize(out.data);
        });
}

void BM_Convolution(benchmark::State& state)
{
    const int w = side(), h = side();
    const int n = int(state.range(0));
    std::vector<uint32_t> px = objectPixels(w, h);
    auto src = surfaceOf(px, w, h);
    SConvolutionFilter f;
    f.matrixX = f.matrixY = n;
    f.matrix.assign(size_t(n) * n, 1.0f);
    f.divisor = float(n * n);
    f.preserveAlpha = 0;
    const SurfaceRect all { 0, w, 0, h };
    SurfaceRect out;
    f.generateRect(all, all, &out, 1, {});
    const int ow = rectWidth(out), oh = rectHeight(out), half = n / 2;
    auto dst = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, ow, oh, kSurface32Premultiplied);
    const SurfaceRect dstRect { -half, ow - half, -half, oh - half };

    std::vector<pixman_fixed_t> params(size_t(2 + n * n), pixman_double_to_fixed(1.0 / (n * n)));
    params[0] = params[1] = pixman_int_to_fixed(n);
    std::vector<uint32_t> target(size_t(ow) * oh);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, px.data(), w * 4);
    pixman_image_t* pt = pixman_image_create_bits(PIXMAN_a8r8g8b8, ow, oh, target.data(), ow * 4);
    pixman_image_set_filter(ps, PIXMAN_FILTER_CONVOLUTION, params.data(), int(params.size()));
    pixman_image_set_repeat(ps, PIXMAN_REPEAT_PAD);
    timeBeside(
        state, double(ow) * oh / 1e6,
        [&] { benchmark::DoNotOptimize(f.apply(src.get(), all, dst.get(), dstRect, all, {}, {})); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pt, -half, -half, 0, 0, 0, 0, ow, oh);
            benchmark::DoNotOptimize(target.data());
        });
    pixman_image_unref(ps);
    pixman_image_unref(pt);
}

// A map image in a memory surface, at the source's size.
class BenchMap final : public DisplacementMap {
public:
    BenchMap(const std::vector<uint32_t>& px, int w, int h)
        : m_surface(surfaceOf(px, w, h))
    {
    }
    void commitChanges() override { }
    int32_t width() const override { return m_surface->width(); }
    int32_t height() const override { return m_surface->height(); }
    PixelSurface* surface() override { return m_surface.get(); }
    PixelSurface* scaledSurface(int32_t, int32_t, int32_t) override { return nullptr; }

private:
    std::unique_ptr<MemoryPixelSurface> m_surface;
};

void BM_DisplacementMap(benchmark::State& state)
{
    const int w = side(), h = side();
    const int32_t mode = int32_t(state.range(0));
    std::vector<uint32_t> px = objectPixels(w, h);
    auto src = surfaceOf(px, w, h);
    auto dst = surfaceOf(px, w, h);
    // Smooth waves in red (x) and green (y), opaque.
    std::vector<uint32_t> mapPx(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(128 + 127 * std::sin(x * 0.05 + y * 0.02));
            const uint32_t g = uint32_t(128 + 127 * std::cos(y * 0.04 - x * 0.01));
            mapPx[size_t(y) * w + x] = 0xFF000000 | r << 16 | g << 8;
        }
    SDisplacementMapFilter f;
    f.mapBitmap = std::make_shared<BenchMap>(mapPx, w, h);
    f.componentX = 1;
    f.componentY = 2;
    f.scaleX = f.scaleY = 20;
    f.mode = mode;
    const SurfaceRect all { 0, w, 0, h };

    cv::Mat in(h, w, CV_8UC4, px.data()), out(h, w, CV_8UC4), mapX(h, w, CV_32F), mapY(h, w, CV_32F);
    const int border = mode == SDisplacementMapFilter::kWrap ? cv::BORDER_WRAP : cv::BORDER_REPLICATE;
    timeBeside(
        state, double(w) * h / 1e6,
        [&] { benchmark::DoNotOptimize(f.apply(src.get(), all, dst.get(), all, all, {}, {})); },
        [&] {
            for (int y = 0; y < h; ++y) {
                float* mx = mapX.ptr<float>(y);
                float* my = mapY.ptr<float>(y);
                for (int x = 0; x < w; ++x) {
                    const uint32_t m = mapPx[size_t(y) * w + x];
                    mx[x] = float(x) + (int((m >> 16) & 0xFF) - 128) * f.scaleX / 256;
                    my[x] = float(y) + (int((m >> 8) & 0xFF) - 128) * f.scaleY / 256;
                }
            }
            cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, border);
            benchmark::DoNotOptimize(out.data);
        });
}

BENCHMARK(BM_ColorMatrix)->Arg(kAlphaOnly)->Arg(kFixed)->Arg(kFloating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convolution)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplacementMap)
    ->Arg(SDisplacementMapFilter::kWrap)
    ->Arg(SDisplacementMapFilter::kClamp)
    ->Unit(benchmark::kMillisecond);

} // namespace
