// render/3d/gl/GLBuffers3D.cpp
#include "render/3d/gl/GLBuffers3D.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/3d/gl/GLContext3D.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/gl/GLErrors.h"
#include "render/3d/gl/Stage3DGLDevice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Makes no GL call: the storage stays empty until allocate succeeds, and with m_length at 0 write
// refuses any range that is not empty. A usage of 1 later selects GL_DYNAMIC_DRAW, any other value
// GL_STATIC_DRAW.
GLBufferStorage::GLBufferStorage(GLContext3D* context, GLenum target, int32_t usage)
    : m_context(context)
    , m_target(target)
    , m_usage(usage)
{
}

GLBufferStorage::~GLBufferStorage()
{
    release();
}

// Drops the old storage first, so a failed call leaves the buffer unallocated rather than at its
// former size. zeroFill clears only plain or shadow memory; a buffer object's own contents start
// undefined.
bool GLBufferStorage::allocate(uint64_t length, uint64_t units, uint64_t shadowBelow, bool zeroFill)
{
    release();
    if (length == 0 || !m_context)
        return false;
    auto take = [&]() -> bool {
        m_memory.reset(new (std::nothrow) uint8_t[length]);
        if (m_memory && zeroFill)
            std::memset(m_memory.get(), 0, length);
        return m_memory != nullptr;
    };
    if (m_context->useBufferObjects()) {
        // Set before anything can fail, so that isAllocated judges by the buffer name, still 0 on
        // each early return below.
        m_usesBufferObject = true;
        GLContextScope scope(m_context->device(), GLContextOwnership::kResource, m_context,
            GLContextOwnership::kDraw, m_context);
        if (scope.beginFailed())
            return false;
        // The shadow comes before the GL object, so running out of memory here leaves no GL name
        // to delete.
        if (m_context->shadowSmallBuffers() && units < shadowBelow && !take())
            return false;
        gl().glGenBuffers(1, &m_bufferName);
        if (!m_bufferName)
            return false;
        // The binds below bypass the state cache, so what it remembers for this target must be
        // forgotten or a later bind could be skipped wrongly.
        m_context->stateCache().invalidateBuffer(m_target);
        // Clears errors left by earlier calls, so that the check after glBufferData reports only
        // this allocation, such as GL_OUT_OF_MEMORY.
        drainGLErrors();
        gl().glBindBuffer(m_target, m_bufferName);
        gl().glBufferData(
            GLenum(m_target), GLsizeiptr(length), nullptr, m_usage == 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        gl().glBindBuffer(m_target, 0);
        if (drainGLErrors()) {
            gl().glDeleteBuffers(1, &m_bufferName);
            m_bufferName = 0;
            return false;
        }
    } else {
        m_usesBufferObject = false;
        if (!take())
            return false;
    }
    m_length = length;
    return true;
}

bool GLBufferStorage::write(uint64_t offset, uint64_t length, const void* source)
{
    if (offset + length > m_length)
        return false;
    // With plain or shadow memory the write ends here without touching GL, so it needs no context
    // scope.
    if (!m_usesBufferObject || m_memory) {
        if (!m_memory)
            return false;
        if (source)
            std::memcpy(m_memory.get() + offset, source, length);
        // Only the furthest end is kept. Writing bytes 400 to 499 and then 0 to 99 leaves 500
        // pending, and the flush sends bytes 0 to 499.
        if (m_usesBufferObject)
            m_pendingBytes = std::max(m_pendingBytes, offset + length);
        return true;
    }
    // A null source means the bytes are already in memory(), which a buffer object without a
    // shadow does not have.
    if (!m_bufferName || !source)
        return false;
    GLContextScope scope(
        m_context->device(), GLContextOwnership::kResource, m_context, GLContextOwnership::kDraw, m_context);
    if (scope.beginFailed())
        return false;
    gl().glBindBuffer(m_target, m_bufferName);
    // The buffer stays bound after this call, so the cache is told of the new binding instead of
    // being invalidated as in allocate.
    m_context->stateCache().noteBuffer(m_target, m_bufferName);
    if (offset == 0 && length == m_length)
        gl().glBufferData(
            m_target, GLsizeiptr(length), source, m_usage == 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    else
        gl().glBufferSubData(m_target, GLintptr(offset), GLsizeiptr(length), source);
    return true;
}

// Binds nothing and opens no scope: the caller must have the context current and this buffer bound
// to m_target, or the data goes to whatever is bound there.
void GLBufferStorage::flushPending()
{
    if (m_pendingBytes == 0 || !hasShadow())
        return;
    if (m_pendingBytes == m_length)
        gl().glBufferData(
            m_target, GLsizeiptr(m_length), m_memory.get(), m_usage == 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    else
        gl().glBufferSubData(m_target, 0, GLsizeiptr(m_pendingBytes), m_memory.get());
    m_pendingBytes = 0;
}

// May be called repeatedly: the name is zeroed even when no scope could begin, so the destructor's
// call after orphan or an earlier release finds nothing to delete.
void GLBufferStorage::release()
{
    if (m_bufferName && m_context) {
        GLContextScope scope(m_context->device(), GLContextOwnership::kResource, m_context,
            GLContextOwnership::kDraw, m_context);
        if (!scope.beginFailed())
            gl().glDeleteBuffers(1, &m_bufferName);
        m_context->stateCache().invalidateBuffer(m_target);
    }
    m_bufferName = 0;
    m_usesBufferObject = false;
    m_memory.reset();
    m_length = 0;
    m_pendingBytes = 0;
}

GLVertexBuffer3D::GLVertexBuffer3D(GLContext3D* context, int32_t numVertices, int32_t data32PerVertex,
    int32_t usage, int32_t instancesPerElement)
    : VertexBuffer3DResource(context, numVertices, data32PerVertex, instancesPerElement)
    , m_storage(context, GL_ARRAY_BUFFER, usage)
{
}

GLVertexBuffer3D::~GLVertexBuffer3D()
{
    m_storage.release();
    auto* context = static_cast<GLContext3D*>(this->context());
    if (context && instancesPerElement != 0) {
        // A later ordinary draw must not step its attributes per instance.
        GLContextScope scope(
            context->device(), GLContextOwnership::kResource, context, GLContextOwnership::kDraw, context);
        if (!scope.beginFailed())
            for (GLuint location = 0; location < 16; ++location)
                gl().glVertexAttribDivisor(location, 0);
    }
    // The total is worked out from the counts, so they are zeroed only afterwards: 100 vertices of
    // 8 words give back 3200 bytes. Clamping at 0 keeps a negative count from turning into a huge
    // unsigned one.
    if (context)
        context->releaseResource(kResourceVertexBuffer,
            uint64_t(std::max(numVertices, 0)) * uint64_t(std::max(data32PerVertex, 0)) * 4);
    numVertices = data32PerVertex = 0;
}

bool GLVertexBuffer3D::allocate(int32_t vertices, int32_t data32)
{
    // Asking again for the same size keeps the storage and its contents. The isAllocated test
    // matters because the remembered sizes survive a failed reallocation.
    if (vertices == m_allocatedVertices && data32 == m_allocatedData32 && isAllocated())
        return true;
    if (vertices <= 0 || data32 <= 0)
        return false;
    // The shadow limit counts 32-bit words: 1000 vertices of 8 words make 8000 and qualify, 1024
    // make 8192 and do not.
    const uint64_t words = uint64_t(vertices) * uint64_t(data32);
    // Small buffers (under 32 KB of data) keep a shadow where it pays.
    if (!m_storage.allocate(words * 4, words, 8192, false))
        return false;
    m_allocatedVertices = vertices;
    m_allocatedData32 = data32;
    numVertices = vertices;
    data32PerVertex = data32;
    return true;
}

bool GLVertexBuffer3D::uploadBytes(
    const uint8_t* source, int32_t sourceBytesPerVertex, int32_t startVertex, int32_t count)
{
    // The sum is taken in 64 bits so that a large startVertex cannot overflow. The stride is
    // compared in whole words: for 8-word vertices 30 bytes count as 7 and are refused, while 34
    // count as 8 and pass.
    if (!source || count <= 0 || sourceBytesPerVertex <= 0 || startVertex < 0
        || int64_t(startVertex) + count > numVertices || sourceBytesPerVertex / 4 < data32PerVertex)
        return false;
    const uint64_t vertexBytes = uint64_t(data32PerVertex) * 4;
    const uint64_t offset = uint64_t(startVertex) * vertexBytes;
    const uint64_t length = vertexBytes * uint64_t(count);
    if (uint64_t(sourceBytesPerVertex) == vertexBytes)
        return m_storage.write(offset, length, source);
    // A wider source stride: gather the vertices first.
    std::vector<uint8_t> packed(length);
    // With 3-word vertices and a 20-byte stride, vertex 2 is copied from source byte 40 to packed
    // byte 24, 12 bytes long.
    for (int32_t v = 0; v < count; ++v)
        std::memcpy(packed.data() + uint64_t(v) * vertexBytes, source + int64_t(v) * sourceBytesPerVertex,
            vertexBytes);
    return m_storage.write(offset, length, packed.data());
}

bool GLVertexBuffer3D::uploadNumbers(const double* values, int32_t startVertex, int32_t count)
{
    if (!values || count <= 0 || startVertex < 0 || int64_t(startVertex) + count > numVertices)
        return false;
    // values is read from its first element whatever startVertex is, and must hold data32PerVertex
    // numbers for each of the count vertices.
    const uint64_t floats = uint64_t(count) * uint64_t(data32PerVertex);
    std::vector<float> converted(floats);
    for (uint64_t i = 0; i < floats; ++i)
        converted[i] = float(values[i]);
    const uint64_t vertexBytes = uint64_t(data32PerVertex) * 4;
    return m_storage.write(uint64_t(startVertex) * vertexBytes, floats * 4, converted.data());
}

GLIndexBuffer3D::GLIndexBuffer3D(GLContext3D* context, int32_t numIndices, int32_t usage)
    : IndexBuffer3DResource(context, numIndices)
    , m_storage(context, GL_ELEMENT_ARRAY_BUFFER, usage)
{
}

GLIndexBuffer3D::~GLIndexBuffer3D()
{
    m_storage.release();
    if (Context3DCore* context = this->context())
        context->releaseResource(kResourceIndexBuffer, uint64_t(std::max(numIndices, 0)) * 2);
    numIndices = 0;
}

bool GLIndexBuffer3D::allocate(int32_t indices)
{
    if (indices == m_allocatedIndices && isAllocated())
        return true;
    if (indices <= 0)
        return false;
    // Indices take 2 bytes each, and fewer than 16384 may get a shadow. Zero filling matters
    // because a flush sends the whole prefix: a first upload of indices 10 to 19 also sends 0 to
    // 9, as zeros.
    if (!m_storage.allocate(uint64_t(indices) * 2, uint64_t(indices), 16384, true))
        return false;
    m_allocatedIndices = indices;
    numIndices = indices;
    minIndex = 0;
    maxIndex = 0;
    return true;
}

bool GLIndexBuffer3D::uploadBytes(const uint16_t* source, int32_t startIndex, int32_t count)
{
    if (!source || count <= 0 || startIndex < 0 || int64_t(startIndex) + count > numIndices)
        return false;
    // Non-null for plain memory and for a shadow alike. The indices are then converted in place,
    // and write with a null source only checks the range and widens the pending bytes.
    uint16_t* memory = reinterpret_cast<uint16_t*>(m_storage.memory());
    if (memory) {
        copyIndices(source, memory + startIndex, count);
        return m_storage.write(uint64_t(startIndex) * 2, uint64_t(count) * 2, nullptr);
    }
    std::vector<uint16_t> indices(static_cast<size_t>(count));
    copyIndices(source, indices.data(), count);
    return m_storage.write(uint64_t(startIndex) * 2, uint64_t(count) * 2, indices.data());
}

bool GLIndexBuffer3D::uploadNumbers(const uint32_t* values, int32_t startIndex, int32_t count)
{
    if (!values || count <= 0 || startIndex < 0 || int64_t(startIndex) + count > numIndices)
        return false;
    // As in uploadBytes, existing memory is filled directly; otherwise the narrowed indices pass
    // through a temporary array to the buffer object.
    uint16_t* memory = reinterpret_cast<uint16_t*>(m_storage.memory());
    if (memory) {
        copyIndicesFrom32(values, memory + startIndex, count);
        return m_storage.write(uint64_t(startIndex) * 2, uint64_t(count) * 2, nullptr);
    }
    std::vector<uint16_t> indices(static_cast<size_t>(count));
    copyIndicesFrom32(values, indices.data(), count);
    return m_storage.write(uint64_t(startIndex) * 2, uint64_t(count) * 2, indices.data());
}
