// render/gpu/shapes/tests/EdgeMaking.h: edges written as the path gives
// them (start, control, end), for the geometry tests.
#pragma once

#include "render/gpu/shapes/GPUEdge.h"
#include "render/gpu/shapes/GPUShape.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace edgemaking {

inline GPUEdge curve(
    int32_t x0, int32_t y0, int32_t cx, int32_t cy, int32_t x1, int32_t y1, uint16_t flags = 0)
{
    return GPUEdge { x0, y0, x1, y1, cx, cy, flags, 0, 0 };
}

inline GPUEdge line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return GPUEdge { x0, y0, x1, y1, x0, y0, GPUEdge::kStraight, 0, 0 };
}

// Control inside the end points' box: no inner extremum in x or y.
inline bool monotone(const GPUEdge& e)
{
    if (e.straight())
        return true;
    return e.x0 <= e.cx && e.cx <= e.x1 && std::min(e.y0, e.y1) <= e.cy && e.cy <= std::max(e.y0, e.y1);
}

// The distinct end points of a shape's stored edges, in order.
inline std::set<std::pair<int32_t, int32_t>> edgeEnds(const GPUShape& shape)
{
    std::set<std::pair<int32_t, int32_t>> ends;
    for (const GPUEdge& e : shape.edges()) {
        ends.emplace(e.x0, e.y0);
        ends.emplace(e.x1, e.y1);
    }
    return ends;
}

} // namespace edgemaking
