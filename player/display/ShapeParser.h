// player/display/ShapeParser.h
//
// ShapeParser: decodes the style arrays and shape records of a shape or
// morph character (DefineShape 1 to 4, DefineMorphShape 1 and 2, glyph
// outlines) into fills and device-space curves, each time a node needs its
// render data; nothing is decoded when the definition is stored.
//
// Invariants:
//  1. Reads never leave the character's data: a shortage sets the reader's
//     sticky error flag, and the parser's own faults (an invalid fill type,
//     an index past its array, a position beyond the data) set its error
//     flag; error() tells both and decoding stops at the next check.
//  2. The fill table's entry 0 is none and entries 1..fillCount point at
//     the fill of each style; the line table's entry 0 is empty. Both
//     describe the style set in force (new styles replace them); a table
//     larger than the inline room is allocated, its size checked first.
//  3. Every fill the parser makes joins the colour list it was given (the
//     node's), or the parser's own list, which it frees; each style set
//     takes its own layer orders, in the order met.
//  4. Coordinates leave as device sub-pixels: the shape matrix already
//     holds the raster's sub-pixel scale.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/RasterRecordHooks.h"
#include "player/movie/BitReader.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CharacterDefinition;
class CorePlayer;
class DisplayList;
class RColor;
class SBitmapCore;
struct Scale9Mapping;
class ScanlineRasterizer;
class SharedDataBuffer;
class SObject;
class StrokeSink;

// Finds a character of the shape's movie by id (aliases followed), for
// bitmap fills; null when the movie has none with that id. bitmap gives a
// bitmap character's core (none when it has no image yet, or without the
// function).
struct CharacterLookup {
    const CharacterDefinition* (*find)(void* context, uint16_t id) = nullptr;
    void* context = nullptr;
    SBitmapCore* (*bitmap)(void* context, const CharacterDefinition* character) = nullptr;

    const CharacterDefinition* operator()(uint16_t id) const { return find ? find(context, id) : nullptr; }
    SBitmapCore* bitmapCore(const CharacterDefinition* character) const
    {
        return bitmap && character ? bitmap(context, character) : nullptr;
    }
};

class ShapeParser {
public:
    static constexpr int32_t kInlineFills = 256;
    static constexpr int32_t kInlineLines = 129;
    // readShapeRecord's answer for the end-of-shape record.
    static constexpr int32_t kEndOfShape = 128;
    // Non-edge record flags.
    static constexpr int32_t kMoveTo = 0x01;
    static constexpr int32_t kFill0 = 0x02;
    static constexpr int32_t kFill1 = 0x04;
    static constexpr int32_t kLineStyle = 0x08;
    static constexpr int32_t kNewStyles = 0x10;
    // Line style 2 flags word.
    static constexpr uint16_t kHasFill = 0x08;
    static constexpr uint16_t kNoHorizontalScale = 0x04;
    static constexpr uint16_t kNoVerticalScale = 0x02;
    static constexpr uint16_t kDefaultMiterLimit = 3 * 256;

    struct LineEntry {
        RColor* color = nullptr;
        // Device units.
        uint16_t width = 0;
        // 8.8, at least 1.0.
        uint16_t miterLimit = kDefaultMiterLimit;
        uint16_t flags = 0;
    };

    // A gradient or bitmap fill as decoded, kept so that its sampling
    // matrix can be refitted to its scale-9 cells once the edges are known.
    struct PatternFill {
        RColor* color = nullptr;
        // A gradient, or a bitmap fill that found its bitmap.
        bool isPattern = false;
        bool gradient = true;
        bool translucent = false;
        GradientFill gradientFill;
        BitmapFill bitmapFill;
    };

    // Over data from start to end (negative: no end of its own); a start
    // that is negative or beyond the data sets the player's abort flag and
    // the parser's error.
    ShapeParser(CorePlayer* player, DisplayList* list, SharedDataBuffer* data, int32_t start, int32_t end,
        const MATRIX& shapeMatrix);
    ~ShapeParser();
    ShapeParser(const ShapeParser&) = delete;
    ShapeParser& operator=(const ShapeParser&) = delete;

