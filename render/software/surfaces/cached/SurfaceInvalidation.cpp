// render/software/surfaces/cached/SurfaceInvalidation.cpp
#include "render/software/surfaces/cached/SurfaceInvalidation.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"

#include <algorithm>

namespace {

// The bounds of rect's corners, divided by scale, in node's local space,
// times scale / 20.
SRECT throughThreeD(SObject* node, const SRECT& rect, int32_t scale)
{
    CorePlayer* player = node->ownTarget()->player();
    if (!player)
        return rect;
    const SPOINT corners[4] = { { rect.xmin, rect.ymin }, { rect.xmax, rect.ymin }, { rect.xmax, rect.ymax },
        { rect.xmin, rect.ymax } };
    int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
    for (SPOINT p : corners) {
        p.x /= scale;
        p.y /= scale;
        player->globalToLocal(node, p, false);
        x0 = std::min<int64_t>(x0, p.x);
        x1 = std::max<int64_t>(x1, p.x);
        y0 = std::min<int64_t>(y0, p.y);
        y1 = std::max<int64_t>(y1, p.y);
    }
    SRECT out;
    out.xmin = saturateInt32(x0 * scale / 20);
    out.xmax = saturateInt32((x1 * scale + 19) / 20);
    out.ymin = saturateInt32(y0 * scale / 20);
    out.ymax = saturateInt32((y1 * scale + 19) / 20);
    return out;
}

} // namespace

void invalidateRectThroughCaches(SObject* node, SRECT rect)
{
    if (rect.isEmpty())
        return;
    DisplayList* list = node->displayList();
    SObject* root = list ? list->getRoot() : nullptr;
    for (SObject* at = node->parent(); at; at = at->parent()) {
        RenderTarget* own = at->ownTarget();
        if (const CachedSurfaceState* state = findCachedState(own);
            state && own->active() && hasActiveCacheFlags(at)) {
            rect.xmin = saturateInt32(int64_t(rect.xmin) - state->surfaceOffsetX);
            rect.xmax = saturateInt32(int64_t(rect.xmax) - state->surfaceOffsetX);
            rect.ymin = saturateInt32(int64_t(rect.ymin) - state->surfaceOffsetY);
            rect.ymax = saturateInt32(int64_t(rect.ymax) - state->surfaceOffsetY);
        }
        if (own && own->transform3D()) {
            rect = throughThreeD(at, rect, std::max(own->rasterScale(), 1));
            break;
        }
        if (at == root)
            break;
    }
    if (RenderTarget* target = node->renderTarget())
        target->invalidateRect(rect, false);
    node->markAncestorsDirty();
    node->addFlags(SObject::kDescendantChanged);
}
