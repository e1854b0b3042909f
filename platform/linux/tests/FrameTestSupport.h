// platform/linux/tests/FrameTestSupport.h
//
// What the host's frame tests share: the node a movie placed at a depth,
// a node's own surface, filters and drop shadow set as script sets them, a field's
// box in pixels, and what they compare two frames by — the largest difference of two
// pixels' colour channels, and whether a pixel lies next to an outline,
// where two ways of drawing round apart.
#pragma once

#include "player/core/CorePlayer.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/filters/FilterList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// A rectangle of pixels, where a test expects a field's ink.
struct Box {
    int32_t x, y, width, height;
    bool contains(int32_t px, int32_t py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// parent's child at depth; null when there is none.
inline SObject* atDepth(SObject* parent, int32_t depth)
{
    for (SObject* child = parent->firstChild(); child; child = child->nextSibling())
        if (child->depth == depth)
            return child;
    return nullptr;
}

// The first node on the stage with children: the root movie's timeline.
inline SObject* timelineRoot(CorePlayer* player)
{
    for (SObject* child = player->mainDisplayList()->top()->firstChild(); child; child = child->nextSibling())
        if (child->firstChild())
            return child;
    return nullptr;
}

// The steps of the script setters, on the node's own render target.
inline RenderTarget* requestReason(SObject* node, CorePlayer* player, uint32_t reason)
{
    RenderTarget* own = node->ensureOwnTarget(player);
    own->requestedReasons |= reason;
    own->stateFlags |= RenderTarget::kTargetChanged;
    node->invalidate(SObject::kContentChanged);
    return own;
}

// filter (owned from now on) appended to the node's filter list.
inline void addFilter(SObject* node, CorePlayer* player, SBitmapFilter* filter)
{
    RenderTarget* own = requestReason(node, player, RenderTarget::kHasFilters);
    if (!own->filters)
        own->filters = new FilterList();
    own->filters->append(filter);
    if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed(); cached && cached->filtersChanged)
        cached->filtersChanged(node, player);
}

inline void dropShadow(SObject* node, CorePlayer* player)
{
    auto* shadow = new SDropShadowFilter();
    shadow->color = 0xFF303030;
    shadow->distance = 4;
    addFilter(node, player, shadow);
}

inline int32_t channelDistance(uint32_t a, uint32_t b)
{
    int32_t most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)));
    return most;
}

// A pixel of a width × height image whose neighbourhood is not of one
// colour: a neighbour differs from it by more than tolerance.
inline bool nearOutline(const std::vector<uint32_t>& image, int32_t width, int32_t height, int32_t x,
    int32_t y, int32_t tolerance)
{
    const uint32_t centre = image[size_t(y) * size_t(width) + size_t(x)];
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < width && ny < height
                && channelDistance(image[size_t(ny) * size_t(width) + size_t(nx)], centre) > tolerance)
                return true;
        }
    return false;
}
