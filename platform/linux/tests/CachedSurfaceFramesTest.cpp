// platform/linux/tests/CachedSurfaceFramesTest.cpp
//
// The cached-surfaces movie drawn headless twice, with the same opaque
// background, scroll window, mask and drop shadow on its nodes, once
// without and once with cacheAsBitmap on every node (the mask too). A
// cached surface on whole pixels of the stage gives the pixels the vectors give
// (at raster scales above 1 an anti-aliased outline where shapes overlap
// may round apart: the surface composites them over transparent black
// first); one under an alpha is drawn as a quadrilateral through the
// bilinear sampler, which keeps its pixels near the vectors' away from
// outlines.
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "player/core/PlayerEntry.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/filters/FilterList.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kWidth = 380;
constexpr int32_t kHeight = 135;

// The placements of the movie; kFadedDepth is the last.
constexpr int32_t kOpaqueDepth = 1, kScrolledDepth = 2, kMaskedDepth = 3, kMaskDepth = 4, kShadowedDepth = 5,
                  kFadedDepth = 9;

void prepare(HostSession& session, bool cached)
{
    CorePlayer* player = session.player();
    SObject* root = timelineRoot(player);
    ASSERT_NE(root, nullptr);
    SObject* nodes[kFadedDepth + 1] = {};
    for (int32_t depth = 1; depth <= kFadedDepth; ++depth) {
        nodes[depth] = atDepth(root, depth);
        ASSERT_NE(nodes[depth], nullptr) << depth;
    }
    requestReason(nodes[kOpaqueDepth], player, RenderTarget::kOpaqueBackground)->opaqueColor = 0x3366CC;
    requestReason(nodes[kScrolledDepth], player, RenderTarget::kScrollRect)->scrollRect
        = RenderTarget::ScrollRect { 5 * 20, 5 * 20, 30 * 20, 30 * 20 };
    EXPECT_EQ(nodes[kMaskedDepth]->setMask(nodes[kMaskDepth]), 1);
    dropShadow(nodes[kShadowedDepth], player);
    if (cached) {
        for (int32_t depth = 1; depth <= kFadedDepth; ++depth)
            requestReason(nodes[depth], player, RenderTarget::kCacheAsBitmap);
        player->raiseCachedSurfaces();
    }
}

struct Frame {
    std::vector<uint32_t> pixels;
    // Nodes with a surface of their own, and how their surfaces reached
    // the stage on the second frame.
    int32_t surfaces = 0;
    uint64_t copies = 0;
    uint64_t quadrilaterals = 0;
};

// The root's children with a surface of their own, and how they reached
// the stage.
void countSurfaces(CorePlayer* player, Frame& frame)
{
    if (SObject* root = timelineRoot(player))
        for (SObject* child = root->firstChild(); child; child = child->nextSibling())
            if (RenderTarget* own = child->ownTarget(); own && own->pixelSurface()) {
                ++frame.surfaces;
                const CachedSurfaceState* state = findCachedState(own);
                frame.copies += state ? state->blits : 0;
                frame.quadrilaterals += state ? state->quadDraws : 0;
            }
}

Frame play(bool cached, int32_t quality)
{
    Frame frame;
    HostSession session;
    const bool opened = session.open(VH_CACHED_SURFACES_MOVIE, nullptr);
    EXPECT_TRUE(opened) << session.error();
    if (!opened)
        return frame;
    session.player()->setQuality(quality);
    View::resize(*session.player()->mainDisplayList(), View::kScheduleRedraw);
    session.runFrame();
    prepare(session, cached);
    session.runFrame();
    frame.pixels = session.layer().presentedImage();
    countSurfaces(session.player(), frame);
    return frame;
}

// A pixel next to a colour change in image: resampling a surface moves
// outlines by a fraction of a pixel.
bool nearOutline(const std::vector<uint32_t>& image, int32_t x, int32_t y)
{
    return ::nearOutline(image, kWidth, kHeight, x, y, 8);
}

// The top row, where every node stands on whole pixels without a
// transform of its own (the drop shadow's reach included).
constexpr int32_t kCopiedRowBottom = 64;
// The bilinear sampler's distance from the vector drawing inside fills.
constexpr int32_t kResampledTolerance = 12;

