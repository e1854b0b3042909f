// render/3d/gl/GLContextScope.cpp
#include "render/3d/gl/GLContextScope.h"

#include "render/3d/gl/GLContextOwnership.h"
#include "render/3d/gl/Stage3DGLDevice.h"

namespace {

// The script frame that was running when a scope was refused in the
// background; null: nothing to raise.
thread_local const void* t_refusedFrame = nullptr;

// Only script code is told: a scope opened by the player's own work (a
// frame's present, a destructor) leaves nothing to raise.
void noteBackgroundUse(const Stage3DGLDevice& device)
{
    if (const void* frame = device.runningScriptFrame())
        t_refusedFrame = frame;
}

} // namespace

bool GLContextScope::takeBackgroundUse(const void* scriptFrame)
{
    if (!t_refusedFrame)
        return false;
    const bool same = t_refusedFrame == scriptFrame;
    t_refusedFrame = nullptr;
    return same;
}

GLContextScope::GLContextScope(Stage3DGLDevice* device, int32_t kind, const void* owner, int32_t expectedKind,
    const void* expectedOwner, bool force)
    : m_device(device)
{
    // No GL work while the application is in the background: the
    //    driver may not be used then. Nothing is held; script code that
    //    asked is told when its call returns.
    if (!device)
        return;
    if (!device->applicationActive()) {
        noteBackgroundUse(*device);
        return;
    }
    // Take the record.
    m_lost = !device->isValid();
    m_held = &device->ownershipRecord();
    m_counted = m_held->lock.enter();
    m_unwinds = m_held->lock.unwindCount();
    // Write ourselves in unless we only borrow the context or follow
    // the expected user.
    const int32_t previousKind = m_held->ownerKind;
    const void* previousOwner = m_held->owner;
    const bool followsExpected = expectedKind != GLContextOwnership::kAnyExpected
        && previousKind == expectedKind && previousOwner == expectedOwner;
    if (kind != GLContextOwnership::kNoOwnership && !followsExpected) {
        m_held->ownerKind = kind;
        m_held->owner = owner;
    }
    // A change of user, or a forced one, sets the context's state up again.
    m_switched = previousKind != kind || previousOwner != owner || force;
    m_beginFailed = m_lost || !device->beginGL(m_switched);
}

GLContextScope::~GLContextScope()
{
    if (!m_beginFailed)
        m_device->endGL();
    // An out-of-memory abort that left the frame has released the hold
    // already.
    if (m_held && m_held->lock.unwindCount() == m_unwinds) {
        if (m_counted)
            m_held->lock.noteReleased();
        m_held->lock.rawUnlock();
    }
    if (!m_lost)
        m_device->releaseGL();
}
