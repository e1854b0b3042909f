// text/fonts/ThaiTibetanShaper.cpp
//
// Thai and Lao: SARA AM split into NIKHAHIT and SARA AA, the NIKHAHIT put
// before the tone marks in front of it; for fonts without GSUB, the
// private-use variants such fonts carry for marks over ascender consonants
// and under descender consonants. Tibetan: compound vowel signs split and
// the marks of each stack sorted by a fixed ordering class.
#include "text/fonts/FeatureShaping.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ScriptShapers.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/UnicodeData.h"

namespace fontengine {

namespace {

// Prepares and shapes runs of Thai, Lao and Tibetan in two stages that share one GlyphBuffer. The
// prepare functions work while the records still hold code points: they expand and reorder them,
// then hand the range to defaultPrepare or prepareCharacters. thaiPrepare also leaves each Thai
// character in the kGlyphShapeClass attribute, from which thaiShape classifies the records later,
// so it has to run first. thaiShape follows a small state per base consonant and replaces glyphs
// before it calls defaultShape, while tibetanShape passes its feature tables to shapeWithFeatures.
enum ThaiClass : uint32_t {
    ThaiOther = 0,
    ThaiConsonant = 1,
    ThaiAscender = 2,
    ThaiRemovableTail = 3,
    ThaiCutDescender = 4,
    ThaiAboveVowel = 5,
    ThaiBelowVowel = 6,
    ThaiToneMark = 7,
};

// Searches disjoint inclusive ranges in turn. A character in no range, 0 and the Lao letters
// included, is ThaiOther; so is SARA AA (0x0E32), which therefore starts a new base in thaiShape.
// That function tests for a base with one comparison against ThaiCutDescender, so the numeric
// order of the enum matters.
uint32_t thaiClass(uint32_t c)
{
    struct Range {
        uint32_t first, last, cls;
    };
    static constexpr Range kRanges[] = { { 0x0E01, 0x0E0C, ThaiConsonant },
        { 0x0E0D, 0x0E0D, ThaiCutDescender }, { 0x0E0E, 0x0E0F, ThaiRemovableTail },
        { 0x0E10, 0x0E10, ThaiCutDescender }, { 0x0E11, 0x0E1A, ThaiConsonant },
        { 0x0E1B, 0x0E1B, ThaiAscender }, { 0x0E1C, 0x0E1C, ThaiConsonant }, { 0x0E1D, 0x0E1D, ThaiAscender },
        { 0x0E1E, 0x0E1E, ThaiConsonant }, { 0x0E1F, 0x0E1F, ThaiAscender },
        { 0x0E20, 0x0E23, ThaiConsonant }, { 0x0E24, 0x0E24, ThaiRemovableTail },
        { 0x0E25, 0x0E25, ThaiConsonant }, { 0x0E26, 0x0E26, ThaiRemovableTail },
        { 0x0E27, 0x0E2B, ThaiConsonant }, { 0x0E2C, 0x0E2C, ThaiAscender },
        { 0x0E2D, 0x0E2E, ThaiConsonant }, { 0x0E31, 0x0E31, ThaiAboveVowel },
        { 0x0E34, 0x0E37, ThaiAboveVowel }, { 0x0E38, 0x0E3A, ThaiBelowVowel },
        { 0x0E47, 0x0E47, ThaiAboveVowel }, { 0x0E48, 0x0E4C, ThaiToneMark },
        { 0x0E4D, 0x0E4D, ThaiAboveVowel }, { 0x0E4E, 0x0E4E, ThaiToneMark } };
    for (const Range& r : kRanges)
        if (c >= r.first && c <= r.last)
            return r.cls;
    return ThaiOther;
}

// The shape class of a Thai record is its code point's low byte, so that
// the class and the character are both known after mapping.
uint32_t thaiCharacterOf(uint32_t shapeClass)
{
    // 0 stands for a record without a Thai character and must stay 0 rather than become 0x0E00. A
    // class of 0x49 gives back 0x0E49.
    return shapeClass ? 0x0E00 + shapeClass : 0;
}

// The private-use variants, 0 when the character has none.
uint32_t loweredToneMark(uint32_t c)
{
    // The variants follow code point order, so 0x0E49 gives 0xF70B. 0x0E4E is classed as a tone
    // mark but gets 0 here and keeps its glyph.
    return c >= 0x0E48 && c <= 0x0E4C ? 0xF70A + (c - 0x0E48) : 0;
}

uint32_t loweredBelowVowel(uint32_t c)
{
    return c >= 0x0E38 && c <= 0x0E3A ? 0xF718 + (c - 0x0E38) : 0;
}

uint32_t withoutDescender(uint32_t c)
{
    return c == 0x0E0D ? 0xF70F : c == 0x0E10 ? 0xF700 : 0;
}

uint32_t leftShiftedAbove(uint32_t c)
{
    if (c == 0x0E31)
        return 0xF710;
    if (c >= 0x0E34 && c <= 0x0E37)
        return 0xF701 + (c - 0x0E34);
    if (c == 0x0E47)
        return 0xF712;
    if (c == 0x0E4D)
        return 0xF711;
    return 0;
}

// high selects the set for a tone mark that follows an above vowel, otherwise the mark sits
// directly over the consonant: 0x0E48 gives 0xF713 or 0xF705.
uint32_t leftShiftedToneMark(uint32_t c, bool high)
{
    if (c < 0x0E48 || c > 0x0E4C)
        return 0;
    return (high ? 0xF713 : 0xF705) + (c - 0x0E48);
}

// Narrower than the class ThaiToneMark: 0x0E4C and 0x0E4E are left out, so thaiPrepare does not
// carry a NIKHAHIT across them.
bool isToneMark(uint32_t c, bool lao)
{
    return lao ? (c >= 0x0EC8 && c <= 0x0ECB) : (c >= 0x0E48 && c <= 0x0E4B);
}

// Puts the variant's glyph in place; a font that lacks the variant keeps
// the glyph that stood there.
void useVariant(GlyphBuffer* b, int32_t i, uint32_t variant)
{
    if (!variant)
        return;
    FontStatus status = 0;
    const uint32_t glyph = fontGlyphForChar(&status, static_cast<FontInstance*>(b->glyphs[i].font), variant);
    if (glyph)
        b->glyphs[i].glyph = glyph;
}

// A sort key for tibetanPrepare, lower keys first. Characters not listed get 0 and so move ahead
// of the listed marks in their stack.
uint32_t tibetanOrder(uint32_t c)
{
    if (c == 0x0F39)
        return 1;
    if (c >= 0x0F90 && c <= 0x0FBC)
        return 2;
    if (c == 0x0F71)
        return 3;
    if (c == 0x0F74)
        return 4;
    if (c == 0x0F84)
        return 5;
    if (c == 0x0F72 || (c >= 0x0F7A && c <= 0x0F7E) || c == 0x0F80)
        return 6;
    if (c == 0x0F82 || c == 0x0F83)
        return 7;
    if (c == 0x0F86 || c == 0x0F87)
        return 8;
    if (c == 0x0F18 || c == 0x0F35 || c == 0x0F37 || c == 0x0F7F || c == 0x0FC6)
        return 9;
    return 0;
}

struct TibetanDecomposition {
    uint32_t character;
    uint32_t parts[3];
};

// A third part of 0 means two parts. No part is itself a key of this table, so one pass is enough
// although tibetanPrepare visits the inserted records again.
constexpr TibetanDecomposition kTibetanDecompositions[] = {
    { 0x0F73, { 0x0F71, 0x0F72, 0 } },
    { 0x0F75, { 0x0F71, 0x0F74, 0 } },
    { 0x0F76, { 0x0FB2, 0x0F80, 0 } },
    { 0x0F77, { 0x0FB2, 0x0F71, 0x0F80 } },
    { 0x0F78, { 0x0FB3, 0x0F80, 0 } },
    { 0x0F79, { 0x0FB3, 0x0F71, 0x0F80 } },
    { 0x0F81, { 0x0F71, 0x0F80, 0 } },
};

// tibetanShape passes the length of this table and the next as a literal 2, so a new entry needs
// that call changed too.
constexpr FeatureEntry kTibetanSubstitution[] = {
    { fontTag("abvs"), nullptr, 0, 0, 0 },
    { fontTag("blws"), nullptr, 0, 0, 0 },
};

constexpr FeatureEntry kTibetanPositioning[] = {
    { fontTag("abvm"), nullptr, 0, 0, 0 },
    { fontTag("blwm"), nullptr, 0, 0, 0 },
};

bool ttIsCharacter(const GlyphBuffer* b, int32_t i)
{
    return glyphBufferAttribute(b, i, kGlyphKind) == GlyphKindCharacter;
}

void ttSwap(GlyphBuffer* b, int32_t i)
{
    // Only the glyph records trade places; the map entries stay, so the
    // text offsets keep their order.
    const GlyphRecord t = b->glyphs[i];
    b->glyphs[i] = b->glyphs[i + 1];
    b->glyphs[i + 1] = t;
}

} // namespace

int32_t thaiPrepare(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end && !b->error; ++i) {
        if (!ttIsCharacter(b, i))
            continue;
        const uint32_t c = b->glyphs[i].glyph;
        if (c != 0x0E33 && c != 0x0EB3)
            continue;
        const bool lao = c == 0x0EB3;
        const uint32_t parts[2] = { lao ? 0x0ECDu : 0x0E4Du, lao ? 0x0EB2u : 0x0E32u };
        const int32_t before = b->count;
        glyphBufferExpand(b, i, parts, 2);
        // An unchanged count means nothing was inserted; going on would swap the unsplit character
        // and move end past the range.
        if (b->count == before)
            break;
        ++end;
        int32_t k = i;
        // Example: 0x0E01 0x0E49 0x0E33 has become 0x0E01 0x0E49 0x0E4D 0x0E32, and one swap gives
        // 0x0E01 0x0E4D 0x0E49 0x0E32. The bound at first keeps the walk inside the range.
        while (k > first && ttIsCharacter(b, k - 1) && isToneMark(b->glyphs[k - 1].glyph, lao)) {
            ttSwap(b, k - 1);
            --k;
        }
        // Steps over the SARA AA just inserted, which stays at i + 1 whatever the swaps did.
        ++i;
    }
    // A separate pass, after all insertions and swaps, so that each class belongs to the record's
    // final position. It must come before defaultPrepare, while the glyph field still holds the
    // character.
    for (int32_t i = first; i < end; ++i) {
        const uint32_t c = ttIsCharacter(b, i) ? b->glyphs[i].glyph : 0;
        glyphBufferSetAttribute2(b, i, kGlyphShapeClass, c >= 0x0E01 && c <= 0x0E4F ? c - 0x0E00 : 0);
    }
    return defaultPrepare(b, first, end);
}

