// text/fonts/TextTransforms.cpp
//
// The steps the text-block engine drives around shaping: symbol-font
// remapping, the typographic case transform and automatic rotation before
// it, baseline offsets after line composition.
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/Locale.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/UnicodeData.h"

#include <algorithm>

namespace fontengine {

namespace {

uint32_t ttKind(const GlyphBuffer* b, int32_t i)
{
    return glyphBitsGet(b->glyphs[i].attributes, kGlyphKind);
}

// Font units to the scale of fontSize, truncating toward zero: 500 units at size 24 with 1000
// units per em give 12. The product is taken in 64 bits, so only the quotient needs clamping. A
// font reporting no positive units per em yields 0.
int32_t scaled(int32_t value, int32_t fontSize, FontInstance* font)
{
    FontStatus status = 0;
    const int32_t upem = fontGetUnitsPerEm(&status, font);
    if (upem <= 0)
        return 0;
    return int32_t(std::clamp<int64_t>(int64_t(value) * fontSize / upem, INT32_MIN, INT32_MAX));
}

// Each offset is rebuilt from baselineShift, never from the previous baselineOffset, so a repeated
// call does not accumulate. positions must hold six entries, since the dominant baseline indexes
// it up to 5.
void baselineOffsets(GlyphBuffer* b, int32_t first, int32_t end, const int32_t* positions, int32_t depth)
{
    for (int32_t i = first; i < end; ++i) {
        GlyphRecord& r = b->glyphs[i];
        const GlyphExtra* e = r.extra;
        const uint32_t rotation = glyphBitsGet(r.attributes, kGlyphRotation);
        const bool vertical = rotation == 1 || rotation == 3;
        const uint32_t alignment = e->alignmentBaseline;
        int64_t offset = int64_t(e->baselineShift) + positions[std::min<uint32_t>(e->dominantBaseline, 5)];
        const uint32_t kind = ttKind(b, i);
        if (kind == GlyphKindGraphic) {
            if (const auto* box = static_cast<const GlyphGraphicBox*>(r.payload)) {
                // The box is turned first, so top and bottom are the edges as placed. Alignments
                // 2, 3 and 5 hang the graphic by its top, 0 and 4 stand it on its bottom, and
                // others centre it: top -10 and bottom 30 subtract 10.
                const GlyphGraphicBox t = rotatedGraphicBox(*box, rotation);
                if (alignment == 2 || alignment == 3 || alignment == 5)
                    offset -= t.top;
                else if (alignment == 0 || alignment == 4)
                    offset -= t.bottom;
                else
                    offset -= (int64_t(t.top) + t.bottom) / 2;
            }
        } else if (kind == GlyphKindGroup) {
            GlyphBuffer* nested = glyphBufferGroup(b, i);
            // For a group the font field holds its table of baseline positions, not a
            // FontInstance, so the kind must be tested before the cast.
            const auto* g = static_cast<const int32_t*>(r.font);
            int64_t addend = 0;
            if (vertical && nested)
                addend = (rotation == 1 ? -1 : 1) * int64_t(groupAdvance(nested, 0, nested->count)) / 2;
            else if (g)
                addend = rotation == 2 ? g[1] : -int64_t(g[1]);
            // This replaces the offset computed above: a group ignores its dominant baseline and
            // lines up entry 1 of both tables. With positions[1] 300, g[1] 200 and no shift, an
            // upright group gets 100 and one at rotation 2 gets 500. A sideways group is centred
            // by half its advance instead.
            offset = int64_t(e->baselineShift) + positions[1] + addend;
            if (nested && g && depth < kMaxGroupNesting) {
                // The contents stand on the group's own baselines.
                baselineOffsets(nested, 0, nested->count, g, depth + 1);
            }
        } else if (auto* font = static_cast<FontInstance*>(r.font)) {
            if (vertical) {
                FontStatus status = 0;
                // Sideways, the glyph's advance width lies across the line, so it takes the place
                // of a baseline: alignment 1 subtracts half, 0 all of it, and others nothing.
                const int32_t horizontal
                    = scaled(fontGetAdvanceWidth(&status, font, r.glyph), r.fontSize, font);
                if (alignment == 1)
                    offset -= horizontal / 2;
                else if (alignment == 0)
                    offset -= horizontal;
            } else {
                FontStatus status = 0;
                offset -= scaled(
                    fontGetBaseline(&status, font, std::min<uint32_t>(alignment, 5), 0), r.fontSize, font);
            }
        }
        glyphBufferSetExtra(
            b, i, &GlyphExtra::baselineOffset, int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX)));
    }
}

