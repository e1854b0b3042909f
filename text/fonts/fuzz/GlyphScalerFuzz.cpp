// text/fonts/fuzz/GlyphScalerFuzz.cpp
//
// Fuzz target of the glyph scaler. Each input is a CFF table (the seeds are
// whole tables, so mutations land in DICTs, INDEXes, charstrings,
// subroutines and hint masks), wrapped into a minimal OpenType font. The
// first glyphs, and one whose id the input picks, are drawn with hinting
// and darkening on: as outlines in every form and as bitmaps in every
// render mode, under a plain scale and under a transform the input picks.
// Whatever the bytes, the scaler must answer with a status, never crash,
// hang or read out of bounds, and must free what it allocated. Outlines and
// bitmaps come from an output heap whose blocks hold at most 16 MiB: a
// 4,096-pixel square, wide enough for the rasteriser's wide boxes, while a
// glyph the input scales to tens of thousands of pixels a side gets the
// scaler's output-full status instead of a gigabyte drawn in every mode.
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/fuzz/FuzzFontTables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace fontengine;

std::vector<uint8_t> fontAround(const uint8_t* cff, size_t size)
{
    return fuzz::sfntOf(0x4F54544F,
        { { "CFF ", std::vector<uint8_t>(cff, cff + size) }, { "cmap", fuzz::cmapTable() },
            { "head", fuzz::headTable() }, { "hhea", fuzz::hheaTable() } });
}

constexpr size_t kLargestOutput = size_t(16) << 20;

FontAllocator* outputHeap()
{
    static FontAllocator heap = {
        [](FontAllocator*, size_t size) {
            return size <= kLargestOutput ? std::malloc(size ? size : 1) : nullptr;
        },
        [](FontAllocator*, void* block, size_t size) {
            return size <= kLargestOutput ? std::realloc(block, size ? size : 1) : nullptr;
        },
        [](FontAllocator*, void* block) { std::free(block); },
        [](FontAllocator*, int32_t) -> int32_t { return 0; },
    };
    return &heap;
}

int32_t wordAt(const uint8_t* data, size_t size, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | (at + i < size ? data[at + i] : 0);
    return int32_t(v);
}

// Draws one glyph every way; stops at the first outline error of the
// glyph's program, since every other way runs the same program.
void drawGlyph(
    GlyphScaler* scaler, uint32_t glyph, const GlyphTransform& t, GlyphOutline* outline, GlyphBitmap* bitmap)
{
    for (int32_t form = 0; form < 4; ++form) {
        FontStatus status = 0;
        glyphScalerSetOutlineForm(scaler, &status, form);
        glyphScalerGetOutline(scaler, &status, glyph, &t, outline);
        if (fontErrorKind(status) == FontErrorOutline)
            return;
    }
    for (int32_t mode = 0; mode < 3; ++mode) {
        FontStatus status = 0;
        glyphScalerSetRenderMode(scaler, &status, mode);
        glyphScalerSetFlags(scaler, &status, 3 | (mode == 2 ? int32_t(glyph & 3) << 2 : 0));
        glyphScalerGetBitmap(scaler, &status, glyph, &t, bitmap);
        if (fontErrorKind(status) == FontErrorOutline)
            return;
    }
    FontStatus status = 0;
    glyphScalerSetFlags(scaler, &status, 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzFont open(fontAround(data, size), size & 1);
    FontInstance* font = open.font;
    FontStatus status = 0;
    GlyphScaler* scaler
        = font ? glyphScalerCreate(fontHeapAllocator(), &status, font, outputHeap(), 1, 3) : nullptr;
    if (scaler) {
        GlyphOutline outline = {};
        GlyphBitmap bitmap = {};
        // A plain size, then the input's own matrix, limited to the
        // supported range so that the glyph programs run.
        auto within = [](int32_t v) { return int32_t(v % (2000 << 16)); };
        const GlyphTransform transforms[2] = { { 12 << 16, 0, 0, 12 << 16, 0x8000, 0 },
            { within(wordAt(data, size, 0)) >> 4, within(wordAt(data, size, 4)) >> 8,
                within(wordAt(data, size, 8)) >> 8, within(wordAt(data, size, 12)) >> 4,
                int32_t(wordAt(data, size, 16) % (24000 << 16)), 0 } };
        const uint32_t count = glyphScalerGlyphCount(scaler);
        for (const GlyphTransform& t : transforms) {
            for (uint32_t glyph = 0; glyph < count && glyph < 4; ++glyph)
                drawGlyph(scaler, glyph, t, &outline, &bitmap);
            drawGlyph(
                scaler, uint32_t(wordAt(data, size, size > 4 ? size - 4 : 0)) & 0xFFFF, t, &outline, &bitmap);
        }
        std::free(outline.words);
        std::free(bitmap.pixels);
        glyphScalerDestroy(scaler);
    }
    return 0;
}
