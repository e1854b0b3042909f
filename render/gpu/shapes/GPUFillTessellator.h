// render/gpu/shapes/GPUFillTessellator.h
//
// GPUFillTessellator: one fill style of a GPUShape. While the shape is
// built it collects the indices of the edges that bound this fill; the
// sweep at the end of the shape turns them into vertical-sided trapezoids
// linked into x-monotone chains, whose corners the flattener turns into
// vertices and the triangulator into triangles.
#pragma once

#include "render/gpu/shapes/GeometryArray.h"

#include <cstdint>

class GPUBufferObject;
class GPUShape;

// A trapezoid between edge A (upper, smaller y) and edge B (lower) over
// one x slab. prev/next link the trapezoids of neighbouring slabs into a
// chain (0xFFFF = none).
struct FillTrapezoid {
    static constexpr uint16_t kNone = 0xFFFF;

    int32_t xLeftA, yLeftA;
    int32_t xRightA, yRightA;
    int32_t xRightB, yRightB;
    int32_t xLeftB, yLeftB;
    uint16_t prev, next;
    uint32_t edgeB;
    uint32_t edgeA;
    uint16_t firstVertex; // first corner vertex in the shape's points
};

static_assert(sizeof(FillTrapezoid) == 48);

class GPUFillTessellator {
public:
    GPUFillTessellator(GPUShape* shape, int32_t fillIndex, bool evenOdd)
        : m_shape(shape)
        , m_fillIndex(fillIndex)
        , m_evenOdd(evenOdd)
    {
    }
    GPUFillTessellator(const GPUFillTessellator&) = delete;
    GPUFillTessellator& operator=(const GPUFillTessellator&) = delete;

    int32_t fillIndex() const { return m_fillIndex; }
    bool evenOdd() const { return m_evenOdd; }
    GPUShape* shape() const { return m_shape; }

    // The edge at this index in the shape bounds this fill.
    bool addEdge(uint16_t edgeIndex) { return m_edgeIndices.push(edgeIndex); }
    // Cuts the fill into trapezoids linked into chains (and frees the edge
    // list); false when there is nothing to cut or the fill is given up,
    // which leaves no trapezoids.
    bool sweep();
    // Triangles over the chains, from the shape's current vertices (its
    // corner vertices and flattened edges); false when storage fails.
    bool triangulate();
    void compact();
    uint64_t memorySize() const;

    // The GL buffer of triangleIndices, owned by the shape (which deletes
    // it through the draw entry).
    GPUBufferObject*& indexBuffer() { return m_indexBuffer; }

    GeometryArray<uint16_t>& edgeIndices() { return m_edgeIndices; }
    GeometryArray<uint16_t>& triangleIndices() { return m_triangleIndices; }
    GeometryArray<FillTrapezoid>& trapezoids() { return m_trapezoids; }
    const GeometryArray<uint16_t>& edgeIndices() const { return m_edgeIndices; }
    const GeometryArray<FillTrapezoid>& trapezoids() const { return m_trapezoids; }

private:
    GPUShape* m_shape;
    int32_t m_fillIndex;
    bool m_evenOdd; // true even-odd, false nonzero winding
    GeometryArray<uint16_t> m_edgeIndices;
    GeometryArray<uint16_t> m_triangleIndices;
    GeometryArray<FillTrapezoid> m_trapezoids;
    GPUBufferObject* m_indexBuffer = nullptr;
};
