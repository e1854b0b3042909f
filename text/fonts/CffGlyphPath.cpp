// text/fonts/CffGlyphPath.cpp
#include "text/fonts/CffGlyphPath.h"

#include <cstddef>
#include <cstring>

namespace fontengine {

namespace {

// The sum is taken in 64 bits and clamped, because a point near the int32 limit plus a darkening
// offset could otherwise overflow.
CffPoint add(CffPoint a, CffPoint b)
{
    return { fontClamp32(int64_t(a.x) + b.x), fontClamp32(int64_t(a.y) + b.y) };
}

bool same(CffPoint a, CffPoint b)
{
    return a.x == b.x && a.y == b.y;
}

// Builds map from the current mask, or, with hinting off, only marks it
// valid: an unhinted map is the nominal scale whatever its edges.
void rebuild(GlyphPath* path, HintMap* map)
{
    // With hinting off both flags must be set by hand. Without isValid, pushMove would restart the
    // contour through glyphPathMoveTo, and a mask left new would make each later element ask for
    // another rebuild.
    if (path->state->hinting) {
        hintMapBuild(map, path->hStems, path->vStems, path->mask, path->origin, false);
    } else {
        map->isValid = 1;
        path->mask->isNew = 0;
    }
}

// Only the sign of the sum is read; a glyph of millions of segments may
// wrap it but must not overflow.
void addArea(GlyphPath* path, int64_t area)
{
    path->sink->area = int64_t(uint64_t(path->sink->area) + uint64_t(area));
}

// The sideways offset of the segment from (x1, y1) to (x2, y2), by its
// direction, so that stems grow outwards whichever way they are drawn.
CffPoint computeOffset(GlyphPath* path, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!path->darken)
        return { 0, 0 };
    // The area uses the direction as drawn, before the reversal below, so the sum reflects the
    // real winding of the outline. With darkening off nothing is accumulated.
    addArea(path, windingAccumulate(x1, y1, x2, y2) >> 16);
    int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    if (path->state->reverseWinding) {
        dx = -dx;
        dy = -dy;
    }
    const int32_t X = path->xOffset, Y = path->yOffset;
    const int64_t ady = dy < 0 ? -dy : dy;
    // Rightward segments. A nearly flat one stays in place, a steep one moves by the full X and Y,
    // and one in between by 0.7 X and 0.3 Y. For dx = 10, dy = 3 is flat (10 > 6) and dy = 8 is in
    // between (10 <= 16, 8 <= 20). A zero-length segment also ends up in between.
    if (dx >= 0) {
        if (dx > 2 * ady)
            return { 0, 0 };
        if (dy >= 0)
            return dy > 2 * dx ? CffPoint { X, Y } : CffPoint { fixMul(45875, X), fixMul(19661, Y) };
        return -dy > 2 * dx ? CffPoint { -X, Y } : CffPoint { fixMul(-45874, X), fixMul(19661, Y) };
    }
    // Leftward segments mirror this with larger vertical shifts: 2Y when nearly flat and 1.7 Y in
    // between. Opposite horizontal edges therefore separate by 2Y in total while the rightward one
    // keeps its height. Steep segments get the same offset as above, so nothing jumps where dx
    // changes sign.
    if (-dx > 2 * ady)
        return { 0, fontClamp32(2 * int64_t(Y)) };
    if (dy >= 0)
        return dy > -2 * dx ? CffPoint { X, Y } : CffPoint { fixMul(45875, X), fixMul(111411, Y) };
    return -dy > -2 * dx ? CffPoint { -X, Y } : CffPoint { fixMul(-45874, X), fixMul(111411, Y) };
}

// Takes 1 to 3 points that are already in device space. The segment starts at currentDS, which
// then advances to the last point, so consecutive segments always connect.
void emit(GlyphPath* path, OutlineCallback callback, int32_t kind, const CffPoint* points, int32_t count)
{
    OutlineSegment segment = {};
    segment.kind = kind;
    segment.x0 = path->currentDS.x;
    segment.y0 = path->currentDS.y;
    int32_t* slots[3][2]
        = { { &segment.x1, &segment.y1 }, { &segment.x2, &segment.y2 }, { &segment.x3, &segment.y3 } };
    for (int32_t i = 0; i < count; ++i) {
        *slots[i][0] = points[i].x;
        *slots[i][1] = points[i].y;
    }
    callback(path->sink, &segment);
    path->currentDS = points[count - 1];
}

void pushMove(GlyphPath* path, CffPoint p0)
{
    // No map is ready if drawing begins without a prior move. The path is not open yet, so this
    // call emits nothing and only prepares the maps.
    if (!path->hintMap.isValid)
        glyphPathMoveTo(path, path->start.x, path->start.y);
    const CffPoint mapped = glyphPathHintPoint(path, &path->hintMap, p0);
    emit(path, path->sink->moveTo, OutlineMove, &mapped, 1);
    // Kept unhinted, in font units, so that glyphPathClose can join the last element to the first
    // one.
    path->offsetStart0 = p0;
}

// The meeting point of line (a0, a1) with line (b0, b1), or false when they
// are parallel or meet beyond the miter limit.
bool intersect(GlyphPath* path, CffPoint a0, CffPoint a1, CffPoint b0, CffPoint b1, CffPoint* out)
{
    // Dividing by 32 with rounding keeps the cross products small. The factor appears equally in
    // numerator and denominator, so it cancels in s.
    auto scaled = [](int64_t c) { return fontClamp32((c + 16) >> 5); };
    const int32_t ux = scaled(int64_t(a1.x) - a0.x), uy = scaled(int64_t(a1.y) - a0.y);
    const int32_t vx = scaled(int64_t(b1.x) - b0.x), vy = scaled(int64_t(b1.y) - b0.y);
    const int32_t wx = scaled(int64_t(b0.x) - a0.x), wy = scaled(int64_t(b0.y) - a0.y);
    const int32_t denominator = fontClamp32(int64_t(fixMul(ux, vy)) - fixMul(uy, vx));
    if (denominator == 0)
        return false;
    // s is the position along line a, 0 at a0 and 1 at a1. For a from (0,0) to (100,0) and b from
    // (110,10) to (110,110), s = 110 * 100 / (100 * 100) = 1.1, and the lines meet at (110,0).
    const int32_t s = fixDiv(fontClamp32(int64_t(fixMul(wx, vy)) - fixMul(wy, vx)), denominator);
    CffPoint p = { fontClamp32(a0.x + int64_t(fixMul(s, fontClamp32(int64_t(a1.x) - a0.x)))),
        fontClamp32(a0.y + int64_t(fixMul(s, fontClamp32(int64_t(a1.y) - a0.y)))) };
    const int32_t snap = path->snapThreshold;
    auto near = [snap](int32_t a, int32_t b) {
        return (int64_t(a) - b < 0 ? int64_t(b) - a : int64_t(a) - b) < snap;
    };
    // Rounding in s can push the point slightly off an exactly vertical or horizontal line, so it
    // is put back on that line's coordinate. If both lines qualify on one axis, b wins.
    if (a0.x == a1.x && near(p.x, a0.x))
        p.x = a0.x;
    if (a0.y == a1.y && near(p.y, a0.y))
        p.y = a0.y;
    if (b0.x == b1.x && near(p.x, b0.x))
        p.x = b0.x;
    if (b0.y == b1.y && near(p.y, b0.y))
        p.y = b0.y;
    // The limit applies per axis, measured from the middle of the gap between a1 and b0. In the
    // example above the middle is (105,5), so the point is 5 away on both axes and passes with a
    // limit of 5 or more.
    const int64_t midX = (int64_t(a1.x) + b0.x) / 2, midY = (int64_t(a1.y) + b0.y) / 2;
    const int64_t limit = path->miterLimit;
    if (p.x - midX > limit || midX - p.x > limit || p.y - midY > limit || midY - p.y > limit)
        return false;
    *out = p;
    return true;
}

// Emits the queued element, which had to wait because its end depends on the offset of its
// successor. Differing offsets leave a gap between prevEnd and nextP0; it is closed by moving both
// to the meeting point or, failing that, by a connecting line.
void pushPrevElem(GlyphPath* path, HintMap* map, CffPoint* nextP0, CffPoint nextP1, bool closing)
{
    const bool cubic = path->queuedKind == OutlineCubic;
    CffPoint& prevEnd = path->queued[cubic ? 3 : 1];
    const CffPoint prevBefore = path->queued[cubic ? 2 : 0];
    bool useIntersection = false;
    CffPoint meeting = {};
    if (!same(prevEnd, *nextP0) && intersect(path, prevBefore, prevEnd, *nextP0, nextP1, &meeting)) {
        prevEnd = meeting;
        useIntersection = true;
    }
    // The contour's start was mapped through firstHintMap. The closing line uses the same map so
    // that it lands on that start even if the hints changed on the way.
    HintMap* lineMap = closing ? &path->firstHintMap : map;
    if (cubic) {
        const CffPoint points[3] = { glyphPathHintPoint(path, map, path->queued[1]),
            glyphPathHintPoint(path, map, path->queued[2]), glyphPathHintPoint(path, map, path->queued[3]) };
        emit(path, path->sink->cubicTo, OutlineCubic, points, 3);
    } else {
        const CffPoint end = glyphPathHintPoint(path, lineMap, path->queued[1]);
        if (!same(end, path->currentDS))
            emit(path, path->sink->lineTo, OutlineLine, &end, 1);
    }
    // When closing, the line is needed even after a successful intersection: the contour's move
    // has already been emitted at the old start and cannot be shifted to the meeting point.
    if (!useIntersection || closing) {
        const CffPoint join = glyphPathHintPoint(path, lineMap, *nextP0);
        if (!same(join, path->currentDS))
            emit(path, path->sink->lineTo, OutlineLine, &join, 1);
    }
    if (useIntersection)
        *nextP0 = meeting;
    path->elemIsQueued = 0;
}

// Steps 3 and 4 of every drawing operation: the pending move, then the
// element queued before this one.
void startElement(GlyphPath* path, CffPoint* p0, CffPoint p1)
{
    // The move comes first because pushMove sets currentDS, from which the first segment starts.
    // p1 is saved as the far end of the first element, giving glyphPathClose a direction to
    // intersect with.
    if (path->moveIsPending) {
        pushMove(path, *p0);
        path->moveIsPending = 0;
        path->pathIsOpen = 1;
        path->offsetStart1 = p1;
    }
    if (path->elemIsQueued)
        pushPrevElem(path, &path->hintMap, p0, p1, false);
}

// Queues the element (its points offset, in font units), rebuilds the hint
// map when the mask changed, and moves the pen to end.
void queueElement(GlyphPath* path, int32_t kind, const CffPoint* points, bool newHintMap, CffPoint end)
{
    path->queuedKind = kind;
    for (int32_t i = 0; i < (kind == OutlineCubic ? 4 : 2); ++i)
        path->queued[i] = points[i];
    path->elemIsQueued = 1;
    // The rebuild must follow startElement, which has just emitted the previous element through
    // the old map. The element queued here will be mapped through the new one.
    if (newHintMap)
        rebuild(path, &path->hintMap);
    path->currentCS = end;
}

} // namespace

