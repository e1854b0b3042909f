// bench/fonts/TrueTypeHintingBench.cpp
//
// Hinted grey bitmaps of every glyph of DejaVu Sans (a TrueType font with
// font, control value and glyph programs) at 9, 12, 16 and 24 pixels per
// em, from the glyph id to the coverage bytes: glyphScalerGetBitmap with
// hinting on beside FT_Load_Glyph with FT_LOAD_RENDER through FreeType's
// TrueType interpreter (its auto-hinter off). Items are glyphs.
#include "bench/fonts/BenchFont.h"
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/BenchSmoke.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

namespace {

using namespace fontengine;

const char* const kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

BenchFont& sans()
{
    static BenchFont instance(kSansPath, ScalerHinting);
    return instance;
}

void BM_TrueTypeHintedGrey_Engine(benchmark::State& state)
{
    BenchFont& f = sans();
    FontStatus status = 0;
    const int32_t v = int32_t(state.range(0) << 16);
    const GlyphTransform t = { v, 0, 0, v, 0, 0 };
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
BENCHMARK(BM_TrueTypeHintedGrey_Engine)->Arg(9)->Arg(12)->Arg(16)->Arg(24);

void BM_TrueTypeHintedGrey_FreeType(benchmark::State& state)
{
    BenchFont& f = sans();
    FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(state.range(0)));
    for (auto _ : state) {
        int64_t ink = 0;
        for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
            FT_Load_Glyph(f.face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
            ink += f.face->glyph->bitmap.width * f.face->glyph->bitmap.rows;
        }
        benchmark::DoNotOptimize(ink);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.glyphs);
}
BENCHMARK(BM_TrueTypeHintedGrey_FreeType)->Arg(9)->Arg(12)->Arg(16)->Arg(24);

} // namespace
