// player/display/EdgeBuilder.h
//
// EdgeBuilder: turns the quadratic curves of shapes, drawings and glyph
// outlines into the raster's edge records (RasterRecordHooks.h), each
// pointing at the fills on its two sides.
//
// Invariants of what it emits, outside graphics extraction:
//  1. Every edge runs downwards (y1 <= y2) and its direction byte says
//     whether it was flipped (255) or kept (1).
//  2. Every curve is monotonic in y and spans at most 256 units in y (and,
//     for content of version 8 on, in x); no edge is horizontal.
//  3. Content below version 13 keeps every coordinate inside -32768..32767,
//     the range of its old 16-bit records.
// While graphics are read back as data, curves go out as given.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <vector>

class CorePlayer;
class DisplayList;
class RColor;
class RenderTarget;
struct REdge;

// A quadratic from anchor1 through control to anchor2; a straight segment
// has its control point at the anchors' midpoint and isLine set.
struct ShapeCurve {
    SPOINT anchor1;
    SPOINT control;
    SPOINT anchor2;
    bool isLine = false;

    // The straight segment from a to b, control ((a + b) >> 1).
    static ShapeCurve line(SPOINT a, SPOINT b);
};

// A piece of an outline as the builder settles it before emitting it:
// downward, monotonic and small enough for the raster. Emitting it again at
// the depth it was settled at, moved by whole units, gives the edges the
// moved outline would have given: every step up to here works on
// differences of coordinates, and only the emitting reads them whole.
struct EdgePiece {
    ShapeCurve curve;
    uint8_t direction = 1;
    uint8_t depth = 0;
    uint8_t fillMode = 0;
    // Which sides had a fill; an outline of one fill has it on both.
    bool hasFill0 = false;
    bool hasFill1 = false;
};

// What a recording builder keeps instead of emitting.
struct EdgeRecording {
    std::vector<EdgePiece> pieces;
    // The largest magnitude of any coordinate of the curves given, which
    // bounds every point the pieces were made from.
    int64_t extent = 0;
};

class EdgeBuilder {
public:
    // Flag word: bit 0 tracks bounds only (no edges); bit 1 the second
    // bounds of gradient and bitmap fills; bit 2 their first bounds; bit 3
    // the first bounds of every fill.
    static constexpr uint32_t kTrackOnly = 0x1;
    static constexpr uint32_t kTrackStrokeBounds = 0x2;
    static constexpr uint32_t kTrackPatternBounds = 0x4;
    static constexpr uint32_t kTrackAllBounds = 0x8;
    // Halving stops here: a curve that needs more is dropped.
    static constexpr int32_t kMaxSplitDepth = 16;

    // Content level from the player's running content, identity matrix in
    // the player's form, the target's display list, the chain head.
    void init(CorePlayer* player, RenderTarget* target, REdge** head);
    void init(CorePlayer* player, DisplayList* list, REdge** head);

    void addCurve(const ShapeCurve& curve);
    // Emits a recorded piece moved by offset with fill on the sides it had;
    // the caller keeps every coordinate inside the int32 range.
    void replay(const EdgePiece& piece, SPOINT offset, RColor* fill);
    bool extractingGraphics() const;

    int32_t contentLevel = 0;
    uint32_t flags = 0;
    MATRIX matrix;
    bool useMatrix = false;
    RColor* fill0 = nullptr;
    RColor* fill1 = nullptr;
    uint8_t fillMode = 0;
    uint16_t layer = 0;
    REdge** head = nullptr;
    CorePlayer* player = nullptr;
    DisplayList* displayList = nullptr;
    int32_t recursion = 0;
    // With a recording, settled pieces go there instead of becoming edges;
    // it takes no bounds (flags must be 0) and no extraction.
    EdgeRecording* recording = nullptr;
    // Set once a 16-bit range rule of content before version 13 dropped,
    // split or pulled in a curve: the edges then depend on where the
    // curves lay, not only on their differences.
    bool leftOldRange = false;

private:
    // Inside the halving of a very long curve whose pieces all fit the
    // raster's span: pieces flat to a quarter unit go out as their chords.
    bool m_inHugeCurve = false;

    void addMonotonic(const ShapeCurve& curve, uint8_t direction);
    void emit(const ShapeCurve& curve, uint8_t direction);
    void emitWithinOldRange(const ShapeCurve& curve, uint8_t direction);
    void put(const ShapeCurve& curve, uint8_t direction);
    void trackBounds(const ShapeCurve& curve);
    // Adds both halves one level deeper (oldRange: through the 16-bit
    // range rules only); false, dropping the curve, past the depth limit.
    bool splitAt(const ShapeCurve& curve, int32_t t, uint8_t direction, bool oldRange);
};

// The exact bounds of the curve.
SRECT curveBounds(const ShapeCurve& curve);

// The two halves of curve at t (16.16, 0..65536).
void splitCurve(const ShapeCurve& curve, int32_t t, ShapeCurve* first, ShapeCurve* second);

// One straight edge from a to b with fill on its side and fillMode; with
// a builder the line goes to it. Otherwise an edge is made, upper point
// first, unless the line is horizontal while the list is not extracting
// graphics.
void addLineEdge(SPOINT from, SPOINT to, RColor* fill, uint8_t fillMode, DisplayList* list, REdge** chain,
    EdgeBuilder* builder, CorePlayer* player);

// The outline of a video frame: the four sides between corners (in order)
// as lines with the clip fill mode.
void addVideoRectEdges(
    const SPOINT corners[4], RColor* fill, DisplayList* list, REdge** chain, CorePlayer* player);

// Whether list (or, without one, the player's main list) reads graphics
// back as data: its first two extraction bytes, or the main list's third.
bool isExtractingGraphics(const DisplayList* list, CorePlayer* player);
