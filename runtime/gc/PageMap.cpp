// runtime/gc/PageMap.cpp
#include "runtime/gc/PageMap.h"

#include "runtime/gc/GCHeap.h"

namespace VHgc {

namespace {

// Records a two-bit kind for each 4096-byte page, four pages to a byte, in leaves that each cover
// a 128 MB region. While everything covered lies in one region, a single cached leaf serves; the
// first run that reaches outside it switches the map to a tree of top, middle and low tables.
// setPageKinds() goes through coverRun() so that the leaves exist before it writes. release()
// gives the tables back and returns the map to its empty single-region state.
constexpr unsigned kTopShift = 45;
// Address bits 45 to 47 pick the top slot, 36 to 44 the middle one and 27 to 35 the low one;
// higher bits are ignored.
constexpr unsigned kMiddleShift = 36;
constexpr unsigned kLowShift = 27;

size_t topIndex(uintptr_t address)
{
    return (address >> kTopShift) & 7;
}
size_t middleIndex(uintptr_t address)
{
    return (address >> kMiddleShift) & 511;
}
size_t lowIndex(uintptr_t address)
{
    return (address >> kLowShift) & 511;
}

} // namespace

void* PageMap::allocTable(GCHeap* heap, size_t blocks)
{
    // The map's own tables never ask the heap's listeners for memory: a
    // listener may collect, and a collection reads this map.
    return heap->allocBlocks(blocks, GCHeap::kExpand | GCHeap::kZero | GCHeap::kNoOOMHandling);
}

uint8_t* PageMap::chunkFor(uintptr_t address) const
{
    if (m_singleRegion)
        return intptr_t(address >> kRegionShift) == m_cachedRegion ? m_cachedLeaf : nullptr;
    void** middle = m_top[topIndex(address)];
    if (!middle)
        return nullptr;
    void** low = static_cast<void**>(middle[middleIndex(address)]);
    if (!low)
        return nullptr;
    return static_cast<uint8_t*>(low[lowIndex(address)]);
}

void PageMap::buildTables(
    GCHeap* heap, uintptr_t first, uintptr_t end, uint8_t* existingLeaf, uintptr_t leafRegion)
{
    // The last byte, not the end, picks the final region: an end of 0x10000000 stops at region 1
    // instead of building region 2 as well.
    const uintptr_t last = end - 1;
    for (uintptr_t region = first >> kRegionShift; region <= last >> kRegionShift; ++region) {
        const uintptr_t address = region << kRegionShift;
        void**& middle = m_top[topIndex(address)];
        if (!middle) {
            middle = static_cast<void**>(allocTable(heap, 1));
            ++m_tableCount;
        }
        void*& lowSlot = middle[middleIndex(address)];
        if (!lowSlot) {
            lowSlot = allocTable(heap, 1);
            ++m_tableCount;
        }
        void*& leafSlot = static_cast<void**>(lowSlot)[lowIndex(address)];
        // The leaf from single-region mode is hung in its own region's slot, so the kinds already
        // recorded in it survive the switch.
        if (!leafSlot)
            leafSlot = existingLeaf && region == leafRegion ? existingLeaf
                                                            : allocTable(heap, kLeafBytes / kGCPageSize);
    }
}

void PageMap::coverRun(GCHeap* heap, uintptr_t first, uintptr_t end)
{
    // Taken before the bounds are widened, because the switch to the tree below has to rebuild the
    // old range.
    const bool wasEmpty = m_highestEnd == 0;
    const uintptr_t oldLowest = m_lowest;
    const uintptr_t oldEnd = m_highestEnd;
    if (first < m_lowest)
        m_lowest = first;
    if (end > m_highestEnd)
        m_highestEnd = end;

    const intptr_t firstRegion = intptr_t(first >> kRegionShift);
    const bool oneRegion = firstRegion == intptr_t((end - 1) >> kRegionShift);
    if (m_singleRegion && oneRegion) {
        if (m_cachedRegion == -1) {
            m_cachedRegion = firstRegion;
            m_cachedLeaf = static_cast<uint8_t*>(allocTable(heap, kLeafBytes / kGCPageSize));
            return;
        }
        if (m_cachedRegion == firstRegion)
            return;
    }

    if (m_singleRegion) {
        // Leave single-region mode for good: the tree takes over, with the
        // one leaf in its region's slot.
        m_singleRegion = false;
        uint8_t* leaf = m_cachedLeaf;
        const uintptr_t leafRegion = uintptr_t(m_cachedRegion);
        m_cachedRegion = -1;
        m_cachedLeaf = nullptr;
        // When the very first run already spans two regions, there is no old range to walk and no
        // leaf to carry over.
        if (!wasEmpty)
            buildTables(heap, oldLowest, oldEnd, leaf, leafRegion);
    }
    // Fills in what this run lacks; a gap between distant runs gets no tables, hence the null
    // checks in chunkFor().
    buildTables(heap, first, end, nullptr, 0);
}

void PageMap::setPageKinds(GCHeap* heap, const void* firstPage, size_t pageCount, PageKind kind)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(firstPage);
    // One page beyond the run is covered too (see invariant 1).
    coverRun(heap, first, first + (pageCount + 1) * kGCPageSize);
    for (size_t i = 0; i < pageCount; ++i) {
        const uintptr_t page = first + i * kGCPageSize;
        uint8_t* leaf = leafFor(page);
        // For page 0x5000 the shift is 2 and the byte index 1, so its kind sits in bits 2 and 3 of
        // byte 1.
        const unsigned bitShift = unsigned((page >> 12) & 3) * 2;
        // The kind is ORed in, so the page's bits must be zero beforehand: kind 2 over a leftover
        // 1 would read as 3.
        leaf[(page >> 14) & 0x1FFF] |= uint8_t(unsigned(kind) << bitShift);
    }
}

void PageMap::clearPageKinds(const void* firstPage, size_t pageCount)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(firstPage);
    for (size_t i = 0; i < pageCount; ++i) {
        const uintptr_t page = first + i * kGCPageSize;
        uint8_t* leaf = leafFor(page);
        if (!leaf)
            continue;
        const unsigned bitShift = unsigned((page >> 12) & 3) * 2;
        // With a shift of 2 the mask is 0xF3, which leaves the other three pages of the byte as
        // they were.
        leaf[(page >> 14) & 0x1FFF] &= uint8_t(~(3u << bitShift));
    }
}

void PageMap::release(GCHeap* heap)
{
    if (m_singleRegion) {
        if (m_cachedLeaf)
            heap->freeBlocks(m_cachedLeaf);
    } else {
        for (void** middle : m_top) {
            if (!middle)
                continue;
            for (size_t m = 0; m < kTableEntries; ++m) {
                void** low = static_cast<void**>(middle[m]);
                if (!low)
                    continue;
                for (size_t l = 0; l < kTableEntries; ++l)
                    if (low[l])
                        heap->freeBlocks(low[l]);
                // Children go before their parent, since their addresses are read out of it.
                heap->freeBlocks(low);
            }
            heap->freeBlocks(middle);
        }
    }
    // With the lowest at its maximum and the end at 0, the next coverRun() sees an empty map and
    // takes its run's own bounds.
    m_lowest = ~uintptr_t(0);
    m_highestEnd = 0;
    for (void**& middle : m_top)
        middle = nullptr;
    m_cachedRegion = -1;
    m_cachedLeaf = nullptr;
    m_singleRegion = true;
    m_tableCount = 0;
}

} // namespace VHgc
