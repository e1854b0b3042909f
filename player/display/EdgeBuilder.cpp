// player/display/EdgeBuilder.cpp: curves into downward, monotonic edges.
#include "player/display/EdgeBuilder.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr uint8_t kKept = 1;
constexpr uint8_t kFlipped = 255;
// A curve taller (or, from version 8, wider) than this is halved: the
// raster's reciprocal tables step curves up to this size.
constexpr int64_t kMaxCurveSpan = 256;
// Lines of content up to version 12 step in 16.16 and are halved beyond.
constexpr int64_t kMaxOldLineSpan = 0x8000;
// More than the halves' rounding can move a piece's rows on the way down
// to the depth limit.
constexpr int64_t kRoundingMargin = 256;
// What one halving's rounding can take off a piece's span: each of its
// two roundings moves a point by at most a unit from where exact halving
// would put it, so a point strays 2 units a level, a span twice that.
constexpr int64_t kRoundingPerLevel = 4;
// A curve spanning more than this (16,384 pixels at the finest raster
// scale, far beyond what content draws) is halved down to kMaxCurveSpan
// into up to 2^16 edges: where halving would keep every piece, its pieces
// flat to a quarter unit go out as their chords instead, which the raster
// steps at any length.
constexpr int64_t kHugeCurveSpan = kMaxCurveSpan << 10;
// A control point this close outside the anchors' rows is pulled onto them.
constexpr int64_t kClampSlack = 2;
// Content below version 13 keeps its coordinates in 16 bits; beyond
// these a curve is moved, dropped or split.
constexpr int32_t kOldLow = -32640;
constexpr int32_t kOldHigh = 32639;

uint8_t flip(uint8_t direction)
{
    return direction == kKept ? kFlipped : kKept;
}

// Rounded half up by an arithmetic shift: a division truncates towards
// zero, which put a split point a unit off wherever the leg runs towards
// smaller coordinates (a pixel at raster scale 1).
int32_t lerp(int32_t from, int32_t to, int32_t t)
{
    return saturateInt32(from + (((int64_t(to) - from) * t + 0x8000) >> 16));
}

SPOINT lerp(SPOINT from, SPOINT to, int32_t t)
{
    return SPOINT { lerp(from.x, to.x, t), lerp(from.y, to.y, t) };
}

// round(n * 65536 / d) for d != 0, saturated at the int32 limits.
int32_t fixedRatio(int64_t n, int64_t d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const long double q = std::floor((static_cast<long double>(n) * 65536.0L) / d + 0.5L);
    if (q >= 2147483647.0L)
        return 2147483647;
    if (q <= -2147483648.0L)
        return -2147483647 - 1;
    return int32_t(q);
}

