// text/classic/DistanceOutline.cpp
#include "text/classic/DistanceOutline.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Turns a glyph shape into one block of normalised coordinates. normalizeShapeBox derives a single
// scale and two offsets from the shape's box, fromShape applies them to the bounds and to the
// points of each segment, and decodeHints then unpacks the 16-bit hint values, which are not
// scaled. One scale serves both axes, so the glyph keeps its proportions.
ShapeNormalization normalizeShapeBox(float x0, float y0, float x1, float y1)
{
    const float w = x1 - x0;
    const float h = y1 - y0;
    const float longer = std::max(w, h);
    // A point glyph still gets a unit of room.
    const float e = longer != 0 ? 1.4f * longer : 1.4f;
    const float k = 1.0f / e;
    // For a box from (0, 0) to (10, 5), e is 14 and k is 1/14, so x runs from 2/14 to 12/14 and y
    // from 4.5/14 to 9.5/14.
    return { k, k * ((e - w) / 2 - x0), k * ((e - h) / 2 - y0) };
}

namespace {

float decodeHintValue(uint16_t bits)
{
    // The fraction has no implied leading one, unlike an IEEE half: 0x4200 has exponent field 16
    // and fraction 512/1024 and gives 0.5, and 0xC200 gives -0.5.
    const int exponent = (bits >> 10) & 0x1F;
    const float value = std::ldexp(float(bits & 0x3FF) / 1024.0f, exponent - 16);
    return bits & 0x8000 ? -value : value;
}

} // namespace

DistanceOutline* DistanceOutline::fromShape(const GlyphShape* shape)
{
    if (!shape)
        return nullptr;
    const uint64_t count = shape->segmentCount > 0 ? uint64_t(shape->segmentCount) : 0;
    const uint64_t size = kHeaderSize + 20 * count;
    // The size is worked out in 64 bits because totalSize holds only 32.
    if (size > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    auto* outline = static_cast<DistanceOutline*>(VHgc::systemAlloc(size_t(size), VHgc::kSystemAllocZero));
    const ShapeNormalization n
        = normalizeShapeBox(shape->bounds[0], shape->bounds[1], shape->bounds[2], shape->bounds[3]);
    outline->magic = kMagic;
    outline->totalSize = uint32_t(size);
    outline->firstSegment = kHeaderSize;
    outline->segmentCount = uint32_t(count);
    outline->glyphCode = uint32_t(shape->glyphCode);
    outline->k = n.k;
    outline->unitScale = shape->unitsPerEm * n.k;
    outline->kind = shape->kind;
    // Lengths are only scaled; positions also get the offset.
    outline->strokeWidth = shape->strokeWidth * n.k;
    outline->offsetX = n.offsetX;
    outline->offsetY = n.offsetY;
    outline->bounds[0] = n.k * shape->bounds[0] + n.offsetX;
    outline->bounds[1] = n.k * shape->bounds[1] + n.offsetY;
    outline->bounds[2] = n.k * shape->bounds[2] + n.offsetX;
    outline->bounds[3] = n.k * shape->bounds[3] + n.offsetY;
    ShapeSegment* out = outline->segments();
    for (uint64_t i = 0; i < count; ++i) {
        const ShapeSegment& in = shape->segments[i];
        out[i].type = in.type;
        out[i].x = n.k * in.x + n.offsetX;
        out[i].y = n.k * in.y + n.offsetY;
        // Other segment types leave cx and cy as the allocation, requested zeroed, set them.
        if (in.type == ShapeSegment::kQuadratic) {
            out[i].cx = n.k * in.cx + n.offsetX;
            out[i].cy = n.k * in.cy + n.offsetY;
        }
    }
    decodeHints(shape, outline);
    return outline;
}

void DistanceOutline::decodeHints(const GlyphShape* shape, DistanceOutline* outline)
{
    if (!shape || !outline)
        return;
    outline->hintFlags = uint32_t(shape->hintFlags);
    // Each of the two flag bits covers one pair of values. A pair whose bit is clear reads as 0,
    // also when an outline is decoded a second time.
    std::fill(std::begin(outline->hintValues), std::end(outline->hintValues), 0.0f);
    if (shape->hintFlags & 1) {
        outline->hintValues[0] = decodeHintValue(shape->hintValues[0]);
        outline->hintValues[1] = decodeHintValue(shape->hintValues[1]);
    }
    if (shape->hintFlags & 2) {
        outline->hintValues[2] = decodeHintValue(shape->hintValues[2]);
        outline->hintValues[3] = decodeHintValue(shape->hintValues[3]);
    }
}
