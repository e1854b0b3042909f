// runtime/gc/FixedBlock.h
//
// FixedBlock: the 64-byte header at the start of every 4096-byte block of a
// FixedAlloc; the items follow it. An item never crosses its block, so the
// header of any item is its address with the low 12 bits cleared, and items
// never start on a 4096 boundary (which tells them from large allocations).
#pragma once

#include <cstdint>

namespace VHgc {

class FixedAlloc;

struct FixedBlock {
    void* firstFree; // free items, linked through their first word
    char* nextItem; // never handed out yet, in address order; null once used up
    FixedBlock* next; // all blocks of the allocator
    FixedBlock* prev;
    uint16_t numAlloc; // items in use
    uint16_t size; // item size
    FixedBlock* nextFree; // blocks that are not full
    FixedBlock* prevFree;
    FixedAlloc* alloc;

    char* items() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    static FixedBlock* of(const void* item)
    {
        return reinterpret_cast<FixedBlock*>(reinterpret_cast<uintptr_t>(item) & ~uintptr_t(4095));
    }
    static constexpr uint32_t kHeaderSize = 64;
};

static_assert(sizeof(FixedBlock) <= FixedBlock::kHeaderSize, "the header fits its 64 bytes");

} // namespace VHgc
