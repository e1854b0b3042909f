// render/software/raster/LineStroker.h
//
// LineStroker: turns the centre line of a stroke into the filled outline
// the raster paints. It is an edge builder whose input is a path of
// segments (beginLine, addSegment in order, endPath) and whose output, sent
// through EdgeBuilder::addCurve with the line's fill and the non-zero rule,
// is the stroke's outline: the right offset of every segment in path
// direction, the left offset against it, joins between segments and caps
// (or the closing join) at the ends.
//
// All coordinates are raster units (twips times the raster's sub-pixel
// scale s); angles are 16.16 degrees.
//
// While the display list reads graphics back as data, a stroke is not
// outlined: its segments go out unchanged, with its width (in the layer
// word) telling the reading that the run is a line. Under the display
// list's pass-through flags the segments go out unchanged too, as edges of
// the stroke's fill.
//
// Invariant: the pieces of one stroke form closed loops of one orientation
// (right side forwards, end cap, left side backwards, start cap), so
// overlaps at joins add up instead of cancelling under the non-zero rule.
#pragma once

#include "player/display/EdgeBuilder.h"
#include "render/software/raster/Curve.h"

#include <cstdint>

class LineStroker : public ::EdgeBuilder {
public:
    // Line-style flags.
    static constexpr uint16_t kPixelHinting = 0x1;
    static constexpr uint16_t kJoinMask = 0x30;
    static constexpr uint16_t kJoinBevel = 0x10;
    static constexpr uint16_t kJoinMiter = 0x20;
    static constexpr uint16_t kStartCapMask = 0xC0;
    static constexpr uint16_t kStartCapNone = 0x40;
    static constexpr uint16_t kStartCapSquare = 0x80;
    static constexpr uint16_t kEndCapMask = 0x300;
    static constexpr uint16_t kEndCapNone = 0x100;
    static constexpr uint16_t kEndCapSquare = 0x200;
    static constexpr uint16_t kNoClose = 0x400;

    // rasterScale is s of the display list's raster (1 without one).
    LineStroker(CorePlayer* player, DisplayList* list, REdge** head, uint16_t styleFlags, int16_t miterLimit,
        int32_t rasterScale);

    void setStyle(uint16_t flags, int16_t limit)
    {
        styleFlags = flags;
        miterLimit = limit;
    }
    void beginLine(int32_t lineWidth, RColor* fill);
    void addSegment(const SCURVE& segment);
    void endPath();
    // Since construction some coordinate was snapped to the pixel grid;
    // some point was rounded from where it lies (a miter's float
    // intersection). Outlines of neither move exactly with their curves.
    bool snapsToPixels() const { return m_snapped; }
    bool placesByPosition() const { return m_placedByPosition; }

    int32_t width = 0;
    bool thick = false;
    bool haveSegment = false;
    SPOINT firstLeft, firstPoint, firstRight;
    SPOINT lastLeft, lastPoint, lastRight;
    SPOINT lastPosition { kNoPosition, kNoPosition };
    uint16_t styleFlags = 0;
    // 8.8 fixed point.
    int16_t miterLimit = 0;
    // The offset segments at both ends of the stroke, forwards in path
    // direction, for miter joins.
    SCURVE firstLeftSegment, firstRightSegment, lastLeftSegment, lastRightSegment;
    int32_t rasterScale = 1;

    static constexpr int32_t kNoPosition = int32_t(0x80000000);

private:
    enum class Side : uint8_t { kLeft, kRight };

    // Graphics are read back: segments pass through with the width.
    bool m_forward = false;
    // The display list's pass-through flags take this stroke: segments go
    // out unchanged, and the path's end adds nothing.
    bool m_passThrough = false;
    bool m_snapped = false;
    bool m_placedByPosition = false;
    bool passesThrough(const RColor* fill) const;

    bool hinted() const { return (styleFlags & kPixelHinting) != 0; }
    // Strokes drawn as offset outlines with joins and caps.
    bool outlined() const { return thick || (hinted() && rasterScale > 1); }
    int32_t snapHinted(int32_t v) const;
    SCURVE snappedSegment(const SCURVE& c);

    void emit(const SCURVE& c);
    void emitLine(SPOINT from, SPOINT to);

    bool offsetsStray(const SCURVE& c) const;
    void strokeThinLine(const SCURVE& c);
    void strokeThinCurve(const SCURVE& c);
    void strokeThinPiece(const SCURVE& c);
    void thinOffsets(SPOINT from, SPOINT to, SPOINT* left, SPOINT* right) const;
    void connectThin(SPOINT leftStart, SPOINT start, SPOINT rightStart);

    void strokeThickSegment(const SCURVE& c);
    void join(SPOINT start, SPOINT left, SPOINT right, const SCURVE& leftSegment, const SCURVE& rightSegment);
    void roundJoin(SPOINT p, SPOINT q, SPOINT centre);
    void squareCap(SPOINT p, SPOINT q);
    void miterJoin(const SCURVE& previous, const SCURVE& current, SPOINT centre, Side side);
    void cap(uint16_t kind, SPOINT p, SPOINT q, SPOINT centre);
    void drawDot();
};