void glyphPathInit(GlyphPath* path, CffSizeState* state, OutlineSink* sink, FontArray* moves,
    FontArray* hStems, FontArray* vStems, HintMask* mask, int32_t offsetX, int32_t offsetY)
{
    // The three hint maps' edges (some 11 KB, most of the path) are read
    // only below each map's count, which hintMapInit clears, so they are
    // left as the last glyph wrote them.
    constexpr size_t kEdges = offsetof(HintMap, edges), kMapEnd = sizeof(HintMap);
    static_assert(kEdges + sizeof(HintMap::edges) + alignof(HintMap) > kMapEnd, "the edges end the map");
    auto* bytes = reinterpret_cast<uint8_t*>(path);
    // The ranges below rely on hintMap, firstHintMap and initialHintMap being declared in that
    // order. If they were reordered, to - from would wrap to a huge size.
    auto zero = [bytes](size_t from, size_t to) { std::memset(bytes + from, 0, to - from); };
    zero(0, offsetof(GlyphPath, hintMap) + kEdges);
    zero(offsetof(GlyphPath, hintMap) + kMapEnd, offsetof(GlyphPath, firstHintMap) + kEdges);
    zero(offsetof(GlyphPath, firstHintMap) + kMapEnd, offsetof(GlyphPath, initialHintMap) + kEdges);
    zero(offsetof(GlyphPath, initialHintMap) + kMapEnd, sizeof(GlyphPath));
    path->state = state;
    path->sink = sink;
    path->moves = moves;
    path->scaleX = state->concatenated.a;
    path->shear = state->concatenated.c;
    path->scaleY = state->concatenated.d;
    path->offsetX = offsetX;
    path->offsetY = offsetY;
    path->hStems = hStems;
    path->vStems = vStems;
    path->mask = mask;
    path->origin = 0;
    path->darken = state->darkeningActive;
    path->xOffset = state->darkenX;
    path->yOffset = state->darkenY;
    const int32_t ax = path->xOffset < 0 ? -path->xOffset : path->xOffset;
    const int32_t ay = path->yOffset < 0 ? -path->yOffset : path->yOffset;
    // Twice the larger offset by magnitude: -3 and 2 give a limit of 6.
    path->miterLimit = fontClamp32(2 * int64_t(ax > ay ? ax : ay));
    path->snapThreshold = 6554;
    path->moveIsPending = 1;
    hintMapInit(&path->initialHintMap, state, nullptr, moves, state->blues.scale);
    hintMapInit(&path->hintMap, state, &path->initialHintMap, moves, state->blues.scale);
    hintMapInit(&path->firstHintMap, state, &path->initialHintMap, moves, state->blues.scale);
}

