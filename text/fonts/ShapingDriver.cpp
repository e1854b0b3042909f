// text/fonts/ShapingDriver.cpp
#include "text/fonts/ShapingDriver.h"

#include "text/fonts/FallbackIterator.h"
#include "text/fonts/FeatureShaping.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ScriptShapers.h"
#include "text/fonts/UnicodeData.h"

#include <algorithm>

namespace fontengine {

namespace {

// Turns ranges of character records into positioned glyphs. Control enters at shapeRuns and passes
// to shapeRange, which takes text run by run through preparation, mapping, shaping, re-basing and
// scaling, in that order; graphics and groups are placed on the way, a group by shaping its nested
// buffer recursively. The state all steps share is the GlyphBuffer: a step may merge or add
// records, so it reports a new end or count by which the caller corrects its own indices, and an
// error set in the buffer stops the loops.
uint32_t sdError(FontErrorKind kind, uint32_t line)
{
    return fontErrorCode(kind, FontModuleShaping, line);
}

GlyphRecord& sdAt(GlyphBuffer* b, int32_t i)
{
    return b->glyphs[i];
}

uint32_t sdKind(const GlyphBuffer* b, int32_t i)
{
    return glyphBitsGet(b->glyphs[i].attributes, kGlyphKind);
}

// Relies on the order of the kinds: those of text must be numbered no higher than
// GlyphKindSynthesizedSpace, and graphics and groups above it.
bool sdIsText(uint32_t kind)
{
    return kind <= GlyphKindSynthesizedSpace;
}

// Special spaces: the substitute whose advance they take, or the em
// divisor (times 2048; 0 for zero width).
struct SpecialSpace {
    uint32_t character;
    uint32_t substitute;
    int32_t divisor;
};

// An entry with both a substitute and a divisor falls back to the divisor when the font lacks the
// substitute: U+2007 takes the advance of the digit zero, or else a full em.
constexpr SpecialSpace kSpecialSpaces[] = { { 0x00A0, 0x0020, 1 * 2048 }, { 0x2000, 0, 2 * 2048 },
    { 0x2001, 0, 1 * 2048 }, { 0x2002, 0, 2 * 2048 }, { 0x2003, 0, 1 * 2048 }, { 0x2004, 0, 3 * 2048 },
    { 0x2005, 0, 4 * 2048 }, { 0x2006, 0, 6 * 2048 }, { 0x2007, 0x0030, 1 * 2048 },
    { 0x2008, 0x002E, 1 * 2048 }, { 0x2009, 0, 8 * 2048 }, { 0x200A, 0, 24 * 2048 }, { 0x200B, 0, 0 },
    { 0x202F, 0, 8 * 2048 }, { 0x205F, 0, 5 * 2048 }, { 0x3000, 0, 1 * 2048 } };

const SpecialSpace* specialSpace(uint32_t c)
{
    for (const SpecialSpace& s : kSpecialSpaces)
        if (s.character == c)
            return &s;
    return nullptr;
}

// Rounds to nearest with halves away from zero, so a value and its negative scale to the same
// magnitude: value 1 at size 3 with 2 units per em gives 2, and -1 gives -2. The product is 64-bit
// and the result is clamped, not wrapped. unitsPerEm must be positive, which the callers ensure.
int32_t scaleToLayout(int32_t value, int32_t fontSize, int32_t unitsPerEm)
{
    const int64_t product = int64_t(value) * fontSize;
    const int64_t half = unitsPerEm / 2;
    const int64_t q = product >= 0 ? (product + half) / unitsPerEm : -((-product + half) / unitsPerEm);
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

void setExtents(GlyphBuffer* b, int32_t i, int32_t before, int32_t after)
{
    glyphBufferSetExtra(b, i, &GlyphExtra::extentBefore, before);
    sdAt(b, i).extentAfter = after;
}

// Tab is included although it ends no line: prepareCharacters tests this before its control check,
// so a tab turns into a space that keeps its advance instead of being merged away.
bool sdEndsLine(uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tries the character itself first, then synthesizes a special space from the font's plain space
// glyph. Returns 0 with the record unchanged when the font has neither, so that the caller can try
// another font.
int32_t mapSingle(GlyphBuffer* b, int32_t i, FontInstance* font)
{
    FontStatus status = 0;
    GlyphRecord& r = sdAt(b, i);
    const uint32_t code = r.glyph;
    const uint32_t glyph = fontGlyphForChar(&status, font, code);
    if (glyph) {
        r.glyph = glyph;
        r.font = font;
        glyphBufferSetAttribute(b, i, kGlyphKind, GlyphKindGlyph);
        return 1;
    }
    const SpecialSpace* space = specialSpace(code);
    const uint32_t spaceGlyph = space ? fontGlyphForChar(&status, font, 0x20) : 0;
    if (!spaceGlyph)
        return 0;
    // Already in layout units, unlike the advances of real glyphs. U+2009 at 12 points has a font
    // size of 24576, so the width is 24576 * 2048 / (8 * 2048) = 3072, or 1.5 points. U+200B has
    // neither substitute nor divisor and stays at 0.
    int32_t width = 0;
    const uint32_t substitute = space->substitute ? fontGlyphForChar(&status, font, space->substitute) : 0;
    if (substitute)
        width = scaleToLayout(fontGetAdvanceWidth(&status, font, substitute), r.fontSize,
            std::max(1, fontGetUnitsPerEm(&status, font)));
    else if (space->divisor)
        width = int32_t(int64_t(r.fontSize) * 2048 / space->divisor);
    r.glyph = spaceGlyph;
    r.font = font;
    glyphBufferSetAttribute(b, i, kGlyphKind, GlyphKindSynthesizedSpace);
    glyphBufferSetPosition(b, i, 0, 0, width, 0);
    setExtents(b, i, 0, width);
    return 1;
}

} // namespace

GlyphGraphicBox rotatedGraphicBox(const GlyphGraphicBox& box, uint32_t rotation)
{
    // Edges trade places as well as signs, which keeps left below right: a box from 2 to 10 turned
    // by 180 degrees runs from -10 to -2. A quarter turn makes the horizontal edges out of top and
    // bottom.
    switch (rotation) {
    case 1:
        return GlyphGraphicBox { -box.bottom, -box.top, box.right, box.left };
    case 2:
        return GlyphGraphicBox { -box.right, -box.left, -box.top, -box.bottom };
    case 3:
        return GlyphGraphicBox { box.top, box.bottom, -box.left, -box.right };
    default:
        return box;
    }
}

int32_t groupAdvance(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    // Summed in 64 bits and clamped at the end, so a long group cannot wrap to a negative advance.
    int64_t sum = 0;
    for (int32_t i = first; i < end; ++i) {
        if (glyphBitsGet(sdAt(buffer, i).attributes, kGlyphBreakClass) == 2)
            continue;
        sum += int64_t(sdAt(buffer, i).extra->spaceBefore) + sdAt(buffer, i).advance
            + sdAt(buffer, i).spaceAfter;
    }
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Looks up the whole atom before writing to the records, which is what lets a failed font leave
// them as they were for the next one to try. If some character has no glyph, a single precomposed
// character for the whole atom is tried instead.
int32_t mapCluster(GlyphBuffer* b, int32_t first, int32_t end, FontInstance* font)
{
    if (!b || !font || first >= end)
        return 0;
    if (end - first == 1)
        return mapSingle(b, first, font);
    FontStatus status = 0;
    const int32_t n = end - first;
    constexpr int32_t kLocal = 32;
    uint32_t localGlyphs[kLocal];
    int32_t localCodes[kLocal];
    uint32_t* glyphs = localGlyphs;
    int32_t* codes = localCodes;
    if (n > kLocal) {
        glyphs = static_cast<uint32_t*>(
            fontAlloc(b->allocator, &status, size_t(n) * sizeof(uint32_t), FontModuleShaping));
        codes = static_cast<int32_t*>(
            fontAlloc(b->allocator, &status, size_t(n) * sizeof(int32_t), FontModuleShaping));
        // Either allocation may have failed alone, so both pointers are released before the error
        // is recorded.
        if (!glyphs || !codes) {
            fontFree(b->allocator, glyphs);
            fontFree(b->allocator, codes);
            glyphBufferSetError(b, sdError(FontErrorNoMemory, __LINE__));
            return 0;
        }
    }
    bool missing = false;
    for (int32_t k = 0; k < n; ++k) {
        codes[k] = int32_t(sdAt(b, first + k).glyph);
        glyphs[k] = 0;
    }
    // A variation selector counts in second place only. It then gets no glyph of its own: slot 1
    // repeats slot 0, so it cannot make the atom count as missing.
    const bool variation = uniIsVariationSelector(codes[1]) != 0;
    for (int32_t k = 0; k < n; ++k) {
        if (variation && k == 1) {
            glyphs[1] = glyphs[0];
            continue;
        }
        if (variation && k == 0) {
            glyphs[0] = fontGlyphForVariant(&status, font, uint32_t(codes[0]), uint32_t(codes[1]));
            // A font without the requested variant still renders the base character in its
            // ordinary form.
            if (!glyphs[0])
                glyphs[0] = fontGlyphForChar(&status, font, uint32_t(codes[0]));
        } else {
            glyphs[k] = fontGlyphForChar(&status, font, uint32_t(codes[k]));
        }
        missing = missing || glyphs[k] == 0;
    }
    int32_t result = 0;
    if (missing) {
        // Needs the entire atom to compose into one character. The records are then merged into
        // the first one, so the atom shrinks to a single record.
        const int32_t composed = uniCompose(codes, n);
        const uint32_t glyph = composed > 0 ? fontGlyphForChar(&status, font, uint32_t(composed)) : 0;
        if (glyph) {
            glyphBufferLigate(b, first, end, glyph);
            if (!b->error) {
                sdAt(b, first).font = font;
                glyphBufferSetAttribute(b, first, kGlyphKind, GlyphKindGlyph);
                result = 1;
            }
        }
    } else {
        int32_t start = first;
        if (variation) {
            // The base and its selector become one record here, before the loop below writes
            // glyphs, because the merge moves later records down by one.
            glyphBufferLigate(b, first, first + 2, glyphs[0]);
            start = first + 1;
        }
        if (!b->error) {
            const int32_t produced = variation ? n - 1 : n;
            for (int32_t k = 0; k < produced; ++k) {
                GlyphRecord& r = sdAt(b, first + k);
                // Skips the selector's slot. For base, selector and mark, n is 3 and produced is
                // 2: record first takes glyphs[0] and record first + 1 takes glyphs[2].
                r.glyph = k == 0 ? glyphs[0] : glyphs[k + (variation ? 1 : 0)];
                r.font = font;
                glyphBufferSetAttribute(b, first + k, kGlyphKind, GlyphKindGlyph);
            }
            (void)start;
            result = produced;
        }
    }
    if (glyphs != localGlyphs) {
        fontFree(b->allocator, glyphs);
        fontFree(b->allocator, codes);
    }
    return result;
}

// Takes the first fallback font that renders the whole atom; an atom is not split between fonts.
// Script, character, locale and client data for the search come from the atom's first record,
// whose glyph field must therefore still hold the character code.
int32_t mapWithFallback(GlyphBuffer* b, int32_t first, int32_t end, FallbackRegistry* registry)
{
    if (!b || !registry || first >= end)
        return 0;
    GlyphRecord& r = sdAt(b, first);
    FallbackIterator* it = fallbackIteratorCreate(registry, glyphBitsGet(r.attributes2, kGlyphScript),
        r.glyph, static_cast<const LocaleRecord*>(r.payload), r.clientData, &b->error);
    int32_t count = 0;
    // The error is tested on each round because mapCluster also returns 0 when it runs out of
    // memory, which must end the search and not move it on to another font.
    while (fallbackIteratorHasNext(it) && !b->error) {
        FontInstance* font = fallbackIteratorNext(it);
        if (!font)
            continue;
        count = mapCluster(b, first, end, font);
        if (count) {
            for (int32_t k = first; k < first + count; ++k)
                glyphBufferSetAttribute(b, k, kGlyphFromFallback, 1);
            break;
        }
    }
    fallbackIteratorDestroy(it);
    return count;
}

// Gives each glyph its unshaped position in font units, to be scaled to layout units later by
// scaleSubRun. Rotation and font are taken as uniform over the range, as rotation is read from the
// first record alone.
void setDefaultAdvances(
    GlyphBuffer* b, int32_t first, int32_t end, FontInstance* font, int32_t deviceResolution)
{
    if (!b || !font || first >= end)
        return;
    FontStatus status = 0;
    const uint32_t rotation = glyphBitsGet(sdAt(b, first).attributes, kGlyphRotation);
    const int32_t unitsPerEm = std::max(1, fontGetUnitsPerEm(&status, font));
    for (int32_t i = first; i < end; ++i) {
        // Its width was set by mapSingle and is in layout units already.
        if (sdKind(b, i) == GlyphKindSynthesizedSpace)
            continue;
        GlyphRecord& r = sdAt(b, i);
        // Each record starts as the root of a chain of its own, attached to nothing; rebaseChains
        // later looks for these flags.
        glyphBufferSetAttribute2(b, i, kGlyphChainRoot, 1);
        glyphBufferSetJoin(b, i, kJoinChainAttached, 0);
        const bool zero = glyphBitsGet(r.attributes, kGlyphZeroAdvance) != 0;
        int32_t l, before, after;
        if (rotation == 1 || rotation == 3) {
            const int32_t a = fontGetVerticalOrigin(&status, font, r.glyph);
            l = zero ? 0 : fontGetAdvanceHeight(&status, font, r.glyph);
            // The advance is divided at the glyph's origin into the part before it and the part
            // after it. Rotations 1 and 3 run in opposite directions along the glyph's height, so
            // they swap the two parts.
            before = rotation == 1 ? a : l - a;
            after = rotation == 1 ? l - a : a;
        } else {
            l = fontGetAdvanceWidth(&status, font, r.glyph);
            if (deviceResolution && fontIsPlatformFont(font)) {
                const int64_t pixelSize = int64_t(deviceResolution) * r.fontSize / (72 * 2048);
                const int32_t pixels = int32_t((pixelSize + 1024) >> 11);
                if (pixels > 0 && pixelSize > 0) {
                    const int32_t device = fontGetDeviceAdvance(&status, font, r.glyph, pixels);
                    // Turns whole device pixels back into font units, since scaling comes later.
                    // At 12 points and a resolution of 72 * 2048, pixelSize is 24576 and pixels is
                    // 12; a device advance of 7 with 1000 units per em then becomes 7 * 1000 *
                    // 2048 / 24576 = 583.
                    l = int32_t(int64_t(device) * unitsPerEm * 2048 / pixelSize);
                }
            }
            if (zero)
                l = 0;
            before = rotation == 2 ? l : 0;
            after = rotation == 2 ? 0 : l;
        }
        // Glyphs exactly one em wide are cut to half an em unless squeeze is 3, and squeeze picks
        // the side that gives way. For an unrotated glyph of 1000 units, before and after become
        // -500 and 1000 for squeeze 0, -250 and 750 for 1, and 0 and 500 for 2; they add up to the
        // new advance of 500 in each case.
        if (l == unitsPerEm) {
            const uint32_t squeeze = glyphBitsGet(r.attributes2, kGlyphSqueeze);
            const int32_t full = l;
            if (squeeze == 0)
                before -= full / 2;
            else if (squeeze == 1) {
                before -= full / 4;
                after -= full / 4;
            } else if (squeeze == 2)
                after -= full / 2;
            if (squeeze != 3)
                l = full / 2;
        }
        glyphBufferSetPosition(b, i, before, 0, l, 0);
        setExtents(b, i, before, after);
    }
}

int32_t handleControlCharacter(GlyphBuffer* b, int32_t index)
{
    glyphBufferSetAttribute(b, index, kGlyphControl, 1);
    glyphBufferSetAttribute(b, index, kGlyphZeroAdvance, 1);
    // Merging needs a text record in front at the same level with no break allowed between the
    // two. Otherwise the control stays as a record of its own, shown as a space with the
    // zero-advance flag set above.
    if (index > 0
        && glyphBitsGet(sdAt(b, index).attributes, kGlyphLevel)
            == glyphBitsGet(sdAt(b, index - 1).attributes, kGlyphLevel)
        && glyphBufferJoin(b, index, kJoinBreak) == JoinBreakNone && sdIsText(sdKind(b, index - 1))) {
        const int32_t before = b->count;
        glyphBufferLigate(b, index - 1, index + 1, sdAt(b, index - 1).glyph);
        return b->count - before;
    }
    sdAt(b, index).glyph = 0x20;
    return 0;
}

// May shorten the range, so callers must go on with the returned end. Records that are not
// characters any more are passed over.
int32_t prepareCharacters(GlyphBuffer* b, int32_t first, int32_t end, uint32_t ligaturesAfterJoiner,
    uint32_t ligaturesAfterNonJoiner)
{
    if (!b)
        return end;
    for (int32_t atom = first; atom < end && !b->error;) {
        int32_t atomEnd = glyphBufferNextAtom(b, atom, end);
        bool spaces = false;
        for (int32_t i = atom; i < atomEnd && !b->error; ++i) {
            if (sdKind(b, i) != GlyphKindCharacter)
                continue;
            const uint32_t c = sdAt(b, i).glyph;
            if (spaces || sdEndsLine(c)) {
                // Within an atom only the first line end keeps its width: carriage return and line
                // feed become one normal space and one of zero advance. The flag starts afresh
                // with each atom.
                if (spaces)
                    glyphBufferSetAttribute(b, i, kGlyphZeroAdvance, 1);
                sdAt(b, i).glyph = 0x20;
                spaces = true;
                continue;
            }
            if (c < 0x20 || uniGeneralCategory(int32_t(c)) == UniCf) {
                const int32_t change = handleControlCharacter(b, i);
                atomEnd += change;
                end += change;
                // After a merge the next character has moved into the control's slot. With i at 5
                // and a change of -1, i becomes 4 and the loop's increment returns it to 5;
                // without this step a character would be skipped.
                i += change;
                // Computed after i was corrected, so it names the join in front of the character
                // that follows the joiner, whether or not the joiner was merged. It may equal the
                // record count when the joiner comes last.
                const int32_t nextJoin = i + 1;
                if (c == 0x200D && nextJoin <= b->count)
                    glyphBufferSetJoin(b, nextJoin, kJoinLigatures, ligaturesAfterJoiner);
                else if (c == 0x200C && nextJoin <= b->count)
                    glyphBufferSetJoin(b, nextJoin, kJoinLigatures, ligaturesAfterNonJoiner);
                continue;
            }
            if (glyphBitsGet(sdAt(b, i).attributes, kGlyphLevel) & 1)
                sdAt(b, i).glyph = uint32_t(uniMirror(int32_t(c)));
        }
        atom = atomEnd;
    }
    return end;
}

// Writes the flag for each character, clearing it where the character is no nonspacing mark, so it
// overwrites zero advances set earlier.
void markNonspacingMarks(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end; ++i)
        if (sdKind(b, i) == GlyphKindCharacter)
            glyphBufferSetAttribute(
                b, i, kGlyphZeroAdvance, uniGeneralCategory(int32_t(sdAt(b, i).glyph)) == UniMn);
}

int32_t defaultPrepare(GlyphBuffer* b, int32_t first, int32_t end)
{
    return prepareCharacters(b, first, end, 15, 0);
}

// The range must not be empty, as the script is read from its first record.
int32_t defaultShape(GlyphBuffer* b, int32_t first, int32_t end, int32_t deviceResolution)
{
    return shapeWithFeatures(b, first, end, deviceResolution,
        scriptTagOf(glyphBitsGet(sdAt(b, first).attributes2, kGlyphScript)), nullptr, 0, nullptr, 0);
}

int32_t hebrewPrepare(GlyphBuffer* b, int32_t first, int32_t end)
{
    // Has to come first: prepareCharacters sets zero advance on controls and turns them into
    // spaces, and marking afterwards would clear that flag again.
    markNonspacingMarks(b, first, end);
    return defaultPrepare(b, first, end);
}

const Shaper& shaperFor(uint32_t scriptCode)
{
    // Static, so the returned reference stays valid after the call.
    static constexpr Shaper kShapers[] = {
        { defaultPrepare, defaultShape },
        { arabicPrepare, arabicShape },
        { hebrewPrepare, defaultShape },
        { indicPrepare, indicShape },
        { khmerPrepare, khmerShape },
        { thaiPrepare, thaiShape },
        { tibetanPrepare, tibetanShape },
    };
    // Several script codes share one shaper; a code not listed gets the default pair, so there is
    // a shaper for any value.
    switch (scriptCode) {
    case 1:
        return kShapers[1];
    case 26:
        return kShapers[2];
    case 4:
    case 14:
    case 21:
    case 22:
    case 33:
    case 38:
    case 43:
    case 49:
    case 55:
    case 56:
        return kShapers[3];
    case 32:
        return kShapers[4];
    case 34:
    case 60:
        return kShapers[5];
    case 61:
        return kShapers[6];
    default:
        return kShapers[0];
    }
}

namespace {

// Font and payload are compared by address, so records whose payloads are equal but separate
// objects end up in different sub-runs.
bool sameSubRun(const GlyphBuffer* b, int32_t a, int32_t k)
{
    const GlyphRecord& x = b->glyphs[a];
    const GlyphRecord& y = b->glyphs[k];
    return x.fontSize == y.fontSize && x.font == y.font && x.payload == y.payload
        && glyphBitsGet(x.attributes, kGlyphRotation) == glyphBitsGet(y.attributes, kGlyphRotation)
        && x.extra->baselineShift == y.extra->baselineShift
        && x.extra->dominantBaseline == y.extra->dominantBaseline
        && x.extra->alignmentBaseline == y.extra->alignmentBaseline;
}

// Moves a record's y offset and vertical advance; unlike
// glyphBufferAddPosition it leaves the chain-root flag alone, which the
// walk below reads.
void shiftVertically(GlyphBuffer* b, int32_t i, int32_t dy, int32_t dv)
{
    const GlyphRecord& r = b->glyphs[i];
    // The sums are formed unsigned so that extreme values wrap, where signed overflow would be
    // undefined.
    glyphBufferSetPosition(b, i, r.extra->xOffset, int32_t(uint32_t(r.extra->yOffset) + uint32_t(dy)),
        r.advance, int32_t(uint32_t(r.extra->yAdvance) + uint32_t(dv)));
}

// Mark and cursive attachment left y positions relative to their chain's
// root; the chain's vertical advances move into the offsets.
void rebaseChains(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end; ++i) {
        if (!glyphBitsGet(sdAt(b, i).attributes2, kGlyphChainRoot))
            continue;
        const int32_t y = sdAt(b, i).extra->yOffset;
        const int32_t v = sdAt(b, i).extra->yAdvance;
        const bool odd = glyphBitsGet(sdAt(b, i).attributes, kGlyphLevel) & 1;
        // The root itself ends with zero vertical offset and advance; its old values live on in s
        // and are handed to the rest of the chain.
        shiftVertically(b, i, -y, -v);
        int32_t s = odd ? v - y : 0;
        for (int32_t k = i; k > first && glyphBufferJoin(b, k, kJoinChainAttached); --k) {
            const int32_t w = sdAt(b, k - 1).extra->yAdvance;
            shiftVertically(b, k - 1, odd ? s : s + w, -w);
            s += w;
        }
        // At an even level, a root with offset 0 and vertical advance -50 gives s = -50, so the
        // next attached record moves by -50. Each record's own advance is then added to s for
        // those further out and set to zero. At odd levels the two walks swap roles, and the
        // backward one starts from v - y.
        s = odd ? 0 : v - y;
        for (int32_t k = i + 1; k < end && glyphBufferJoin(b, k, kJoinChainAttached); ++k) {
            const int32_t w = sdAt(b, k).extra->yAdvance;
            shiftVertically(b, k, odd ? s + w : s, -w);
            s += w;
        }
    }
}

void scaleSubRun(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end; ++i) {
        if (sdKind(b, i) == GlyphKindSynthesizedSpace)
            continue;
        GlyphRecord& r = sdAt(b, i);
        FontStatus status = 0;
        const int32_t upem = fontGetUnitsPerEm(&status, static_cast<FontInstance*>(r.font));
        // A font without a usable em size stops the scaling with an error, as scaleToLayout would
        // divide by it.
        if (status || upem <= 0) {
            glyphBufferSetError(b, status ? status : sdError(FontErrorBadData, __LINE__));
            return;
        }
        const int32_t size = r.fontSize;
        const GlyphExtra* e = r.extra;
        glyphBufferSetPosition(b, i, scaleToLayout(e->xOffset, size, upem),
            scaleToLayout(e->yOffset, size, upem), scaleToLayout(r.advance, size, upem),
            scaleToLayout(e->yAdvance, size, upem));
        setExtents(
            b, i, scaleToLayout(r.extra->extentBefore, size, upem), scaleToLayout(r.extentAfter, size, upem));
    }
}

// The part of the box left of its origin becomes the offset: left -300 and right 700 give an
// offset of 300, an advance of 1000 and extents of 300 and 700. A record without a box is left as
// it is.
void placeGraphic(GlyphBuffer* b, int32_t i)
{
    const auto* box = static_cast<const GlyphGraphicBox*>(sdAt(b, i).payload);
    if (!box)
        return;
    const GlyphGraphicBox r = rotatedGraphicBox(*box, glyphBitsGet(sdAt(b, i).attributes, kGlyphRotation));
    glyphBufferSetExtra(b, i, &GlyphExtra::xOffset, -r.left);
    sdAt(b, i).advance = r.right - r.left;
    setExtents(b, i, -r.left, r.right);
}

void placeGroup(
    GlyphBuffer* b, int32_t i, FallbackRegistry* registry, int32_t deviceResolution, int32_t depth);

// Handles one run per round. Both runEnd and end are corrected after each step that changes the
// record count, since records behind the run shift as well; the final end is returned.
int32_t shapeRange(GlyphBuffer* b, int32_t first, int32_t end, FallbackRegistry* registry,
    int32_t deviceResolution, int32_t depth)
{
    while (first < end && !b->error) {
        const uint32_t kind = sdKind(b, first);
        if (kind == GlyphKindGraphic) {
            placeGraphic(b, first++);
            continue;
        }
        if (kind == GlyphKindGroup) {
            placeGroup(b, first++, registry, deviceResolution, depth);
            continue;
        }
        if (!sdIsText(kind)) {
            ++first;
            continue;
        }
        const uint32_t script = glyphBitsGet(sdAt(b, first).attributes2, kGlyphScript);
        const uint32_t level = glyphBitsGet(sdAt(b, first).attributes, kGlyphLevel);
        int32_t runEnd = first + 1;
        while (runEnd < end && sdIsText(sdKind(b, runEnd))
            && glyphBitsGet(sdAt(b, runEnd).attributes2, kGlyphScript) == script
            && glyphBitsGet(sdAt(b, runEnd).attributes, kGlyphLevel) == level)
            ++runEnd;
        const Shaper& shaper = shaperFor(script);
        const int32_t prepared = shaper.prepare(b, first, runEnd);
        end += prepared - runEnd;
        runEnd = prepared;
        for (int32_t atom = first; atom < runEnd && !b->error;) {
            if (sdKind(b, atom) != GlyphKindCharacter) {
                ++atom;
                continue;
            }
            const int32_t atomEnd = glyphBufferNextAtom(b, atom, runEnd);
            const int32_t before = atomEnd - atom;
            auto* font = static_cast<FontInstance*>(sdAt(b, atom).font);
            // Fonts are tried in a fixed order: the record's own, then its own fallback list, then
            // the registry given by the caller.
            int32_t produced = mapCluster(b, atom, atomEnd, font);
            if (!produced && sdAt(b, atom).fallbackFonts)
                produced = mapWithFallback(
                    b, atom, atomEnd, static_cast<FallbackRegistry*>(sdAt(b, atom).fallbackFonts));
            if (!produced && registry)
                produced = mapWithFallback(b, atom, atomEnd, registry);
            if (!produced) {
                FontStatus status = 0;
                for (int32_t k = atom; k < atomEnd; ++k) {
                    // Last resort when no font renders the whole atom: each character is looked up
                    // singly in the record's own font, and one that is absent gets glyph 0. The
                    // record count stays the same.
                    sdAt(b, k).glyph = fontGlyphForChar(&status, font, sdAt(b, k).glyph);
                    glyphBufferSetAttribute(b, k, kGlyphKind, GlyphKindGlyph);
                }
                produced = before;
            }
            // If three characters were composed into one glyph, produced is 1 and before is 3:
            // both ends drop by 2 and atom moves on by 1.
            runEnd += produced - before;
            end += produced - before;
            atom += produced;
        }
        for (int32_t sub = first; sub < runEnd && !b->error;) {
            int32_t subEnd = sub + 1;
            while (subEnd < runEnd && sameSubRun(b, sub, subEnd))
                ++subEnd;
            // Records without a font cannot be shaped or scaled and are stepped over with their
            // count unchanged.
            const int32_t shaped
                = sdAt(b, sub).font ? shaper.shape(b, sub, subEnd, deviceResolution) : subEnd;
            runEnd += shaped - subEnd;
            end += shaped - subEnd;
            if (sdAt(b, sub).font) {
                // Re-basing comes before scaling, so chain offsets are added up in font units and
                // rounded once at the end.
                rebaseChains(b, sub, shaped);
                scaleSubRun(b, sub, shaped);
            }
            sub = shaped;
        }
        first = runEnd;
    }
    return end;
}

// Groups nest sdAt most this deep; deeper ones are left unshaped.
constexpr int32_t kMaxGroupNesting = 32;

void placeGroup(
    GlyphBuffer* b, int32_t i, FallbackRegistry* registry, int32_t deviceResolution, int32_t depth)
{
    GlyphBuffer* nested = glyphBufferGroup(b, i);
    // The depth limit bounds the recursion between shapeRange and placeGroup; the group's record
    // is then left untouched.
    if (!nested || depth >= kMaxGroupNesting)
        return;
    // The returned end can be dropped, because the nested buffer keeps its own count and the outer
    // indices do not move.
    shapeRange(nested, 0, nested->count, registry, deviceResolution, depth + 1);
    if (nested->error)
        glyphBufferSetError(b, nested->error);
    const uint32_t rotation = glyphBitsGet(sdAt(b, i).attributes, kGlyphRotation);
    // For a group the font field points to an array of integers, not to a FontInstance.
    const auto* g = static_cast<const int32_t*>(sdAt(b, i).font);
    if ((rotation == 1 || rotation == 3) && g) {
        const int32_t g7 = g[6], g8 = g[7];
        // With g7 at 900 and g8 at -200 the advance is 1100. Rotation 1 puts 900 before the origin
        // and 200 after it, rotation 3 the reverse.
        const int32_t before = rotation == 1 ? g7 : -g8;
        glyphBufferSetExtra(b, i, &GlyphExtra::xOffset, before);
        setExtents(b, i, before, rotation == 1 ? -g8 : g7);
        sdAt(b, i).advance = g7 - g8;
        return;
    }
    const int32_t advance = groupAdvance(nested, 0, nested->count);
    sdAt(b, i).advance = advance;
    // A group turned by 180 degrees has its origin at the far end, so its whole advance lies
    // before it.
    const int32_t before = rotation == 2 ? advance : 0;
    glyphBufferSetExtra(b, i, &GlyphExtra::xOffset, before);
    setExtents(b, i, before, rotation == 2 ? 0 : advance);
}

} // namespace

int32_t shapeRuns(
    GlyphBuffer* buffer, int32_t first, int32_t end, FallbackRegistry* registry, int32_t deviceResolution)
{
    // A missing buffer or a range outside it is answered with the end passed in, and nothing is
    // changed.
    if (!buffer || first < 0 || end > buffer->count || first > end)
        return end;
    return shapeRange(buffer, first, end, registry, deviceResolution, 0);
}

} // namespace fontengine
