// text/classic/fuzz/GlyphShapesFuzz.cpp
//
// Fuzz target of the glyph renderer over embedded fonts. Each input is a
// font definition of the first three forms: a header of eight bytes (the
// definition kind, the flags byte, the glyph count, then four bytes that
// pick the size, rotation, grid fit, sampling and one more glyph code),
// followed by the font data: the offset table, the shape records and the
// code table, so mutations land in all three. The font's identity is taken,
// and every glyph of the code table (and the picked code) goes through the
// whole pipeline: shape, hints, distance outline, placement, coverage (with
// stem alignment at grid fit 3), the caches and the cached placement.
// Whatever the bytes, the renderer must answer, never crash, hang or read
// out of bounds, and must free what it allocated.
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/GlyphCache.h"
#include "text/classic/GlyphCoverage.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/GlyphFontData.h"
#include "text/classic/GlyphPlacement.h"
#include "text/classic/GlyphShape.h"
#include "text/classic/Saffron.h"
#include "text/classic/base/CoverageBitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHeader = 8;
constexpr uint32_t kMostGlyphs = 64;
constexpr int32_t kKinds[3] = { 10, 48, 75 };

void drawGlyph(GlyphFont& font, uint16_t code, const uint8_t* pick, GlyphCache* outlines, GlyphCache* bitmaps)
{
    GlyphShapeBuilder builder(&font, code);
    if (!builder.fromShapeRecords(nullptr))
        return;
    Saffron::attachGlyphHints(nullptr, &font, builder.shape(), nullptr);

    GlyphRenderParams params {};
    params.size = float(1 + pick[0] % 120);
    params.resolution = 72;
    params.scaleX = params.scaleY = 1;
    params.originX = params.originX2 = float(int8_t(pick[2])) / 7.0f;
    params.originY = params.originY2 = -float(pick[0]) / 3.0f;
    params.rotation = pick[1] & 0x80 ? float(pick[1] & 0x7F) / 20.0f : 0.0f;
    params.gridFit = (pick[1] >> 2) & 3;
    params.outsideCutoff = -0.56f;
    params.insideCutoff = 0.5f;
    const bool versionAfter8 = pick[1] & 1;

    CoverageTransform transform {};
    GlyphPlacement placement {};
    RendererScales scales {};
    CachedPlacement cached {};
    placeGlyph(builder.shape(), params, &transform, &placement, &scales, &cached, versionAfter8);
    DistanceOutline* outline = DistanceOutline::fromShape(builder.shape());
    placeGlyph(outline, params, &transform, &placement, &scales, &cached, versionAfter8);
    if (placement.width <= 1023 && placement.height <= 1023) {
        CoverageBitmap* bitmap = CoverageBitmap::create(0, placement.width, placement.height, 12);
        renderGlyphCoverage(outline, transform, bitmap);
        std::memcpy(bitmap->info, cached.words, sizeof cached.words);
        const uint32_t key[11] = { uint32_t(params.gridFit), font.identity, code, pick[2], pick[0], pick[1] };
        bool found = false;
        GlyphCache::Position position = nullptr;
        GlyphCache::lookup(bitmaps, key, true, &found, pick[3], &position);
        if (found || GlyphCache::insert(bitmaps, position, key, bitmap, pick[3]) != 0)
            CoverageBitmap::release(bitmap);
        placeCachedGlyph(params, cached, &placement, &scales, versionAfter8);
    }
    const uint32_t outlineKey[3] = { font.identity, code, uint32_t(1024) << 16 };
    bool found = false;
    GlyphCache::Position position = nullptr;
    GlyphCache::lookup(outlines, outlineKey, true, &found, pick[3], &position);
    if (found || GlyphCache::insert(outlines, position, outlineKey, outline, pick[3]) != 0)
        VHgc::systemFree(outline);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader)
        return 0;
    GlyphFont font;
    font.kind = kKinds[data[0] % 3];
    font.flags = data[1] & 0x0F;
    font.glyphCount = uint16_t(data[2] | data[3] << 8);
    font.data = data + kHeader;
    font.length = int64_t(size - kHeader);
    const uint8_t* pick = data + 4;
    fontDefinitionHash(&font, nullptr);

    // Small budgets, so that eviction runs too.
    GlyphCache* outlines = GlyphCache::create(4096, 64, GlyphCache::kPlainValues, 4, 3);
    GlyphCache* bitmaps = GlyphCache::create(8192, 64, GlyphCache::kBitmapValues, 4, 11);
    const GlyphFontData view(font);
    const int64_t codeTable = view.codeTableOffset();
    if (codeTable >= 0 && view.codeTableFits(codeTable)) {
        const uint32_t glyphs = font.glyphCount < kMostGlyphs ? font.glyphCount : kMostGlyphs;
        for (uint32_t i = 0; i < glyphs; ++i)
            drawGlyph(font, uint16_t(view.code(codeTable, i)), pick, outlines, bitmaps);
    }
    drawGlyph(font, pick[3], pick, outlines, bitmaps);
    GlyphCache::purgeOlderThan(bitmaps, pick[0]);
    GlyphCache::destroy(outlines);
    GlyphCache::destroy(bitmaps);
    return 0;
}