// The exact extent of a quadratic along one axis.
void quadraticRange(int32_t a, int32_t c, int32_t b, int32_t* low, int32_t* high)
{
    *low = std::min(a, b);
    *high = std::max(a, b);
    const int64_t denominator = int64_t(a) - 2 * int64_t(c) + b;
    if (denominator == 0)
        return;
    const double t = double(int64_t(a) - c) / double(denominator);
    if (t <= 0 || t >= 1)
        return;
    const double value = (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b;
    const int32_t v = saturateInt32(int64_t(std::floor(value)));
    *low = std::min(*low, v);
    *high = std::max(*high, saturateInt32(int64_t(std::ceil(value))));
}

// The least span along one axis of any piece left after halving a curve
// whose control polygon has these legs on that axis levels more times. A
// quadratic's speed along an axis changes linearly from twice its first leg
// to twice its second, so where both legs run the same way it never falls
// below twice the shorter one.
int64_t leastPieceSpan(int64_t leg1, int64_t leg2, int32_t levels)
{
    if ((leg1 < 0) != (leg2 < 0))
        return 0;
    return 2 * std::min(std::llabs(leg1), std::llabs(leg2)) >> levels;
}

// Whether no point of the curve is more than a quarter unit from its chord
// (a quadratic strays at most half its control point's distance from the
// chord's line), and it runs along the chord without going past its ends.
bool flatToAQuarter(const ShapeCurve& curve)
{
    const double cx = double(curve.anchor2.x) - curve.anchor1.x;
    const double cy = double(curve.anchor2.y) - curve.anchor1.y;
    const double px = double(curve.control.x) - curve.anchor1.x;
    const double py = double(curve.control.y) - curve.anchor1.y;
    const double squared = cx * cx + cy * cy;
    const double along = cx * px + cy * py;
    return squared > 0 && along >= 0 && along <= squared
        && 2 * std::fabs(cx * py - cy * px) <= std::sqrt(squared);
}

// The greatest span along one axis of any piece left after halving a curve
// with these legs on that axis levels more times: the speed along the axis
// never exceeds twice the longer leg.
int64_t largestPieceSpan(int64_t leg1, int64_t leg2, int32_t levels)
{
    return 2 * std::max(std::llabs(leg1), std::llabs(leg2)) >> levels;
}

// The curve's points in an edge record's fields.
EdgeFields edgeFieldsOf(const ShapeCurve& curve)
{
    EdgeFields fields;
    fields.x1 = curve.anchor1.x;
    fields.y1 = curve.anchor1.y;
    fields.cx = curve.control.x;
    fields.cy = curve.control.y;
    fields.x2 = curve.anchor2.x;
    fields.y2 = curve.anchor2.y;
    return fields;
}

void joinBounds(RColor* fill, const SRECT& bounds, int slot)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    SRECT* pair = hooks->fillBounds(fill);
    if (pair)
        rectUnion(&pair[slot], pair[slot], bounds);
}

} // namespace

SRECT curveBounds(const ShapeCurve& curve)
{
    SRECT r;
    quadraticRange(curve.anchor1.x, curve.control.x, curve.anchor2.x, &r.xmin, &r.xmax);
    quadraticRange(curve.anchor1.y, curve.control.y, curve.anchor2.y, &r.ymin, &r.ymax);
    return r;
}

ShapeCurve ShapeCurve::line(SPOINT a, SPOINT b)
{
    ShapeCurve curve;
    curve.anchor1 = a;
    curve.anchor2 = b;
    curve.control = SPOINT { int32_t((int64_t(a.x) + b.x) >> 1), int32_t((int64_t(a.y) + b.y) >> 1) };
    curve.isLine = true;
    return curve;
}

void splitCurve(const ShapeCurve& curve, int32_t t, ShapeCurve* first, ShapeCurve* second)
{
    const SPOINT p01 = lerp(curve.anchor1, curve.control, t);
    const SPOINT p12 = lerp(curve.control, curve.anchor2, t);
    const SPOINT mid = lerp(p01, p12, t);
    *first = ShapeCurve { curve.anchor1, p01, mid, curve.isLine };
    *second = ShapeCurve { mid, p12, curve.anchor2, curve.isLine };
}

bool isExtractingGraphics(const DisplayList* list, CorePlayer* player)
{
    if (list)
        return list->graphicsExtraction[0] || list->graphicsExtraction[1];
    const DisplayList* main = player ? player->mainDisplayList() : nullptr;
    return main && main->graphicsExtraction[2];
}

void EdgeBuilder::init(CorePlayer* owner, DisplayList* list, REdge** chain)
{
    *this = EdgeBuilder {};
    contentLevel = owner ? owner->currentQMVVersion() : 0;
    matrix.setIdentity(owner);
    player = owner;
    displayList = list;
    head = chain;
}

void EdgeBuilder::init(CorePlayer* owner, RenderTarget* target, REdge** chain)
{
    init(owner, target ? target->owner() : nullptr, chain);
}

bool EdgeBuilder::extractingGraphics() const
{
    return isExtractingGraphics(displayList, player);
}

