// render/gpu/renderer/GPUBufferObject.h
//
// GPUBufferObject: vertex or 16-bit index data of a shape in a GL buffer.
// Names are recycled through the renderer's free list: a released
// object's name goes back there and the next object takes it, so shapes
// do not generate and delete GL buffers one by one. Only the renderer's
// releaseAllResources deletes the free names.
#pragma once

#include <cstdint>

class GPURenderer2D;

class GPUBufferObject {
public:
    enum Kind : int32_t { kVertexData = 0, kIndexData = 1 };

    GPUBufferObject(GPURenderer2D* renderer, uint32_t name)
        : m_renderer(renderer)
        , m_name(name)
    {
    }
    // Leaves the renderer's list and gives the name back.
    virtual ~GPUBufferObject();
    GPUBufferObject(const GPUBufferObject&) = delete;
    GPUBufferObject& operator=(const GPUBufferObject&) = delete;

    virtual bool isValid() const { return m_name != 0; }
    // count vertices of components values of componentSize bytes each.
    virtual void setVertexData(int32_t count, int32_t components, int32_t componentSize, const void* data);
    virtual void setIndexData(int32_t count, const uint16_t* data);
    virtual void bindBuffer();
    virtual void unbindBuffer();
    virtual int32_t elementCount() const { return m_count; }
    virtual int32_t componentsPerVertex() const { return m_components; }
    // The name goes to the renderer's free list and the object leaves the
    // renderer's list; it forgets both.
    virtual void releaseBuffer();

    uint32_t name() const { return m_name; }
    Kind kind() const { return m_kind; }
    int32_t componentSize() const { return m_componentSize; }

private:
    GPURenderer2D* m_renderer;
    uint32_t m_name;
    int32_t m_componentSize = 0;
    int32_t m_components = 0;
    int32_t m_count = 0;
    Kind m_kind = kVertexData;
};
