// render/software/surfaces/cached/tests/PlacedSurfaceTest.cpp: the
// cached-surface settings a timeline placement carries (cacheAsBitmap, the
// opaque background, the filter list) reach the node's own target, and a
// move replaces or clears them.
#include "player/display/FilterListHooks.h"
#include "player/display/PlaceInfo.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterListEntry.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

// Each test places a node through the player with a PlaceInfo, as a timeline tag would, then reads
// the settings from the node's ownTarget() and, after a render, from the surface state. The
// fixture keeps every node it placed and every list it built, so TearDown can undo both.
class PlacedSurfaceTest : public CachedFixture {
protected:
    void SetUp() override
    {
        CachedFixture::SetUp();
        installFilterListReader();
    }
    void TearDown() override
    {
        // Surfaces go first, while the lists and the player of the base fixture still exist. A
        // node without a target of its own, or without cached state, has nothing to release.
        for (SObject* node : m_nodesPlaced)
            if (RenderTarget* own = node->ownTarget(); own && findCachedState(own))
                releaseSurfaces(own, true);
        // The lists made by spread() stay owned by the fixture; a placement takes a copy.
        for (FilterList* list : m_lists)
            delete list;
        CachedFixture::TearDown();
    }

    // A filter list whose one filter spreads reach pixels each way.
    FilterList* spread(int32_t reach)
    {
        auto* list = new FilterList;
        auto* filter = new SConvolutionFilter();
        // A square matrix with its centre in the middle: reach 3 gives 7 x 7, which widens the
        // filtered surface by 3 pixels on each side, 6 in all.
        const int32_t side = 2 * reach + 1;
        filter->resizeConvolutionMatrix(side, side);
        filter->matrixX = filter->matrixY = side;
        list->append(filter);
        m_lists.push_back(list);
        return list;
    }

    // Places a 10 x 10 red shape at pixel (20, 10) of content of version.
    SObject* placeShape(PlaceInfo info, int version)
    {
        // The box is built only to obtain a character definition. It is taken off the list at
        // once, so the only red drawn comes from the placement.
        SObject* source = box(top, 0, 10, 0, 10, kRed, 99);
        top->removeChild(source);
        CharacterDefinition* character = source->character();
        character->movie = player()->rootMovie();
        // Bounds are in twips, 20 to a pixel: 200 is the 10 pixels of the box, and the translation
        // of 400, 200 below is pixel (20, 10).
        character->bounds = SRECT { 0, 200, 0, 200 };
        // The version is set on the movie the character belongs to, and before placing, since the
        // opaque background counts only from version 11.
        player()->rootMovie()->setVersion(version);
        info.character = character;
        info.depth = 5;
        // Added to the caller's flags, so the settings under test stay flagged.
        info.flags |= PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix;
        info.matrix.setTranslate(400, 200, player());
        SObject* node = player()->placeObject(top, info);
        if (node)
            m_nodesPlaced.push_back(node);
        return node;
    }
    // Holds only the move flag and the depth; each test adds the flags and values its move
    // carries.
    PlaceInfo moveAtDepth5() const
    {
        PlaceInfo info;
        info.depth = 5;
        info.flags = PlaceInfo::kMove;
        return info;
    }

private:
    std::vector<SObject*> m_nodesPlaced;
    std::vector<FilterList*> m_lists;
};