void EdgeBuilder::addCurve(const ShapeCurve& curve)
{
    if (!head)
        return;
    if (recording) {
        for (const SPOINT& p : { curve.anchor1, curve.control, curve.anchor2 })
            recording->extent
                = std::max({ recording->extent, std::abs(int64_t(p.x)), std::abs(int64_t(p.y)) });
    }
    if (extractingGraphics()) {
        // Read back as data: the curve as the content gave it.
        trackBounds(curve);
        if (!(flags & kTrackOnly))
            emit(curve, kKept);
        return;
    }
    addMonotonic(curve, kKept);
}

bool EdgeBuilder::splitAt(const ShapeCurve& curve, int32_t t, uint8_t direction, bool oldRange)
{
    if (recursion >= kMaxSplitDepth)
        return false;
    ShapeCurve first;
    ShapeCurve second;
    splitCurve(curve, t, &first, &second);
    ++recursion;
    if (oldRange) {
        emitWithinOldRange(first, direction);
        emitWithinOldRange(second, direction);
    } else {
        addMonotonic(first, direction);
        addMonotonic(second, direction);
    }
    --recursion;
    return true;
}

// direction says how curve runs against the one the content gave.
void EdgeBuilder::addMonotonic(const ShapeCurve& given, uint8_t direction)
{
    ShapeCurve curve = given;
    // 1. Downwards.
    if (curve.anchor1.y > curve.anchor2.y) {
        std::swap(curve.anchor1, curve.anchor2);
        direction = flip(direction);
    }
    // 2. Monotonic in y: a control point just outside the rows is pulled
    // onto them, one further out splits the curve at its turning point.
    const int64_t y1 = curve.anchor1.y;
    const int64_t y2 = curve.anchor2.y;
    const int64_t cy = curve.control.y;
    if (cy < y1 || cy > y2) {
        const int64_t outside = cy < y1 ? y1 - cy : cy - y2;
        if (outside <= kClampSlack) {
            curve.control.y = int32_t(std::clamp(cy, y1, y2));
        } else {
            splitAt(curve, fixedRatio(y1 - cy, y1 - 2 * cy + y2), direction, false);
            return;
        }
    }
    // 3. A horizontal curve crosses no row. Its control point is on the
    // anchors' row by now, so every piece halving could make of it is
    // horizontal too: it is dropped before any halving, not after 2^16.
    if (y1 == y2)
        return;
    // 4. Small enough for the raster's stepping.
    const int64_t ySpan = y2 - y1;
    const int64_t xSpan = int64_t(std::max({ curve.anchor1.x, curve.control.x, curve.anchor2.x }))
        - std::min({ curve.anchor1.x, curve.control.x, curve.anchor2.x });
    const bool tooBig = curve.isLine
        ? contentLevel <= 12 && (xSpan > kMaxOldLineSpan || ySpan > kMaxOldLineSpan)
        : ySpan > kMaxCurveSpan || (contentLevel >= 8 && xSpan > kMaxCurveSpan);
    if (tooBig) {
        // A piece still too big at the depth limit is dropped. Where every
        // piece this curve can be halved into would be (a curve through a
        // coordinate near the int32 limits, or one a little over 2^16
        // times the span long), it is dropped here instead of after some
        // 2^16 halvings.
        const int32_t levels = kMaxSplitDepth - recursion;
        const int64_t limit = curve.isLine ? kMaxOldLineSpan : kMaxCurveSpan;
        int64_t least = 0;
        if (levels > 0) {
            least = leastPieceSpan(cy - y1, y2 - cy, levels);
            if (curve.isLine || contentLevel >= 8)
                least = std::max(least,
                    leastPieceSpan(int64_t(curve.control.x) - curve.anchor1.x,
                        int64_t(curve.anchor2.x) - curve.control.x, levels));
        }
        // While both vertical legs are far longer than rounding can move
        // them, no piece below turns back in y, so every piece comes from
        // halving at the middle and rounding takes kRoundingPerLevel a
        // level off the bound. Otherwise a piece may be cut at a turning
        // point anywhere along it, and only the wide margin holds.
        const int64_t shorterYLeg = std::min(int64_t(curve.control.y) - y1, y2 - curve.control.y);
        const bool steady = levels > 0 && (shorterYLeg >> levels) > kRoundingPerLevel * levels;
        if (least > limit + (steady ? kRoundingPerLevel * levels : kRoundingMargin))
            return;
        // Content below version 13 drops every piece wholly above or below
        // its 16-bit range when emitting it; one that is so already would
        // only be halved into more of them. Bounds and recordings keep it.
        if (contentLevel < 13 && flags == 0 && !recording
            && (y2 < -32768 - kRoundingMargin || y1 > 32767 + kRoundingMargin)) {
            leftOldRange = true;
            return;
        }
        // Only where halving would keep every piece: then the chord covers
        // the rows the pieces would, without the gaps of dropped ones.
        const bool huge = !curve.isLine && levels > 0
            && (m_inHugeCurve || ySpan > kHugeCurveSpan || (contentLevel >= 8 && xSpan > kHugeCurveSpan));
        const int64_t most = limit - kRoundingPerLevel * levels;
        const bool allKept = huge && largestPieceSpan(cy - y1, y2 - cy, levels) <= most
            && (contentLevel < 8
                || largestPieceSpan(int64_t(curve.control.x) - curve.anchor1.x,
                       int64_t(curve.anchor2.x) - curve.control.x, levels)
                    <= most);
        if (allKept && flatToAQuarter(curve)) {
            addMonotonic(ShapeCurve::line(curve.anchor1, curve.anchor2), direction);
            return;
        }
        const bool wasInHugeCurve = m_inHugeCurve;
        m_inHugeCurve = allKept;
        splitAt(curve, 0x8000, direction, false);
        m_inHugeCurve = wasInHugeCurve;
        return;
    }
    trackBounds(curve);
    if (recording) {
        recording->pieces.push_back(
            EdgePiece { curve, direction, uint8_t(recursion), fillMode, fill0 != nullptr, fill1 != nullptr });
        return;
    }
    if (!(flags & kTrackOnly))
        emit(curve, direction);
}

