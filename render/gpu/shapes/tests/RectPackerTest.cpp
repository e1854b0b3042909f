// The atlas page packer: where requests land, which leftover strips stay
// free, the used bounds, dropping free space outside them, and the record
// pool's blocks.
#include "render/gpu/shapes/RectPacker.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Free {
    int32_t x, y, width, height;
    bool operator==(const Free&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Free& f)
{
    return out << "(" << f.x << ", " << f.y << ", " << f.width << ", " << f.height << ")";
}

std::vector<Free> freeList(const RectPacker& packer)
{
    std::vector<Free> out;
    for (const PackRect* r = packer.firstFree(); r; r = r->next)
        out.push_back({ r->x, r->y, r->width, r->height });
    return out;
}

TEST(RectPacker, AFirstRequestLandsAtTheOriginAndSplitsThePage)
{
    RectPacker packer;
    ASSERT_TRUE(packer.reset(512, 512));
    PackRect* placed = packer.allocate(100, 20);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(Free({ placed->x, placed->y, placed->width, placed->height }), Free({ 0, 0, 100, 20 }));
    EXPECT_EQ(freeList(packer), (std::vector<Free> { { 0, 20, 512, 492 }, { 100, 0, 412, 20 } }));
    EXPECT_EQ(packer.usedBounds(), (PackBounds { 0, 100, 0, 20 }));
}

TEST(RectPacker, LeftoverStripsBelowEightPixelsAreDropped)
{
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<Free> left;
    };
    const Case cases[] = {
        { "full width: one strip below", 512, 30, { { 0, 30, 512, 482 } } },
        { "7-pixel strips right and below", 505, 505, {} },
        { "8-pixel strips right and below", 504, 504, { { 0, 504, 512, 8 }, { 504, 0, 8, 504 } } },
        { "the whole page", 512, 512, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectPacker packer;
        ASSERT_TRUE(packer.reset(512, 512));
        ASSERT_NE(packer.allocate(c.width, c.height), nullptr);
        EXPECT_EQ(freeList(packer), c.left);
    }
}

TEST(RectPacker, RequestsTakeTheSmallestFittingRectangleAndNeverOverlap)
{
    // Glyph-like sizes until the page is full: placements stay inside the
    // page, never overlap, and the free list stays sorted by area.
    std::mt19937 random(3);
    RectPacker packer;
    ASSERT_TRUE(packer.reset(512, 512));
    std::vector<Free> placed;
    for (int32_t i = 0; i < 2000; ++i) {
        const int32_t w = 4 + int32_t(random() % 40), h = 6 + int32_t(random() % 30);
        PackRect* r = packer.allocate(w, h);
        if (!r)
            continue;
        ASSERT_EQ(r->width, w);
        ASSERT_EQ(r->height, h);
        ASSERT_GE(r->x, 0);
        ASSERT_GE(r->y, 0);
        ASSERT_LE(r->x + w, 512);
        ASSERT_LE(r->y + h, 512);
        for (const Free& p : placed)
            ASSERT_TRUE(r->x >= p.x + p.width || p.x >= r->x + w || r->y >= p.y + p.height || p.y >= r->y + h)
                << Free({ r->x, r->y, w, h }) << " overlaps " << p;
        placed.push_back({ r->x, r->y, w, h });
        int64_t last = INT64_MAX;
        for (const PackRect* f = packer.firstFree(); f; f = f->next) {
            ASSERT_LE(f->area, last);
            last = f->area;
        }
    }
    EXPECT_GT(placed.size(), 200u);

    // A request that fits two free rectangles takes the smaller one.
    RectPacker two;
    ASSERT_TRUE(two.reset(512, 512));
    ASSERT_NE(two.allocate(100, 20), nullptr);
    PackRect* small = two.allocate(50, 10);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Free({ small->x, small->y, small->width, small->height }), Free({ 100, 0, 50, 10 }));
}

TEST(RectPacker, DropOutsideKeepsOnlyFreeSpaceInsideTheUsedBounds)
{
    RectPacker packer;
    ASSERT_TRUE(packer.reset(512, 512));
    ASSERT_NE(packer.allocate(100, 20), nullptr);
    ASSERT_NE(packer.allocate(100, 40), nullptr); // below the first: bounds (0, 100, 0, 60)
    ASSERT_NE(packer.allocate(30, 10), nullptr); // right of the first
    EXPECT_EQ(packer.usedBounds(), (PackBounds { 0, 130, 0, 60 }));
    packer.dropOutside();
    for (const Free& f : freeList(packer)) {
        EXPECT_LT(f.x + f.width, 130) << f;
        EXPECT_LT(f.y + f.height, 60) << f;
    }
}

TEST(RectPacker, PoolBlocksHoldSixteenRecordsAndTheLastReturnedLowersTheCount)
{
    PackRectPool pool;
    std::vector<PackRect*> records;
    for (int32_t i = 0; i < 16; ++i)
        records.push_back(pool.take());
    EXPECT_EQ(pool.blockCount(), 1);
    EXPECT_EQ(pool.usedIn(0), 16);
    // The 17th comes from a new block.
    records.push_back(pool.take());
    EXPECT_EQ(pool.blockCount(), 2);
    EXPECT_EQ(pool.usedIn(1), 1);
    // The last one handed out in a block lowers its count; another one
    // enters the free list and is handed out again next.
    pool.give(records[15]);
    EXPECT_EQ(pool.usedIn(0), 15);
    pool.give(records[3]);
    EXPECT_EQ(pool.usedIn(0), 15);
    EXPECT_EQ(pool.take(), records[3]);
    EXPECT_EQ(pool.take(), records[15]);
    EXPECT_EQ(pool.usedIn(0), 16);
    pool.reset();
    EXPECT_EQ(pool.blockCount(), 1);
    EXPECT_EQ(pool.usedIn(0), 0);
}

TEST(RectPacker, BadSizesPlaceNothing)
{
    RectPacker packer;
    EXPECT_FALSE(packer.reset(0, 512));
    EXPECT_EQ(packer.allocate(1, 1), nullptr);
    ASSERT_TRUE(packer.reset(512, 512));
    EXPECT_EQ(packer.allocate(0, 10), nullptr);
    EXPECT_EQ(packer.allocate(10, -1), nullptr);
    EXPECT_EQ(packer.allocate(513, 1), nullptr);
    EXPECT_EQ(freeList(packer), (std::vector<Free> { { 0, 0, 512, 512 } }));
}

} // namespace
