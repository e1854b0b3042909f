// runtime/gc/GCLargeAllocator.h
//
// GCLargeAllocator: objects over 1968 bytes, each on its own run of whole
// pages. The first page starts with a GCLargeObjectHeader (GCBlockHeader.h);
// the object starts 48 bytes in, and its usable size is pages × 4096 − 48.
// The page map marks the first page LargeFirst and the others LargeRest.
//
// The allocator keeps its objects on one list, newest first.
#pragma once

#include "runtime/gc/GCBlockHeader.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GC;

class GCLargeAllocator {
public:
    // Requests of this many bytes or more (after rounding to 8) are too large:
    // with the header and page rounding they would reach 2^32.
    static constexpr uint64_t kTooLarge = (uint64_t(1) << 32) - 4144;

    GCLargeAllocator() = default;
    GCLargeAllocator(const GCLargeAllocator&) = delete;
    GCLargeAllocator& operator=(const GCLargeAllocator&) = delete;

    void init(GC* gc) { m_gc = gc; }
    // Gives every remaining object's pages back, without destructors.
    void destroy();

    // size is a multiple of 8. Null only with AllocMayFail.
    void* alloc(size_t size, uint32_t flags);
    void free(void* object);

    // The sweep at the end of a cycle: unmarked objects are finalized and
    // move to the GC's release list; marked ones lose their mark.
    void sweep();
    // Clears the state bits of every object (abandoning a cycle).
    void clearAllMarks();

    template <class Visit> void forEach(Visit&& visit)
    {
        for (GCLargeObjectHeader* header = m_objects; header; header = header->nextLarge())
            visit(header);
    }

    static size_t pagesFor(size_t size) { return (size + kLargeHeaderSize + kGCPageSize - 1) / kGCPageSize; }
    uint64_t totalBytes() const { return m_totalBytes; }
    bool isSweeping() const { return m_sweeping; }
    bool sweptThisCycle() const { return m_sweptThisCycle; }
    void setSweptThisCycle(bool swept) { m_sweptThisCycle = swept; }

private:
    void unlink(GCLargeObjectHeader* header);

    GCLargeObjectHeader* m_objects = nullptr;
    GCLargeObjectHeader* m_bornDuringSweep = nullptr;
    bool m_sweeping = false;
    bool m_sweptThisCycle = false;
    uint64_t m_totalBytes = 0;
    GC* m_gc = nullptr;
    int32_t m_partition = 0;
};

} // namespace VHgc