CffPoint glyphPathHintPoint(GlyphPath* path, HintMap* map, CffPoint p)
{
    const CffSizeState* s = path->state;
    // Only y passes through the hint map; x is scaled and sheared linearly. Rotation and the
    // offset come afterwards, since the hints apply to unrotated heights.
    const int32_t x = fontClamp32(int64_t(fixMul(path->scaleX, p.x)) + fixMul(path->shear, p.y));
    const int32_t y = hintMapMap(map, p.y);
    // Unrotated, the products by one and zero below are x, y and 0 exactly.
    if (s->rxx == 0x10000 && s->ryy == 0x10000 && s->rxy == 0 && s->ryx == 0)
        return { fontClamp32(int64_t(x) + path->offsetX), fontClamp32(int64_t(y) + path->offsetY) };
    return { fontClamp32(int64_t(fixMul(s->rxx, x)) + fixMul(s->rxy, y) + path->offsetX),
        fontClamp32(int64_t(fixMul(s->ryx, x)) + fixMul(s->ryy, y) + path->offsetY) };
}

void glyphPathMoveTo(GlyphPath* path, int32_t x, int32_t y)
{
    // The old contour must be closed before start is overwritten, because the closing line runs to
    // the old start, and before the rebuild, so that it still uses the old hints.
    glyphPathClose(path);
    path->start = path->currentCS = { x, y };
    path->moveIsPending = 1;
    if (!path->hintMap.isValid || path->mask->isNew)
        rebuild(path, &path->hintMap);
    // Kept for the contour's closing line, which maps through the edges in
    // use only: the rest of the array is not copied.
    const HintMap& map = path->hintMap;
    const uint32_t used = map.count < kMaxHintEdges ? map.count : kMaxHintEdges;
    std::memcpy(
        static_cast<void*>(&path->firstHintMap), &map, offsetof(HintMap, edges) + used * sizeof(HintEdge));
}

