// player/display/StaticTextGlyphs.h
//
// What the static-text services of SObject hand out: one record per glyph
// of a walk, the run information of a glyph, and the selection record of a
// static-text node (one byte per glyph, 0 not selected).
//
// Invariants:
//  1. A selection record's bytes cover exactly glyphCount glyphs and
//     selectedCount counts the non-zero ones.
//  2. A glyph matrix maps the font's units (an em of 1024, or 20480 for
//     DefineFont3) to the walk's target space.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

class SObject;
struct CharacterDefinition;

struct StaticGlyphInfo {
    SObject* node = nullptr;
    const CharacterDefinition* font = nullptr;
    uint32_t color = 0;
    uint32_t glyph = 0;
    int32_t indexInNode = 0;
    int32_t indexInRun = 0;
    int32_t height = 0;
    int32_t advance = 0;
    MATRIX matrix;
    // The pen in the text's own space (twips), and that space mapped to
    // the walk's target.
    SPOINT pen;
    MATRIX textMatrix;
    uint8_t selected = 0;
};

struct TextSelection {
    // A new record's colour: opaque-less yellow, 0xFFFFFF00.
    static constexpr uint32_t kDefaultColor = 0xFFFFFF00u;
    uint32_t color = kDefaultColor;
    std::vector<uint8_t> bytes;
    int32_t selectedCount = 0;
};

// The run information of one glyph, in pixels where the legacy object
// gives pixels. fontName is empty (hasFont false) for fonts without one.
struct StaticGlyphRunInfo {
    bool hasFont = false;
    std::string fontName;
    uint32_t color = 0;
    int32_t indexInRun = 0;
    double height = 0;
    double matrix[4] = { 0, 0, 0, 0 };
    double tx = 0;
    double ty = 0;
    bool selected = false;
    bool hasCorners = false;
    // (left, bottom), (right, bottom), (right, top), (left, top), mapped.
    double corners[4][2] = {};
};

// One text record of a static-text character as read: the state after its
// fields (font, colour, pen, height) and its glyphs (index, advance). font
// is the record the last font id names (any kind, null when missing).
struct StaticTextRecord {
    bool namesFont = false;
    bool setsColor = false;
    bool setsX = false;
    const CharacterDefinition* font = nullptr;
    uint32_t color = 0xFF000000u;
    int32_t x = 0;
    int32_t y = 0;
    int32_t height = 0;
    std::vector<std::pair<uint32_t, int32_t>> glyphs;
};
struct StaticTextHeader {
    MATRIX textMatrix;
    int32_t glyphBits = 0;
    int32_t advanceBits = 0;
};
enum class StaticTextWalk { Done, Stopped, Failed };
// Reads text's records one by one into visit (false stops); the pen moves
// on by each record's advances. Failed for bit counts above 32 and data
// that runs out.
template <typename Visit>
StaticTextWalk forEachTextRecord(const CharacterDefinition* text, StaticTextHeader* header, Visit&& visit);
StaticTextWalk readTextRecords(const CharacterDefinition* text, StaticTextHeader* header,
    bool (*visit)(const StaticTextRecord& record, void* data), void* data);
template <typename Visit>
StaticTextWalk forEachTextRecord(const CharacterDefinition* text, StaticTextHeader* header, Visit&& visit)
{
    return readTextRecords(
        text, header,
        [](const StaticTextRecord& record, void* data) { return (*static_cast<Visit*>(data))(record); },
        &visit);
}

// Where glyph's shape records start inside font's data (font->data), from
// the font's offset table; -1 when the table cannot give one.
int64_t fontGlyphShapeOffset(const CharacterDefinition* font, uint32_t glyph);
// The character code of glyph from the font's code table (one byte a
// glyph, two with wide codes); -1 when the table cannot give it.
int32_t glyphCharacterCode(const CharacterDefinition* font, uint32_t glyph);

// The glyph box of glyph of font in font units: x from 0 to its advance, y
// from -ascent to descent; false without a layout table.
bool fontGlyphBox(const CharacterDefinition* font, uint32_t glyph, SRECT* out);

// The highlight of a selected glyph drawn at text height height (twips):
// its glyph box grown by 32 twips of the text's space on every side, in
// font units (the glyph matrix scales them); false without a box.
bool glyphHighlightBox(const CharacterDefinition* font, uint32_t glyph, int32_t height, SRECT* out);

// Unites into bounds the highlights of node's selected glyphs under matrix
// (a node's transformed bounds cover what its selection draws).
void addSelectedGlyphBounds(SObject* node, const MATRIX& matrix, SRECT* bounds);
