// Triangle meshes of the drawing API: vertex and index copies, indices out
// of range, lists too long for 16-bit indices, texture coordinates and the
// mesh's own bitmap fill.
#include "render/gpu/shapes/draw/GPUTriangleMesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Vertex i is the point (i, -i), so the x of a copied vertex tells which source vertex it came
// from. The index list starts empty; tests that need one fill it themselves.
struct MeshData {
    std::vector<float> vertices;
    std::vector<int32_t> indices;

    explicit MeshData(int32_t vertexCount)
    {
        for (int32_t i = 0; i < vertexCount; ++i) {
            vertices.push_back(float(i));
            vertices.push_back(float(-i));
        }
    }
};

// The matrix has unequal scales and a translation, so a swapped or lost component shows when the
// mesh's copy is compared with it.
GPUBitmapFill drawingFill()
{
    GPUBitmapFill fill;
    fill.setTransparent(true);
    fill.setRepeat(0);
    fill.setSmoothing(true);
    fill.setMatrix(2, 0, 0, 3, 40, 50);
    return fill;
}

TEST(TriangleMeshTest, AnIndexOutOfRangeKeepsTheWholeTrianglesBeforeIt)
{
    MeshData data(6);
    const GPUBitmapFill fill = drawingFill();
    struct Case {
        std::vector<int32_t> indices;
        std::vector<uint16_t> kept;
    };
    // An index equal to the vertex count is already out of range: 6 among 6 vertices, in the first
    // triangle, leaves no indices at all. A bad index still yields a mesh, and the last case shows
    // that valid indices keep their order.
    const Case cases[] = {
        { { 0, 1, 2, 3, 7, 5 }, { 0, 1, 2 } }, // 7 among 6 vertices, at position 4
        { { 0, 1, 2, 3, 4, -1 }, { 0, 1, 2 } },
        { { 6, 1, 2 }, {} },
        { { 5, 4, 3, 2, 1, 0 }, { 5, 4, 3, 2, 1, 0 } },
    };
    for (const Case& c : cases) {
        TriangleMeshInput input;
        input.setVertices(data.vertices.data(), 6);
        input.setIndices(c.indices.data(), int32_t(c.indices.size()));
        input.setFill(&fill);
        auto mesh = buildTriangleMesh(input);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(std::vector<uint16_t>(mesh->indices().begin(), mesh->indices().end()), c.kept);
        // Dropping indices drops no vertices: all six are stored even when the index list ends up
        // empty.
        EXPECT_EQ(mesh->vertices().count(), 6u);
    }
}

TEST(TriangleMeshTest, ListsTooLongForSixteenBitIndicesStoreOneVertexPerIndex)
{
    // 70000 vertices exceed the 65536 that a 16-bit index can address. The nine indices run from
    // 69999 down to 61999, so they lie on both sides of that limit.
    MeshData data(70000);
    for (int32_t i = 0; i < 9; ++i)
        data.indices.push_back(69999 - i * 1000);
    const GPUBitmapFill fill = drawingFill();

    TriangleMeshInput input;
    input.setVertices(data.vertices.data(), 70000);
    input.setIndices(data.indices.data(), 9);
    input.setFill(&fill);
    auto mesh = buildTriangleMesh(input);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->indices().isEmpty());
    ASSERT_EQ(mesh->vertices().count(), 9u);
    // Stored vertex i must be the one its index named: entry 2 names 67999, whose x is 67999.
    // Floats hold integers of this size exactly, so plain equality works.
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(mesh->vertices()[uint64_t(i)].x, float(69999 - i * 1000));
    // An index out of range ends the expansion at a whole triangle.
    data.indices[7] = 70000;
    // A build forgets the arrays it borrowed, so each one has to be set again. Index 7 now equals
    // the vertex count and lies in the third triangle, which leaves two whole triangles, or 6
    // vertices.
    input.setVertices(data.vertices.data(), 70000);
    input.setIndices(data.indices.data(), 9);
    input.setFill(&fill);
    EXPECT_EQ(buildTriangleMesh(input)->vertices().count(), 6u);
    // Without indices the vertices are stored as they are.
    input.setVertices(data.vertices.data(), 70000);
    input.setFill(&fill);
    // No indices are set here: the previous build dropped its list. Had it stayed, this mesh would
    // hold 6 vertices again instead of 70000.
    auto unindexed = buildTriangleMesh(input);
    EXPECT_EQ(unindexed->vertices().count(), 70000u);
    EXPECT_TRUE(unindexed->indices().isEmpty());
}