    // --- Decoding -------------------------------------------------------------------
    bool readStyles();
    // Decodes one fill style into color (none: decoded and dropped); a
    // gradient or bitmap style is described in pattern.
    bool readFillStyle(RColor* color, PatternFill* pattern);
    // An edge: its device curve (and, with a scale-9 mapping, the curve
    // through it in mapped), answering 0. A non-edge record: its changes
    // applied, answering its five flag bits, or kEndOfShape.
    int32_t readShapeRecord(ShapeCurve* curve, ShapeCurve* mapped);
    // The sampling matrix and translucency of a gradient or bitmap fill,
    // handed to its fill; cell, a scale-9 cell matrix, goes after the fill's
    // own matrix. Builds the fill's cache when caches are wanted.
    void prepareFill(PatternFill& pattern, const MATRIX* cell, bool buildCache);
    // g.sampling and g.pixelScale of a gradient style (its matrix and
    // spread) under shape, the node's device matrix with any cell applied
    // and, before version 7, the raster's scale divided out.
    static void sampleGradient(const MATRIX& shape, int32_t pixelScale, CorePlayer* player, GradientFill& g);
    // The sub-pixel factor a parser over list takes (rasterScale).
    static int32_t rasterScaleOf(const DisplayList* list);
    // An RGB (alpha 255) or RGBA colour as 0xAARRGGBB.
    uint32_t readRGBAWord();
    // Both morph style arrays, ending before endEdges (the position of the
    // end shape).
    bool readMorphStyles(int32_t endEdges);
    bool readMorphFillStyle(RColor* color, PatternFill* pattern);
    // The reader at the next whole byte, no bits kept.
    void align();
    // Recomputes every pattern fill's sampling matrix from the area its
    // edges cover against their scale-9 image.
    void refitScale9Fills();

    bool error() const { return m_error || m_reader.error(); }
    void fail() { m_error = true; }
    BitReader& reader() { return m_reader; }

    // --- Context ----------------------------------------------------------------------
    CorePlayer* player;
    DisplayList* displayList;
    // Bound to the fills when it has a pixel surface; may be none.
    ScanlineRasterizer* raster = nullptr;
    // The display list raster's sub-pixel factor; 4 without a list.
    int32_t rasterScale = 4;
    // The owning movie's version, the running content's, and whether the
    // player works in float matrices (running content of version 8 on).
    int32_t movieVersion = 0;
    int32_t runningVersion = 0;
    bool floatMatrices = false;
    CharacterLookup lookup;
    MATRIX matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    Scale9Mapping* scale9 = nullptr;
    // Strokes go here; none drops them.
    StrokeSink* strokes = nullptr;

    // --- Options ----------------------------------------------------------------------
    bool rgba = false;
    bool lineStyle2 = false;
    // Bitmap fills drawn smoothed even where the type says not.
    bool smoothingOverride = false;
    bool buildCaches = true;
    // Style indexes past their arrays become 0 without failing.
    bool lenient = false;
    bool nonZeroWinding = false;
    // Line colours are cleared as styles are read (clip mode, clipping
    // layers); with maskFill every fill entry points at it.
    bool dropLines = false;
    RColor* maskFill = nullptr;
    // The settled pieces of the edges go here instead of the node's list
    // (outlines without styles only).
    EdgeRecording* recording = nullptr;
    // Set by the shape driver when old content's 16-bit range cut a fill
    // edge (EdgeBuilder::leftOldRange).
    bool edgesLeftOldRange = false;

