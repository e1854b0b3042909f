// render/gpu/shapes/tests/EdgeMaking.h: edges written as the path gives
// them (start, control, end), for the geometry tests.
#pragma once

#include "render/gpu/shapes/GPUEdge.h"

#include <cstdint>

namespace edgemaking {

inline GPUEdge curve(int32_t x0, int32_t y0, int32_t cx, int32_t cy, int32_t x1, int32_t y1, uint16_t flags = 0)
{
    return GPUEdge { x0, y0, x1, y1, cx, cy, flags, 0, 0 };
}

inline GPUEdge line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return GPUEdge { x0, y0, x1, y1, x0, y0, GPUEdge::kStraight, 0, 0 };
}

} // namespace edgemaking
