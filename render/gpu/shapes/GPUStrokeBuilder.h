// render/gpu/shapes/GPUStrokeBuilder.h
//
// GPUStrokeBuilder: one line style of a GPUShape. While the shape is built
// it collects its edges in path order and the joins between consecutive
// segments; at draw time it turns them into hairlines or a triangle mesh
// over the shape's flattened vertices.
#pragma once

#include "render/gpu/shapes/GeometryArray.h"

#include <cstdint>

class GPUShape;
struct GPUEdge;

class GPUStrokeBuilder {
public:
    // Values per join: previous point, join point, next point (x, y each).
    static constexpr int kJoinValues = 6;

    GPUStrokeBuilder(GPUShape* shape, int32_t lineIndex)
        : m_shape(shape)
        , m_lineIndex(lineIndex)
    {
    }
    GPUStrokeBuilder(const GPUStrokeBuilder&) = delete;
    GPUStrokeBuilder& operator=(const GPUStrokeBuilder&) = delete;

    int32_t lineIndex() const { return m_lineIndex; }

    // Marks the edge stroked and files it under this line style.
    bool addEdge(GPUEdge& edge, uint16_t index);
    // A subpath turned out closed: its first edge gets no start cap.
    void clearStartCap();
    bool addJoin(int32_t px, int32_t py, int32_t jx, int32_t jy, int32_t nx, int32_t ny);
    void compact();
    uint64_t memorySize() const;

    const GeometryArray<uint16_t>& edgeIndices() const { return m_edgeIndices; }
    const GeometryArray<int32_t>& joins() const { return m_joins; }
    GeometryArray<uint16_t>& hairlineIndices() { return m_hairlineIndices; }
    GeometryArray<uint16_t>& triangleIndices() { return m_triangleIndices; }

private:
    GPUShape* m_shape;
    int32_t m_lineIndex;
    GeometryArray<uint16_t> m_edgeIndices;
    GeometryArray<uint16_t> m_hairlineIndices;
    GeometryArray<uint16_t> m_triangleIndices;
    GeometryArray<int32_t> m_joins;
};
