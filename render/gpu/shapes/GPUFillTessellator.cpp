// render/gpu/shapes/GPUFillTessellator.cpp
#include "render/gpu/shapes/GPUFillTessellator.h"

// Trims a fill's index and trapezoid arrays to their contents, and reports memory by capacity, so
// unused room counts too.
void GPUFillTessellator::compact()
{
    m_edgeIndices.shrinkToFit();
    m_triangleIndices.shrinkToFit();
    m_trapezoids.shrinkToFit();
}

uint64_t GPUFillTessellator::memorySize() const
{
    return 1000 + 48 * m_trapezoids.capacity()
        + 2 * (m_edgeIndices.capacity() + m_triangleIndices.capacity());
}
