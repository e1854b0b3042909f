// runtime/gc/HeapBlock.h
//
// HeapBlock: one entry of the page heap's block table, one entry per
// 4096-byte block of every group of contiguous blocks, plus one end entry
// closing each group.
//
// Invariants (GCHeap::checkConsistency asserts them):
//  1. The head entry of a run has its base address and size; the entries of
//     its other blocks are interior (all zero).
//  2. The entry just past a run (a head or a group's end entry) holds that
//     run's size as its previous-run size; a group's first run has 0.
//  3. A run is free exactly when its prev link is set; then it is on the free
//     list for its size (decommitted runs may also sit on list 29).
//  4. Two adjacent free committed runs never both exist: freeing merges them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VHgc {

struct HeapBlock {
    char* baseAddr; // null for an interior or end entry
    size_t size; // blocks of the run starting here; 0 for interior and end
    size_t sizePrevious; // entries back to the head of the preceding run; 0 when none
    HeapBlock* prev; // free-list links; both null while the run is in use
    HeapBlock* next;
    bool committed; // the pages are backed by memory
    bool dirty; // the pages may hold non-zero bytes
    uint8_t list; // the free list the run is on, while it is free
    void* allocTrace; // always null: traces are not kept

    bool inUse() const { return prev == nullptr; }
    bool isEndEntry() const { return baseAddr == nullptr; }
    char* endAddr() const { return baseAddr + size * 4096; }
    HeapBlock* following() { return this + size; }
    HeapBlock* preceding() { return sizePrevious ? this - sizePrevious : nullptr; }
};

// The list index sits in padding: the table's entries keep their size.
static_assert(sizeof(HeapBlock) == 7 * sizeof(void*), "a table entry is seven words");

} // namespace VHgc
