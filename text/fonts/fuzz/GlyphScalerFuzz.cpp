// text/fonts/fuzz/GlyphScalerFuzz.cpp
//
// Fuzz target of the glyph scaler. Each input is a CFF table (the seeds are
// whole tables, so mutations land in DICTs, INDEXes, charstrings,
// subroutines and hint masks), wrapped into a minimal OpenType font. The
// first glyphs, and one whose id the input picks, are drawn with hinting
// and darkening on: as outlines in every form and as bitmaps in every
// render mode, under a plain scale and under a transform the input picks.
// Whatever the bytes, the scaler must answer with a status, never crash,
// hang or read out of bounds, and must free what it allocated.
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace fontengine;

struct Bytes {
    std::vector<uint8_t> data;
    void u16(uint32_t v)
    {
        data.push_back(uint8_t(v >> 8));
        data.push_back(uint8_t(v));
    }
    void u32(uint32_t v)
    {
        u16(v >> 16);
        u16(v);
    }
    void tag(const char* t) { data.insert(data.end(), t, t + 4); }
};

std::vector<uint8_t> headTable()
{
    Bytes b;
    b.u32(0x00010000);
    b.u32(0x00010000);
    b.u32(0);
    b.u32(0x5F0F3CF5);
    b.u16(0x000B);
    b.u16(1000);
    for (int i = 0; i < 16; ++i)
        b.data.push_back(0);
    for (uint32_t v : { 0xFFF6u, 0xFF38u, 900u, 800u, 0u, 8u, 2u, 0u, 0u })
        b.u16(v);
    return b.data;
}

std::vector<uint8_t> hheaTable()
{
    Bytes b;
    b.u32(0x00010000);
    b.u16(800);
    b.u16(0xFF38);
    b.u16(0);
    b.u16(1000);
    for (int i = 0; i < 22; ++i)
        b.data.push_back(0);
    b.u16(0);
    return b.data;
}

// A format 4 map of 'A' to glyph 1.
std::vector<uint8_t> cmapTable()
{
    Bytes b;
    b.u16(0);
    b.u16(1);
    b.u16(3);
    b.u16(1);
    b.u32(12);
    for (uint32_t v : { 4u, 32u, 0u, 4u, 0u, 0u, 0u, 0x41u, 0xFFFFu, 0u, 0x41u, 0xFFFFu,
             uint32_t(1 - 0x41) & 0xFFFF, 1u, 0u, 0u })
        b.u16(v);
    return b.data;
}

std::vector<uint8_t> fontAround(const uint8_t* cff, size_t size)
{
    const std::vector<uint8_t> tables[4]
        = { std::vector<uint8_t>(cff, cff + size), cmapTable(), headTable(), hheaTable() };
    const char* tags[4] = { "CFF ", "cmap", "head", "hhea" };
    Bytes file;
    file.u32(0x4F54544F);
    file.u16(4);
    file.u16(0);
    file.u16(0);
    file.u16(0);
    uint32_t offset = 12 + 16 * 4;
    for (int i = 0; i < 4; ++i) {
        file.tag(tags[i]);
        file.u32(0);
        file.u32(offset);
        file.u32(uint32_t(tables[i].size()));
        offset += (uint32_t(tables[i].size()) + 3) & ~3u;
    }
    for (const auto& table : tables) {
        file.data.insert(file.data.end(), table.begin(), table.end());
        file.data.resize((file.data.size() + 3) & ~size_t(3));
    }
    return file.data;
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
    const std::vector<uint8_t> file = fontAround(data, size);
    FontStatus status = 0;
    FontFileAccessor* accessor
        = fontFileFromMemory(fontHeapAllocator(), &status, file.data(), int64_t(file.size()), nullptr);
    if (!accessor)
        return 0;
    const FontOpenOptions bold = { 1, 0 };
    FontInstance* font = fontOpen(fontHeapAllocator(), &status, accessor, 0, size & 1 ? &bold : nullptr);
    GlyphScaler* scaler
        = font ? glyphScalerCreate(fontHeapAllocator(), &status, font, fontHeapAllocator(), 1, 3) : nullptr;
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
    fontClose(font);
    fontFileDestroy(accessor);
    return 0;
}
