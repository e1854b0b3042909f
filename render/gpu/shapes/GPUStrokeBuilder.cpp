// render/gpu/shapes/GPUStrokeBuilder.cpp
#include "render/gpu/shapes/GPUStrokeBuilder.h"

#include "render/gpu/shapes/GPUEdge.h"
#include "render/gpu/shapes/GPUShape.h"

namespace {

// Room the first join makes: twelve joins, enough for most outlines.
constexpr uint64_t kFirstJoinRoom = 72;

} // namespace

bool GPUStrokeBuilder::addEdge(GPUEdge& edge, uint16_t index)
{
    // The caller stores its copy of the edge only after this call, so the mark must be set here to
    // reach the shape's array.
    edge.flags |= GPUEdge::kStroked;
    return m_edgeIndices.push(index);
}

void GPUStrokeBuilder::clearStartCap()
{
    GeometryArray<GPUEdge>& edges = m_shape->edges();
    // Searching backwards finds the latest open start, so caps of earlier open subpaths under this
    // style survive.
    for (uint64_t i = m_edgeIndices.count(); i-- > 0;) {
        const uint16_t index = m_edgeIndices[i];
        if (index >= edges.count())
            continue;
        GPUEdge& edge = edges[index];
        if (edge.flags & GPUEdge::kOpenStart) {
            edge.flags &= uint16_t(~GPUEdge::kOpenStart);
            return;
        }
    }
}

bool GPUStrokeBuilder::addJoin(int32_t px, int32_t py, int32_t jx, int32_t jy, int32_t nx, int32_t ny)
{
    if (m_joins.capacity() == 0 && !m_joins.reserve(kFirstJoinRoom))
        return false;
    // Room for all six values comes first, so no join is stored in part. Growth is strict: at 66
    // values in 72 slots, the twelfth join doubles the storage to 144.
    if (!m_joins.ensureRoom(kJoinValues))
        return false;
    for (int32_t v : { px, py, jx, jy, nx, ny })
        m_joins.push(v);
    return true;
}

void GPUStrokeBuilder::compact()
{
    m_edgeIndices.shrinkToFit();
    m_hairlineIndices.shrinkToFit();
    m_triangleIndices.shrinkToFit();
    m_joins.shrinkToFit();
}

uint64_t GPUStrokeBuilder::memorySize() const
{
    // Counts capacities, so compact() can lower the result.
    return 112 + 4 * m_joins.capacity()
        + 2 * (m_edgeIndices.capacity() + m_hairlineIndices.capacity() + m_triangleIndices.capacity());
}
