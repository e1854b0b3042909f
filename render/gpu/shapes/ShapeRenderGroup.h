// render/gpu/shapes/ShapeRenderGroup.h
//
// The render data a display node keeps of a shape or morph character: the
// parts its decoding produced (a new part wherever the records bring new
// style tables), drawn in order and charged to the renderer's render-data
// cache by the sum of their memory sizes.
//
// Invariants:
//  1. The parts form one chain from firstPart through nextInGroup to
//     lastPart; the group owns them and deletes them with itself.
//  2. The group's size is the sum of its parts' sizes when they were
//     added (saturated at the cache's 32-bit size); parts are added
//     before the group enters a cache.
#pragma once

#include "render/gpu/shapes/GPUMorphShape.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/RenderDataCache.h"

#include <cstdint>
#include <memory>

template <class Part> class RenderGroup : public RenderDataObject {
public:
    RenderGroup() = default;
    ~RenderGroup() override
    {
        for (Part* part = m_firstPart; part;) {
            Part* next = part->nextInGroup();
            delete part;
            part = next;
        }
    }

    void addPart(std::unique_ptr<Part> part)
    {
        const uint64_t total = uint64_t(size()) + part->memorySize();
        setSize(total > INT32_MAX ? INT32_MAX : int32_t(total));
        Part* added = part.release();
        if (m_lastPart)
            m_lastPart->setNextInGroup(added);
        else
            m_firstPart = added;
        m_lastPart = added;
    }

    Part* firstPart() const { return m_firstPart; }
    Part* lastPart() const { return m_lastPart; }

private:
    Part* m_firstPart = nullptr;
    Part* m_lastPart = nullptr;
};

class ShapeRenderGroup : public RenderGroup<GPUShape> {
public:
    // Each part's default draw in order (a triangle mesh draws only so),
    // then the group counts as used; true when a part drew.
    bool draw(GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice);
};

class MorphRenderGroup : public RenderGroup<GPUMorphShape> {
public:
    // ratio in [0, 1]: the node's 16.16 morph ratio times 2^-16.
    void draw(GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice, float ratio);
};
