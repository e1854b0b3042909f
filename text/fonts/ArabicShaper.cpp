// text/fonts/ArabicShaper.cpp
//
// Arabic joining: every letter's joining form (0 isolated, 1 initial, 2
// medial, 3 final, 4 transparent) from the Unicode joining types, written
// into the shape class, which the form features' gates read.
#include "text/fonts/FeatureShaping.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ScriptShapers.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/UnicodeData.h"

namespace fontengine {

namespace {

// Compared directly with what uniJoiningType returns, so the numbers have to stay equal to that
// function's.
enum ArabicJoiningType : int32_t {
    JoinNone = 0,
    JoinCausing = 1,
    JoinTransparent = 2,
    JoinDual = 3,
    JoinLeft = 4,
    JoinRight = 5,
};

enum ArabicForm : uint32_t {
    FormIsolated = 0,
    FormInitial = 1,
    FormMedial = 2,
    FormFinal = 3,
    FormTransparent = 4,
};

// Whether a letter can connect to the one before it in text order. In right-to-left writing that
// neighbour stands on the right, which is why JoinRight counts here and JoinLeft in joinsForward.
bool joinsBackward(int32_t type)
{
    return type == JoinCausing || type == JoinDual || type == JoinRight;
}

bool joinsForward(int32_t type)
{
    return type == JoinCausing || type == JoinDual || type == JoinLeft;
}

// The form gates look at the matched glyphs alone, not at marks between.
constexpr FeatureEntry kArabicSubstitution[] = {
    { fontTag("init"), gateShapeClassIs, FormInitial, 0, 0 },
    { fontTag("medi"), gateShapeClassIs, FormMedial, 0, 0 },
    { fontTag("fina"), gateShapeClassIs, FormFinal, 0, 0 },
    { fontTag("isol"), gateShapeClassIs, FormIsolated, 0, 0 },
    { fontTag("calt"), nullptr, 0, 0, 0 },
    { fontTag("cswh"), nullptr, 0, 0, 0 },
    { fontTag("mset"), nullptr, 0, 0, 0 },
};

constexpr FeatureEntry kArabicPositioning[] = {
    { fontTag("curs"), nullptr, 0, 0, 0 },
};

} // namespace

// A letter's form depends on the next letter, so each step settles the letter before it. Three
// dual-joining letters: the second joins, making the first initial; the third joins, making the
// second medial; the extra step at end joins nothing, making the third final. Text outside
// first..end has no influence.
int32_t arabicPrepare(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    // Index of the last element that was not transparent, or -1 before there is one; the two
    // variables below hold its type and whether it joined backwards.
    int32_t previous = -1;
    int32_t previousType = JoinNone;
    bool previousJoined = false;
    for (int32_t i = first; i <= end; ++i) {
        int32_t type = JoinNone;
        // The i < end test comes first because the last step has no element to read. Anything that
        // is not a character keeps JoinNone and so breaks the joining.
        if (i < end && glyphBufferAttribute(buffer, i, kGlyphKind) == GlyphKindCharacter)
            type = uniJoiningType(int32_t(buffer->glyphs[i].glyph));
        // Skipped without touching the previous letter's state, so letters on both sides of a mark
        // still join through it.
        if (type == JoinTransparent) {
            glyphBufferSetAttribute2(buffer, i, kGlyphShapeClass, FormTransparent);
            continue;
        }
        // Both sides have to agree: after a right-joining letter, a dual-joining one does not
        // join, so the first becomes final or isolated.
        const bool joins = joinsBackward(type) && joinsForward(previousType);
        if (previous >= 0) {
            const uint32_t form = joins ? (previousJoined ? FormMedial : FormInitial)
                                        : (previousJoined ? FormFinal : FormIsolated);
            if (glyphBufferAttribute(buffer, previous, kGlyphKind) == GlyphKindCharacter)
                glyphBufferSetAttribute2(buffer, previous, kGlyphShapeClass, form);
        }
        previous = i < end ? i : -1;
        previousType = type;
        previousJoined = joins;
    }
    // Nonspacing marks are flagged to take no advance. The lookup, like the joining pass, reads
    // the glyph field as a character code, so both run before prepareCharacters is given the
    // buffer.
    for (int32_t i = first; i < end; ++i)
        if (glyphBufferAttribute(buffer, i, kGlyphKind) == GlyphKindCharacter
            && uniGeneralCategory(int32_t(buffer->glyphs[i].glyph)) == UniMn)
            glyphBufferSetAttribute(buffer, i, kGlyphZeroAdvance, 1);
    return prepareCharacters(buffer, first, end, 0, 0);
}

// Needs the shape classes from arabicPrepare. The script is read from the element at first and
// used for the whole range, which must therefore be non-empty and of one script. The final 1 is
// the length of kArabicPositioning and has to grow with that table.
int32_t arabicShape(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution)
{
    return shapeWithFeatures(buffer, first, end, deviceResolution,
        scriptTagOf(glyphBufferAttribute2(buffer, first, kGlyphScript)), kArabicSubstitution,
        int32_t(sizeof(kArabicSubstitution) / sizeof(kArabicSubstitution[0])), kArabicPositioning, 1);
}

} // namespace fontengine
