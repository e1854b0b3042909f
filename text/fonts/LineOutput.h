// text/fonts/LineOutput.h
//
// A composed line in visual order. emitLine walks a range of a GlyphBuffer
// by its bidi levels and tells a LineVisitor every glyph (font, size,
// position, rotation), graphic and group (with its own nested line), and
// every cluster with its left, centre and right edges, text offsets and
// word boundaries. A line outlives its paragraph's buffer, so the walk is
// recorded once into a LineStream and replayed to any visitor later.
//
// Positions are layout units (points x 2048) along the line (x) and across
// it (y). Records from trailingStart on are the line's trailing part: they
// are ordered at the paragraph's level, so trailing spaces of a
// right-to-left line stand at its left.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct GlyphBuffer;

// Six optional operations, in this order; a null one is skipped.
struct LineVisitor {
    void (*glyph)(LineVisitor* visitor, void* font, uint32_t glyphIndex, int32_t fontSize,
        const void* clientData, int32_t x, int32_t y, uint32_t rotation);
    void (*graphic)(LineVisitor* visitor, uint32_t glyphValue, const void* clientData, int32_t x, int32_t y,
        uint32_t rotation);
    // Its result is handed to the matching runEnd.
    int64_t (*runBegin)(LineVisitor* visitor, int64_t reserved, int32_t x, int32_t y, uint32_t rotation,
        int32_t ascent, int32_t descent);
    void (*runEnd)(LineVisitor* visitor, int64_t value);
    void (*marker)(LineVisitor* visitor, int32_t flag);
    void (*cluster)(LineVisitor* visitor, int32_t xLeft, int32_t xCenter, int32_t xRight, int32_t offsetLeft,
        int32_t offsetRight, int32_t wordBoundaryLeft, int32_t wordBoundaryRight, int32_t level);
};

void emitLine(GlyphBuffer* buffer, int32_t first, int32_t trailingStart, int32_t end, LineVisitor* visitor);

// A recorded line: opcode bytes and 64-bit operands.
struct LineStream {
    FontAllocator* allocator;
    uint8_t* ops;
    int32_t opCount;
    int32_t opCapacity;
    uint64_t* operands;
    int32_t operandCount;
    int32_t operandCapacity;
    int32_t recordCount; // the line's records, which size the arrays
    int64_t geometry; // the caller's line geometry, kept with the stream
};

// Opcodes of a stream.
enum LineOp : uint8_t {
    LineOpEnd = 0,
    LineOpFont = 1,
    LineOpFontSize = 2,
    LineOpY = 3,
    LineOpRotation = 4,
    LineOpClientData = 5,
    LineOpClusterLeft = 6,
    LineOpClusterCentre = 7,
    LineOpClusterRight = 8,
    LineOpOffsetLeft = 9,
    LineOpOffsetRight = 10,
    LineOpClusterWords = 11,
    LineOpGraphic = 12,
    LineOpRunBegin = 13,
    LineOpRunEnd = 14,
    LineOpCluster = 15,
    LineOpMarker0 = 16,
    LineOpMarker1 = 17,
    LineOpGlyph = 18,
    LineOpShortGlyph = 19, // 19 + glyph index, for indices up to 236
};

constexpr uint32_t kLineShortGlyphs = 256 - LineOpShortGlyph; // 237

// Null with error kind 1 in the buffer when the stream cannot be made; a
// failure later truncates the stream (still ended) and sets the error.
LineStream* recordLine(
    GlyphBuffer* buffer, int32_t first, int32_t trailingStart, int32_t end, int64_t lineGeometry);
void replayLine(const LineStream* stream, LineVisitor* visitor);
void freeLineStream(FontAllocator* allocator, LineStream* stream);

} // namespace fontengine
