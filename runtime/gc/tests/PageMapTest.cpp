// runtime/gc/tests/PageMapTest.cpp: the page map on chosen addresses (no
// page is touched), so that region boundaries are exact.
#include "runtime/gc/PageMap.h"
#include "runtime/gc/tests/HeapFixture.h"

namespace VHgc {
namespace {

constexpr uintptr_t kRegion = uintptr_t(1) << 27; // 128 MB

void* at(uintptr_t address)
{
    return reinterpret_cast<void*>(address);
}

class PageMapTest : public HeapFixture { };

TEST_F(PageMapTest, OneRegionIsOneLeafWithoutTables)
{
    GCHeap* h = makeHeap();
    PageMap map;
    const uintptr_t base = 0x5A * kRegion;
    map.setPageKinds(h, at(base + 0x3000), 1, PageKind::Small);
    map.setPageKinds(h, at(base + 0x10000), 1, PageKind::LargeFirst);
    map.setPageKinds(h, at(base + 0x11000), 2, PageKind::LargeRest);
    map.setPageKinds(h, at(base), 1, PageKind::Small);

    EXPECT_TRUE(map.isSingleRegion());
    EXPECT_EQ(map.tableCount(), 0u);
    EXPECT_EQ(map.lowestAddress(), base);
    EXPECT_EQ(map.highestEnd(), base + 0x14000) << "one page beyond the last run";
    EXPECT_EQ(map.kindOf(base + 0x3FF8), PageKind::Small);
    EXPECT_EQ(map.kindOf(base + 0x10030), PageKind::LargeFirst);
    EXPECT_EQ(map.kindOf(base + 0x12FFF), PageKind::LargeRest);
    EXPECT_EQ(map.kindOf(base + 0x1000), PageKind::None);
    // The page after the last run is in range and reads as none.
    EXPECT_TRUE(map.inRange(base + 0x13000));
    EXPECT_EQ(map.kindOf(base + 0x13000), PageKind::None);
    EXPECT_FALSE(map.inRange(base + 0x14000));
    EXPECT_FALSE(map.inRange(base - 8));

    map.clearPageKinds(at(base + 0x3000), 1);
    EXPECT_EQ(map.kindOf(base + 0x3000), PageKind::None);
    EXPECT_EQ(map.kindOf(base), PageKind::Small) << "the neighbour in the same byte keeps its kind";
    map.release(h);
    EXPECT_EQ(h->allocatedBlocks(), h->tableRunBlocks() + h->regionRecordBlocks()) << "every leaf went back";
}

TEST_F(PageMapTest, ARunOutsideTheRegionBuildsTheTreeAndKeepsTheLeaf)
{
    GCHeap* h = makeHeap();
    PageMap map;
    const uintptr_t first = 0x123 * kRegion + 0x5000;
    const uintptr_t far = (uintptr_t(3) << 45) + 0x77 * kRegion + 0x2000;
    map.setPageKinds(h, at(first), 1, PageKind::Small);
    uint8_t* leaf = map.chunkFor(first);
    ASSERT_NE(leaf, nullptr);

    map.setPageKinds(h, at(far), 1, PageKind::LargeFirst);
    EXPECT_FALSE(map.isSingleRegion());
    EXPECT_EQ(map.tableCount(), 4u) << "a middle and a low table for each of two regions";
    EXPECT_EQ(map.chunkFor(first), leaf) << "the old leaf moved into the tree";
    EXPECT_EQ(map.kindOf(first), PageKind::Small);
    EXPECT_EQ(map.kindOf(far), PageKind::LargeFirst);
    // In range, but no leaf for a region in between: none, and no crash.
    const uintptr_t between = (uintptr_t(2) << 45);
    EXPECT_TRUE(map.inRange(between));
    EXPECT_EQ(map.chunkFor(between), nullptr);
    EXPECT_EQ(map.kindOf(between), PageKind::None);

    // Tree mode stays, even for a run back in the first region.
    map.setPageKinds(h, at(first + 0x1000), 1, PageKind::Small);
    EXPECT_FALSE(map.isSingleRegion());
    EXPECT_EQ(map.kindOf(first + 0x1000), PageKind::Small);
    map.release(h);
    EXPECT_EQ(h->allocatedBlocks(), h->tableRunBlocks() + h->regionRecordBlocks());
}

TEST_F(PageMapTest, ThePageBeyondARunMayLieInTheNextRegion)
{
    GCHeap* h = makeHeap();
    PageMap map;
    const uintptr_t base = 0x40 * kRegion;
    map.setPageKinds(h, at(base + kRegion - 0x3000), 1, PageKind::Small);
    EXPECT_TRUE(map.isSingleRegion());
    // The page after a run on the region's last page lies in the next
    // region: covering it takes the tree.
    map.setPageKinds(h, at(base + kRegion - 0x1000), 1, PageKind::Small);
    EXPECT_FALSE(map.isSingleRegion());
    EXPECT_EQ(map.kindOf(base + kRegion - 0x3000), PageKind::Small);
    EXPECT_EQ(map.kindOf(base + kRegion - 0x1000), PageKind::Small);
    EXPECT_EQ(map.kindOf(base + kRegion), PageKind::None);
    map.release(h);
}

} // namespace
} // namespace VHgc