// Groups at the nesting limit are left as they are.
void remapSymbols(GlyphBuffer* b, int32_t first, int32_t end, int32_t depth)
{
    for (int32_t i = first; i < end; ++i) {
        if (ttKind(b, i) == GlyphKindGroup) {
            if (GlyphBuffer* nested = glyphBufferGroup(b, i); nested && depth < kMaxGroupNesting)
                remapSymbols(nested, 0, nested->count, depth + 1);
            continue;
        }
        GlyphRecord& r = b->glyphs[i];
        auto* font = static_cast<FontInstance*>(r.font);
        if (ttKind(b, i) != GlyphKindCharacter || r.glyph >= 0x100 || !font || !fontIsSymbolEncoded(font))
            continue;
        FontStatus status = 0;
        // A code the font already maps is kept; only a miss tries the pages below.
        if (fontGlyphForChar(&status, font, r.glyph))
            continue;
        // The first page with a glyph wins, so 0x41 may become 0xF041. With no hit the code stays.
        // A remapped code is above 0xFF, so another call skips it.
        for (uint32_t page : { 0xF000u, 0xF100u, 0xF200u }) {
            if (fontGlyphForChar(&status, font, page + r.glyph)) {
                r.glyph += page;
                break;
            }
        }
    }
}

} // namespace

void remapSymbolFont(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (buffer)
        remapSymbols(buffer, first, std::min(end, buffer->count), 0);
}

// Returns the end of the range after any growth; callers must go on with it, as one character can
// become up to three records. An unknown transform changes nothing.
int32_t applyTypographicCase(GlyphBuffer* b, int32_t first, int32_t end, uint32_t transform)
{
    if (!b || transform < 1 || transform > 3)
        return end;
    for (int32_t i = first; i < end && !b->error; ++i) {
        if (ttKind(b, i) != GlyphKindCharacter)
            continue;
        const auto* locale = static_cast<const LocaleRecord*>(b->glyphs[i].payload);
        const int32_t flags = localeUsesTurkicCasing(locale) ? UniCaseTurkic : 0;
        const int32_t code = int32_t(b->glyphs[i].glyph);
        int32_t mapped[3];
        const int32_t n = transform == 2 ? uniToLower(code, flags, mapped) : uniToUpper(code, flags, mapped);
        if (n < 1)
            continue;
        const bool changed = n != 1 || mapped[0] != code;
        // Transform 1 marks every mapped character 2, even one already uppercase; transform 3
        // marks only those that uppercasing changed.
        const uint32_t caseClass = transform == 1 ? 2 : transform == 2 ? 0 : (changed ? 3 : 0);
        uint32_t items[3];
        for (int32_t k = 0; k < n; ++k)
            items[k] = uint32_t(mapped[k]);
        // Growth is measured from the count rather than assumed to be n - 1, so the indices stay
        // right if the expansion adds nothing.
        const int32_t before = b->count;
        glyphBufferExpand(b, i, items, n);
        const int32_t added = b->count - before;
        for (int32_t k = i; k <= i + added; ++k)
            glyphBufferSetAttribute2(b, k, kGlyphCaseClass, caseClass);
        end += added;
        // Steps over the inserted records so they are not mapped again: one character becoming two
        // moves both i and end by 1.
        i += added;
    }
    return end;
}

// Rotation 4 means automatic; other values are kept. Nested groups are not entered.
void resolveAutoRotation(
    GlyphBuffer* b, int32_t first, int32_t end, uint32_t wideRotation, uint32_t otherRotation)
{
    if (!b)
        return;
    end = std::min(end, b->count);
    for (int32_t atom = first; atom < end;) {
        const int32_t atomEnd = glyphBufferNextAtom(b, atom, end);
        const uint32_t kind = ttKind(b, atom);
        if (kind <= GlyphKindSynthesizedSpace
            && glyphBitsGet(b->glyphs[atom].attributes, kGlyphRotation) == 4) {
            constexpr int32_t kFullwidth = 1, kWide = 5;
            // The first record decides for the whole atom, so marks turn with their base.
            const int32_t width = uniEastAsianWidth(int32_t(b->glyphs[atom].glyph));
            const uint32_t rotation = width == kWide || width == kFullwidth ? wideRotation : otherRotation;
            for (int32_t k = atom; k < atomEnd; ++k)
                glyphBufferSetAttribute(b, k, kGlyphRotation, rotation);
        }
        atom = atomEnd;
    }
}

// The caller's table serves the top level only; the contents of a group use the group's own.
void applyBaselineOffsets(GlyphBuffer* buffer, int32_t first, int32_t end, const int32_t* baselinePositions)
{
    if (!buffer || !baselinePositions)
        return;
    baselineOffsets(buffer, first, std::min(end, buffer->count), baselinePositions, 0);
}

} // namespace fontengine
