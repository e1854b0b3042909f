// runtime/gc/GCRoot.cpp
#include "runtime/gc/GCRoot.h"

#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GC.h"

#include <utility>

namespace VHgc {

// Keeps each root's memory range in step with its place on the collector's doubly linked root
// list. The constructors all end in the one taking size flags, which stores the range and links
// the root through GC::addRoot; destroy unlinks it through GC::removeRoot. Changes to that list
// hold m_rootsLock, and queued mark-stack work is cancelled under the same lock before a root
// changes its range or leaves. Stack memory roots join a second list too.
GCRoot::GCRoot(GC* gc, const void* start, size_t size)
    : GCRoot(gc, start, size, 0)
{
}

namespace {

// The FixedMalloc block holding object, or nothing.
std::pair<const void*, size_t> fixedMallocBlockOf(const void* object)
{
    const void* start = nullptr;
    size_t size = 0;
    FixedMalloc* fm = FixedMalloc::instance();
    if (!fm || !fm->findBeginningAndSize(object, start, size))
        return { nullptr, 0 };
    return { start, size };
}

} // namespace

GCRoot::GCRoot(GC* gc)
    : GCRoot(gc, fixedMallocBlockOf(this))
{
}

GCRoot::GCRoot(GC* gc, std::pair<const void*, size_t> range)
    : GCRoot(gc, range.first, range.second, 0)
{
}

// The size gives up its two low bits to the flags: size 10 with flag 1 is stored as 8 | 1 = 9, and
// storedSize() answers 8.
GCRoot::GCRoot(GC* gc, const void* start, size_t size, uint64_t sizeFlags)
    : m_gc(gc)
    , m_memory(start)
    , m_sizeWord((uint64_t(size) & ~uint64_t(3)) | (sizeFlags & 3))
{
    gc->addRoot(this);
}

GCRoot::~GCRoot()
{
    destroy();
}

void GCRoot::setMemory(const void* start, size_t size)
{
    if (m_gc) {
        tvmplus::SpinLockHolder hold(m_gc->m_rootsLock);
        m_gc->cancelRootItem(this);
    }
    m_memory = start;
    // The flags survive; only the size part is replaced.
    m_sizeWord = (uint64_t(size) & ~uint64_t(3)) | (m_sizeWord & 3);
}

void GCRoot::destroy()
{
    m_memory = nullptr;
    if (!m_gc)
        return;
    m_gc->removeRoot(this);
    // A later call, such as the destructor's after an explicit destroy, now returns early.
    m_gc = nullptr;
}

void GC::addRoot(GCRoot* root)
{
    tvmplus::SpinLockHolder hold(m_rootsLock);
    root->m_prev = nullptr;
    root->m_next = m_roots;
    if (m_roots)
        m_roots->m_prev = root;
    m_roots = root;
}

void GC::removeRoot(GCRoot* root)
{
    tvmplus::SpinLockHolder hold(m_rootsLock);
    // Queued pieces of the root must not outlive its membership.
    cancelRootItem(root);
    if (root->m_prev)
        root->m_prev->m_next = root->m_next;
    else if (m_roots == root)
        m_roots = root->m_next;
    if (root->m_next)
        root->m_next->m_prev = root->m_prev;
    root->m_next = root->m_prev = nullptr;
}

// Callers already hold m_rootsLock, so it is not taken here.
void GC::cancelRootItem(GCRoot* root)
{
    if (!root->m_recordedItem)
        return;
    m_markStack.cancelRootItem(root->m_recordedItem, reinterpret_cast<uintptr_t>(root));
    root->m_recordedItem = nullptr;
}

void GC::clearRootRecordedItems()
{
    tvmplus::SpinLockHolder hold(m_rootsLock);
    for (GCRoot* root = m_roots; root; root = root->m_next)
        root->m_recordedItem = nullptr;
}

GCStackMemoryRoot::GCStackMemoryRoot(GC* gc, const void* start, size_t size)
    : GCRoot(gc, start, size)
{
    m_nextStack = gc->m_stackMemory;
    if (m_nextStack)
        m_nextStack->m_prevStack = this;
    gc->m_stackMemory = this;
}

GCStackMemoryRoot::~GCStackMemoryRoot()
{
    // This runs before ~GCRoot clears m_gc, so the owner is still known unless destroy came first.
    GC* owner = gc();
    if (!owner)
        return;
    if (m_prevStack)
        m_prevStack->m_nextStack = m_nextStack;
    else if (owner->m_stackMemory == this)
        owner->m_stackMemory = m_nextStack;
    if (m_nextStack)
        m_nextStack->m_prevStack = m_prevStack;
}

} // namespace VHgc
