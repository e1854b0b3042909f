// render/gpu/shapes/GPUStrokeBuilder.h
//
// GPUStrokeBuilder: one line style of a GPUShape. While the shape is built
// it collects its edges in path order and the joins between consecutive
// segments; at draw time it turns them into hairlines or a triangle mesh
// over the shape's flattened vertices.
#pragma once

#include "render/gpu/shapes/GeometryArray.h"
#include "render/gpu/shapes/ShapePoint.h"

#include <cstdint>

class GPUShape;
class GPULineStyle;
struct GPUEdge;

// The linear part of a draw's matrix, applied as (a x + c y, b x + d y).
struct StrokeMatrix {
    float a, b, c, d;

    ShapePoint apply(ShapePoint v) const { return ShapePoint { a * v.x + c * v.y, b * v.x + d * v.y }; }
    // The transpose: with an inverse, how a normal maps.
    ShapePoint applyTransposed(ShapePoint v) const
    {
        return ShapePoint { a * v.x + b * v.y, c * v.x + d * v.y };
    }
};

// The matrix-dependent pieces of a stroke, made per draw.
struct StrokeDrawGeometry {
    GeometryArray<ShapePoint> points;
    GeometryArray<ShapePoint> normals;
    GeometryArray<uint16_t> indices;
};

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

    // Hairline pairs (thin) or body triangles with round caps and the
    // round and bevel parts of the joins, over the shape's flattened
    // vertices; cap and join vertices are appended to the shape's arrays.
    // Kept until rebuild is asked for. tolerance is the squared flattening
    // tolerance, which also ends the subdivision of round fans. False when
    // the vertices would pass what 16-bit indices address (what was built
    // stays valid) or storage fails.
    bool buildIndices(const GPULineStyle& line, bool rebuild, bool thin, float tolerance);
    // Square caps and miter tips under the draw's matrix (and its inverse),
    // appended to out; scale turns the width into pixels. False when out
    // would pass 65,535 vertices or storage fails.
    bool addDrawTimeGeometry(const GPULineStyle& line, const StrokeMatrix& matrix,
        const StrokeMatrix& inverse, StrokeDrawGeometry& out, float scale) const;
    // Box of the end and control points of its edges; false without edges.
    bool bounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const;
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
