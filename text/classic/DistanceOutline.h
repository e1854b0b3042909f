// text/classic/DistanceOutline.h
//
// DistanceOutline: a glyph outline normalised into the unit square, the
// value the outline cache keeps. One block: this header, then the segments.
// The glyph box is centred in the square with a fifth of its longer side as
// margin on each side, so any scale and rotation of the square bounds the
// glyph's bitmap.
#pragma once

#include "text/classic/GlyphShape.h"

#include <cstdint>

struct DistanceOutline {
    static constexpr uint32_t kMagic = 0x494D5031; // "IMP1" as a big-endian tag
    static constexpr uint32_t kHeaderSize = 80;

    uint32_t magic;
    uint32_t totalSize; // kHeaderSize + 20 x segmentCount: what a cache counts
    uint32_t firstSegment; // offset of the segments: kHeaderSize
    uint32_t segmentCount;
    uint32_t glyphCode;
    float k; // em units to normalised units
    float unitScale; // the shape's units per em x k
    int32_t kind; // 0 filled outline
    float strokeWidth;
    float offsetX, offsetY;
    float bounds[4]; // normalised xMin, yMin, xMax, yMax
    float hintValues[4];
    uint32_t hintFlags;

    ShapeSegment* segments()
    {
        return reinterpret_cast<ShapeSegment*>(reinterpret_cast<uint8_t*>(this) + kHeaderSize);
    }
    const ShapeSegment* segments() const
    {
        return reinterpret_cast<const ShapeSegment*>(reinterpret_cast<const uint8_t*>(this) + kHeaderSize);
    }

    // One block from the shape (systemAlloc; the cache frees it, or the
    // caller with VHgc::systemFree). Null for a null shape.
    static DistanceOutline* fromShape(const GlyphShape* shape);
    // The shape's hint flags and, for flag bits 0 and 1, its hint values
    // (sign, 5-bit exponent, 10-bit mantissa).
    static void decodeHints(const GlyphShape* shape, DistanceOutline* outline);
};
static_assert(sizeof(DistanceOutline) == DistanceOutline::kHeaderSize);

// The normalisation of a shape box (x0, y0, x1, y1 in em units): k and the
// offsets that map a point p to k p + offset.
struct ShapeNormalization {
    float k;
    float offsetX, offsetY;
};
ShapeNormalization normalizeShapeBox(float x0, float y0, float x1, float y1);
