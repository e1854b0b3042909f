// render/3d/core/Context3DResource.h
//
// Context3DResource: the platform-independent half of every GPU object of
// a 3D context. It is registered with its context, counted by the script
// object that made it and by every binding in the state record, and its
// deletion waits while a cached render-target object still has it attached.
// A resource whose context died first is orphaned (no context): releasing
// it later deletes it without touching any context.
#pragma once

#include <cstdint>

class Context3DCore;

enum Context3DResourceKind : uint32_t {
    kResourceNone = 0,
    kResourceTexture = 1,
    kResourceCubeTexture = 2,
    kResourceProgram = 4,
    kResourceIndexBuffer = 5,
    kResourceVertexBuffer = 6,
    kResourceRectangleTexture = 7,
    kResourceVideoTexture = 8,
};

class Context3DResource {
public:
    explicit Context3DResource(Context3DCore* context);
    Context3DResource(const Context3DResource&) = delete;
    Context3DResource& operator=(const Context3DResource&) = delete;

    virtual void orphan() { m_context = nullptr; }
    // Removes the resource from its context's registry.
    virtual ~Context3DResource();
    virtual uint32_t kind() const { return kResourceNone; }
    virtual bool isValid() const { return true; }

    uint32_t id() const { return m_id; }
    int32_t refCount() const { return m_refCount; }
    int32_t attachmentCount() const;
    Context3DCore* context() const { return m_context; }

    // A new id from the context (renewed on every upload, so caches keyed by
    // it see new content); 0 once orphaned.
    void stamp();
    // Every command has run when its call returns, so nothing can still use
    // the resource.
    void waitUntilUnused() { }
    void retain() { ++m_refCount; }
    // At zero the resource is deleted, or handed to the context's deferred
    // deletes while a render-target object still has it attached.
    void release();
    void attach();
    void detach();

private:
    void destroy();

    uint32_t m_id = 0;
    int32_t m_refCount = 1;
    Context3DCore* m_context;
    int32_t m_attachmentCount = 0;
};