TEST_F(PlacedSurfaceTest, APlacementsSettingsBecomeTheNodesReasons)
{
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t cacheAsBitmap;
        uint32_t background;
        int version;
        uint32_t reasons;
        bool surface;
    };
    // An opaque background is a reason of its own but brings no surface; only the cases with
    // cacheAsBitmap set to 1 expect one.
    const Case cases[] = {
        { "cacheAsBitmap", PlaceInfo::kHasCacheAsBitmap, 1, 0, 10, RenderTarget::kCacheAsBitmap, true },
        { "cacheAsBitmap 0", PlaceInfo::kHasCacheAsBitmap, 0, 0, 10, 0, false },
        { "opaque background", PlaceInfo::kHasOpaqueBackground, 0, 0xFF00FF00, 11,
            RenderTarget::kOpaqueBackground, false },
        { "background of alpha 0", PlaceInfo::kHasOpaqueBackground, 0, 0x0000FF00, 11, 0, false },
        { "background before version 11", PlaceInfo::kHasOpaqueBackground, 0, 0xFF00FF00, 10, 0, false },
        { "both", PlaceInfo::kHasCacheAsBitmap | PlaceInfo::kHasOpaqueBackground, 1, 0xFF0000FF, 11,
            RenderTarget::kCacheAsBitmap | RenderTarget::kOpaqueBackground, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceInfo info;
        info.flags = c.flags;
        info.cacheAsBitmap = c.cacheAsBitmap;
        info.opaqueBackground = c.background;
        SObject* node = placeShape(info, c.version);
        ASSERT_NE(node, nullptr);
        RenderTarget* own = node->ownTarget();
        // The reasons are read before any render, so the placement itself must have set them. A
        // node without a target counts as having none.
        EXPECT_EQ(own ? own->requestedReasons : 0u, c.reasons);
        if (c.reasons & RenderTarget::kOpaqueBackground) {
            // The alpha byte only decides whether the background applies; the colour is kept
            // without it, 0xFF00FF00 as 0x00FF00.
            EXPECT_EQ(own->opaqueColor, c.background & 0xFFFFFF);
        }
        list->render();
        EXPECT_EQ(own && own->pixelSurface(), c.surface);
        if (c.reasons & RenderTarget::kOpaqueBackground) {
            // The centre of the shape, which covers 20..30 x 10..20: the background must lie
            // beneath it.
            EXPECT_EQ(pixel(25, 15), kRed);
        }
        // Frees depth 5 for the next case.
        player()->removeObjectAtDepth(top, 5, nullptr);
        list->render();
    }
}

TEST_F(PlacedSurfaceTest, APlacedFilterListIsCopiedAndDrawn)
{
    PlaceInfo info;
    info.flags = PlaceInfo::kHasFilterList;
    FilterList* tagList = spread(3);
    info.filters = tagList;
    SObject* node = placeShape(info, 10);
    ASSERT_NE(node, nullptr);
    RenderTarget* own = node->ownTarget();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->filters, nullptr);
    EXPECT_NE(own->filters, tagList) << "the tag's list is freed after the placement";
    EXPECT_EQ(own->filters->count(), 1);
    EXPECT_EQ(own->requestedReasons, RenderTarget::kHasFilters);
    list->render();
    const CachedSurfaceState& state = stateOf(node);
    EXPECT_EQ(state.filterCount(), 1);
    ASSERT_NE(state.filterSurface(), nullptr);
    EXPECT_EQ(state.filterWidth, state.width + 6);
    // The filter list alone makes the node report itself as cached, though cacheAsBitmap was not
    // placed.
    EXPECT_TRUE(node->getLegacyCacheAsBitmap());
}

TEST_F(PlacedSurfaceTest, AMoveReplacesADifferentListAndClearsAMissingOne)
{
    PlaceInfo info;
    info.flags = PlaceInfo::kHasFilterList;
    info.filters = spread(3);
    SObject* node = placeShape(info, 12);
    ASSERT_NE(node, nullptr);
    list->render();
    RenderTarget* own = node->ownTarget();
    FilterList* kept = own->filters;
    ASSERT_NE(kept, nullptr);

    PlaceInfo same = moveAtDepth5();
    same.flags |= PlaceInfo::kHasFilterList;
    // A separate list with equal settings, so the pointer check below passes only if lists are
    // compared by content.
    same.filters = spread(3);
    ASSERT_EQ(player()->moveObject(top, same), node);
    EXPECT_EQ(own->filters, kept) << "an equal list is not replaced";

    PlaceInfo wider = moveAtDepth5();
    wider.flags |= PlaceInfo::kHasFilterList;
    // Reach 5 widens the surface by 2 * 5 = 10 pixels, against 6 before.
    wider.filters = spread(5);
    player()->moveObject(top, wider);
    list->render();
    EXPECT_EQ(stateOf(node).filterWidth, stateOf(node).width + 10) << "the surface follows the new list";

    // This move carries a matrix but no filter flag, and that absence is what clears the list. The
    // matrix repeats the first placement, so the pixel checked at the end is still inside the
    // shape.
    PlaceInfo none = moveAtDepth5();
    none.flags |= PlaceInfo::kHasMatrix;
    none.matrix.setTranslate(400, 200, player());
    player()->moveObject(top, none);
    EXPECT_EQ(own->filters, nullptr);
    EXPECT_EQ(own->requestedReasons & RenderTarget::kHasFilters, 0u);
    list->render();
    EXPECT_EQ(stateOf(node).filterSurface(), nullptr);
    EXPECT_EQ(own->pixelSurface(), nullptr) << "no reason is left for a surface";
    EXPECT_EQ(pixel(25, 15), kRed) << "drawn from its vectors";
}

} // namespace
