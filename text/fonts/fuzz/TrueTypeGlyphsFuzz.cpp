// text/fonts/fuzz/TrueTypeGlyphsFuzz.cpp
//
// Fuzz target of the TrueType driver. Each input is the four tables that
// describe a font's glyphs, glyf, loca, maxp and hmtx, behind a byte of
// options (bit 0 long loca, bits 1-2 render mode, bit 3 hinting, bit 4
// darkening, bit 5 synthetic bold) and their four 16-bit lengths; the
// target wraps them with fixed head, hhea and cmap tables (the seeds are
// those of truetype-glyphs.ttf, written by make_fixtures.py). Every glyph
// the maxp declares (up to 512) is loaded as an outline and as a bitmap,
// under a plain scale and a rotated, sheared one. Whatever the bytes, the
// driver must answer with a status, never crash, hang or read out of
// bounds, and must free what it allocated.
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

constexpr uint32_t kMaxGlyphs = 512;

std::vector<uint8_t> fontOf(const uint8_t* data, size_t size)
{
    const uint8_t options = size ? data[0] : 0;
    size_t at = 1;
    std::vector<uint8_t> tables[4];
    size_t lengths[4] = {};
    for (size_t& length : lengths) {
        length = at + 2 <= size ? size_t(data[at]) << 8 | data[at + 1] : 0;
        at += 2;
    }
    for (int i = 0; i < 4; ++i) {
        const size_t take = at < size ? (lengths[i] < size - at ? lengths[i] : size - at) : 0;
        tables[i].assign(data + (at < size ? at : size), data + (at < size ? at : size) + take);
        at += take;
    }
    const uint32_t longMetrics = uint32_t(tables[3].size() / 4);
    return fuzz::sfntOf(0x00010000,
        { { "cmap", fuzz::cmapTable() }, { "glyf", tables[0] },
            { "head", fuzz::headTable(2048, options & 1) },
            { "hhea", fuzz::hheaTable(longMetrics > 0xFFFF ? 0xFFFF : longMetrics) }, { "hmtx", tables[3] },
            { "loca", tables[1] }, { "maxp", tables[2] } });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t options = size ? data[0] : 0;
    fuzz::FuzzFont open(fontOf(data, size), options & 32);
    FontInstance* font = open.font;
    FontStatus status = 0;
    const int32_t mode = (options >> 1 & 3) % 3;
    const int32_t flags = (options & 8 ? ScalerHinting : 0) | (options & 16 ? ScalerDarkening : 0);
    GlyphScaler* scaler = font
        ? glyphScalerCreate(fontHeapAllocator(), &status, font, fontHeapAllocator(), mode, flags)
        : nullptr;
    if (scaler) {
        GlyphOutline outline = {};
        GlyphBitmap bitmap = {};
        const GlyphTransform transforms[2] = { { 16 << 16, 0, 0, 16 << 16, 0x8000, 0 },
            { 9 << 16, 5 << 16, -(3 << 16), 11 << 16, 0, 0x4000 } };
        const uint32_t count = glyphScalerGlyphCount(scaler);
        for (const GlyphTransform& t : transforms) {
            for (uint32_t glyph = 0; glyph < count && glyph < kMaxGlyphs; ++glyph) {
                FontStatus s = 0;
                glyphScalerGetOutline(scaler, &s, glyph, &t, &outline);
                s = 0;
                glyphScalerGetBitmap(scaler, &s, glyph, &t, &bitmap);
            }
        }
        std::free(outline.words);
        std::free(bitmap.pixels);
        glyphScalerDestroy(scaler);
    }
    return 0;
}
