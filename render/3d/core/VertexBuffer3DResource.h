// render/3d/core/VertexBuffer3DResource.h
//
// VertexBuffer3DResource: the vertex layout (32-bit words per vertex), the
// vertex count, the instancing step (0 for a per-vertex buffer) and the
// ranges never uploaded.
#pragma once

#include "render/3d/core/Context3DResource.h"
#include "render/3d/core/UploadRangeTracker.h"

class VertexBuffer3DResource : public Context3DResource {
public:
    VertexBuffer3DResource(
        Context3DCore* context, int32_t numVertices, int32_t data32PerVertex, int32_t instancesPerElement)
        : Context3DResource(context)
        , data32PerVertex(data32PerVertex)
        , numVertices(numVertices)
        , instancesPerElement(instancesPerElement)
    {
        uploads.reset(numVertices);
    }

    uint32_t kind() const override { return kResourceVertexBuffer; }
    // The back end's uploads of count vertices at startVertex: bytes with
    // sourceBytesPerVertex between vertices, or numbers made 32-bit floats.
    virtual bool uploadBytes(const uint8_t*, int32_t, int32_t, int32_t) { return true; }
    virtual bool uploadNumbers(const double*, int32_t, int32_t) { return true; }

    int32_t data32PerVertex;
    int32_t numVertices;
    int32_t instancesPerElement;
    UploadRangeTracker uploads;
};