TEST(TriangleMeshTest, TextureCoordinatesAndTheMeshFill)
{
    MeshData data(3);
    const std::vector<float> uv = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    const std::vector<float> uvt = { 0.1f, 0.2f, 2.0f, 0.3f, 0.4f, 3.0f, 0.5f, 0.6f, 4.0f };
    const GPUBitmapFill fill = drawingFill();
    struct Case {
        const std::vector<float>* values;
        int32_t components;
        // The vertex expected at position 1. Position 0 would read the same values whatever the
        // stride, while here a wrong one shows: triples read as pairs would give 2.0 and 0.3
        // instead of 0.3 and 0.4.
        MeshVertex second;
        bool uvtFill;
    };
    // Where no third component is given, t is 1. A single component per vertex counts as no
    // coordinates, so that mesh keeps the drawing's fill mapping.
    const Case cases[] = {
        { nullptr, 0, { 1, -1, 0, 0, 1 }, false },
        { &uv, 1, { 1, -1, 0, 0, 1 }, false }, // fewer than 2: none
        { &uv, 2, { 1, -1, 0.3f, 0.4f, 1 }, true },
        { &uvt, 3, { 1, -1, 0.3f, 0.4f, 3.0f }, true },
    };
    for (const Case& c : cases) {
        TriangleMeshInput input;
        input.setVertices(data.vertices.data(), 3);
        input.setTextureCoordinates(c.values ? c.values->data() : nullptr, c.components);
        input.setCulling(-1);
        input.setFill(&fill);
        auto mesh = buildTriangleMesh(input);
        ASSERT_NE(mesh, nullptr);
        const MeshVertex v = mesh->vertices()[1];
        EXPECT_EQ(v.x, c.second.x);
        EXPECT_EQ(v.y, c.second.y);
        EXPECT_EQ(v.u, c.second.u) << c.components;
        EXPECT_EQ(v.v, c.second.v);
        EXPECT_EQ(v.t, c.second.t);
        EXPECT_EQ(mesh->culling(), -1);
        const GPUBitmapFill& own = *mesh->fill();
        // The mesh owns a copy of the fill, so it doesn't depend on how long the caller's object
        // lives.
        EXPECT_NE(&own, &fill);
        EXPECT_TRUE(own.transparent());
        EXPECT_EQ(own.repeat(), 0);
        EXPECT_TRUE(own.smoothing());
        EXPECT_FALSE(own.hasCachedMatrix());
        EXPECT_EQ(own.uvt(), c.uvtFill);
        if (c.uvtFill) {
            // Final texture coordinates: the projective identity.
            EXPECT_TRUE(own.projective());
            // In a 4 by 4 matrix stored as 16 values, the diagonal entries are 0, 5, 10 and 15,
            // the multiples of 5.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(own.matrix4()[i], i % 5 == 0 ? 1.0f : 0.0f);
        } else {
            // Without texture coordinates the copy keeps the matrix set in drawingFill.
            const float expected[6] = { 2, 0, 0, 3, 40, 50 };
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(own.matrix()[i], expected[i]);
        }
        // The input's borrowed arrays are forgotten either way.
        EXPECT_EQ(input.vertices, nullptr);
        EXPECT_EQ(input.fill, nullptr);
    }
}

TEST(TriangleMeshTest, NothingIsBuiltWithoutVerticesOrFillAndSizesCountEntries)
{
    MeshData data(30);
    const GPUBitmapFill fill = drawingFill();
    TriangleMeshInput input;
    input.setVertices(data.vertices.data(), 30);
    // Vertices without a fill build nothing, yet the input is still cleared. The next call
    // therefore has a fill but no vertices, which covers the other half of the condition.
    EXPECT_EQ(buildTriangleMesh(input), nullptr);
    EXPECT_EQ(input.vertices, nullptr);
    input.setFill(&fill);
    EXPECT_EQ(buildTriangleMesh(input), nullptr);

    for (int32_t i = 0; i < 30; ++i)
        data.indices.push_back(i);
    input.setVertices(data.vertices.data(), 30);
    input.setIndices(data.indices.data(), 30);
    input.setFill(&fill);
    auto mesh = buildTriangleMesh(input);
    ASSERT_NE(mesh, nullptr);
    // 30 vertices of five floats take 600 bytes and 30 indices of two bytes take 60, together 660.
    EXPECT_EQ(mesh->memorySize(), 660u);
    EXPECT_EQ(mesh->getFillSlotCount(), 1u);
    EXPECT_EQ(mesh->getLineSlotCount(), 0u);
    EXPECT_FALSE(mesh->isEmpty());
}

} // namespace
