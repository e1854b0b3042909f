// render/gpu/shapes/draw/GPUTriangleMesh.cpp
#include "render/gpu/shapes/draw/GPUTriangleMesh.h"

#include "player/display/SObject.h"
#include "render/gpu/renderer/GPURenderer2D.h"

namespace {

// 16-bit indices address at most this many vertices.
constexpr int32_t kMaxIndexedVertices = 65535;

MeshVertex copyVertex(const TriangleMeshInput& in, int32_t a)
{
    MeshVertex v { in.vertices[2 * int64_t(a)], in.vertices[2 * int64_t(a) + 1], 0, 0, 1 };
    if (in.uvtData) {
        const int64_t stride = in.uvtHasT ? 3 : 2;
        const float* uvt = in.uvtData + stride * a;
        v.u = uvt[0];
        v.v = uvt[1];
        if (in.uvtHasT)
            v.t = uvt[2];
    }
    return v;
}

// Hands each index (position, vertex) to store while it names a vertex;
// the count kept: all, or the whole triangles before the first that does not.
template <class Store> uint64_t copyIndices(const TriangleMeshInput& in, int32_t count, Store store)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t a = in.indices[i];
        if (a < 0 || a >= in.vertexCount)
            return uint64_t(i - i % 3);
        store(i, a);
    }
    return uint64_t(count);
}

// The mesh's own copy of the drawing's bitmap fill.
std::unique_ptr<GPUBitmapFill> meshFill(const TriangleMeshInput& in)
{
    auto fill = std::make_unique<GPUBitmapFill>();
    const GPUBitmapFill& source = *in.fill;
    fill->setTransparent(source.transparent());
    fill->setBitmapCore(source.bitmapCore());
    // What the renderer samples until bitmap cores bind their own textures.
    fill->setTextureSource(source.textureSource());
    fill->setRepeat(source.repeat());
    fill->setSmoothing(source.smoothing());
    if (in.uvtData) {
        // The coordinates are final texture coordinates: projective identity.
        static constexpr float kIdentity4[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        fill->setUVT(true);
        fill->setMatrix(kIdentity4);
    } else {
        const float* m = source.matrix();
        fill->setUVT(false);
        fill->setMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    return fill;
}

} // namespace

std::unique_ptr<GPUTriangleMesh> buildTriangleMesh(TriangleMeshInput& input)
{
    const TriangleMeshInput in = input;
    input.clear();
    if (in.vertexCount <= 0 || !in.vertices || !in.fill)
        return nullptr;

    auto mesh = std::make_unique<GPUTriangleMesh>();
    const int32_t indexCount = in.indices ? in.indexCount : 0;
    // Each list is allocated at its exact length and written in place.
    if (in.vertexCount >= kMaxIndexedVertices && indexCount > 0) {
        // Expanded: one vertex per index.
        if (!mesh->m_vertices.reserve(uint64_t(indexCount)))
            return nullptr;
        MeshVertex* out = mesh->m_vertices.tail();
        mesh->m_vertices.commit(
            copyIndices(in, indexCount, [&](int32_t i, int32_t a) { out[i] = copyVertex(in, a); }));
    } else {
        if (indexCount > 0) {
            if (!mesh->m_indices.reserve(uint64_t(indexCount)))
                return nullptr;
            uint16_t* out = mesh->m_indices.tail();
            mesh->m_indices.commit(
                copyIndices(in, indexCount, [&](int32_t i, int32_t a) { out[i] = uint16_t(a); }));
        }
        if (!mesh->m_vertices.reserve(uint64_t(in.vertexCount)))
            return nullptr;
        MeshVertex* out = mesh->m_vertices.tail();
        for (int32_t a = 0; a < in.vertexCount; ++a)
            out[a] = copyVertex(in, a);
        mesh->m_vertices.commit(uint64_t(in.vertexCount));
    }
    mesh->m_fill = meshFill(in);
    mesh->m_culling = in.culling;
    return mesh;
}

bool GPUTriangleMesh::drawDefault(
    GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice)
{
    if (!renderer || !m_fill || m_vertices.isEmpty())
        return false;
    if (!renderer->setupFill(state, nullptr, nineSlice, 0, m_fill.get(), nullptr, 0, nullptr))
        return false;
    static_assert(sizeof(MeshVertex) == 5 * sizeof(float));
    return renderer->drawTrianglesUVT(reinterpret_cast<const float*>(m_vertices.items()),
        int32_t(m_vertices.count()), m_indices.isEmpty() ? nullptr : m_indices.items(),
        int32_t(m_indices.count()), m_culling);
}