uint32_t at(const Frame& frame, int32_t x, int32_t y)
{
    return frame.pixels[size_t(y) * kWidth + size_t(x)];
}

TEST(CachedSurfaceFramesTest, CachedNodesDrawAsTheirVectorsDo)
{
    for (int32_t quality : { int32_t(CorePlayer::kQualityLow), int32_t(CorePlayer::kQualityHigh) }) {
        SCOPED_TRACE(quality);
        const Frame plain = play(false, quality);
        const Frame cached = play(true, quality);
        ASSERT_EQ(plain.pixels.size(), size_t(kWidth * kHeight));
        ASSERT_EQ(cached.pixels.size(), plain.pixels.size());
        // The drop shadow needs a surface either way; cacheAsBitmap gives
        // every node one, the mask included.
        EXPECT_EQ(plain.surfaces, 1);
        EXPECT_EQ(cached.surfaces, kFadedDepth);
        // The mask draws nothing itself. None covers the stage opaquely, so
        // none is copied: a copy would paint what lies below it in a pass
        // apart. On whole pixels the quadrilateral gives the copy's pixels.
        EXPECT_EQ(cached.copies, 0u);
        EXPECT_EQ(cached.quadrilaterals, uint64_t(kFadedDepth - 1));

        int32_t copiedUnlike = 0, resampledUnlike = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t a = at(plain, x, y), b = at(cached, x, y);
                if (y < kCopiedRowBottom) {
                    const bool rounded = quality != int32_t(CorePlayer::kQualityLow)
                        && channelDistance(a, b) <= 12 && nearOutline(plain.pixels, x, y);
                    if (a != b && !rounded && copiedUnlike++ < 8)
                        ADD_FAILURE()
                            << "copied pixel " << x << "," << y << ": " << std::hex << b << " against " << a;
                } else if (channelDistance(a, b) > kResampledTolerance && !nearOutline(plain.pixels, x, y)
                    && !nearOutline(cached.pixels, x, y) && resampledUnlike++ < 8) {
                    ADD_FAILURE() << "resampled pixel " << x << "," << y << ": " << std::hex << b
                                  << " against " << a;
                }
            }
        EXPECT_EQ(copiedUnlike, 0);
        EXPECT_EQ(resampledUnlike, 0);
        // What the test prepared shows: the opaque background beside the
        // square, nothing outside the scroll window and the diamond, the
        // shadow below the square.
        EXPECT_EQ(at(cached, 65, 14) & 0xFFFFFF, 0x3366CCu) << std::hex << at(cached, 65, 14);
        EXPECT_EQ(at(cached, 120, 30), at(cached, 2, 30)) << "outside the scroll window: the stage";
        EXPECT_EQ(at(cached, 162, 12), at(cached, 2, 12)) << "outside the diamond: the stage";
        EXPECT_GT(channelDistance(at(cached, 255, 54), at(cached, 2, 54)), 40) << "the shadow";
    }
}

// Memory pressure frees every cached surface; the next frame makes them
// again and shows what the frame before showed, as a whole repaint does.
TEST(CachedSurfaceFramesTest, ReleasedCachesAreDrawnAgainOnTheNextFrame)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_CACHED_SURFACES_MOVIE, nullptr)) << session.error();
    session.runFrame();
    prepare(session, true);
    session.runFrame();
    const std::vector<uint32_t> before = session.layer().presentedImage();
    CorePlayer* player = session.player();
    Frame counted;
    countSurfaces(player, counted);
    EXPECT_EQ(counted.surfaces, kFadedDepth);
    enterPlayer(player, [&] { player->releaseCachedGraphics(); });
    counted = Frame();
    countSurfaces(player, counted);
    EXPECT_EQ(counted.surfaces, 0) << "freed";
    session.runFrame();
    counted = Frame();
    countSurfaces(player, counted);
    EXPECT_EQ(counted.surfaces, kFadedDepth) << "made again";
    EXPECT_EQ(session.layer().presentedImage(), before);
    std::vector<uint32_t> whole;
    ASSERT_TRUE(session.paintWholeBeside(whole));
    EXPECT_EQ(whole, before);
}

} // namespace
