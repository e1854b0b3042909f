// player/display/ScrollWindow.cpp
#include "player/display/ScrollWindow.h"

#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

#include <algorithm>

// Applies a node's scroll rectangle to hit tests and to drawn placement. A hit test first checks
// the point against the window under the node's matrix, and only then shifts that matrix by the
// scroll position, because the window stays put while the content moves. For placement, the scroll
// becomes a translation ahead of the node's own matrix. Multiplying such matrices up the parent
// chain, beside a second product without them, gives the total shift. The hit test's own path and
// the placement matrix both ignore the rectangle while the node's cache is suspended.
SPOINT scrollOffsetInUnits(const RenderTarget::ScrollRect& scroll, const MATRIX& m, int32_t scale)
{
    SPOINT out;
    m.deltaTransformPoint(SPOINT { scroll.x, scroll.y }, &out);
    // The floor of 1 keeps the divisions from dividing by zero. With scale 4, an offset of 7
    // becomes 4 and -7 becomes -4.
    const int32_t s = std::max(scale, 1);
    out.x = (out.x / s) * s;
    out.y = (out.y / s) * s;
    return out;
}

bool insideScrollWindow(const RenderTarget* target, const MATRIX& m, SPOINT point)
{
    if (!target || !(target->requestedReasons & RenderTarget::kScrollRect))
        return true;
    const RenderTarget::ScrollRect& r = target->scrollRect;
    const SPOINT local[4] = { { 0, 0 }, { r.width, 0 }, { r.width, r.height }, { 0, r.height } };
    SPOINT corner[4];
    for (int32_t i = 0; i < 4; ++i)
        m.transformPoint(local[i], &corner[i]);
    bool inside = false;
    for (int32_t i = 0; i < 4; ++i) {
        SPOINT a = corner[i], b = corner[(i + 1) & 3];
        if (a.y > b.y)
            std::swap(a, b);
        // The row range is half open, so a corner shared by two edges is not counted twice as the
        // outline passes through it. Level edges are skipped, which also keeps the divisor below
        // from being zero.
        if (a.y == b.y || point.y < a.y || point.y >= b.y)
            continue;
        // The edge's x on the point's row, in 64 bits.
        const int64_t x = a.x + (int64_t(b.x) - a.x) * (int64_t(point.y) - a.y) / (int64_t(b.y) - a.y);
        // For a window whose edges map to x 0 and 100, x 100 meets one edge and is inside, while x
        // 0 meets both and is outside.
        if (x >= point.x)
            inside = !inside;
    }
    return inside;
}

bool RenderTarget::hitTestScrollClip(SObject* node, MATRIX* matrix, SPOINT* point, bool skipBoundsTest) const
{
    if (const CachedSurfaceHooks* hooks = CachedSurfaceHooks::installed(); hooks && hooks->mapHitPoint)
        switch (hooks->mapHitPoint(node, matrix, point, skipBoundsTest)) {
        case CachedSurfaceHooks::kHitOutside:
            return false;
        case CachedSurfaceHooks::kHitInside:
            return true;
        case CachedSurfaceHooks::kNoSurfaceMapping:
            break;
        }
    // A suspended cache ignores the window too: drawn as a plain node.
    if (!(requestedReasons & kScrollRect) || node->cacheSuspendCount() != 0)
        return true;
    if (!insideScrollWindow(this, *matrix, *point))
        return false;
    const SPOINT scroll = scrollOffsetInUnits(scrollRect, *matrix, rasterScale());
    matrix->tx = saturateInt32(int64_t(matrix->tx) - scroll.x);
    matrix->ty = saturateInt32(int64_t(matrix->ty) - scroll.y);
    return true;
}

MATRIX contentToParentMatrix(const SObject* node, CorePlayer* player)
{
    MATRIX own = node->matrix; // concat may change its operands' form
    const RenderTarget* target = node->ownTarget();
    if (!target || !(target->requestedReasons & RenderTarget::kScrollRect) || node->cacheSuspendCount() != 0)
        return own;
    MATRIX scroll;
    scroll.setTranslate(
        saturateInt32(-int64_t(target->scrollRect.x)), saturateInt32(-int64_t(target->scrollRect.y)), player);
    MATRIX out;
    MATRIX::concat(scroll, own, &out);
    return out;
}

SPOINT scrollShiftOfContent(const SObject* holder, CorePlayer* player)
{
    // Where holder's content origin lands with the windows and without.
    MATRIX drawn = contentToParentMatrix(holder, player);
    MATRIX plain = holder->matrix;
    const SObject* top = holder;
    for (const SObject* parent = holder->parent(); parent; parent = parent->parent()) {
        MATRIX outerDrawn = contentToParentMatrix(parent, player);
        MATRIX outerPlain = parent->matrix; // concat may change its operands' form
        MATRIX::concat(drawn, outerDrawn, &drawn);
        MATRIX::concat(plain, outerPlain, &plain);
        top = parent;
    }
    MATRIX stage = top->stageMatrix;
    if (const DisplayList* list = holder->displayList())
        stage = list->getStageMatrix();
    // The first concat below may change the form of stage, so the second product gets a copy taken
    // beforehand.
    MATRIX stageCopy = stage;
    MATRIX::concat(drawn, stage, &drawn);
    MATRIX::concat(plain, stageCopy, &plain);
    return SPOINT { saturateInt32(int64_t(drawn.tx) - plain.tx),
        saturateInt32(int64_t(drawn.ty) - plain.ty) };
}
