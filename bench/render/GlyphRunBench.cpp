// bench/render/GlyphRunBench.cpp
//
// A frame of 2,000 grey 12-pixel glyphs whose coverage bitmaps come from a
// cache (the glyph renderer only hands out another reference), painted as
// one glyph-run fill over a 960 x 640 surface at raster scale 1, beside
// pixman compositing the same glyphs from its glyph cache with a solid
// source OVER the same pixels: "ratio" is ours / pixman's. /0 is beside
// pixman_composite_glyphs (through an a8 mask of the frame), /1 beside
// pixman_composite_glyphs_no_mask (each glyph straight onto the pixels).
#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/render/QuadPaint.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/SurfacePainting.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace glyphrunbench {

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;
constexpr int32_t kGlyphSide = 12;
constexpr int32_t kDistinct = 64;

// Coverage of distinct glyph k: a soft disc whose radius varies with k.
uint8_t coverageAt(int32_t k, int32_t x, int32_t y)
{
    const double r = 3.0 + (k % 8) * 0.4;
    const double dx = x - 5.5, dy = y - 5.5;
    const double d = std::sqrt(dx * dx + dy * dy);
    return uint8_t(std::clamp((r + 0.5 - d) * 255.0, 0.0, 255.0));
}

struct Glyph {
    int32_t code, x, y;
};

std::vector<Glyph> frameGlyphs()
{
    std::vector<Glyph> glyphs;
    std::mt19937 random(3);
    const int32_t count = int32_t(vhbench::smokeOr(2000, 50));
    for (int32_t i = 0; i < count; ++i)
        glyphs.push_back({ int32_t(random() % kDistinct), int32_t(random() % (kWidth - kGlyphSide)),
            int32_t(random() % (kHeight - kGlyphSide)) });
    return glyphs;
}

// The cache: one bitmap per distinct glyph; each glyph takes a reference.
class CachedGlyphs final : public GlyphRenderer {
public:
    CachedGlyphs()
    {
        for (int32_t k = 0; k < kDistinct; ++k) {
            CoverageBitmap* b = CoverageBitmap::create(0, kGlyphSide, kGlyphSide, 0);
            for (int32_t y = 0; y < kGlyphSide; ++y)
                for (int32_t x = 0; x < kGlyphSide; ++x)
                    b->pixels[y * kGlyphSide + x] = coverageAt(k, x, y);
            m_bitmaps.push_back(b);
        }
    }
    ~CachedGlyphs() override
    {
        for (CoverageBitmap* b : m_bitmaps)
            CoverageBitmap::release(b);
    }
    std::recursive_mutex& bitmapLock() override { return m_lock; }
    void renderGlyph(const GlyphRunFill&, GlyphDrawItem& item) override
    {
        CoverageBitmap* b = m_bitmaps[item.glyphCode];
        b->retain();
        item.bitmap = b;
        item.left = int32_t(item.originX);
        item.right = item.left + kGlyphSide;
        item.bitmapTop = item.top;
        item.bitmapBottom = item.top + kGlyphSide;
    }

private:
    std::recursive_mutex m_lock;
    std::vector<CoverageBitmap*> m_bitmaps;
};

void BM_CachedGreyGlyphs(benchmark::State& state)
{
    const std::vector<Glyph> glyphs = frameGlyphs();
    MemoryPixelSurface surface(nullptr, nullptr, kWidth, kHeight, kSurface32Premultiplied);
    surface.lock(nullptr);
    // Varied opaque colours under the glyphs, so that the hash sees each blend.
    for (int32_t y = 0; y < kHeight; ++y) {
        auto* row
            = reinterpret_cast<uint32_t*>(surface.getPixels() + size_t(y) * size_t(surface.getRowBytes()));
        for (int32_t x = 0; x < kWidth; ++x)
            row[x] = 0xff000000u | uint32_t(x * 7 ^ y * 13) * 2654435761u >> 8;
    }
    ScanlineRasterizer raster(nullptr, nullptr);
    CachedGlyphs cache;
    RColor fill;
    fill.setType(RColor::kGlyphGrey);
    fill.glyphRun()->setRenderer(&cache);
    REdge edges[4];
    const SPOINT corners[4] = { { 0, 0 }, { kWidth, 0 }, { kWidth, kHeight }, { 0, kHeight } };
    constexpr uint32_t kColour = 0xFF202830;

    // pixman: the same bitmaps in its glyph cache, a solid source.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
        reinterpret_cast<uint32_t*>(surface.getPixels()), int(surface.getRowBytes()));
    pixman_color_t colour { 0x2020, 0x2828, 0x3030, 0xffff };
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    pixman_glyph_cache_t* glyphCache = pixman_glyph_cache_create();
    std::vector<uint8_t> bits(size_t(kDistinct) * 16 * kGlyphSide);
    pixman_glyph_cache_freeze(glyphCache);
    for (int32_t k = 0; k < kDistinct; ++k) {
        uint8_t* rows = bits.data() + size_t(k) * 16 * kGlyphSide; // a8 rows padded to 16
        for (int32_t y = 0; y < kGlyphSide; ++y)
            for (int32_t x = 0; x < kGlyphSide; ++x)
                rows[y * 16 + x] = coverageAt(k, x, y);
        pixman_image_t* image = pixman_image_create_bits(
            PIXMAN_a8, kGlyphSide, kGlyphSide, reinterpret_cast<uint32_t*>(rows), 16);
        pixman_glyph_cache_insert(glyphCache, reinterpret_cast<void*>(intptr_t(k + 1)), nullptr, 0, 0, image);
        pixman_image_unref(image);
    }
    pixman_glyph_cache_thaw(glyphCache);
    std::vector<pixman_glyph_t> placed;
    for (const Glyph& g : glyphs)
        placed.push_back({ g.x, g.y,
            pixman_glyph_cache_lookup(glyphCache, reinterpret_cast<void*>(intptr_t(g.code + 1)), nullptr) });

    auto ours = [&] {
        vhbench::paintOnQuad(raster, &surface, 1, fill, corners, edges, [&] {
            GlyphRunFill* run = fill.glyphRun();
            run->releaseGlyphs();
            run->reserve(int64_t(glyphs.size()));
            for (const Glyph& g : glyphs) {
                GlyphDrawItem item;
                item.glyphCode = uint16_t(g.code);
                item.originX = float(g.x);
                item.top = g.y;
                item.bottom = g.y + kGlyphSide;
                item.colour = kColour;
                run->addGlyph(item, 0);
            }
        });
    };
    ours();
    vhbench::recordOutputHash(state,
        vhbench::outputHash(surface.getPixels(), size_t(kWidth) * 4, kHeight, size_t(surface.getRowBytes())));
    vhbench::compareWithPeer(state, int64_t(glyphs.size()), ours, [&] {
        if (state.range(0) == 0)
            pixman_composite_glyphs(PIXMAN_OP_OVER, solid, dst, PIXMAN_a8, 0, 0, 0, 0, 0, 0, kWidth, kHeight,
                glyphCache, int(placed.size()), placed.data());
        else
            pixman_composite_glyphs_no_mask(
                PIXMAN_OP_OVER, solid, dst, 0, 0, 0, 0, glyphCache, int(placed.size()), placed.data());
    });
    pixman_glyph_cache_destroy(glyphCache);
    pixman_image_unref(solid);
    pixman_image_unref(dst);
    surface.unlock();
}
BENCHMARK(BM_CachedGreyGlyphs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace glyphrunbench
