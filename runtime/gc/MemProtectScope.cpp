// runtime/gc/MemProtectScope.cpp
#include "runtime/gc/MemProtectScope.h"

#include "runtime/gc/GCHeap.h"
#include "runtime/gc/MemProtectFreeList.h"

namespace VHgc {

// Keeps the nesting count in the thread's list itself: the first constructor creates the list,
// each one raises its depth, and the destructor that finds a depth of 1 flushes it.
MemProtectScope::MemProtectScope(uintptr_t stackBase)
{
    if (!GCHeap::instance())
        return;
    MemProtectFreeList* list = MemProtectFreeList::current();
    if (!list)
        list = MemProtectFreeList::create(stackBase);
    ++list->depth;
}

MemProtectScope::~MemProtectScope()
{
    MemProtectFreeList* list = MemProtectFreeList::current();
    if (!list)
        return;
    if (list->depth <= 1)
        MemProtectFreeList::flushAndDestroyCurrent();
    else
        --list->depth;
}

MemProtectSuspend::MemProtectSuspend()
{
    if (GCHeap* heap = GCHeap::instance()) {
        m_saved = MemProtectFreeList::current();
        MemProtectFreeList::setCurrent(heap, nullptr);
    }
}

MemProtectSuspend::~MemProtectSuspend()
{
    // Restores a null list as well, so a suspend outside any scope leaves the thread without one.
    if (GCHeap* heap = GCHeap::instance())
        MemProtectFreeList::setCurrent(heap, m_saved);
}

} // namespace VHgc
