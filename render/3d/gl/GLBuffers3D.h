// render/3d/gl/GLBuffers3D.h
//
// GLVertexBuffer3D and GLIndexBuffer3D: the GL halves of the core's buffer
// resources. A buffer's data lives in a GL buffer object, or in plain
// memory the draw reads when the context uses no buffer objects. On GPUs
// that want it, a small buffer also keeps a memory shadow: uploads only
// write the shadow and widen the pending range, and the draw sends the
// whole changed prefix [0, pendingBytes) in one call (flushPending), which
// costs such drivers far less than many small updates.
#pragma once

#include "render/3d/core/IndexBuffer3DResource.h"
#include "render/3d/core/VertexBuffer3DResource.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

class GLContext3D;

// What the two buffer kinds share: the storage and its pending range.
class GLBufferStorage {
public:
    GLBufferStorage(GLContext3D* context, GLenum target, int32_t usage);
    ~GLBufferStorage();
    GLBufferStorage(const GLBufferStorage&) = delete;
    GLBufferStorage& operator=(const GLBufferStorage&) = delete;

    // A shadow when units (32-bit words of vertex data, or indices) is
    // below shadowBelow and the context shadows small buffers.
    bool allocate(uint64_t length, uint64_t units, uint64_t shadowBelow, bool zeroFill);
    bool isAllocated() const { return m_usesBufferObject ? m_bufferName != 0 : m_memory != nullptr; }
    // Writes bytes [offset, offset + length) from source (null: the bytes
    // are already in memory()). The whole buffer goes with glBufferData.
    bool write(uint64_t offset, uint64_t length, const void* source);
    void flushPending();
    void release();
    // The context is going: delete the GL objects now, forget it.
    void orphan()
    {
        release();
        m_context = nullptr;
    }

    uint8_t* memory() const { return m_memory.get(); }
    bool usesBufferObject() const { return m_usesBufferObject; }
    GLuint bufferName() const { return m_bufferName; }
    uint64_t pendingBytes() const { return m_pendingBytes; }
    uint64_t length() const { return m_length; }
    bool hasShadow() const { return m_usesBufferObject && m_memory != nullptr; }

private:
    GLContext3D* m_context;
    GLenum m_target;
    int32_t m_usage;
    bool m_usesBufferObject = false;
    GLuint m_bufferName = 0;
    std::unique_ptr<uint8_t[]> m_memory;
    uint64_t m_length = 0;
    uint64_t m_pendingBytes = 0;
};

class GLVertexBuffer3D final : public VertexBuffer3DResource {
public:
    GLVertexBuffer3D(GLContext3D* context, int32_t numVertices, int32_t data32PerVertex, int32_t usage,
        int32_t instancesPerElement);
    // Gives the buffer's bytes back to the context's total; an instanced
    // buffer also resets every attribute location's divisor.
    ~GLVertexBuffer3D() override;

    bool isAllocated() const { return m_storage.isAllocated(); }
    bool allocate(int32_t numVertices, int32_t data32PerVertex);
    bool uploadBytes(
        const uint8_t* source, int32_t sourceBytesPerVertex, int32_t startVertex, int32_t count) override;
    bool uploadNumbers(const double* values, int32_t startVertex, int32_t count) override;
    void flushPending() { m_storage.flushPending(); }
    const GLBufferStorage& storage() const { return m_storage; }
    void orphan() override
    {
        m_storage.orphan();
        Context3DResource::orphan();
    }

private:
    GLBufferStorage m_storage;
    int32_t m_allocatedVertices = 0;
    int32_t m_allocatedData32 = 0;
};

class GLIndexBuffer3D final : public IndexBuffer3DResource {
public:
    GLIndexBuffer3D(GLContext3D* context, int32_t numIndices, int32_t usage);
    // Gives the buffer's bytes back to the context's total.
    ~GLIndexBuffer3D() override;

    bool isAllocated() const { return m_storage.isAllocated(); }
    bool allocate(int32_t numIndices);
    bool uploadBytes(const uint16_t* source, int32_t startIndex, int32_t count) override;
    bool uploadNumbers(const uint32_t* values, int32_t startIndex, int32_t count) override;
    void flushPending() { m_storage.flushPending(); }
    const GLBufferStorage& storage() const { return m_storage; }
    void orphan() override
    {
        m_storage.orphan();
        Context3DResource::orphan();
    }

private:
    GLBufferStorage m_storage;
    int32_t m_allocatedIndices = 0;
};
