// render/3d/core/EmptyContext3D.cpp
#include "render/3d/core/EmptyContext3D.h"

#include "render/3d/core/CubeTextureResource.h"
#include "render/3d/core/IndexBuffer3DResource.h"
#include "render/3d/core/Program3DResource.h"
#include "render/3d/core/Texture2DResource.h"
#include "render/3d/core/VertexBuffer3DResource.h"

namespace {

// Always valid: nothing it could be asked to run ever reaches a device.
class InertProgram final : public Program3DResource {
public:
    // The base constructor leaves the flag false, and otherwise only upload() sets it.
    explicit InertProgram(Context3DCore* context)
        : Program3DResource(context)
    {
        // Without this, a program nobody uploads to would fail isValid().
        setValid(true);
    }
};

// Adds a new resource to the core's list and hands back the same pointer with its derived type, so
// the create methods can register and return in one expression.
template <typename Resource> Resource* registered(Context3DCore* core, Resource* resource)
{
    core->addResource(resource);
    return resource;
}

} // namespace

Texture2DResource* EmptyContext3D::createTexture(uint32_t width, uint32_t height, uint32_t format,
    bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    auto* t = new Texture2DResource(this);
    t->width = width;
    t->height = height;
    t->format = t->requestedFormat = format;
    t->optimizeForRenderToTexture = optimizeForRenderToTexture;
    t->streamingLevels = streamingLevels;
    // Comes after the size is set, because the missing-level mask is built from width | height:
    // 256 x 64 gives bit length 9 and mask 0x1FF.
    t->initLevels();
    return registered(this, t);
}

CubeTextureResource* EmptyContext3D::createCubeTexture(
    uint32_t size, uint32_t format, bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    auto* t = new CubeTextureResource(this);
    // One edge length fills both dimensions, as cube faces are square.
    t->width = t->height = size;
    t->format = t->requestedFormat = format;
    t->optimizeForRenderToTexture = optimizeForRenderToTexture;
    t->streamingLevels = streamingLevels;
    t->initLevels();
    return registered(this, t);
}

Program3DResource* EmptyContext3D::createProgram()
{
    // The cast makes the helper deduce Program3DResource instead of the file-local type.
    return registered(this, static_cast<Program3DResource*>(new InertProgram(this)));
}

IndexBuffer3DResource* EmptyContext3D::createIndexBuffer(int32_t numIndices, int32_t /*usage*/)
{
    // The plain resource is enough here: its default uploads pass a null destination, so index
    // values only move the minimum and maximum.
    return registered(this, new IndexBuffer3DResource(this, numIndices));
}

VertexBuffer3DResource* EmptyContext3D::createVertexBuffer(
    int32_t numVertices, int32_t data32PerVertex, int32_t /*usage*/, int32_t instancesPerElement)
{
    return registered(
        this, new VertexBuffer3DResource(this, numVertices, data32PerVertex, instancesPerElement));
}
