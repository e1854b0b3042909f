// player/display/StrokeSink.h
//
// StrokeSink: what the shape and morph drivers hand a stroke to. The line
// stroker (caps, joins, outlines into edges) belongs to the raster, which
// implements this; a stroke is begun with its width in device units, its
// fill, its line-style-2 flags word and miter limit (8.8), then receives its
// curves in order, then ends.
#pragma once

#include <cstdint>

class DisplayList;
class RColor;
struct ShapeCurve;

class StrokeSink {
public:
    // Which moves of the curves move the outlines made so far by exactly as
    // much: any, only moves by whole pixels (coordinates were snapped to
    // the pixel grid), or none (some point was rounded where it lies, or
    // old content's 16-bit range cut an outline).
    enum MoveKeeps : uint8_t { kAnyMove = 0, kWholePixelMoves = 1, kNoMove = 2 };

    virtual ~StrokeSink() = default;
    virtual void beginStroke(int32_t width, RColor* color, uint16_t flags, uint16_t miterLimit) = 0;
    virtual void addCurve(const ShapeCurve& curve) = 0;
    virtual void endStroke() = 0;
    virtual MoveKeeps moveKeeps() const { return kNoMove; }
    // The display list whose stroke pass-through flags this sink honours
    // (while they are set, a stroke's curves become edges of its colour
    // unchanged, in the edge chain the sink adds to); none when it
    // outlines whatever it is given.
    virtual DisplayList* passThroughList() const { return nullptr; }
};
