// The view's stage video: how many the stage offers by content version,
// the pixel rectangles of viewports, planes attached in depth order, and
// the plane the view hands out.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/SoftwareVideoPlane.h"
#include "render/gpu/device/display/StageVideoPlanes.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "runtime/gc/GC.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

class StageVideoTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        installStageVideoPlanes();
    }
    void TearDown() override
    {
        view().releaseStageVideos();
        setStageVideoHooks({});
        LegacyPlayerFixture::TearDown();
    }
    View& view() { return player()->mainDisplayList()->view(); }
};

TEST_F(StageVideoTest, WithoutHardwarePlanesOnlyVersion26ContentGetsAStageVideo)
{
    const struct {
        int version;
        bool softwareSetting;
        int32_t count;
    } cases[] = { { 25, false, 0 }, { 26, false, 1 }, { 40, false, 1 }, { 25, true, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        player()->setRootMovieVersion(c.version);
        view().stageVideo().softwareSetting = c.softwareSetting;
        EXPECT_EQ(view().stageVideoCapacity(), c.count);
        EXPECT_EQ(view().syncStageVideos(), c.count > 0);
        EXPECT_EQ(view().stageVideo().count(), c.count);
        view().releaseStageVideos();
    }
    // The placeholder's video character covers 320 x 240 pixels.
    EXPECT_EQ(StageVideoPlaceholder::kBounds.xmax - StageVideoPlaceholder::kBounds.xmin, 320 * 20);
    EXPECT_EQ(StageVideoPlaceholder::kBounds.ymax - StageVideoPlaceholder::kBounds.ymin, 240 * 20);
    // The stage video's plane is a software one.
    player()->setRootMovieVersion(26);
    view().stageVideo().softwareSetting = false;
    std::unique_ptr<IVideoPlane> plane(view().getVideoPlane());
    EXPECT_NE(dynamic_cast<SoftwareVideoPlane*>(plane.get()), nullptr);
}

TEST_F(StageVideoTest, EmptyViewportsGiveTheEmptyPixelRectangle)
{
    const struct {
        double viewport[4];
        bool shown;
        SRECT expected;
    } cases[] = {
        { { 10, 10, 10, 50 }, true, { 0, 0, 0, 0 } },
        { { 10, 10, 50, 10 }, true, { 0, 0, 0, 0 } },
        { { 10, 10, 50, 50 }, false, { 0, 0, 0, 0 } },
        { { 50, 10, 10, 50 }, true, { 0, 0, 0, 0 } },
        { { 0, 0, 134217727, 50 }, true, { 134217727, 134217727, 134217727, 134217727 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewport[2]);
        EXPECT_EQ(view().stageVideoPixelRect(c.viewport, c.shown), c.expected);
    }
    const double viewport[4] = { 10, 20, 110, 70 };
    const SRECT r = view().stageVideoPixelRect(viewport, true);
    EXPECT_LT(r.xmin, r.xmax);
    EXPECT_LT(r.ymin, r.ymax);
    // Twice the viewport, twice the rectangle (the view matrix is linear).
    const double twice[4] = { 20, 40, 220, 140 };
    const SRECT r2 = view().stageVideoPixelRect(twice, true);
    EXPECT_NEAR(double(r2.xmax - r2.xmin), 2.0 * (r.xmax - r.xmin), 1.0);
}

// Hooks that offer two planes and record the attachments.
std::vector<std::pair<IVideoPlane*, int32_t>> g_attached;

TEST_F(StageVideoTest, PlanesAreAttachedInDepthOrderAndEqualDepthsKeepListOrder)
{
    auto* platform = new gldisplaytest::TestPlatform;
    gldisplaytest::TestContext context(&view(), platform);
    view().installDisplayContext(&context);
    StageVideoHooks hooks = stageVideoHooks();
    hooks.planeCount = [](DisplayContext*) { return 3; };
    hooks.attachPlane = [](DisplayContext*, IVideoPlane* plane, int32_t index) {
        g_attached.emplace_back(plane, index);
        return false;
    };
    setStageVideoHooks(hooks);
    const struct {
        const char* name;
        int32_t depths[3]; // in list order, head first
        int32_t order[3]; // list index attached at 0, 1, 2
    } cases[] = {
        { "equal depths", { 5, 5, 5 }, { 0, 1, 2 } },
        { "ascending", { 1, 2, 3 }, { 0, 1, 2 } },
        { "descending", { 3, 2, 1 }, { 2, 1, 0 } },
        { "lower depth first, ties in list order", { 4, 1, 4 }, { 1, 0, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(view().syncStageVideos());
        StageVideoState& state = view().stageVideo();
        ASSERT_EQ(state.count(), 3);
        std::vector<std::unique_ptr<SoftwareVideoPlane>> planes;
        for (int32_t i = 0; i < 3; ++i) {
            planes.push_back(std::make_unique<SoftwareVideoPlane>(&view(), false));
            state.at(i)->plane = planes.back().get();
            state.at(i)->depth = c.depths[i];
        }
        g_attached.clear();
        state.dirty = true;
        view().updateStageVideoPlanes();
        ASSERT_EQ(g_attached.size(), 3u);
        for (int32_t l = 0; l < 3; ++l) {
            EXPECT_EQ(g_attached[size_t(l)].first, planes[size_t(c.order[l])].get()) << l;
            EXPECT_EQ(g_attached[size_t(l)].second, l);
            EXPECT_EQ(planes[size_t(c.order[l])]->depth(), l);
        }
        // No context took the first: it is the software plane.
        EXPECT_EQ(state.softwarePlane, planes[size_t(c.order[0])].get());
        EXPECT_FALSE(state.dirty);
        EXPECT_EQ(state.attachedPlanes, 3);
        // Dropping the list detaches every index.
        view().releaseStageVideos();
        g_attached.clear();
        state.dirty = true;
        view().updateStageVideoPlanes();
        EXPECT_EQ(g_attached.size(), 3u);
        EXPECT_EQ(state.softwarePlane, nullptr);
        EXPECT_EQ(state.attachedPlanes, 0);
    }
    view().installDisplayContext(nullptr);
}

TEST_F(StageVideoTest, AGLContextHandsOutItsOwnPlaneUnlessStageVideoIsForcedIntoSoftware)
{
    auto* platform = new gldisplaytest::TestPlatform;
    gldisplaytest::TestContext context(&view(), platform);
    view().installDisplayContext(&context);
    EXPECT_EQ(view().stageVideoCapacity(), 1);
    std::unique_ptr<IVideoPlane> hardware(view().getVideoPlane());
    EXPECT_EQ(dynamic_cast<SoftwareVideoPlane*>(hardware.get()), nullptr);
    EXPECT_NE(hardware, nullptr);
    view().stageVideo().softwareSetting = true;
    std::unique_ptr<IVideoPlane> software(view().getVideoPlane());
    EXPECT_NE(dynamic_cast<SoftwareVideoPlane*>(software.get()), nullptr);
    view().installDisplayContext(nullptr);
}

TEST_F(StageVideoTest, SoftwareFrameBitmapsCountAsNativeMemoryWhileTheirSurfacesHoldThem)
{
    VHgc::GC* gc = player()->gc();
    ASSERT_NE(gc, nullptr);
    const uint64_t before = gc->externalBytes(1);
    {
        SoftwareVideoPlane plane(&view(), false);
        auto* surface = static_cast<SoftwareVideoSurface*>(plane.acquireBuffer(16, 8));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(gc->externalBytes(1) - before, uint64_t(surface->bitmap()->rowBytes()) * 8);
        surface->setSize(32, 4);
        EXPECT_EQ(gc->externalBytes(1) - before, uint64_t(surface->bitmap()->rowBytes()) * 4);
        surface->setSize(0, 0);
        EXPECT_EQ(gc->externalBytes(1), before);
        surface->setSize(8, 8);
    }
    EXPECT_EQ(gc->externalBytes(1), before);
}

} // namespace
