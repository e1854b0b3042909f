// Render targets: the dirty list's clipping, expansion and merging, its
// normal form, the areas that outgrow 32 bits, and the change record kept
// beside the list.
#include "player/display/RenderTarget.h"
#include "render/bitmap/core/PixelSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

SRECT box(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    return SRECT { xmin, xmax, ymin, ymax };
}

// A target without a player over a surface of its own size; released when
// the test ends.
class TargetTest : public ::testing::Test {
protected:
    RenderTarget* makeTarget(int32_t width, int32_t height, int32_t scale = 1)
    {
        surfaces.push_back(
            std::make_unique<MemoryPixelSurface>(nullptr, nullptr, width, height, kSurface32Opaque));
        auto* target = new RenderTarget(nullptr, nullptr);
        target->retain();
        targets.push_back(target);
        target->setRasterScale(scale);
        target->setPixelSurface(surfaces.back().get());
        target->clearDirty();
        return target;
    }
    void TearDown() override
    {
        for (RenderTarget* target : targets)
            target->release();
    }
    // The change record, ordered by top then left.
    static std::vector<SRECT> changes(const RenderTarget* target)
    {
        std::vector<SRECT> out;
        for (int32_t i = 0; i < target->paintRectCount(); ++i)
            out.push_back(target->paintRect(i));
        std::sort(out.begin(), out.end(), [](const SRECT& a, const SRECT& b) {
            return a.ymin != b.ymin ? a.ymin < b.ymin : a.xmin < b.xmin;
        });
        return out;
    }
    static std::vector<SRECT> dirty(const RenderTarget* target)
    {
        std::vector<SRECT> out;
        for (int32_t i = 0; i < target->dirtyCount(); ++i)
            out.push_back(target->dirtyRect(i));
        return out;
    }

    std::vector<std::unique_ptr<MemoryPixelSurface>> surfaces;
    std::vector<RenderTarget*> targets;
};

TEST_F(TargetTest, AFifthRectangleForcesTheCheapestMerge)
{
    RenderTarget* target = makeTarget(500, 500);
    target->invalidateRect(box(0, 10, 0, 10), false);
    target->invalidateRect(box(20, 30, 0, 10), false);
    target->invalidateRect(box(100, 110, 100, 110), false);
    target->invalidateRect(box(200, 210, 0, 10), false);
    // Four far apart are painted apart: none is joined to another.
    EXPECT_EQ(dirty(target),
        (std::vector<SRECT> {
            box(0, 10, 0, 10), box(20, 30, 0, 10), box(100, 110, 100, 110), box(200, 210, 0, 10) }));
    target->invalidateRect(box(400, 410, 400, 410), false);
    // The two nearest waste least (100 square units); the rest stay.
    EXPECT_EQ(dirty(target),
        (std::vector<SRECT> {
            box(0, 30, 0, 10), box(100, 110, 100, 110), box(200, 210, 0, 10), box(400, 410, 400, 410) }));
    EXPECT_EQ(target->dirtyArea(0), 300);
    for (int32_t i = 0; i < 6; ++i) {
        target->invalidateRect(box(40 * i, 40 * i + 5, 300, 305), false);
        EXPECT_LE(target->dirtyCount(), 4) << "never more than four rectangles";
    }
    EXPECT_EQ(target->dirtyUnion(), box(0, 410, 0, 410));
}

TEST_F(TargetTest, OnlyRectanglesWhoseUnionSavesAreaMerge)
{
    struct Case {
        const char* what;
        SRECT first;
        SRECT second;
        std::vector<SRECT> stored;
    };
    const Case cases[] = {
        { "disjoint", box(0, 10, 0, 10), box(50, 60, 0, 10), { box(0, 10, 0, 10), box(50, 60, 0, 10) } },
        { "touching (cost 0 is not below 0)", box(0, 10, 0, 10), box(10, 20, 0, 10),
            { box(0, 10, 0, 10), box(10, 20, 0, 10) } },
        { "inside", box(0, 40, 0, 40), box(10, 20, 10, 20), { box(0, 40, 0, 40) } },
        { "largely overlapping", box(0, 10, 0, 10), box(2, 12, 0, 10), { box(0, 12, 0, 10) } },
    };
    for (const Case& c : cases) {
        RenderTarget* target = makeTarget(100, 100);
        target->invalidateRect(c.first, false);
        target->invalidateRect(c.second, false);
        EXPECT_EQ(dirty(target), c.stored) << c.what;
    }
}

