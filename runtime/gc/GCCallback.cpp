// runtime/gc/GCCallback.cpp: the callback list and the calls into it.
#include "runtime/gc/GCCallback.h"

#include "runtime/gc/GC.h"

namespace VHgc {

GCCallback::GCCallback(GC* gc)
    : m_gc(gc)
{
    m_next = gc->m_callbacks;
    if (m_next)
        m_next->m_prev = this;
    gc->m_callbacks = this;
    ++gc->m_reapObjectCallbacks;
}

GCCallback::~GCCallback()
{
    detach();
}

void GCCallback::detach()
{
    if (!m_gc)
        return;
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_gc->m_callbacks = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    if (!m_reapObjectIsBase)
        --m_gc->m_reapObjectCallbacks;
    m_next = m_prev = nullptr;
    m_gc = nullptr;
}

void GCCallback::reapObject(RCObject*)
{
    // Only the GC calls this, and only while the callback is linked.
    if (m_reapObjectIsBase || !m_gc)
        return;
    m_reapObjectIsBase = true;
    --m_gc->m_reapObjectCallbacks;
}

// A callback may detach itself (or be destroyed) while it is called: the
// next one is read first.
template <class Call> void GC::forEachCallback(Call&& call)
{
    for (GCCallback* callback = m_callbacks; callback;) {
        GCCallback* next = callback->m_next;
        call(callback);
        callback = next;
    }
}

void GC::callPremarkHooks()
{
    forEachCallback([](GCCallback* callback) { callback->premark(); });
}

void GC::callPostmarkHooks()
{
    forEachCallback([](GCCallback* callback) { callback->postmark(); });
}

void GC::callPresweepHooks()
{
    forEachCallback([](GCCallback* callback) { callback->presweep(); });
}

void GC::callPostsweepHooks()
{
    forEachCallback([](GCCallback* callback) { callback->postsweep(); });
}

void GC::callPrereapHooks()
{
    forEachCallback([](GCCallback* callback) { callback->prereap(); });
}

void GC::callReapObjectHooksWithWork(RCObject* object)
{
    forEachCallback([object](GCCallback* callback) {
        if (!callback->m_reapObjectIsBase)
            callback->reapObject(object);
    });
}

void GC::callPostreapHooks()
{
    forEachCallback([](GCCallback* callback) { callback->postreap(); });
}

void GC::detachCallbacks()
{
    while (m_callbacks)
        m_callbacks->detach();
}

} // namespace VHgc
