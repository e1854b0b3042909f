// text/fonts/CffGlyphPath.h
//
// The path between the Type 2 interpreter and an outline sink. It takes
// absolute font-unit path operations, offsets each segment sideways when
// stems are darkened or emboldened, joins the offset segments at their
// intersections, maps y through the current hint map, applies the rest of
// the transform and emits device segments one element late, so the join
// with the next element is known before an element is emitted.
//
// Contour states: moveIsPending (waiting for the first drawing operation)
// -> pathIsOpen (elements queued and emitted one late) -> pathIsClosing
// (during the synthetic closing line) -> moveIsPending. Every contour is
// closed: one drawn without a final line gets one back to its start,
// mapped with the hint map that was current at its move.
#pragma once

#include "text/fonts/CffHints.h"

namespace fontengine {

struct CffPoint {
    int32_t x, y;
};

struct GlyphPath {
    CffSizeState* state;
    OutlineSink* sink;
    HintMap hintMap;
    HintMap firstHintMap;
    HintMap initialHintMap;
    FontArray* moves;
    int32_t scaleX, shear, scaleY;
    int32_t offsetX, offsetY;
    FontArray* hStems;
    FontArray* vStems;
    HintMask* mask;
    int32_t origin;
    int32_t darken;
    int32_t xOffset, yOffset;
    int32_t miterLimit;
    int32_t snapThreshold;
    int32_t moveIsPending, pathIsOpen, pathIsClosing, elemIsQueued;
    CffPoint currentCS, start, currentDS, offsetStart0, offsetStart1;
    int32_t queuedKind; // OutlineLine or OutlineCubic
    CffPoint queued[4];
};

void glyphPathInit(GlyphPath* path, CffSizeState* state, OutlineSink* sink, FontArray* moves,
    FontArray* hStems, FontArray* vStems, HintMask* mask, int32_t offsetX, int32_t offsetY);
void glyphPathMoveTo(GlyphPath* path, int32_t x, int32_t y);
void glyphPathLineTo(GlyphPath* path, int32_t x, int32_t y);
void glyphPathCurveTo(
    GlyphPath* path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
void glyphPathClose(GlyphPath* path);
// The device point of a font-unit point under map.
CffPoint glyphPathHintPoint(GlyphPath* path, HintMap* map, CffPoint p);

} // namespace fontengine