void glyphPathLineTo(GlyphPath* path, int32_t x, int32_t y)
{
    // A mask change seen while closing belongs to the next contour, so it is left for
    // glyphPathMoveTo to act on. Otherwise even a zero-length line is queued when the mask is new,
    // because queueing is what triggers the rebuild.
    const bool newHintMap = path->mask->isNew && !path->pathIsClosing;
    if (x == path->currentCS.x && y == path->currentCS.y && !newHintMap)
        return;
    const CffPoint offset = computeOffset(path, path->currentCS.x, path->currentCS.y, x, y);
    CffPoint p0 = add(path->currentCS, offset);
    const CffPoint p1 = add({ x, y }, offset);
    startElement(path, &p0, p1);
    // Built only now because startElement may have moved p0 to the intersection with the previous
    // element.
    const CffPoint points[2] = { p0, p1 };
    queueElement(path, OutlineLine, points, newHintMap, { x, y });
}

void glyphPathCurveTo(GlyphPath* path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    // The first two points take the offset of the first control leg and the last two that of the
    // final leg. The middle leg has no offset of its own, so its area is added separately.
    const CffPoint offset1 = computeOffset(path, path->currentCS.x, path->currentCS.y, x1, y1);
    const CffPoint offset3 = computeOffset(path, x2, y2, x3, y3);
    if (path->darken)
        addArea(path, windingAccumulate(x1, y1, x2, y2) >> 16);
    CffPoint p0 = add(path->currentCS, offset1);
    const CffPoint p1 = add({ x1, y1 }, offset1);
    startElement(path, &p0, p1);
    const CffPoint points[4] = { p0, p1, add({ x2, y2 }, offset3), add({ x3, y3 }, offset3) };
    queueElement(path, OutlineCubic, points, path->mask->isNew, { x3, y3 });
}

void glyphPathClose(GlyphPath* path)
{
    if (path->pathIsOpen) {
        // A square drawn with three lines gets its fourth here, which pushes out the third. The
        // fourth is then emitted against the saved first element. If the pen is already at the
        // start, no line is added and the element still queued is the one joined.
        path->pathIsClosing = 1;
        glyphPathLineTo(path, path->start.x, path->start.y);
        if (path->elemIsQueued) {
            CffPoint first = path->offsetStart0;
            pushPrevElem(path, &path->hintMap, &first, path->offsetStart1, true);
        }
    }
    // The flags are reset even when nothing was open, so a move without drawing leaves no trace in
    // the output.
    path->moveIsPending = 1;
    path->pathIsOpen = 0;
    path->pathIsClosing = 0;
    path->elemIsQueued = 0;
}

} // namespace fontengine
