// render/3d/core/Context3DResource.cpp
#include "render/3d/core/Context3DResource.h"

#include "render/3d/core/Context3DCore.h"

// Ties a GPU object's life to two counts: references decide when it should go, attachments whether
// it can go yet. The constructor draws an id from the context and the destructor leaves its
// registry.
Context3DResource::Context3DResource(Context3DCore* context)
    : m_context(context)
{
    if (context)
        m_id = context->nextResourceId();
}

Context3DResource::~Context3DResource()
{
    if (m_context)
        m_context->removeResource(this);
}

void Context3DResource::stamp()
{
    m_id = m_context ? m_context->nextResourceId() : 0;
}

void Context3DResource::release()
{
    if (--m_refCount == 0)
        destroy();
}

void Context3DResource::destroy()
{
    if (m_context && attachmentCount() != 0) {
        // The object stays alive with a reference count of 0; from here the context holds it for
        // deletion.
        m_context->deferDelete(this);
        return;
    }
    delete this;
}

int32_t Context3DResource::attachmentCount() const
{
    ResourceLockScope lock(m_context);
    return m_attachmentCount;
}

void Context3DResource::attach()
{
    if (!m_context)
        return;
    ResourceLockScope lock(m_context);
    ++m_attachmentCount;
}

void Context3DResource::detach()
{
    if (!m_context)
        return;
    ResourceLockScope lock(m_context);
    --m_attachmentCount;
}