int32_t thaiShape(GlyphBuffer* b, int32_t first, int32_t end, int32_t deviceResolution)
{
    // The font of the first record decides for the whole range. With GSUB present the private-use
    // variants are left alone.
    if (!fontHasGSUB(static_cast<FontInstance*>(b->glyphs[first].font))) {
        uint32_t state = 0;
        int32_t base = -1;
        uint32_t baseCharacter = 0;
        bool aboveVowel = false;
        for (int32_t i = first; i < end; ++i) {
            const uint32_t c = thaiCharacterOf(glyphBufferAttribute2(b, i, kGlyphShapeClass));
            const uint32_t cls = thaiClass(c);
            // Takes in ThaiOther as well, so a space or SARA AA ends the influence of the
            // consonant before it.
            if (cls <= ThaiCutDescender) {
                base = i;
                baseCharacter = c;
                state = cls;
                aboveVowel = false;
            } else if (cls == ThaiAboveVowel) {
                if (state == ThaiAscender)
                    useVariant(b, i, leftShiftedAbove(c));
                aboveVowel = true;
            } else if (cls == ThaiBelowVowel) {
                // The two descender classes act in opposite ways: one keeps the consonant and
                // lowers the vowel, the other keeps the vowel and replaces the consonant at base.
                // The state then becomes ThaiConsonant so that a second below vowel does not
                // replace it again.
                if (state == ThaiRemovableTail) {
                    useVariant(b, i, loweredBelowVowel(c));
                } else if (state == ThaiCutDescender && base >= 0) {
                    useVariant(b, base, withoutDescender(baseCharacter));
                    state = ThaiConsonant;
                }
            } else if (cls == ThaiToneMark) {
                // Over an ascender the mark shifts left, at the height aboveVowel asks for.
                // Elsewhere it is lowered unless an above vowel came first, in which case its
                // default glyph stays.
                if (state == ThaiAscender)
                    useVariant(b, i, leftShiftedToneMark(c, aboveVowel));
                else if (!aboveVowel)
                    useVariant(b, i, loweredToneMark(c));
            }
        }
    }
    return defaultShape(b, first, end, deviceResolution);
}

