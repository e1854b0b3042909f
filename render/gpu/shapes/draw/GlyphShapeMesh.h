// render/gpu/shapes/draw/GlyphShapeMesh.h
//
// GlyphShapeMesh: one glyph's outline shape as its font keeps it (the font
// character's mesh table), counted, and tagged with the cache of the
// renderer whose buffers it holds, so that another renderer builds its own.
#pragma once

#include "player/display/GlyphMeshTable.h"
#include "render/gpu/shapes/GPUShape.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

class GlyphShapeMesh final : public CompositorMesh {
public:
    GlyphShapeMesh(std::unique_ptr<GPUShape> shape, const MeshResourceCache* owner)
        : shape(std::move(shape))
        , owner(owner)
    {
    }
    void retain() override { ++m_count; }
    void release() override
    {
        if (--m_count == 0)
            delete this;
    }
    size_t sizeFor(uint32_t) const override { return size_t(shape->memorySize()); }

    const std::unique_ptr<GPUShape> shape;
    const MeshResourceCache* const owner;

private:
    ~GlyphShapeMesh() = default;
    int32_t m_count = 1;
};
