// render/gpu/shapes/SweepEvent.cpp: the order of sweep events.
#include "render/gpu/shapes/SweepEvent.h"

#include "render/gpu/shapes/GPUEdge.h"

namespace {

// Directions are compared as slopes: flipped into dx >= 0, with a zero
// vector standing for straight down.
void normalise(int32_t& dx, int32_t& dy)
{
    if (dx == 0 && dy == 0) {
        dy = 1;
        return;
    }
    if (dx < 0) {
        dx = int32_t(0u - uint32_t(dx));
        dy = int32_t(0u - uint32_t(dy));
    }
}

// y second difference: how the edge bends after its start (0 for a line).
int64_t bend(const GPUEdge* edge)
{
    if (!edge || edge->straight())
        return 0;
    return int64_t(edge->y0) - 2 * int64_t(edge->cy) + int64_t(edge->y1);
}

} // namespace

bool sweepBeforeAtX(int32_t py, int32_t pdx, int32_t pdy, int32_t pkind, const GPUEdge* pEdge, int32_t qy,
    int32_t qdx, int32_t qdy, int32_t qkind, const GPUEdge* qEdge)
{
    if (py != qy)
        return py < qy;
    if (pkind != qkind)
        return pkind < qkind;
    normalise(pdx, pdy);
    normalise(qdx, qdy);
    const int64_t pSlope = mul64(pdy, qdx);
    const int64_t qSlope = mul64(qdy, pdx);
    if (pSlope != qSlope)
        return pSlope < qSlope;
    // Equal zero products with different dy: both directions are vertical
    // (of any length); the upward one comes first.
    if (pdy != qdy && pSlope == 0)
        return pdy < qdy;
    return bend(pEdge) < bend(qEdge);
}