TEST_F(TargetTest, RectanglesAreClippedToTheBoundsAndOutsideOnesIgnored)
{
    RenderTarget* target = makeTarget(100, 50);
    target->invalidateRect(box(200, 300, 0, 10), false);
    target->invalidateRect(box(0, 10, 60, 70), false);
    target->invalidateRect(SRECT(), false);
    EXPECT_EQ(target->dirtyCount(), 0);
    target->invalidateRect(box(90, 150, -20, 10), false);
    EXPECT_EQ(dirty(target), (std::vector<SRECT> { box(90, 100, 0, 10) }));
    EXPECT_EQ(target->dirtyArea(0), 100);
}

TEST_F(TargetTest, ExpansionGrowsByTwoRasterPixels)
{
    RenderTarget* target = makeTarget(100, 100, 4);
    EXPECT_EQ(target->bounds(), box(0, 400, 0, 400));
    target->invalidateRect(box(100, 200, 100, 200), true);
    EXPECT_EQ(dirty(target), (std::vector<SRECT> { box(92, 208, 92, 208) }));
    // At the edge the grown rectangle is clipped.
    target->clearDirty();
    target->invalidateRect(box(0, 10, 395, 400), true);
    EXPECT_EQ(dirty(target), (std::vector<SRECT> { box(0, 18, 387, 400) }));
    target->clearDirty();
    target->invalidateRect(SRECT(), true);
    EXPECT_EQ(target->dirtyCount(), 0);
}

TEST_F(TargetTest, FrozenOrInactiveTargetsIgnoreInvalidation)
{
    RenderTarget* frozen = makeTarget(100, 100);
    frozen->setFrozen(true);
    frozen->invalidateRect(box(0, 10, 0, 10), false);
    EXPECT_EQ(frozen->dirtyCount(), 0);

    RenderTarget* inactive = makeTarget(100, 100);
    inactive->setActive(false);
    inactive->invalidateAll();
    EXPECT_EQ(inactive->dirtyCount(), 0);

    // Without a surface a target records nothing; its bounds are
    // 2000 x 2000 pixels at its raster scale.
    auto* bare = new RenderTarget(nullptr, nullptr);
    bare->retain();
    bare->setRasterScale(2);
    bare->updateBounds();
    EXPECT_EQ(bare->bounds(), box(0, 4000, 0, 4000));
    bare->invalidateRect(box(0, 10, 0, 10), false);
    EXPECT_EQ(bare->dirtyCount(), 0);
    bare->release();
}

TEST_F(TargetTest, NormalisingCutsOverlapsIntoBandsThatCoverTheUnion)
{
    SRECT rects[RenderTarget::kMaxDirtyRects] = { box(0, 10, 0, 10), box(5, 15, 5, 15) };
    int64_t areas[RenderTarget::kMaxDirtyRects] = { 100, 100 };
    int32_t count = 2;
    normaliseDirtyRects(count, rects, areas);
    ASSERT_EQ(count, 2);
    // Equal waste either way: the top band alone, then the middle and
    // bottom bands joined.
    EXPECT_EQ(rects[0], box(0, 10, 0, 5));
    EXPECT_EQ(rects[1], box(0, 15, 5, 15));
    const bool overlap = rects[0].xmin < rects[1].xmax && rects[1].xmin < rects[0].xmax
        && rects[0].ymin < rects[1].ymax && rects[1].ymin < rects[0].ymax;
    EXPECT_FALSE(overlap);

    // Joining top and middle wastes less: they go together.
    SRECT wide[RenderTarget::kMaxDirtyRects] = { box(0, 20, 0, 10), box(15, 18, 5, 30) };
    int64_t wideAreas[RenderTarget::kMaxDirtyRects] = { 200, 75 };
    count = 2;
    normaliseDirtyRects(count, wide, wideAreas);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(wide[0], box(0, 20, 0, 10));
    EXPECT_EQ(wide[1], box(15, 18, 10, 30));
}

