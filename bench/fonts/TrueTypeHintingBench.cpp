// bench/fonts/TrueTypeHintingBench.cpp
//
// Hinted grey bitmaps of every glyph of DejaVu Sans (a TrueType font with
// font, control value and glyph programs) at 9, 12, 16 and 24 pixels per
// em, from the glyph id to the coverage bytes: glyphScalerGetBitmap with
// hinting on beside FT_Load_Glyph with FT_LOAD_RENDER through FreeType's
// TrueType interpreter (its auto-hinter off). Items are glyphs.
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

struct Sans {
    std::vector<uint8_t> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FontFileAccessor* file = nullptr;
    FontInstance* font = nullptr;
    GlyphScaler* scaler = nullptr;
    uint32_t glyphs = 0;

    Sans()
    {
        std::ifstream in(kSansPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FontStatus status = 0;
        file = fontFileFromMemory(fontHeapAllocator(), &status, bytes.data(), int64_t(bytes.size()), nullptr);
        font = fontOpenDefault(fontHeapAllocator(), &status, file, 0);
        if (font)
            scaler = glyphScalerCreate(
                fontHeapAllocator(), &status, font, fontHeapAllocator(), RenderGrey, ScalerHinting);
        if (FT_Init_FreeType(&library)
            || FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) || !scaler) {
            std::fprintf(stderr, "bench_fonts: cannot open %s\n", kSansPath);
            std::exit(1);
        }
        glyphs = uint32_t(face->num_glyphs);
        if (vhbench::benchSmoke())
            glyphs = glyphs < 32 ? glyphs : 32;
    }
    ~Sans()
    {
        glyphScalerDestroy(scaler);
        fontClose(font);
        fontFileDestroy(file);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

Sans& sans()
{
    static Sans instance;
    return instance;
}

void BM_TrueTypeHintedGrey_Engine(benchmark::State& state)
{
    Sans& f = sans();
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
    Sans& f = sans();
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
