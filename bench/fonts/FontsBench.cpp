// bench/fonts/FontsBench.cpp
//
// The font engine beside FreeType on all of DejaVu Sans: the glyph of every
// character its character map holds (fontGlyphForChar against
// FT_Get_Char_Index), and the advance of every glyph (fontGetAdvanceWidth
// against FT_Get_Advance in font units). Both engines have the font open
// and its tables fetched before timing starts. Items are lookups.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/BenchSmoke.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"

namespace {

using namespace fontengine;

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font file is held in memory once for both engines. FreeType does not copy a memory face's
// data, so bytes must stay unchanged until the face is closed; as a member it is released only
// after the destructor's body has run.
struct Fonts {
    std::vector<uint8_t> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FontFileAccessor* file = nullptr;
    FontInstance* font = nullptr;
    std::vector<uint32_t> codes;
    uint32_t glyphs = 0;

    // A file that cannot be read leaves bytes empty, which ends in the message and exit below. The
    // FreeType calls are chained, so the face is opened only once the library has started.
    Fonts()
    {
        std::ifstream in(kFontPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FontStatus status = 0;
        file = fontFileFromMemory(fontHeapAllocator(), &status, bytes.data(), int64_t(bytes.size()), nullptr);
        font = fontOpenDefault(fontHeapAllocator(), &status, file, 0);
        if (FT_Init_FreeType(&library)
            || FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) || !font) {
            std::fprintf(stderr, "bench_fonts: cannot open %s\n", kFontPath);
            std::exit(1);
        }
        // FreeType marks the end of the map by setting glyph to 0, so the loop tests glyph and not
        // code. Each code collected therefore has a glyph, and the lookups timed are all hits.
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph;
             code = FT_Get_Next_Char(face, code, &glyph))
            codes.push_back(uint32_t(code));
        glyphs = uint32_t(face->num_glyphs);
        // A smoke run keeps at most 64 of each: 40 codes would stay 40, 5000 would become 64.
        if (vhbench::benchSmoke()) {
            codes.resize(codes.size() < 64 ? codes.size() : 64);
            glyphs = glyphs < 64 ? glyphs : 64;
        }
    }
    // The face goes before its library, since closing the library also frees faces still open in
    // it.
    ~Fonts()
    {
        fontClose(font);
        fontFileDestroy(file);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// Built on the first call, which each benchmark makes before its loop, and then shared by all
// four.
Fonts& fonts()
{
    static Fonts instance;
    return instance;
}

void BM_GlyphForChar_Engine(benchmark::State& state)
{
    Fonts& f = fonts();
    FontStatus status = 0;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t code : f.codes)
            sum += fontGlyphForChar(&status, f.font, code);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.codes.size()));
}
BENCHMARK(BM_GlyphForChar_Engine);

void BM_GlyphForChar_FreeType(benchmark::State& state)
{
    Fonts& f = fonts();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t code : f.codes)
            sum += FT_Get_Char_Index(f.face, code);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.codes.size()));
}
BENCHMARK(BM_GlyphForChar_FreeType);

// Runs over glyph ids from 0 up, not over codes, so glyphs that no character maps to are measured
// too.
void BM_Advance_Engine(benchmark::State& state)
{
    Fonts& f = fonts();
    FontStatus status = 0;
    for (auto _ : state) {
        int64_t sum = 0;
        for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph)
            sum += fontGetAdvanceWidth(&status, f.font, glyph);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.glyphs);
}
BENCHMARK(BM_Advance_Engine);

void BM_Advance_FreeType(benchmark::State& state)
{
    Fonts& f = fonts();
    for (auto _ : state) {
        int64_t sum = 0;
        for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
            // Cleared for each glyph, so a call that fails without writing a result adds 0 and not
            // the previous advance.
            FT_Fixed advance = 0;
            // FT_LOAD_NO_SCALE gives the advance in font units, so no pixel size has to be set on
            // the face first.
            FT_Get_Advance(f.face, glyph, FT_LOAD_NO_SCALE, &advance);
            sum += advance;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f.glyphs);
}
BENCHMARK(BM_Advance_FreeType);

} // namespace
