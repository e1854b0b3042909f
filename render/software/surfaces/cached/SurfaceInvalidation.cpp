// render/software/surfaces/cached/SurfaceInvalidation.cpp
#include "render/software/surfaces/cached/SurfaceInvalidation.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

#include <algorithm>
#include <vector>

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

// rect from node's parent target into its surface.
SRECT intoSurface(const CachedSurfaceState& state, const SRECT& rect)
{
    if (state.throughCacheMatrix) {
        MATRIX back;
        if (!invertInDouble(state.drawMatrix, &back))
            return SRECT();
        SRECT out;
        back.transformRect(rect, &out);
        return out;
    }
    return SRECT { saturateInt32(int64_t(rect.xmin) - state.surfaceOffsetX),
        saturateInt32(int64_t(rect.xmax) - state.surfaceOffsetX),
        saturateInt32(int64_t(rect.ymin) - state.surfaceOffsetY),
        saturateInt32(int64_t(rect.ymax) - state.surfaceOffsetY) };
}

} // namespace

SRECT rectThroughCaches(SObject* node, const SRECT& rect)
{
    if (rect.isEmpty())
        return rect;
    // The ancestors up to the list's root, or to the first 3D one.
    DisplayList* list = node->displayList();
    SObject* root = list ? list->getRoot() : nullptr;
    std::vector<SObject*> chain;
    SObject* threeD = nullptr;
    for (SObject* at = node->parent(); at; at = at->parent()) {
        if (at->ownTarget() && at->ownTarget()->transform3D()) {
            threeD = at;
            break;
        }
        chain.push_back(at);
        if (at == root)
            break;
    }
    SRECT out = rect;
    if (threeD)
        out = throughThreeD(threeD, out, std::max(threeD->ownTarget()->rasterScale(), 1));
    for (auto it = chain.rbegin(); it != chain.rend() && !out.isEmpty(); ++it) {
        RenderTarget* own = (*it)->ownTarget();
        if (const CachedSurfaceState* state = findCachedState(own);
            state && own->active() && hasActiveCacheFlags(*it))
            out = intoSurface(*state, out);
    }
    return out;
}