void EdgeBuilder::replay(const EdgePiece& piece, SPOINT offset, RColor* fill)
{
    const auto moved = [&](SPOINT p) { return SPOINT { p.x + offset.x, p.y + offset.y }; };
    fill0 = piece.hasFill0 ? fill : nullptr;
    fill1 = piece.hasFill1 ? fill : nullptr;
    fillMode = piece.fillMode;
    recursion = piece.depth;
    emit(ShapeCurve { moved(piece.curve.anchor1), moved(piece.curve.control), moved(piece.curve.anchor2),
             piece.curve.isLine },
        piece.direction);
    recursion = 0;
}

void EdgeBuilder::trackBounds(const ShapeCurve& given)
{
    if (flags == 0)
        return;
    ShapeCurve curve = given;
    if (useMatrix) {
        matrix.transformPoint(curve.anchor1, &curve.anchor1);
        matrix.transformPoint(curve.control, &curve.control);
        matrix.transformPoint(curve.anchor2, &curve.anchor2);
    }
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return;
    const SRECT bounds = curveBounds(curve);
    for (RColor* fill : { fill0, fill1 }) {
        if (!fill)
            continue;
        ColorFields fields;
        hooks->readColor(fill, &fields);
        const bool pattern = fields.kind == kFillBitmap || fields.kind == kFillGradient;
        if ((flags & kTrackAllBounds) || (pattern && (flags & kTrackPatternBounds)))
            joinBounds(fill, bounds, 0);
        if (pattern && (flags & kTrackStrokeBounds))
            joinBounds(fill, bounds, 1);
    }
}