    // --- State --------------------------------------------------------------------------
    // Where new fills go: the node's list, or the parser's own.
    RColor** colorHead;
    uint32_t layerBase = 0;
    int32_t fillCount = 0;
    int32_t lineCount = 0;
    RColor** fills;
    LineEntry* lines;
    int32_t fillBits = 0;
    int32_t lineBits = 0;
    uint32_t fill0 = 0;
    uint32_t fill1 = 0;
    uint32_t line = 0;
    // The current point in twips, transformed, and through the mapping.
    SPOINT point;
    SPOINT devicePoint;
    SPOINT mappedPoint;
    std::vector<PatternFill> patterns;

private:
    RColor* newFill(uint32_t layer);
    bool ensureFillTable(int64_t entries);
    bool ensureLineTable(int64_t entries);
    bool readStyleCount(int32_t escapedFloor, int32_t* count);
    bool readAnyFillStyle(RColor* color, PatternFill* pattern, bool morph);
    bool readFillArray(bool morph, int64_t endEdges);
    bool readLineArray(bool morph, int64_t endEdges);
    // A decoded fill's sampling matrix and cache; pattern fills are kept.
    void finishFill(RColor* fill, PatternFill& pattern);
    void readMatrix(MATRIX* out);
    int32_t lineWidth(uint32_t width, uint16_t flags, bool morph) const;
    void applyColorTransform(GradientFill& gradient, bool* translucent) const;
    bool pastData() const;
    void moveTo(SPOINT p);
    void lineTo(SPOINT p, ShapeCurve* curve, ShapeCurve* mapped);
    bool checkIndex(uint32_t* index, int32_t count);

    BitReader m_reader;
    bool m_error = false;
    RColor* m_ownColors = nullptr;
    RColor* m_inlineFills[kInlineFills] = {};
    LineEntry m_inlineLines[kInlineLines];
    std::unique_ptr<RColor*[]> m_allocatedFills;
    std::unique_ptr<LineEntry[]> m_allocatedLines;
};

// Where a shape or morph tag's record body starts and what the tag's
// variant enables. data holds the tag body from the character id on.
struct ShapeTagLayout {
    int32_t bodyStart = 0;
    bool morph = false;
    bool rgba = false;
    bool lineStyle2 = false;
    // DefineShape4 and DefineMorphShape2: the flags byte; bit 2 asks for
    // non-zero winding.
    uint8_t shapeFlags = 0;
};
// False for a tag code that defines no shape or a body too short for its
// header fields.
bool locateShapeBody(
    int32_t tagCode, SharedDataBuffer* data, int32_t start, int32_t end, ShapeTagLayout* out);

// What a node's render data asks of a shape or morph definition.
struct ShapeDrawRequest {
    int32_t tagCode = 0;
    SharedDataBuffer* data = nullptr;
    // The tag body, from the character id.
    int32_t start = 0;
    int32_t end = -1;
    // The version of the movie that defined it.
    int32_t movieVersion = 0;
    MATRIX matrix;
    ColorTransform colorTransform;
    Scale9Mapping* scale9 = nullptr;
    bool clip = false;
    bool smoothingOverride = false;
    CharacterLookup lookup;
    StrokeSink* strokes = nullptr;
};
// Parses the definition into node's colors and edges (a morph at the
// node's ratio); false when the data is corrupt, after which the caller
// aborts the player's timelines.
// What the parse behind a build tells whoever keeps its data for moves:
// the parser's raster scale and movie version, which its gradients were
// sampled under, and whether old content's range cut a fill edge.
struct ShapeBuildNotes {
    int32_t rasterScale = 0;
    int32_t movieVersion = 0;
    bool edgesLeftOldRange = false;
};
bool buildCharacterEdges(
    SObject* node, CorePlayer* player, const ShapeDrawRequest& request, ShapeBuildNotes* notes = nullptr);

// A font tag's glyph offset table at the reader's position: glyphCount
// entries, 32-bit with font flag 0x08 else signed 16-bit, from the table
// start; every entry and the table's end must lie before the reader's end
// and the loaded data. False, with the reader's error set, otherwise.
bool validateGlyphOffsets(BitReader& reader, int32_t glyphCount, uint8_t fontFlags);