int32_t tibetanPrepare(GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end && !b->error; ++i) {
        if (!ttIsCharacter(b, i))
            continue;
        for (const TibetanDecomposition& d : kTibetanDecompositions) {
            if (d.character != b->glyphs[i].glyph)
                continue;
            const int32_t n = d.parts[2] ? 3 : 2;
            const int32_t before = b->count;
            glyphBufferExpand(b, i, d.parts, n);
            // Uses the real change in count, so a failed expansion leaves end correct.
            end += b->count - before;
            break;
        }
    }
    for (int32_t atom = first; atom < end && !b->error;) {
        int32_t atomEnd = glyphBufferNextAtom(b, atom, end);
        if (ttIsCharacter(b, atom)) {
            const uint32_t c = b->glyphs[atom].glyph;
            if (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029) {
                const int32_t before = b->count;
                glyphBufferLigate(b, atom, atomEnd, 0x20);
                end += b->count - before;
                atomEnd += b->count - before;
            } else if (c < 0x20 || uniGeneralCategory(int32_t(c)) == UniCf) {
                // The atom's other records move down by one, so both bounds shrink. For a lone
                // record atomEnd now equals atom, and the loop goes on with the record that moved
                // into its place.
                glyphBufferDelete(b, atom);
                --end;
                --atomEnd;
            }
        }
        // The first record of an atom never moves, so sorting needs at least two marks. Example:
        // 0x0F40 0x0F72 0x0F71 has keys 6 and 3 after the base and becomes 0x0F40 0x0F71 0x0F72.
        // Equal keys are not swapped, which keeps the order they were typed in.
        if (atomEnd - atom > 2) {
            // A stable sort of the marks after the first record by adjacent
            // swaps from the end.
            for (int32_t pass = atom + 1; pass < atomEnd; ++pass)
                for (int32_t k = atomEnd - 2; k >= pass; --k)
                    if (ttIsCharacter(b, k) && ttIsCharacter(b, k + 1)
                        && tibetanOrder(b->glyphs[k].glyph) > tibetanOrder(b->glyphs[k + 1].glyph))
                        ttSwap(b, k);
        }
        atom = atomEnd;
    }
    return prepareCharacters(b, first, end, 0, 0);
}

int32_t tibetanShape(GlyphBuffer* b, int32_t first, int32_t end, int32_t deviceResolution)
{
    return shapeWithFeatures(
        b, first, end, deviceResolution, fontTag("tibt"), kTibetanSubstitution, 2, kTibetanPositioning, 2);
}

} // namespace fontengine
