// render/gpu/renderer/GPUBufferObject.cpp
#include "render/gpu/renderer/GPUBufferObject.h"

#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/renderer/GPURenderer2D.h"

namespace {

GLenum targetOf(GPUBufferObject::Kind kind)
{
    return kind == GPUBufferObject::kIndexData ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
}

} // namespace

GPUBufferObject::~GPUBufferObject()
{
    releaseBuffer();
}

void GPUBufferObject::setVertexData(
    int32_t count, int32_t components, int32_t componentSize, const void* data)
{
    if (!m_name || count < 0 || components < 0 || componentSize < 0)
        return;
    // 64 bits: the product of three counts must not wrap.
    const int64_t bytes = int64_t(count) * components * componentSize;
    if (bytes > INT32_MAX)
        return;
    m_kind = kVertexData;
    gl().glBindBuffer(GL_ARRAY_BUFFER, m_name);
    gl().glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
    gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_componentSize = componentSize;
    m_components = components;
    m_count = count;
}

void GPUBufferObject::setIndexData(int32_t count, const uint16_t* data)
{
    if (!m_name || count < 0)
        return;
    m_kind = kIndexData;
    gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    gl().glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(int64_t(count) * 2), data, GL_STATIC_DRAW);
    gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_count = count;
    m_components = 1;
    m_componentSize = 2;
}

void GPUBufferObject::bindBuffer()
{
    gl().glBindBuffer(targetOf(m_kind), m_name);
}

void GPUBufferObject::unbindBuffer()
{
    gl().glBindBuffer(targetOf(m_kind), 0);
}

void GPUBufferObject::releaseBuffer()
{
    if (!m_name)
        return;
    // Leaving the list here too: an object released and deleted later has
    // no name left, and must not stay on the list as a dangling pointer.
    if (m_renderer) {
        m_renderer->removeBufferObject(this);
        m_renderer->recycleBufferName(m_name);
    }
    m_renderer = nullptr;
    m_name = 0;
}
