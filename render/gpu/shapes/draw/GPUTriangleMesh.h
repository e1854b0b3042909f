// render/gpu/shapes/draw/GPUTriangleMesh.h
//
// A list of triangles of the drawing API filled with a bitmap: the display
// code describes it in a TriangleMeshInput (borrowed arrays) and
// buildTriangleMesh copies it into a GPUTriangleMesh, which draws with one
// fill set-up and one triangle call.
//
// Invariants:
//  1. Every stored index is below the stored vertex count, and the lists
//     hold whole triangles where an index was out of range.
//  2. Without an index array, the vertices are drawn in consecutive
//     triples (a list of 65,535 vertices or more cannot be indexed in 16
//     bits, so its indices are expanded into one vertex each).
#pragma once

#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GeometryArray.h"

#include <cstdint>
#include <memory>

struct TriangleMeshInput {
    const float* vertices = nullptr; // x, y pairs
    int32_t vertexCount = 0;
    const float* uvtData = nullptr; // 2 or 3 per vertex
    bool uvtHasT = false;
    const int32_t* indices = nullptr;
    int32_t indexCount = 0;
    // 0 none, > 0 culls back faces, < 0 front faces.
    int32_t culling = 0;
    const GPUBitmapFill* fill = nullptr; // not owned

    void clear() { *this = TriangleMeshInput {}; }
    void setVertices(const float* pairs, int32_t count)
    {
        vertices = pairs;
        vertexCount = count;
    }
    void setIndices(const int32_t* list, int32_t count)
    {
        indices = count > 0 ? list : nullptr;
        indexCount = count;
    }
    // Fewer than 2 components per vertex give none.
    void setTextureCoordinates(const float* values, int32_t components)
    {
        uvtData = components >= 2 ? values : nullptr;
        uvtHasT = components == 3;
    }
    void setCulling(int32_t value) { culling = value; }
    void setFill(const GPUBitmapFill* bitmapFill) { fill = bitmapFill; }
};

struct MeshVertex {
    float x, y, u, v, t;
};
static_assert(sizeof(MeshVertex) == 20);

class GPUTriangleMesh : public GPUShape {
public:
    bool drawDefault(
        GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice) override;
    bool draw(GPURenderer2D*, const TransformState&, const NineSlice*, GPUFillStyle*) override
    {
        return false;
    }
    uint64_t getFillSlotCount() const override { return m_fill ? 1 : 0; }
    uint64_t getLineSlotCount() const override { return 0; }
    bool setFillObject(uint64_t, std::unique_ptr<GPUFillStyle>) override { return false; }
    bool setLineObject(uint64_t, std::unique_ptr<GPULineStyle>) override { return false; }
    void compact() override { }
    void disableBuffers() override { }
    bool isEmpty() const override { return m_vertices.isEmpty(); }
    uint64_t memorySize() const override { return m_vertices.count() * 20 + m_indices.count() * 2; }

    const GPUBitmapFill* fill() const { return m_fill.get(); }
    int32_t culling() const { return m_culling; }
    const GeometryArray<MeshVertex>& vertices() const { return m_vertices; }
    const GeometryArray<uint16_t>& indices() const { return m_indices; }

private:
    friend std::unique_ptr<GPUTriangleMesh> buildTriangleMesh(TriangleMeshInput& input);

    std::unique_ptr<GPUBitmapFill> m_fill;
    int32_t m_culling = 0;
    GeometryArray<MeshVertex> m_vertices;
    GeometryArray<uint16_t> m_indices;
};

// Null without vertices or fill. The input is cleared on return either way.
std::unique_ptr<GPUTriangleMesh> buildTriangleMesh(TriangleMeshInput& input);