void EdgeBuilder::emit(const ShapeCurve& curve, uint8_t direction)
{
    if (contentLevel < 13 && !extractingGraphics()) {
        emitWithinOldRange(curve, direction);
        return;
    }
    put(curve, direction);
}

void EdgeBuilder::put(const ShapeCurve& curve, uint8_t direction)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return;
    EdgeFields fields = edgeFieldsOf(curve);
    fields.fill0 = fill0;
    fields.fill1 = fill1;
    // Flat enough to step as a line: the control point within 2 units of
    // the anchors' midpoint (an octagonal distance).
    const int64_t dx
        = std::llabs(int64_t(curve.control.x) - ((int64_t(curve.anchor1.x) + curve.anchor2.x) >> 1));
    const int64_t dy
        = std::llabs(int64_t(curve.control.y) - ((int64_t(curve.anchor1.y) + curve.anchor2.y) >> 1));
    fields.isLine = curve.isLine || dx + dy - std::min(dx, dy) / 2 < 2;
    fields.fillMode = fillMode;
    fields.direction = direction;
    fields.layer = layer;
    *head = hooks->newEdge(fields, *head);
}

void EdgeBuilder::emitWithinOldRange(const ShapeCurve& curve, uint8_t direction)
{
    const int32_t xmin = std::min({ curve.anchor1.x, curve.control.x, curve.anchor2.x });
    const int32_t xmax = std::max({ curve.anchor1.x, curve.control.x, curve.anchor2.x });
    const int32_t ymin = std::min({ curve.anchor1.y, curve.control.y, curve.anchor2.y });
    const int32_t ymax = std::max({ curve.anchor1.y, curve.control.y, curve.anchor2.y });
    const bool fits = xmin >= -32768 && xmax <= 32767 && ymin >= -32768 && ymax <= 32767;
    if (fits) {
        put(curve, direction);
        return;
    }
    leftOldRange = true;
    // Wholly above or below the range: it covers no row that can be drawn.
    if (ymin > kOldHigh || ymax < kOldLow)
        return;
    // Wholly left or right: a vertical line at the range's edge keeps the
    // winding of the rows it crosses.
    if (xmax < kOldLow || xmin > kOldHigh) {
        const int32_t x = xmax < kOldLow ? kOldLow : kOldHigh;
        const SPOINT top { x, std::clamp(curve.anchor1.y, kOldLow, kOldHigh) };
        const SPOINT bottom { x, std::clamp(curve.anchor2.y, kOldLow, kOldHigh) };
        if (top.y == bottom.y)
            return;
        put(ShapeCurve::line(top, bottom), direction);
        return;
    }
    splitAt(curve, 0x8000, direction, true);
}

void addLineEdge(SPOINT from, SPOINT to, RColor* fill, uint8_t fillMode, DisplayList* list, REdge** chain,
    EdgeBuilder* builder, CorePlayer* player)
{
    if (builder) {
        builder->addCurve(ShapeCurve::line(from, to));
        return;
    }
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !chain)
        return;
    if (from.y == to.y && !isExtractingGraphics(list, player))
        return;
    uint8_t direction = kKept;
    if (from.y > to.y) {
        std::swap(from, to);
        direction = kFlipped;
    }
    EdgeFields fields = edgeFieldsOf(ShapeCurve::line(from, to));
    fields.fill0 = fill;
    fields.isLine = 1;
    fields.fillMode = fillMode;
    fields.direction = direction;
    *chain = hooks->newEdge(fields, *chain);
}

void addVideoRectEdges(
    const SPOINT corners[4], RColor* fill, DisplayList* list, REdge** chain, CorePlayer* player)
{
    constexpr uint8_t kClipMode = 2;
    for (int i = 0; i < 4; ++i)
        addLineEdge(corners[i], corners[(i + 1) % 4], fill, kClipMode, list, chain, nullptr, player);
}