TEST_F(TargetTest, AreasBeyondThirtyTwoBitsMergeByTheirTrueCost)
{
    // A 3,000-pixel surface at raster scale 16: quadrants of 24,000 raster
    // units. The first pair is diagonal, whose union costs 2^30 and more;
    // kept in 32 bits that cost would wrap negative and win.
    const SRECT topLeft = box(0, 24000, 0, 24000);
    const SRECT bottomRight = box(24000, 48000, 24000, 48000);
    const SRECT topRight = box(24000, 48000, 0, 24000);
    const SRECT bottomLeft = box(0, 24000, 24000, 48000);
    SRECT rects[RenderTarget::kMaxDirtyRects] = { topLeft, bottomRight, topRight, bottomLeft };
    int64_t areas[RenderTarget::kMaxDirtyRects];
    for (int i = 0; i < 4; ++i)
        areas[i] = rectArea(rects[i]);
    EXPECT_EQ(areas[0], 576000000);
    int32_t count = 4;
    ASSERT_TRUE(mergeDirtyRects(true, count, rects, areas));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rects[0], box(0, 48000, 0, 24000)) << "the adjacent pair, cost 0";
    EXPECT_EQ(areas[0], int64_t(48000) * 24000);
    EXPECT_EQ(rects[1], bottomRight);
    EXPECT_EQ(rects[2], bottomLeft);

    // The whole surface invalidated at that size keeps its true area.
    RenderTarget* target = makeTarget(3000, 3000, 16);
    target->invalidateAll();
    ASSERT_EQ(target->dirtyCount(), 1);
    EXPECT_EQ(target->dirtyArea(0), int64_t(48000) * 48000);
}

// The change record keeps, in pixels rounded out, what the dirty list
// merges across: changes apart stay apart (up to its limit), cheap joins
// are made, and it empties with the list. At raster scale 4.
TEST_F(TargetTest, TheChangeRecordKeepsChangesTheDirtyListMerges)
{
    static_assert(RenderTarget::kPaintJoinSlack == 1024 && RenderTarget::kMaxPaintRects == 16);
    struct Case {
        const char* what;
        std::vector<SRECT> invalidated; // raster units
        std::vector<SRECT> recorded; // pixels
    };
    const Case cases[] = {
        { "rounded out to whole pixels", { box(5, 13, 2, 7) }, { box(1, 4, 0, 2) } },
        { "apart", { box(0, 40, 0, 40), box(2000, 2040, 2000, 2040) },
            { box(0, 10, 0, 10), box(500, 510, 500, 510) } },
        { "inside another", { box(0, 400, 0, 400), box(40, 80, 40, 80) }, { box(0, 100, 0, 100) } },
        { "a join adding the slack", { box(0, 256, 0, 160), box(0, 256, 224, 384) }, { box(0, 64, 0, 96) } },
        { "a join adding more", { box(0, 256, 0, 160), box(0, 256, 228, 388) },
            { box(0, 64, 0, 40), box(0, 64, 57, 97) } },
        { "corners overlapping, dearer to join", { box(0, 400, 0, 400), box(360, 760, 360, 760) },
            { box(0, 100, 0, 100), box(90, 190, 90, 190) } },
        { "a join that meets a third", { box(0, 40, 0, 40), box(2000, 2040, 0, 40), box(0, 2040, 0, 40) },
            { box(0, 510, 0, 10) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTarget* target = makeTarget(1000, 1000, 4);
        for (const SRECT& r : c.invalidated)
            target->invalidateRect(r, false);
        EXPECT_EQ(changes(target), c.recorded);
        EXPECT_EQ(target->paintRectScale(), 4);
    }
    // Full, the next change joins the kept one it joins cheapest; what was
    // recorded stays covered.
    RenderTarget* full = makeTarget(1000, 1000);
    for (int32_t i = 0; i < 16; ++i)
        full->invalidateRect(box(i % 4 * 200, i % 4 * 200 + 10, i / 4 * 200, i / 4 * 200 + 10), false);
    EXPECT_EQ(full->paintRectCount(), 16);
    full->invalidateRect(box(900, 910, 900, 910), false);
    const std::vector<SRECT> joined = changes(full);
    EXPECT_EQ(joined.size(), 16u);
    EXPECT_EQ(joined.back(), box(600, 910, 600, 910));
    full->clearDirty();
    EXPECT_EQ(full->paintRectCount(), 0);
    full->invalidateAll();
    EXPECT_EQ(changes(full), (std::vector<SRECT> { box(0, 1000, 0, 1000) }));
}

} // namespace
