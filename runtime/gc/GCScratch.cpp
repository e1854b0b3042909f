// runtime/gc/GCScratch.cpp: scratch memory and StackMemory blocks.
//
// A StackMemory block is system memory whose first word points at its root
// record; the rest is scanned conservatively as a root until it is freed.
// Scratch memory is a stack of such blocks: each segment starts with a
// ScratchSegment record and hands out its bytes from the bottom up.
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <new>

namespace VHgc {

struct GC::ScratchSegment {
    ScratchSegment* previous;
    char* end; // one past the segment's last byte
    char* previousTop; // the scratch top when this segment was pushed

    char* data() { return reinterpret_cast<char*>(this + 1); }
    bool holds(const void* pointer)
    {
        return pointer >= static_cast<const void*>(data()) && pointer <= static_cast<const void*>(end);
    }
};

void* GC::allocStackMemory(size_t size)
{
    if (size > 4294967294u - sizeof(void*))
        abortTooLargeAllocation();
    // The record first: an out-of-memory abort after the block's allocation
    // would lose the block for good, while a record left behind goes with
    // the aborted heap.
    void* record = FixedMalloc::instance()->alloc(sizeof(GCStackMemoryRoot));
    char* block = static_cast<char*>(systemAlloc(size + sizeof(void*), kSystemAllocZero));
    auto* root = new (record) GCStackMemoryRoot(this, block + sizeof(void*), size);
    *reinterpret_cast<GCStackMemoryRoot**>(block) = root;
    return block + sizeof(void*);
}

void GC::freeStackMemory(void* memory)
{
    if (!memory)
        return;
    char* block = static_cast<char*>(memory) - sizeof(void*);
    GCStackMemoryRoot* root = *reinterpret_cast<GCStackMemoryRoot**>(block);
    root->~GCStackMemoryRoot();
    FixedMalloc::instance()->free(root);
    systemFree(block);
}

void GC::pushScratchSegment(size_t size)
{
    auto* segment = static_cast<ScratchSegment*>(allocStackMemory(sizeof(ScratchSegment) + size));
    segment->previous = m_scratchSegment;
    segment->end = segment->data() + size;
    segment->previousTop = m_scratchTop;
    m_scratchSegment = segment;
    m_scratchTop = segment->data();
}

void GC::popScratchSegment()
{
    ScratchSegment* segment = m_scratchSegment;
    m_scratchSegment = segment->previous;
    m_scratchTop = segment->previousTop;
    freeStackMemory(segment);
}

void* GC::allocScratch(size_t size, GCScratchMark& mark)
{
    mark.gc = this;
    mark.top = m_scratchTop;
    if (size > (uint64_t(1) << 32) - 8)
        abortTooLargeAllocation();
    const size_t rounded = (size + 7) & ~size_t(7);
    if (rounded > size_t(m_scratchSegment->end - m_scratchTop))
        pushScratchSegment(std::max(rounded, kFirstScratchSegment));
    void* memory = m_scratchTop;
    m_scratchTop += rounded;
    return memory;
}

void GC::freeScratchTo(void* pointer)
{
    // The first segment stays for the GC's lifetime; a pointer that no
    // segment holds (a caller's bug) empties the scratch stack.
    while (m_scratchSegment->previous && !m_scratchSegment->holds(pointer))
        popScratchSegment();
    m_scratchTop = m_scratchSegment->holds(pointer) ? static_cast<char*>(pointer) : m_scratchSegment->data();
}

} // namespace VHgc
