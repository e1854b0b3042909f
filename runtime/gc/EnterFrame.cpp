// runtime/gc/EnterFrame.cpp
#include "runtime/gc/EnterFrame.h"

#include "runtime/gc/GCHeap.h"

namespace VHgc {

AbortUnwindObject::~AbortUnwindObject()
{
    if (m_frame)
        m_frame->removeAbortUnwindObject(this);
}

EnterFrame::EnterFrame()
{
    tvmplus::SpinLockHolder hold(GCHeap::instanceLock());
    GCHeap* heap = GCHeap::instance();
    if (!heap)
        return;
    m_previous = heap->currentEnterFrame();
    if (m_previous)
        return; // nested: inert
    m_heap = heap;
    ++heap->m_enterCount;
    tlsSet(heap->m_enterFrameKey, this);
}

EnterFrame::~EnterFrame()
{
    if (!m_heap)
        return;
    GCHeap* heap = m_heap;
    m_heap = nullptr;
    m_abortUnwindList = nullptr;
    GCHeap::leaveFrame(heap, this);
}

EnterFrame* EnterFrame::current()
{
    GCHeap* heap = GCHeap::instance();
    return heap ? heap->currentEnterFrame() : nullptr;
}

void EnterFrame::addAbortUnwindObject(AbortUnwindObject* object)
{
    if (!object || object->m_frame)
        return;
    object->m_previous = nullptr;
    object->m_next = m_abortUnwindList;
    if (m_abortUnwindList)
        m_abortUnwindList->m_previous = object;
    m_abortUnwindList = object;
    object->m_frame = this;
}

void EnterFrame::removeAbortUnwindObject(AbortUnwindObject* object)
{
    if (!object || object->m_frame != this)
        return;
    if (object->m_previous)
        object->m_previous->m_next = object->m_next;
    else if (m_abortUnwindList == object)
        m_abortUnwindList = object->m_next;
    if (object->m_next)
        object->m_next->m_previous = object->m_previous;
    object->m_next = object->m_previous = nullptr;
    object->m_frame = nullptr;
}

void EnterFrame::unwindAbortObjects()
{
    while (AbortUnwindObject* head = m_abortUnwindList) {
        head->unwind();
        if (m_abortUnwindList != head)
            continue; // it removed itself: the new head is next
        // Still linked: detach it, so that its destructor (which C++
        // unwinding may still run) finds nothing to unlink.
        removeAbortUnwindObject(head);
    }
}

} // namespace VHgc
