// render/gpu/shapes/SweepEvent.h
//
// The records of the fill sweep and the one order that both its event heap
// and its active-edge insertion use. At one x, smaller y comes first; at
// one point ends come before crossings and crossings before starts, so an
// edge that ends where another starts has left the active list before its
// successor is inserted; edges leaving one point are ordered by direction,
// then by curvature, which is their order just to the right of the point.
#pragma once

#include <cstdint>

struct GPUEdge;

struct SweepEvent {
    enum Kind : int32_t { kEnd = 1, kCrossing = 2, kStart = 3 };

    float x;
    int32_t y;
    int32_t dx, dy; // direction away from the point
    int32_t kind;
    const GPUEdge* edgeA;
    const GPUEdge* edgeB; // crossings only
};

static_assert(sizeof(SweepEvent) == 40);

// One edge crossing the sweep line.
struct SweepActiveEdge {
    int32_t yPrev; // at the left boundary of the current slab
    int32_t y; // at the current x
    int32_t yMid; // at the middle of the current slab
    int32_t dx, dy; // tangent at the current x
    int32_t kind; // always SweepEvent::kStart
    const GPUEdge* edge;
};

// p comes before q at one x (the x itself is not compared).
bool sweepBeforeAtX(int32_t py, int32_t pdx, int32_t pdy, int32_t pkind, const GPUEdge* pEdge, int32_t qy,
    int32_t qdx, int32_t qdy, int32_t qkind, const GPUEdge* qEdge);

inline bool sweepEventBefore(const SweepEvent& p, const SweepEvent& q)
{
    if (p.x != q.x)
        return p.x < q.x;
    return sweepBeforeAtX(p.y, p.dx, p.dy, p.kind, p.edgeA, q.y, q.dx, q.dy, q.kind, q.edgeA);
}
