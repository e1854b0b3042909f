// render/software/surfaces/cached/SurfaceInvalidation.cpp
#include "render/software/surfaces/cached/SurfaceInvalidation.h"

#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/Surface3DPixels.h"
#include "render/software/surfaces/cached/TargetGeometry.h"

#include <algorithm>
#include <vector>

namespace {

// The bounds of rect's corners (raster units of the stage) unprojected
// into node's space, where its surface paints them (its content matrix).
SRECT throughThreeD(SObject* node, const SRECT& rect)
{
    // The target is used unchecked: rectThroughCaches passes only an ancestor whose own target has
    // a 3D transform.
    CorePlayer* player = node->ownTarget()->player();
    const SurfaceTransform3D* record = node->transform3D();
    if (!player || !record)
        return SRECT();
    const SPOINT corners[4] = { { rect.xmin, rect.ymin }, { rect.xmax, rect.ymin }, { rect.xmax, rect.ymax },
        { rect.xmin, rect.ymax } };
    // The extremes start inverted, so the first corner sets all four.
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (SPOINT p : corners) {
        // p is a copy of the corner, converted in place.
        player->coordinates().globalToLocal(node, p, true);
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    SRECT out;
    // With a raster factor of 4 and contentRect.xmin at 200, x = 300 lands at 300 * 4 / 20 - 40 =
    // 20.
    surface3d::surfaceContentMatrix(record).transformRect(SRECT { x0, x1, y0, y1 }, &out);
    return out;
}

// rect from node's parent target into its surface.
SRECT intoSurface(const CachedSurfaceState& state, const SRECT& rect)
{
    if (state.throughCacheMatrix) {
        MATRIX back;
        // A draw matrix without an inverse leaves no rectangle to carry further.
        if (!invertInDouble(state.drawMatrix, &back))
            return SRECT();
        SRECT out;
        back.transformRect(rect, &out);
        return out;
    }
    // The differences are taken in 64 bits and clamped, so extreme edges cannot wrap round. With
    // an offset of 300, an edge at 340 becomes 40.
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
    // The walk starts at the parent, so the node's own surface is not applied. The 3D ancestor
    // stays out of chain, as throughThreeD handles it, while the root is added before the walk
    // stops.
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
        out = throughThreeD(threeD, out);
    // chain runs from the inside out and is read backwards, since each surface's offset or matrix
    // counts from the target around it. With offsets of 100 outside and 30 inside, x = 250 becomes
    // 150, then 120.
    for (auto it = chain.rbegin(); it != chain.rend() && !out.isEmpty(); ++it) {
        RenderTarget* own = (*it)->ownTarget();
        if (const CachedSurfaceState* state = findCachedState(own);
            state && own->active() && hasActiveCacheFlags(*it))
            out = intoSurface(*state, out);
    }
    return out;
}
