// player/display/DisplayListCoveredRects.cpp: where the tree draws, for a
// display context that composites the stage over layers beneath it. Each
// calc pass rebuilds the list: a node drawn from its own surface covers
// that surface's place (its subtree is inside it), any other shown node its
// device bounds; touching pieces are joined until none touches another.
//
// Invariants:
//  1. The list is in pixels and no two of its rectangles touch.
//  2. A list that would need more than 256 pieces is abandoned: a
//     compositor given none assumes the whole stage is covered.
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kMostCoveredRects = 256;

bool meets(const SRECT& a, const SRECT& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax
        && b.ymin < a.ymax;
}

// Edges included: rectangles that only share a side are joined too.
bool touches(const SRECT& a, const SRECT& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax
        && b.ymin <= a.ymax;
}

bool hasVideoPlane(View& view)
{
    StageVideoState& videos = view.stageVideo();
    if (videos.softwarePlane)
        return true;
    for (const StageVideoEntry* entry = videos.head; entry; entry = entry->next)
        if (entry->plane)
            return true;
    return false;
}

// Depth first in display order, with a stack of its own: trees may be
// deeper than the call stack. False when the list grew past its limit.
bool collectFrom(SObject* root, const SRECT& stage, std::vector<SRECT>& out)
{
    const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed();
    const auto add = [&](const SRECT& r) {
        if (!out.empty() && meets(out.back(), r))
            rectUnion(&out.back(), out.back(), r);
        else
            out.push_back(r);
        return out.size() < kMostCoveredRects;
    };
    std::vector<SObject*> pending;
    const auto pushChildren = [&](SObject* node) {
        const size_t at = pending.size();
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            if (child->hasFlag(SObject::kVisible))
                pending.push_back(child);
        std::reverse(pending.begin() + ptrdiff_t(at), pending.end());
    };
    pushChildren(root);
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        SRECT surface;
        if (cached && cached->surfaceRectInParent && cached->surfaceRectInParent(node, &surface)) {
            // Its subtree is drawn inside the surface.
            if (surface.xmin <= surface.xmax && surface.ymin <= surface.ymax && meets(surface, stage)
                && !add(surface))
                return false;
            continue;
        }
        if (meets(node->deviceBounds, stage)) {
            const SRECT& b = node->deviceBounds;
            const SRECT grown { b.xmin - 1, b.xmax + 1, b.ymin - 1, b.ymax + 1 };
            if (!add(grown))
                return false;
        }
        pushChildren(node);
    }
    return true;
}

} // namespace

void DisplayList::collectCoveredRects()
{
    // 1. Start empty; only a direct context on a raster target wants the list.
    m_coveredRects.clear();
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    if (!m_rootTarget->raster() || !m_view || !m_displayContext || !entry || !entry->getContextKind
        || entry->getContextKind(m_displayContext) != kDirectContextKind)
        return;
    // 2. No Stage3D layer exists: a video plane beneath the stage is what
    // makes the list useless.
    bool skip = hasVideoPlane(*m_view);
    // 3. Collect the rectangles that opaque nodes cover; a node that cannot say gives up.
    if (!skip && m_top)
        skip = !collectFrom(m_top, m_rootTarget->bounds(), m_coveredRects);
    // 4. Giving up leaves the list empty; nothing covered leaves one empty rectangle.
    if (skip) {
        m_coveredRects.clear();
        return;
    }
    if (m_coveredRects.empty()) {
        m_coveredRects.push_back(SRECT {});
        return;
    }
    // 5. Joining two may make the union touch an earlier one: start over
    // after every join.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < m_coveredRects.size() && !joined; ++i) {
            for (size_t j = i + 1; j < m_coveredRects.size(); ++j) {
                if (touches(m_coveredRects[i], m_coveredRects[j])) {
                    rectUnion(&m_coveredRects[i], m_coveredRects[i], m_coveredRects[j]);
                    m_coveredRects[j].setEmpty();
                    joined = true;
                    break;
                }
            }
        }
    }
    // 6. Scale the rectangles back down from the raster's scale.
    const int32_t scale = m_rootTarget->rasterScale();
    if (scale != 1)
        for (SRECT& r : m_coveredRects)
            r = rectDivideByScale(r, scale);
}
