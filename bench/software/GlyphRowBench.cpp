// bench/software/GlyphRowBench.cpp
//
// A glyph-run fill of 5,000 grey glyphs whose bitmaps all cross one pixel
// row of a 1024 x 64 frame (a long advanced-text line), painted by the
// software raster on one thread and in bands on the job threads, beside
// cairo masking the same coverage bitmaps in the same colours onto an
// image surface. Each benchmark times ours as its loop, then cairo over as
// many frames outside it; "ratio" is our time / cairo's.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "bench/BenchSmoke.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/platform/CTGlobals.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "text/classic/base/CoverageBitmap.h"
#include "text/classic/base/GlyphDrawItem.h"

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace glyphrowbench {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 64;
constexpr int32_t kRow = 24;
constexpr int kShapes = 16;

// Sixteen glyph shapes, 6 to 13 pixels wide and 10 to 17 high, each of
// which crosses row kRow wherever it is placed.
class RowGlyphs final : public GlyphRenderer {
public:
    RowGlyphs()
    {
        for (int k = 0; k < kShapes; ++k) {
            const uint32_t w = 6 + uint32_t(k % 8), h = 10 + uint32_t(k % 8);
            CoverageBitmap* b = CoverageBitmap::create(CoverageBitmap::kCoverage, w, h, 0);
            for (uint32_t i = 0; i < w * h; ++i)
                b->pixels[i] = uint8_t((i * 37 + uint32_t(k) * 11) & 0xFF);
            m_bitmaps[size_t(k)] = b;
        }
    }
    ~RowGlyphs() override
    {
        for (CoverageBitmap* b : m_bitmaps)
            CoverageBitmap::release(b);
    }
    std::recursive_mutex& bitmapLock() override { return m_lock; }
    void renderGlyph(const GlyphRunFill&, GlyphDrawItem& item) override
    {
        CoverageBitmap* b = m_bitmaps[item.glyphCode % kShapes];
        b->retain();
        item.bitmap = b;
        item.left = int32_t(item.originX);
        item.right = item.left + b->width;
        item.bitmapTop = item.top;
        item.bitmapBottom = item.top + b->height;
    }
    const CoverageBitmap* bitmap(int k) const { return m_bitmaps[size_t(k % kShapes)]; }

private:
    std::recursive_mutex m_lock;
    std::array<CoverageBitmap*, kShapes> m_bitmaps {};
};

struct Placed {
    uint16_t code;
    int32_t x, top;
    uint32_t argb;
};

std::vector<Placed> placements(size_t count)
{
    std::vector<Placed> out;
    for (size_t i = 0; i < count; ++i) {
        const int32_t x = int32_t(i * 7 % (kWidth - 16));
        out.push_back({ uint16_t(i % kShapes), x, kRow - 8 + int32_t(i % 3),
            0xFF000000u | (uint32_t(i) * 2654435761u >> 8) });
    }
    return out;
}

REdge verticalEdge(int32_t x, RColor* fill, bool opening)
{
    REdge e;
    e.x0 = e.x1 = e.cx = x;
    e.y0 = e.cy = 0;
    e.y1 = kHeight;
    e.isLine = 1;
    e.fill1 = fill;
    e.setRuleAndDirection(uint16_t((opening ? 0x0100 : 0xFF00) | 2));
    return e;
}

using Clock = std::chrono::steady_clock;

// The coverage bitmaps as cairo masks (rows top-down, 4-byte strides).
std::vector<cairo_surface_t*> cairoMasks(const RowGlyphs& glyphs)
{
    std::vector<cairo_surface_t*> masks;
    for (int k = 0; k < kShapes; ++k) {
        const CoverageBitmap* b = glyphs.bitmap(k);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, b->width, b->height);
        cairo_surface_flush(mask);
        uint8_t* data = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x)
                data[y * stride + x] = b->pixels[(b->height - 1 - y) * b->width + x];
        cairo_surface_mark_dirty(mask);
        masks.push_back(mask);
    }
    return masks;
}

void compareFrames(benchmark::State& state, bool banded)
{
    static CTGlobals globals;
    std::unique_ptr<BackgroundThreadManager> threads;
    if (banded)
        threads = std::make_unique<BackgroundThreadManager>(&globals);
    const std::vector<Placed> glyphs = placements(size_t(vhbench::smokeOr(5000, 200)));
    RowGlyphs renderer;
    MemoryPixelSurface surface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr, threads.get());

    // The run is made once, as a text field's is; its glyphs are rendered
    // by the first frame and kept, as cairo's masks are made once.
    RColor run;
    run.setType(RColor::kGlyphGrey);
    run.glyphRun()->setRenderer(&renderer);
    for (const Placed& p : glyphs) {
        GlyphDrawItem item;
        item.glyphCode = p.code;
        item.originX = float(p.x);
        item.top = p.top;
        item.bottom = p.top + 18;
        item.colour = p.argb;
        run.glyphRun()->addGlyph(item, 0);
    }
    REdge edges[2] = { verticalEdge(0, &run, true), verticalEdge(kWidth, &run, false) };
    edges[0].next = &edges[1];

    int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        raster.attach(&surface, nullptr, 1);
        raster.reset();
        raster.setBackground(0xFFFFFF, false, nullptr, 0);
        run.freeCache();
        run.buildCache(&raster);
        raster.addShape(edges, &run, 0, nullptr);
        raster.paint();
        benchmark::DoNotOptimize(surface.getPixels());
        ++frames;
    }
    const double ourSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    std::vector<cairo_surface_t*> masks = cairoMasks(renderer);
    const auto peerStart = Clock::now();
    for (int64_t f = 0; f < frames; ++f) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Placed& p : glyphs) {
            cairo_set_source_rgba(cr, double((p.argb >> 16) & 0xFF) / 255, double((p.argb >> 8) & 0xFF) / 255,
                double(p.argb & 0xFF) / 255, 1);
            cairo_mask_surface(cr, masks[p.code % kShapes], p.x, p.top);
        }
        cairo_surface_flush(target);
    }
    const double peerSeconds = std::chrono::duration<double>(Clock::now() - peerStart).count();
    for (cairo_surface_t* mask : masks)
        cairo_surface_destroy(mask);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    surface.unlock();
    state.SetItemsProcessed(frames * int64_t(glyphs.size()));
    state.counters["ratio"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}

void BM_GlyphRow(benchmark::State& state)
{
    compareFrames(state, state.range(0) != 0);
}
BENCHMARK(BM_GlyphRow)->ArgName("banded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace glyphrowbench
