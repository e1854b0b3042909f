// bench/fonts/TrueTypeHintingBench.cpp
//
// Hinted grey bitmaps of every glyph of DejaVu Sans (a TrueType font with
// font, control value and glyph programs) at 9-24 pixels per em, from the
// glyph id to the coverage bytes: glyphScalerGetBitmap with hinting on
// beside FT_Load_Glyph with FT_LOAD_RENDER through FreeType's TrueType
// interpreter (its auto-hinter off). Items are glyphs; "ratio" is our time
// over FreeType's, "per_glyph" our time per glyph.
//
// HintedDiff is a report, not a measure of speed: DejaVu Sans (font 0) and
// Liberation Sans (font 1) at 9-48 ppem drawn hinted by both, every glyph
// compared pixel by pixel. "same" is the share of glyphs whose bitmaps are
// equal, "ink_diff" the summed absolute grey differences over the summed
// larger grey of each pixel. The two interpreters soften horizontal hints
// in their own ways, so the numbers show how far apart they are, and a
// change that moves them is worth a look.
#include "bench/BenchPeer.h"
#include "bench/fonts/BenchFont.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using namespace fontengine;

const char* const kFonts[2] = { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf" };

BenchFont& hintedFont(int index)
{
    static BenchFont sans(kFonts[0], ScalerHinting);
    static BenchFont liberation(kFonts[1], ScalerHinting);
    return index == 0 ? sans : liberation;
}

GlyphTransform transformAt(int32_t ppem)
{
    return { ppem << 16, 0, 0, ppem << 16, 0, 0 };
}

void BM_TrueTypeHintedGrey(benchmark::State& state)
{
    BenchFont& f = hintedFont(0);
    const int32_t ppem = int32_t(state.range(0));
    const GlyphTransform t = transformAt(ppem);
    FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(ppem));
    GlyphBitmap bitmap = {};
    vhbench::compareWithPeer(
        state, f.glyphs,
        [&] {
            FontStatus status = 0;
            int64_t ink = 0;
            for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
                glyphScalerGetBitmap(f.scaler, &status, glyph, &t, &bitmap);
                ink += bitmap.width * bitmap.height;
            }
            benchmark::DoNotOptimize(ink);
        },
        [&] {
            int64_t ink = 0;
            for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
                FT_Load_Glyph(f.face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
                ink += f.face->glyph->bitmap.width * f.face->glyph->bitmap.rows;
            }
            benchmark::DoNotOptimize(ink);
        });
    state.counters["per_glyph"] = benchmark::Counter(
        double(f.glyphs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::free(bitmap.pixels);
}
BENCHMARK(BM_TrueTypeHintedGrey)->Arg(9)->Arg(12)->Arg(16)->Arg(20)->Arg(24);

// The grey values of both bitmaps over the box that holds them, compared.
struct Difference {
    int64_t absolute = 0, larger = 0;
    bool same = true;
};

Difference compareBitmaps(const GlyphBitmap& ours, const FT_GlyphSlot slot)
{
    const FT_Bitmap& ft = slot->bitmap;
    // Device pixels with y up: ours from its bottom row, FreeType's from its top.
    const int32_t ftLeft = slot->bitmap_left, ftBottom = slot->bitmap_top - int32_t(ft.rows);
    const int32_t left = std::min(ours.left, ftLeft), bottom = std::min(ours.bottom, ftBottom);
    const int32_t right = std::max(ours.left + ours.width, ftLeft + int32_t(ft.width));
    const int32_t top = std::max(ours.bottom + ours.height, ftBottom + int32_t(ft.rows));
    Difference d;
    if (right <= left || top <= bottom)
        return d;
    const int32_t w = right - left;
    std::vector<int32_t> a(size_t(w) * size_t(top - bottom)), b(a.size());
    for (int32_t row = 0; row < ours.height; ++row)
        for (int32_t col = 0; col < ours.width; ++col)
            a[size_t(ours.bottom + row - bottom) * w + size_t(ours.left + col - left)]
                = ours.pixels[row * ours.pitch + col];
    for (int32_t row = 0; row < int32_t(ft.rows); ++row)
        for (int32_t col = 0; col < int32_t(ft.width); ++col)
            b[size_t(slot->bitmap_top - 1 - row - bottom) * w + size_t(ftLeft + col - left)]
                = ft.buffer[row * ft.pitch + col];
    for (size_t i = 0; i < a.size(); ++i) {
        d.absolute += std::abs(a[i] - b[i]);
        d.larger += std::max(a[i], b[i]);
        d.same = d.same && a[i] == b[i];
    }
    return d;
}

void BM_TrueTypeHintedDiff(benchmark::State& state)
{
    BenchFont& f = hintedFont(int(state.range(0)));
    const int32_t ppem = int32_t(state.range(1));
    const GlyphTransform t = transformAt(ppem);
    FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(ppem));
    GlyphBitmap bitmap = {};
    int64_t same = 0, absolute = 0, larger = 0;
    for (auto _ : state) {
        for (uint32_t glyph = 0; glyph < f.glyphs; ++glyph) {
            FontStatus status = 0;
            glyphScalerGetBitmap(f.scaler, &status, glyph, &t, &bitmap);
            if (status || FT_Load_Glyph(f.face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT))
                continue;
            const Difference d = compareBitmaps(bitmap, f.face->glyph);
            same += d.same;
            absolute += d.absolute;
            larger += d.larger;
        }
    }
    state.counters["same"] = f.glyphs ? double(same) / f.glyphs : 0;
    state.counters["ink_diff"] = larger ? double(absolute) / double(larger) : 0;
    std::free(bitmap.pixels);
}
BENCHMARK(BM_TrueTypeHintedDiff)
    ->ArgsProduct({ { 0, 1 }, benchmark::CreateDenseRange(9, 48, 1) })
    ->Iterations(1);

} // namespace
