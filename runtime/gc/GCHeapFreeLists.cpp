// runtime/gc/GCHeapFreeLists.cpp: the page heap's 30 free lists and the index
// that finds and places runs on them without walking them.
//
// The lists are what they always were: lists 0 to 14 hold runs of exactly 1
// to 15 blocks in insertion order; lists 15 to 29 are kept sorted by size, a
// run going in before the first run of equal or larger size; an allocation
// takes the first committed run, walking from the list of its size upwards,
// that fits it with its alignment gap. The index (HeapPartition) only finds
// the places that walk would reach:
//  - Committed runs on lists 15 to 28 stay sorted among themselves, newest
//    first among equal sizes, even where decommitted runs stand between them
//    (a run is inserted before every run of its size or larger). So the first
//    committed run of at least n blocks on such a list is firstOfSize[s] for
//    the least s >= n that has one: at most eight sizes per list.
//  - On a list without decommitted runs the whole list is sorted, and a new
//    run goes in front of that same run. Decommitted runs appear only after a
//    decommit pass; lists that hold some are walked as before.
// List 29 (128 blocks and more) holds few runs and is walked.
#include "runtime/gc/GCHeap.h"

namespace VHgc {

namespace {

constexpr int kFirstSortedList = 15;
constexpr int kLastIndexedList = 28; // list 29 has no size limit

// The sizes list i holds (lists 15 to 28): [8 * (i - 13), 8 * (i - 13) + 7].
constexpr size_t listMinSize(int list)
{
    return list < kFirstSortedList ? size_t(list) + 1 : size_t(list - 13) * 8;
}

constexpr size_t listMaxSize(int list)
{
    return list < kFirstSortedList ? size_t(list) + 1 : listMinSize(list) + 7;
}

static_assert(listMinSize(15) == 16 && listMaxSize(15) == 23 && listMaxSize(28) == 127);

} // namespace

void GCHeap::linkBefore(HeapBlock* run, HeapBlock* before)
{
    run->next = before;
    run->prev = before->prev;
    before->prev->next = run;
    before->prev = run;
}

HeapBlock* GCHeap::firstCommittedAtLeast(int list, size_t size) const
{
    const size_t from = size > listMinSize(list) ? size : listMinSize(list);
    const size_t least = m_partition.leastSizeWithRunFrom(from);
    return least <= listMaxSize(list) ? m_partition.firstOfSize[least] : nullptr;
}

void GCHeap::insertIntoFreeList(HeapBlock* run)
{
    HeapPartition& p = m_partition;
    const int list = freeListIndex(run->size);
    HeapBlock* sentinel = &p.freelists[list];
    run->list = uint8_t(list);
    if (!run->committed)
        ++p.decommittedOnList[list];
    else if (p.committedOnList[list]++ == 0)
        p.listsWithCommitted |= 1u << list;
    if (list < kFirstSortedList) {
        linkBefore(run, sentinel); // at the tail
        return;
    }
    HeapBlock* before = nullptr; // insert in front of this one
    if (list <= kLastIndexedList && p.decommittedOnList[list] == 0) {
        before = firstCommittedAtLeast(list, run->size);
        if (!before)
            before = sentinel;
    } else {
        // Sorted by size, smallest first: the first fit is the best fit.
        for (before = sentinel->next; before != sentinel && before->size < run->size; before = before->next) {
        }
    }
    linkBefore(run, before);
    if (run->committed && list <= kLastIndexedList)
        p.setFirstOfSize(run->size, run);
}

void GCHeap::removeFromFreeList(HeapBlock* run)
{
    HeapPartition& p = m_partition;
    if (!run->committed) {
        --p.decommittedOnList[run->list];
    } else if (--p.committedOnList[run->list] == 0) {
        p.listsWithCommitted &= ~(1u << run->list);
    }
    if (run->committed && run->size < HeapPartition::kIndexedSizes && p.firstOfSize[run->size] == run) {
        // The next committed run in the list is the next in size order.
        HeapBlock* next = run->next;
        while (!next->committed)
            next = next->next; // sentinels count as committed
        p.setFirstOfSize(run->size, next->size == run->size ? next : nullptr);
    }
    run->prev->next = run->next;
    run->next->prev = run->prev;
    run->prev = run->next = nullptr;
}

HeapBlock* GCHeap::findCommittedRun(size_t count, size_t alignment)
{
    HeapPartition& p = m_partition;
    for (uint32_t lists = p.listsWithCommitted & (~0u << freeListIndex(count)); lists; lists &= lists - 1) {
        const int list = __builtin_ctz(lists);
        HeapBlock* sentinel = &p.freelists[list];
        // Committed runs before this one are too small even without a gap.
        HeapBlock* run = sentinel->next;
        if (list >= kFirstSortedList && list <= kLastIndexedList) {
            run = firstCommittedAtLeast(list, count);
            if (!run)
                continue;
        }
        for (; run != sentinel; run = run->next)
            if (run->committed && run->size >= count + alignmentGap(run, alignment))
                return run;
    }
    return nullptr;
}

HeapBlock* GCHeap::findDecommittedCandidate(size_t count, size_t alignment)
{
    HeapPartition& p = m_partition;
    for (int list = freeListIndex(count); list < kNumFreeLists; ++list) {
        if (p.decommittedOnList[list] == 0)
            continue;
        HeapBlock* sentinel = &p.freelists[list];
        for (HeapBlock* run = sentinel->next; run != sentinel; run = run->next) {
            if (run->committed)
                continue;
            // Extend backwards over free runs until the total covers the
            // request and the front run's gap, then forwards.
            HeapBlock* front = run;
            size_t total = run->size;
            while (total < count + alignmentGap(front, alignment)) {
                HeapBlock* before = front->preceding();
                if (!before || before->inUse())
                    break;
                front = before;
                total += before->size;
            }
            HeapBlock* back = run;
            bool complete = true;
            while (total < count + alignmentGap(front, alignment)) {
                HeapBlock* after = back->following();
                if (after->isEndEntry() || after->inUse()) {
                    complete = false;
                    break;
                }
                back = after;
                total += after->size;
            }
            if (complete)
                return front;
        }
    }
    return nullptr;
}

HeapBlock* GCHeap::findFreeBlock(size_t count, bool& zero, size_t alignment)
{
    // The walk takes the first committed run that fits; only when none does,
    // the first decommitted run it passed that can be assembled into one.
    if (HeapBlock* run = findCommittedRun(count, alignment)) {
        removeFromFreeList(run);
        return allocCommittedBlock(run, count, zero, alignment);
    }
    if (!m_settings.useReservedAddressSpace)
        return nullptr;
    HeapBlock* candidate = findDecommittedCandidate(count, alignment);
    if (!candidate)
        return nullptr;
    HeapBlock* run = createCommittedBlock(candidate, count, alignment);
    return run ? allocCommittedBlock(run, count, zero, alignment) : nullptr;
}

} // namespace VHgc
