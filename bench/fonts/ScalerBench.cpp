// bench/fonts/ScalerBench.cpp
//
// The glyph scaler beside FreeType on every glyph of FreeSerif (a CFF
// font):
//  - HintedGrey: a hinted grey bitmap of each glyph at 9, 12, 16 and 24
//    pixels per em, from the glyph id to the coverage bytes
//    (glyphScalerGetBitmap with hinting on against FT_Load_Glyph with
//    FT_LOAD_RENDER through FreeType's CFF driver);
//  - Rasterise: the rasteriser alone on outlines made beforehand at 16
//    pixels per em (the coverage rasteriser fed the scaler's own outline
//    against FT_Outline_Render on FreeType's outline of the same glyph, the
//    target cleared first since FreeType writes only covered spans).
// Both sides do the same work: the same glyphs and sizes, 8-bit grey of
// 256 levels over the glyph's whole box. Rasterise writes into buffers kept
// across glyphs on both sides; HintedGrey writes where each interface puts
// bitmaps, ours into the caller's bitmap (grown once, then reused),
// FreeType's into its glyph slot, which it manages itself.
// Items are glyphs.
#include "bench/fonts/BenchFont.h"
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/BenchSmoke.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

namespace {

using namespace fontengine;

const char* const kSerifPath = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";

BenchFont& serif()
{
    static BenchFont instance(kSerifPath, 0);
    return instance;
}

GlyphTransform scaleOf(int64_t ppem)
{
    const int32_t v = int32_t(ppem << 16);
    return { v, 0, 0, v, 0, 0 };
}

void BM_HintedGrey_Engine(benchmark::State& state)
{
    BenchFont& f = serif();
    FontStatus status = 0;
    glyphScalerSetFlags(f.scaler, &status, ScalerHinting);
    const GlyphTransform t = scaleOf(state.range(0));
    GlyphBitmap bitmap = {};
    for (auto _ : state) {
        int64_t ink = 0;
        for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
            glyphScalerGetBitmap(f.scaler, &status, glyph, &t, &bitmap);
            ink += bitmap.width * bitmap.height;
        }
        benchmark::DoNotOptimize(ink);
    }
    std::free(bitmap.pixels);
    state.SetItemsProcessed(int64_t(state.iterations()) * f.glyphs);
}
BENCHMARK(BM_HintedGrey_Engine)->Arg(9)->Arg(12)->Arg(16)->Arg(24);

void BM_HintedGrey_FreeType(benchmark::State& state)
{
    BenchFont& f = serif();
    FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(state.range(0)));
    for (auto _ : state) {
        int64_t ink = 0;
        for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
            FT_Load_Glyph(f.face, glyph, FT_LOAD_RENDER);
            ink += f.face->glyph->bitmap.width * f.face->glyph->bitmap.rows;
        }
        benchmark::DoNotOptimize(ink);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.glyphs);
}
BENCHMARK(BM_HintedGrey_FreeType)->Arg(9)->Arg(12)->Arg(16)->Arg(24);

// One glyph's outline in both forms, moved so that its box starts at the
// origin, with a target of its size.
struct Prepared {
    std::vector<uint32_t> words;
    FT_Outline outline = {};
    std::vector<uint8_t> target;
    int32_t width = 0, rows = 0;
};

// Gives FreeType's outlines back before the library closes (this static
// is made after the font's, so it is destroyed before it).
struct PreparedSet {
    std::vector<Prepared> all;
    ~PreparedSet()
    {
        for (Prepared& p : all)
            FT_Outline_Done(serif().library, &p.outline);
    }
};

std::vector<Prepared>& prepared()
{
    static PreparedSet set { [] {
        BenchFont& f = serif();
        std::vector<Prepared> out;
        FontStatus status = 0;
        glyphScalerSetFlags(f.scaler, &status, 0);
        FT_Set_Pixel_Sizes(f.face, 0, 16);
        GlyphOutline outline = {};
        const GlyphTransform t = scaleOf(16);
        for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
            status = 0;
            glyphScalerGetOutline(f.scaler, &status, glyph, &t, &outline);
            if (status || FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_HINTING))
                continue;
            Prepared p;
            p.words.assign(outline.words, outline.words + outline.wordCount);
            FT_Outline_New(f.library, FT_UInt(f.face->glyph->outline.n_points),
                f.face->glyph->outline.n_contours, &p.outline);
            FT_Outline_Copy(&f.face->glyph->outline, &p.outline);
            FT_BBox box;
            FT_Outline_Get_CBox(&p.outline, &box);
            FT_Outline_Translate(&p.outline, -(box.xMin & ~63), -(box.yMin & ~63));
            p.width = int32_t(((box.xMax + 63) >> 6) - (box.xMin >> 6));
            p.rows = int32_t(((box.yMax + 63) >> 6) - (box.yMin >> 6));
            p.target.resize(size_t(p.width) * size_t(p.rows) + 1);
            out.push_back(std::move(p));
        }
        std::free(outline.words);
        return out;
    }() };
    return set.all;
}

void BM_Rasterise_Engine(benchmark::State& state)
{
    std::vector<Prepared>& all = prepared();
    FontStatus status = 0;
    CoverageRasterizer r;
    rasterizerInit(&r, fontHeapAllocator(), &status);
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        for (Prepared& p : all) {
            rasterizerReset(&r);
            // Read as FreeType's own walk reads its outline: each segment's
            // points straight into the record, one call a segment.
            OutlineSegment s = {};
            const uint32_t* w = p.words.data();
            const uint32_t* const end = w + p.words.size();
            while (w < end) {
                s.kind = int32_t(*w++);
                s.x1 = int32_t(w[0]);
                s.y1 = int32_t(w[1]);
                if (s.kind == OutlineMove || s.kind == OutlineLine) {
                    w += 2;
                    (s.kind == OutlineMove ? r.sink.moveTo : r.sink.lineTo)(&r.sink, &s);
                    continue;
                }
                s.x2 = int32_t(w[2]);
                s.y2 = int32_t(w[3]);
                if (s.kind == OutlineQuad) {
                    w += 4;
                    r.sink.quadTo(&r.sink, &s);
                    continue;
                }
                s.x3 = int32_t(w[4]);
                s.y3 = int32_t(w[5]);
                w += 6;
                r.sink.cubicTo(&r.sink, &s);
            }
            rasterizerFinish(&r);
            const uint64_t size = rasterizerBufferSize(&r);
            if (pixels.size() < size)
                pixels.resize(size);
            GlyphBitmap bitmap = {};
            bitmap.pixels = pixels.data();
            bitmap.capacity = pixels.size();
            rasterizerRender(&r, &bitmap);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    rasterizerFree(&r);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(all.size()));
}
BENCHMARK(BM_Rasterise_Engine);

void BM_Rasterise_FreeType(benchmark::State& state)
{
    std::vector<Prepared>& all = prepared();
    FT_Library library = serif().library;
    for (auto _ : state) {
        for (Prepared& p : all) {
            std::memset(p.target.data(), 0, p.target.size());
            FT_Bitmap bitmap = {};
            bitmap.rows = unsigned(p.rows);
            bitmap.width = unsigned(p.width);
            bitmap.pitch = p.width;
            bitmap.buffer = p.target.data();
            bitmap.num_grays = 256;
            bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            FT_Raster_Params params = {};
            params.target = &bitmap;
            params.flags = FT_RASTER_FLAG_AA;
            FT_Outline_Render(library, &p.outline, &params);
            benchmark::DoNotOptimize(p.target.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(all.size()));
}
BENCHMARK(BM_Rasterise_FreeType);

} // namespace
