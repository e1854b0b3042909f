// player/movie/EngineFont.h
//
// The font engine's part of a font character: DefineFont4 characters,
// whose embedded font file the engine opens on first use, and characters
// made around a font instance that is already open (which they never
// close). The outline of one glyph is read segment by segment in twips.
//
// Invariants:
//  1. instance is null until opened; ownsInstance says whether this record
//     closes it; the accessor, when made here, outlives the instance.
//  2. The outline words lie in outline (the engine's buffer), read from
//     readPosition to outline.wordCount.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/display/EdgeBuilder.h"
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/Outline.h"

#include <cstdint>
#include <vector>

struct CharacterDefinition;

namespace fontengine {
struct FontFileAccessor;
struct FontInstance;
} // namespace fontengine

struct EngineFont {
    // nextOutlineSegment's answers besides a curve (0).
    static constexpr int kMoveTo = 1;
    static constexpr int kEnd = 128;

    EngineFont() = default;
    ~EngineFont();
    EngineFont(const EngineFont&) = delete;
    EngineFont& operator=(const EngineFont&) = delete;

    fontengine::FontFileAccessor* accessor = nullptr;
    fontengine::FontInstance* instance = nullptr;
    bool ownsInstance = false;
    fontengine::GlyphScaler* scaler = nullptr;
    int32_t unitsPerEm = 0;
    fontengine::GlyphOutline outline {};
    uint32_t readPosition = 0;
    SPOINT pen {};
    // Flags word of the font area: 4 for a record around an open instance.
    uint32_t flags = 0;
    // A 24-bit key made from the instance's address.
    uint32_t fontKey = 0;
    // Per glyph, the smallest code that maps to it (0xFFFF for none); made
    // on first use by walking every code once.
    std::vector<uint16_t> glyphCodes;
    bool glyphCodesMade = false;
};

// A font character (kind 3, tag 91) around an open instance it does not own.
void initEngineFont(CharacterDefinition* record, fontengine::FontInstance* instance);
// The record's instance, opened on first use from a DefineFont4 record's
// embedded font (its client data set to the record); null when none.
fontengine::FontInstance* openFont(CharacterDefinition* record);
// The glyph of code, 0xFFFF without an instance, on an engine error or for
// glyph 0.
uint32_t glyphForChar(CharacterDefinition* record, uint32_t code);
// The smallest code below 0xFFFF that maps to glyph, 0xFFFF when none does
// (glyph 0 included) or the record has no instance.
uint32_t codeForGlyph(CharacterDefinition* record, uint32_t glyph);
fontengine::GlyphScaler* getGlyphScaler(CharacterDefinition* record);
// Outlines glyph under matrix (y flipped) into the record's buffer; false
// on an engine error.
bool beginGlyphOutline(CharacterDefinition* record, uint32_t glyph, const MATRIX& matrix);
// The next command of the outline: kMoveTo (curve->anchor2 the point), 0
// for a segment from the pen (a line or a quadratic), kEnd at the end.
// Points become twips, then go through matrix when given.
int nextOutlineSegment(CharacterDefinition* record, const MATRIX* matrix, ShapeCurve* curve);
// Walks glyph's outline at 1024 units (twips, y down), placed by matrix
// when given, each contour closed back to its start, since an open one
// would leave its fill unbounded: moveTo(point) begins a contour,
// segment(curve) continues it from the pen, lineBack(pen, start) closes
// one that ends away from its start. False when the font gives no outline
// or it holds nothing but moves.
template <class MoveTo, class Segment, class LineBack>
bool walkClosedGlyphOutline(CharacterDefinition* record, uint32_t glyph, const MATRIX* matrix,
    MoveTo&& moveTo, Segment&& segment, LineBack&& lineBack)
{
    MATRIX em;
    em.a = em.d = 0x4000000;
    if (!beginGlyphOutline(record, glyph, em))
        return false;
    ShapeCurve curve;
    SPOINT start {};
    SPOINT pen {};
    bool open = false;
    bool added = false;
    const auto close = [&] {
        if (open && (pen.x != start.x || pen.y != start.y))
            lineBack(pen, start);
        open = false;
    };
    for (int answer; (answer = nextOutlineSegment(record, matrix, &curve)) != EngineFont::kEnd;) {
        if (answer == EngineFont::kMoveTo) {
            close();
            start = pen = curve.anchor2;
            moveTo(pen);
            open = true;
            continue;
        }
        segment(curve);
        pen = curve.anchor2;
        added = true;
    }
    close();
    return added;
}
// Adds glyph of record to a node's render data in software: its outline at
// 1024 units (twips, y down) placed by matrix, each contour closed back to
// its start, fed to builder under the builder's current fill. False, and
// nothing added, when the font gives no outline.
bool addGlyphShape(CharacterDefinition* record, uint32_t glyph, const MATRIX& matrix, EdgeBuilder& builder);
// The 24-bit key of an instance address (a 64-bit integer hash).
uint32_t engineFontKey(const void* instance);
