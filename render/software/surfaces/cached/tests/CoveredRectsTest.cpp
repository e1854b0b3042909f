// render/software/surfaces/cached/tests/CoveredRectsTest.cpp: the calc
// pass's covered-area list on a context that composites the stage over
// planes: shown nodes cover their device bounds grown by a raster unit, a
// node drawn from its surface covers the surface alone, touching pieces
// join, and the list is abandoned past 256 pieces or over a video plane.
#include "player/display/DisplayContextEntry.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

class CoveredRectsTest : public CachedFixture {
protected:
    void SetUp() override
    {
        CachedFixture::SetUp();
        m_plain = DisplayContextEntry::get();
        m_direct = *m_plain;
        m_direct.getContextKind = [](DisplayContext*) { return int32_t(1); };
        DisplayContextEntry::install(&m_direct);
    }
    void TearDown() override
    {
        DisplayContextEntry::install(m_plain);
        CachedFixture::TearDown();
    }
    std::vector<SRECT> covered()
    {
        list->calculate();
        std::vector<SRECT> out;
        for (const SRECT& r : list->coveredRects())
            if (!r.isEmpty())
                out.push_back(r);
        return out;
    }

    const DisplayContextEntry* m_plain = nullptr;
    DisplayContextEntry m_direct {};
};

TEST_F(CoveredRectsTest, ShownNodesCoverTheirBoundsAndTouchingPiecesJoin)
{
    struct Case {
        const char* name;
        std::vector<SRECT> boxes; // pixels
        int32_t scale;
        std::vector<SRECT> expected; // pixels
    };
    const Case cases[] = {
        // A shape's device bounds reach one unit past its last pixel.
        { "apart", { { 4, 10, 4, 10 }, { 40, 50, 30, 40 } }, 1, { { 3, 12, 3, 12 }, { 39, 52, 29, 42 } } },
        { "sharing an edge after growth", { { 4, 10, 4, 10 }, { 13, 20, 4, 10 } }, 1, { { 3, 22, 3, 12 } } },
        // 16 to 40 raster units grown by one unit, back to pixels.
        { "raster scale 4", { { 4, 10, 4, 10 } }, 4, { { 3, 10, 3, 10 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (SObject* child = top->firstChild(); child; child = top->firstChild())
            top->removeChild(child);
        setRasterScale(c.scale);
        int32_t depth = 1;
        for (const SRECT& b : c.boxes)
            box(top, b.xmin, b.xmax, b.ymin, b.ymax, kRed, depth++);
        EXPECT_EQ(covered(), c.expected);
    }
}

TEST_F(CoveredRectsTest, NothingShownGivesOneEmptyRectangle)
{
    list->calculate();
    ASSERT_EQ(list->coveredRects().size(), 1u);
    EXPECT_TRUE(list->coveredRects()[0].isEmpty());
}

TEST_F(CoveredRectsTest, ANodeDrawnFromItsSurfaceCoversTheSurfaceOnly)
{
    SObject* node = sprite(RenderTarget::kCacheAsBitmap);
    box(node, 4, 30, 4, 30, kRed);
    list->render();
    ASSERT_TRUE(node->ownTarget()->active());
    const SRECT place = stateOf(node).surfaceRectInParent;
    // Its children would each add a piece grown by a unit; the surface
    // covers them.
    EXPECT_EQ(covered(), (std::vector<SRECT> { place }));
    EXPECT_EQ(place, (SRECT { 4, 30, 4, 30 }));
}

TEST_F(CoveredRectsTest, TheListIsAbandonedPast256PiecesOrOverAVideoPlane)
{
    // One-pixel pieces 4 pixels apart, row by row: grown by a unit they
    // touch but never overlap, so the walk keeps each one and only the
    // final joins merge them.
    int32_t placed = 0;
    const auto placeUpTo = [&](int32_t count) {
        for (; placed < count; ++placed) {
            const int32_t x = (placed % 24) * 4, y = (placed / 24) * 4;
            box(top, x + 1, x + 2, y + 1, y + 2, kRed, placed + 1);
        }
    };
    placeUpTo(200);
    EXPECT_FALSE(covered().empty()) << "200 pieces";
    placeUpTo(270);
    EXPECT_TRUE(covered().empty()) << "270 pieces";
    EXPECT_TRUE(list->coveredRects().empty());

    for (SObject* child = top->firstChild(); child; child = top->firstChild())
        top->removeChild(child);
    box(top, 4, 10, 4, 10, kRed);
    ASSERT_FALSE(covered().empty());
    // Any non-null plane counts; it is only looked at, never used.
    StageVideoState& videos = list->view().stageVideo();
    videos.softwarePlane = reinterpret_cast<IVideoPlane*>(&videos);
    list->calculate();
    EXPECT_TRUE(list->coveredRects().empty());
    videos.softwarePlane = nullptr;
}

TEST_F(CoveredRectsTest, OnlyAContextThatCompositesOverPlanesGetsAList)
{
    box(top, 4, 10, 4, 10, kRed);
    DisplayContextEntry::install(m_plain);
    list->calculate();
    EXPECT_TRUE(list->coveredRects().empty());
}

} // namespace
