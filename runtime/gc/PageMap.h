// runtime/gc/PageMap.h
//
// PageMap: for any address, whether its 4 KB page belongs to this collector
// and how (small block, first page of a large object, continuation page).
// Conservative marking, the field-only write barriers and the zero-count
// table's stack scan turn arbitrary words into object starts through it.
//
// Layout: two bits per page in leaves of 8192 bytes, one leaf per 128 MB
// region; byte (address >> 14) & 0x1FFF holds four pages, page i =
// (address >> 12) & 3 in bits 2i and 2i+1. Leaves hang off a three-level
// tree (top: address bits 45-47, middle: 36-44, low: 27-35).
//
// Single-region mode: while every page marked so far lies in one 128 MB
// region, the map is just that region's leaf, held as the cached leaf, and
// no table exists. The first run outside it builds the tree (keeping the
// leaf) and the map stays in tree mode for good.
//
// Invariants:
//  1. [lowestAddress, highestEnd) covers every page ever marked, plus one
//     page beyond each run, so the range test alone is enough before a
//     lookup: an address in range always has a leaf in single-region mode,
//     and chunkFor answers null for a region without one in tree mode.
//  2. The cached region, when not -1, is the region of the cached leaf.
//
// Not locked: a collector's map is used only by the thread that holds it.
// Address bits above 47 are assumed zero.
#pragma once

#include "runtime/gc/GCLayout.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GCHeap;

class PageMap {
public:
    static constexpr unsigned kRegionShift = 27; // 128 MB
    static constexpr size_t kLeafBytes = 8192;
    static constexpr size_t kTableEntries = 512;
    static constexpr size_t kTopEntries = 8;

    PageMap() = default;
    PageMap(const PageMap&) = delete;
    PageMap& operator=(const PageMap&) = delete;

    // Makes sure leaves exist for the run, then ORs the kind into each page.
    // Tables come from the heap and abort out of memory when it has none.
    void setPageKinds(GCHeap* heap, const void* firstPage, size_t pageCount, PageKind kind);
    // Clears the two bits of every page of the run whose leaf exists.
    void clearPageKinds(const void* firstPage, size_t pageCount);
    // Gives every table and leaf back to the heap; the map is empty again.
    void release(GCHeap* heap);

    // The leaf of the address's region, or null when a level is missing.
    uint8_t* chunkFor(uintptr_t address) const;

    bool inRange(uintptr_t address) const { return address - m_lowest < m_highestEnd - m_lowest; }

    // The kind of the page holding address; the caller has checked inRange.
    PageKind kindInRange(uintptr_t address)
    {
        uint8_t* leaf = leafFor(address);
        if (!leaf) [[unlikely]]
            return PageKind::None;
        const unsigned bitShift = unsigned((address >> 12) & 3) * 2;
        return PageKind((leaf[(address >> 14) & 0x1FFF] >> bitShift) & 3);
    }

    PageKind kindOf(uintptr_t address) { return inRange(address) ? kindInRange(address) : PageKind::None; }

    uintptr_t lowestAddress() const { return m_lowest; }
    uintptr_t highestEnd() const { return m_highestEnd; }
    bool isSingleRegion() const { return m_singleRegion; }
    // Middle and low tables in use (the tests check that one region needs none).
    size_t tableCount() const { return m_tableCount; }
    // While held, look-ups leave the one-region cache as it is: marker
    // threads look up at once, and a cache they all wrote (region, then
    // leaf) could pair one thread's region with another's leaf.
    void holdCache(bool held) { m_cacheHeld = held; }

private:
    uint8_t* leafFor(uintptr_t address)
    {
        const intptr_t region = intptr_t(address >> kRegionShift);
        if (region == m_cachedRegion) [[likely]]
            return m_cachedLeaf;
        uint8_t* leaf = chunkFor(address);
        if (leaf && !m_cacheHeld) {
            m_cachedRegion = region;
            m_cachedLeaf = leaf;
        }
        return leaf;
    }

    void coverRun(GCHeap* heap, uintptr_t first, uintptr_t end);
    void buildTables(
        GCHeap* heap, uintptr_t first, uintptr_t end, uint8_t* existingLeaf, uintptr_t leafRegion);
    static void* allocTable(GCHeap* heap, size_t blocks);

    uintptr_t m_lowest = ~uintptr_t(0);
    uintptr_t m_highestEnd = 0;
    void** m_top[kTopEntries] = {};
    intptr_t m_cachedRegion = -1;
    uint8_t* m_cachedLeaf = nullptr;
    bool m_singleRegion = true;
    bool m_cacheHeld = false;
    size_t m_tableCount = 0;
};

} // namespace VHgc
