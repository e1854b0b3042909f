// render/3d/natives/Buffers3DObjects.h
//
// IndexBuffer3DObject, VertexBuffer3DObject and Program3DObject: the native
// halves of the 3D API's buffers and programs. Each holds a counted
// reference to its resource in the context's core; null before the
// context made it and after dispose.
#pragma once

#include "render/3d/core/IndexBuffer3DResource.h"
#include "render/3d/core/Program3DResource.h"
#include "render/3d/core/VertexBuffer3DResource.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

class Context3DCore;

namespace tvmplus {

// The counted reference every buffer and program object keeps.
template <class Resource> class ResourceHolder {
public:
    ResourceHolder() = default;
    ResourceHolder(const ResourceHolder&) = delete;
    ResourceHolder& operator=(const ResourceHolder&) = delete;
    ~ResourceHolder() { reset(nullptr); }
    Resource* get() const { return m_resource; }
    void reset(Resource* resource)
    {
        if (resource)
            resource->retain();
        if (m_resource)
            m_resource->release();
        m_resource = resource;
    }

private:
    Resource* m_resource = nullptr;
};

class ByteArrayObject;
class DoubleVectorObject;
class UIntVectorObject;

class IndexBuffer3DObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    // A buffer the collector takes while it still holds its resource
    // records the dispose as the collector's.
    ~IndexBuffer3DObject() override;
    IndexBuffer3DResource* resource() const { return m_resource.get(); }
    // ArgumentError 3672 when the core cannot make the buffer.
    void init(Context3DCore* core, int32_t count, int32_t usage);

    // Every native returns through it (raiseBackgroundUse).
    void afterNative();

    // --- Natives (declaration order) ----------------------------------------------
    void uploadFromVector(ScriptObject* vector, int32_t startOffset, int32_t count);
    void uploadFromByteArray(
        ByteArrayObject* data, int32_t byteArrayOffset, int32_t startOffset, int32_t count);
    void dispose();

private:
    ResourceHolder<IndexBuffer3DResource> m_resource;
};

class VertexBuffer3DObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    // A buffer the collector takes while it still holds its resource
    // records the dispose as the collector's.
    ~VertexBuffer3DObject() override;
    VertexBuffer3DResource* resource() const { return m_resource.get(); }
    void init(Context3DCore* core, int32_t numVertices, int32_t data32PerVertex, int32_t usage,
        int32_t instancesPerElement);

    // Every native returns through it (raiseBackgroundUse).
    void afterNative();

    // --- Natives (declaration order) ----------------------------------------------
    void uploadFromVector(ScriptObject* vector, int32_t startVertex, int32_t numVertices);
    void uploadFromByteArray(
        ByteArrayObject* data, int32_t byteArrayOffset, int32_t startVertex, int32_t numVertices);
    void dispose();

private:
    ResourceHolder<VertexBuffer3DResource> m_resource;
};

class Program3DObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    // A program the collector takes while it still holds its resource
    // records the dispose as the collector's.
    ~Program3DObject() override;
    Program3DResource* resource() const { return m_resource.get(); }
    void init(Context3DCore* core);

    // Every native returns through it (raiseBackgroundUse).
    void afterNative();

    // --- Natives (declaration order) ----------------------------------------------
    void upload(ByteArrayObject* vertexProgram, ByteArrayObject* fragmentProgram);
    void dispose();

private:
    ResourceHolder<Program3DResource> m_resource;
};

class IndexBuffer3DClass final : public ClassClosure {
public:
    using InstanceType = IndexBuffer3DObject;
    explicit IndexBuffer3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class VertexBuffer3DClass final : public ClassClosure {
public:
    using InstanceType = VertexBuffer3DObject;
    explicit VertexBuffer3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class Program3DClass final : public ClassClosure {
public:
    using InstanceType = Program3DObject;
    explicit Program3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
