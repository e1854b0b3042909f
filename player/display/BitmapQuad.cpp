// player/display/BitmapQuad.cpp
#include "player/display/BitmapQuad.h"

#include "player/display/EdgeBuilder.h"
#include "player/display/RasterRecordHooks.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>

namespace {

constexpr uint8_t kEvenOdd = 1;
constexpr uint8_t kNonZero = 2;

// Multiples of a power-of-two scale, below and above (floor for negative
// values too).
int32_t floorTo(int32_t v, int32_t scale)
{
    return int32_t(uint32_t(v) & ~uint32_t(scale - 1));
}

int32_t ceilTo(int32_t v, int32_t scale)
{
    return floorTo(int32_t(std::min<int64_t>(int64_t(v) + scale - 1, INT32_MAX)), scale);
}

bool isPowerOfTwo(int32_t v)
{
    return v > 1 && (v & (v - 1)) == 0;
}

// A bitmap whose outermost pixels are clear, or one drawn smaller and
// smoothed with alpha, covers only part of its edge pixels: its quad may
// take them whole without drawing anything that was not there.
bool growsToWholePixels(const BitmapQuadSource& bitmap)
{
    if (!bitmap.core)
        return false;
    if (!bitmap.core->borderChecked())
        bitmap.core->checkTransparentBorder();
    if (bitmap.core->transparentBorder())
        return true;
    return bitmap.smoothed && bitmap.samplingScaleX > 1.0 && bitmap.samplingScaleY > 1.0
        && bitmap.core->isTransparent();
}

} // namespace

void addTransformedRectEdges(const SRECT& rect, const MATRIX& m, int32_t rasterScale, RColor* color,
    const BitmapQuadSource* bitmap, int contentVersion, DisplayList* list, CorePlayer* player, REdge** chain)
{
    // 1. (xmin, ymax), (xmax, ymax), (xmax, ymin), (xmin, ymin).
    SPOINT corners[4] = { { rect.xmin, rect.ymax }, { rect.xmax, rect.ymax }, { rect.xmax, rect.ymin },
        { rect.xmin, rect.ymin } };
    for (SPOINT& p : corners)
        m.transformPoint(p, &p);
    // 2. Unrotated, the corners share two x and two y values.
    if (rasterScale != 1 && isPowerOfTwo(rasterScale) && !m.isRotatedOrSkewed() && bitmap
        && growsToWholePixels(*bitmap)) {
        int32_t left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
        for (const SPOINT& p : corners) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        for (SPOINT& p : corners) {
            p.x = p.x == left ? floorTo(p.x, rasterScale) : ceilTo(p.x, rasterScale);
            p.y = p.y == top ? floorTo(p.y, rasterScale) : ceilTo(p.y, rasterScale);
        }
    }
    // 3. The quad's four sides, in the order the drawn or the read-back fill rule wants.
    const bool readBack = contentVersion >= 9 && isExtractingGraphics(list, player);
    static constexpr int kDrawnOrder[5] = { 0, 3, 2, 1, 0 };
    static constexpr int kReadBackOrder[5] = { 2, 3, 0, 1, 2 };
    const int* order = readBack ? kReadBackOrder : kDrawnOrder;
    for (int i = 0; i < 4; ++i)
        addLineEdge(corners[order[i]], corners[order[i + 1]], color, readBack ? kEvenOdd : kNonZero, list,
            chain, nullptr, player);
}

void snapBitmapQuadEdges(REdge** chain, int32_t rasterScale)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks || !chain || !*chain || !isPowerOfTwo(rasterScale))
        return;
    EdgeFields first;
    EdgeFields second;
    REdge* next = nullptr;
    hooks->readEdge(*chain, &first, &next);
    if (!next)
        return;
    REdge* after = nullptr;
    hooks->readEdge(next, &second, &after);
    const auto vertical = [](const EdgeFields& e) { return e.isLine && e.x1 == e.x2 && e.cx == e.x1; };
    if (after || !vertical(first) || !vertical(second) || first.y1 != second.y1 || first.y2 != second.y2
        || first.fill1)
        return;
    const int64_t limit = int64_t(4) * rasterScale;
    EdgeFields& left = first.x1 <= second.x1 ? first : second;
    EdgeFields& right = first.x1 <= second.x1 ? second : first;
    if (int64_t(right.x1) - left.x1 > limit) {
        left.x1 = left.cx = left.x2 = ceilTo(left.x1, rasterScale);
        right.x1 = right.cx = right.x2 = floorTo(right.x1, rasterScale);
    }
    if (int64_t(first.y2) - first.y1 > limit) {
        for (EdgeFields* e : { &first, &second }) {
            e->y1 = ceilTo(e->y1, rasterScale);
            e->y2 = floorTo(e->y2, rasterScale);
            e->cy = int32_t((int64_t(e->y1) + e->y2) >> 1);
        }
    }
    hooks->freeEdges(*chain);
    *chain = hooks->newEdge(first, hooks->newEdge(second, nullptr));
}
