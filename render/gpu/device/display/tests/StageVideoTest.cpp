// The view's stage video: how many the stage offers by content version,
// the pixel rectangles of viewports, planes attached in depth order, and
// the plane the view hands out.
#include "player/core/platform/CTGlobals.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"
#include "render/gpu/device/display/SoftwareVideoPlane.h"
#include "render/gpu/device/display/StageVideoPlanes.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"
#include "runtime/gc/GC.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// A player that may refuse stage video and counts the rebuilt notices.
class StageVideoPlayer final : public NoticePlayer {
public:
    using NoticePlayer::NoticePlayer;
    bool supportsStageVideo() override { return supported; }
    // The notice is expected once for each new list, and not when a sync keeps the list it has.
    void stageVideosRebuilt() override { ++rebuilt; }
    bool supported = true;
    int rebuilt = 0;
};

// A client whose decoder factory answers a marker and counts its calls.
MediaDecoder* const kClientDecoder = reinterpret_cast<MediaDecoder*>(uintptr_t(0x10));
// Both markers are only compared as addresses and must never be followed.
MediaDecoder* const kContextDecoder = reinterpret_cast<MediaDecoder*>(uintptr_t(0x20));
// The counters stand at namespace scope because the hook lambdas that raise them capture nothing;
// the decoder test zeroes them before each case.
int g_clientDecoders = 0;
int g_contextDecoders = 0;

class DecoderClient final : public ViewClient {
public:
    MediaDecoder* createVideoDecoder(int32_t) override
    {
        ++g_clientDecoders;
        return kClientDecoder;
    }
};

// Gives each test a StageVideoPlayer on the fixture's own globals, with the stage-video hooks
// installed, and takes list and hooks away again afterwards.
class StageVideoTest : public LegacyPlayerFixture {
protected:
    // The software-stage-video setting is the process globals'.
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<StageVideoPlayer>(&m_globals, gc);
    }
    // The cast holds because makePlayer builds no other type of player.
    StageVideoPlayer* stageVideoPlayer() { return static_cast<StageVideoPlayer*>(player()); }
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        installStageVideoPlanes();
    }
    void TearDown() override
    {
        // The list is released while the view still exists and the hooks are still set. The hooks
        // are then emptied because they are shared by the whole process and several tests replace
        // them.
        view().releaseStageVideos();
        setStageVideoHooks({});
        LegacyPlayerFixture::TearDown();
    }
    View& view() { return player()->mainDisplayList()->view(); }
    void setSoftwareStageVideo(bool on) { m_globals.setSoftwareStageVideo(on); }

    // A member of the derived fixture, so it is destroyed before the base's members. The player is
    // given its address and must not use it after that.
    CTGlobals m_globals;
};

// No display context is installed here, so the count depends on the content version and the
// software setting alone: version 25 gets none by itself, but one when the setting is on.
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
        setSoftwareStageVideo(c.softwareSetting);
        EXPECT_EQ(view().stageVideoCapacity(), c.count);
        EXPECT_EQ(view().syncStageVideos(), c.count > 0);
        EXPECT_EQ(view().stageVideo().count(), c.count);
        // Drops the list so that the next case's sync starts from nothing.
        view().releaseStageVideos();
    }
    // The placeholder's video character covers 320 x 240 pixels.
    EXPECT_EQ(StageVideoPlaceholder::kBounds.xmax - StageVideoPlaceholder::kBounds.xmin, 320 * 20);
    // Bounds are in twips, 20 to the pixel: 320 pixels are 6400 and 240 are 4800.
    EXPECT_EQ(StageVideoPlaceholder::kBounds.ymax - StageVideoPlaceholder::kBounds.ymin, 240 * 20);
    // The stage video's plane is a software one.
    player()->setRootMovieVersion(26);
    setSoftwareStageVideo(false);
    // The caller owns the plane that getVideoPlane returns, so the test deletes it through the
    // pointer.
    std::unique_ptr<IVideoPlane> plane(view().getVideoPlane());
    EXPECT_NE(dynamic_cast<SoftwareVideoPlane*>(plane.get()), nullptr);
}

// A viewport is written left, top, right, bottom. No width, no height, a hidden video and swapped
// sides all give zeros. The case with right edge 134217727 is also empty, but carries that number
// in all four fields, so a test for emptiness has to compare the sides and not look for zeros.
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
    // Only the order of the sides is checked, since the numbers depend on the view's matrix.
    EXPECT_LT(r.xmin, r.xmax);
    EXPECT_LT(r.ymin, r.ymax);
    // Twice the viewport, twice the rectangle (the view matrix is linear).
    const double twice[4] = { 20, 40, 220, 140 };
    const SRECT r2 = view().stageVideoPixelRect(twice, true);
    // Each edge becomes a whole pixel on its own, so the doubled width may differ by one.
    EXPECT_NEAR(double(r2.xmax - r2.xmin), 2.0 * (r.xmax - r.xmin), 1.0);
}

// Hooks that offer two planes and record the attachments.
std::vector<std::pair<IVideoPlane*, int32_t>> g_attached;

// Hands three planes with chosen depths to the view and reads back the order of the attach calls.
// The depths only rank the planes: with 4, 1, 4 the second entry is attached at 0, then the first
// at 1 and the third at 2.
TEST_F(StageVideoTest, PlanesAreAttachedInDepthOrderAndEqualDepthsKeepListOrder)
{
    auto* platform = new gldisplaytest::TestPlatform;
    gldisplaytest::TestContext context(&view(), platform);
    // The context is a local of the test, so it has to be taken out of the view before the test
    // returns; TearDown still uses the view.
    view().installDisplayContext(&context);
    StageVideoHooks hooks = stageVideoHooks();
    hooks.planeCount = [](DisplayContext*) { return 3; };
    // Answers false, meaning the context did not take the plane, so the view has to fall back on a
    // software plane.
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
        // Owns the planes; the entries hold bare pointers to them. The list is therefore released
        // before this vector ends with the loop pass.
        std::vector<std::unique_ptr<SoftwareVideoPlane>> planes;
        for (int32_t i = 0; i < 3; ++i) {
            planes.push_back(std::make_unique<SoftwareVideoPlane>(&view(), false));
            state.at(i)->plane = planes.back().get();
            state.at(i)->depth = c.depths[i];
        }
        // Cleared last before the update, so calls made while the list was built are not counted.
        g_attached.clear();
        // Set by hand because the depths were written straight into the entries, past any call
        // that could have marked the change.
        state.dirty = true;
        view().updateStageVideoPlanes();
        ASSERT_EQ(g_attached.size(), 3u);
        for (int32_t l = 0; l < 3; ++l) {
            EXPECT_EQ(g_attached[size_t(l)].first, planes[size_t(c.order[l])].get()) << l;
            EXPECT_EQ(g_attached[size_t(l)].second, l);
            // The plane's own depth is now its place in the order and no longer the depth given:
            // in the 4, 1, 4 case the values are 1, 0 and 2 by list index.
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
        // The list is empty, yet there is one call for each index attached before. The state
        // itself belongs to the view, so the reference is still good after the release.
        EXPECT_EQ(g_attached.size(), 3u);
        EXPECT_EQ(state.softwarePlane, nullptr);
        EXPECT_EQ(state.attachedPlanes, 0);
    }
    view().installDisplayContext(nullptr);
}

// Here a context alone gives a capacity of 1, with no content version set. The software setting
// then changes which plane is handed out while the same context stays installed.
TEST_F(StageVideoTest, AGLContextHandsOutItsOwnPlaneUnlessStageVideoIsForcedIntoSoftware)
{
    auto* platform = new gldisplaytest::TestPlatform;
    gldisplaytest::TestContext context(&view(), platform);
    view().installDisplayContext(&context);
    EXPECT_EQ(view().stageVideoCapacity(), 1);
    // Declared after the context, so it is destroyed before it.
    std::unique_ptr<IVideoPlane> hardware(view().getVideoPlane());
    EXPECT_EQ(dynamic_cast<SoftwareVideoPlane*>(hardware.get()), nullptr);
    // Needed beside the cast above, which would also give null for a null plane.
    EXPECT_NE(hardware, nullptr);
    setSoftwareStageVideo(true);
    std::unique_ptr<IVideoPlane> software(view().getVideoPlane());
    EXPECT_NE(dynamic_cast<SoftwareVideoPlane*>(software.get()), nullptr);
    view().installDisplayContext(nullptr);
}

// Compares the collector's external byte count with its value at the start. A resize must give
// back the old bitmap as it counts the new one: after 16 x 8 becomes 32 x 4 only the four new rows
// count.
TEST_F(StageVideoTest, SoftwareFrameBitmapsCountAsNativeMemoryWhileTheirSurfacesHoldThem)
{
    VHgc::GC* gc = player()->gc();
    ASSERT_NE(gc, nullptr);
    const uint64_t before = gc->externalBytes(1);
    {
        SoftwareVideoPlane plane(&view(), false);
        auto* surface = static_cast<SoftwareVideoSurface*>(plane.acquireBuffer(16, 8));
        ASSERT_NE(surface, nullptr);
        // Uses the bitmap's own row size, which may be more than the pixels need.
        EXPECT_EQ(gc->externalBytes(1) - before, uint64_t(surface->bitmap()->rowBytes()) * 8);
        surface->setSize(32, 4);
        EXPECT_EQ(gc->externalBytes(1) - before, uint64_t(surface->bitmap()->rowBytes()) * 4);
        surface->setSize(0, 0);
        EXPECT_EQ(gc->externalBytes(1), before);
        // Gives the surface a bitmap again, so that the end of the scope has something to give
        // back when the plane is destroyed.
        surface->setSize(8, 8);
    }
    EXPECT_EQ(gc->externalBytes(1), before);
}

TEST_F(StageVideoTest, EachStageVideoGetsAPlaceholderVideoNodeAtTheRootThatLeavesWithIt)
{
    player()->setRootMovieVersion(26);
    auto* platform = new gldisplaytest::TestPlatform;
    gldisplaytest::TestContext context(&view(), platform);
    view().installDisplayContext(&context);
    StageVideoHooks hooks = stageVideoHooks();
    // Two planes make two entries, which is what lets the test compare their placeholders with
    // each other.
    hooks.planeCount = [](DisplayContext*) { return 2; };
    setStageVideoHooks(hooks);
    ASSERT_TRUE(view().syncStageVideos());
    EXPECT_EQ(stageVideoPlayer()->rebuilt, 1);
    SObject* root = player()->mainDisplayList()->top();
    StageVideoState& state = view().stageVideo();
    std::vector<SObject*> placeholders;
    for (StageVideoEntry* e = state.head; e; e = e->next) {
        SObject* node = e->placeholder;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->parent(), root);
        const CharacterDefinition* character = node->character();
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->kind, CharacterDefinition::kVideo);
        // The cast makes the check hold whether the id is kept signed or not: as an unsigned
        // 16-bit number -9 reads 65527.
        EXPECT_EQ(int16_t(character->id), -9);
        EXPECT_EQ(character->bounds.xmax - character->bounds.xmin, 320 * 20);
        EXPECT_EQ(character->bounds.ymax - character->bounds.ymin, 240 * 20);
        EXPECT_TRUE(node->isStageVideoPlaceholder());
        // Below every level and timeline depth, above the script depth.
        EXPECT_LT(node->depth, -16001);
        EXPECT_GT(node->depth, SObject::kScriptDepth);
        // The way back from node to entry must find this very entry and not just the first.
        EXPECT_EQ(state.findByPlaceholder(node), e);
        placeholders.push_back(node);
    }
    ASSERT_EQ(placeholders.size(), 2u);
    // Both nodes hang under the same root, so each needs a depth of its own.
    EXPECT_NE(placeholders[0]->depth, placeholders[1]->depth);
    // Script code does not see them among the root's children.
    for (SObject* child : root->childList())
        EXPECT_FALSE(child->isStageVideoPlaceholder());
    // The same capacity keeps list and placeholders; a new one replaces
    // both, and the old placeholders leave the tree.
    EXPECT_TRUE(view().syncStageVideos());
    EXPECT_EQ(state.head->placeholder, placeholders[0]);
    EXPECT_EQ(stageVideoPlayer()->rebuilt, 1);
    // A change from two planes to one makes the next sync build a new list, even though one of the
    // old entries would have been enough.
    hooks.planeCount = [](DisplayContext*) { return 1; };
    setStageVideoHooks(hooks);
    EXPECT_TRUE(view().syncStageVideos());
    EXPECT_EQ(stageVideoPlayer()->rebuilt, 2);
    ASSERT_EQ(state.count(), 1);
    for (SObject* old : placeholders) {
        EXPECT_NE(state.head->placeholder, old);
        EXPECT_NE(old->parent(), root);
    }
    view().releaseStageVideos();
    EXPECT_EQ(state.count(), 0);
    view().installDisplayContext(nullptr);
}

// The version is high enough for a stage video, so the player's answer decides. Its refusal also
// beats the software setting: the third case has the setting on and still gets none.
TEST_F(StageVideoTest, APlayerWithoutStageVideoOffersNone)
{
    player()->setRootMovieVersion(40);
    const struct {
        bool supported;
        bool software;
        int32_t count;
    } cases[] = { { true, false, 1 }, { false, false, 0 }, { false, true, 0 }, { true, true, 1 } };
    for (const auto& c : cases) {
        // Traces the two flags as digits, so 10 is a player with support and the setting off.
        SCOPED_TRACE(testing::Message() << c.supported << c.software);
        stageVideoPlayer()->supported = c.supported;
        setSoftwareStageVideo(c.software);
        EXPECT_EQ(view().stageVideoCapacity(), c.count);
        // The list is not released between cases, so the sync must also empty an existing list
        // when the capacity falls to 0.
        EXPECT_EQ(view().syncStageVideos(), c.count > 0);
    }
}

// The context's hook is asked first and its decoder wins. Failing that the client is asked, unless
// hardware is preferred, when the answer is null. With the software setting on and hardware
// preferred neither is asked.
TEST_F(StageVideoTest, DecodersComeFromTheContextThenTheClientUnlessHardwareIsPreferred)
{
    auto* platform = new gldisplaytest::TestPlatform;
    gldisplaytest::TestContext context(&view(), platform);
    view().installDisplayContext(&context);
    view().setClient(std::make_unique<DecoderClient>());
    StageVideoHooks hooks = stageVideoHooks();
    const struct {
        const char* name;
        bool contextGives;
        bool software;
        bool preferHardware;
        MediaDecoder* expected;
        int contextAsked;
        int clientAsked;
    } cases[] = {
        { "the context's", true, false, false, kContextDecoder, 1, 0 },
        { "the context's, hardware preferred", true, false, true, kContextDecoder, 1, 0 },
        { "none from the context: the client's", false, false, false, kClientDecoder, 1, 1 },
        { "none from the context, hardware preferred", false, false, true, nullptr, 1, 0 },
        { "in software, hardware preferred: no one is asked", true, true, true, nullptr, 0, 0 },
        { "in software: the context is still asked", true, true, false, kContextDecoder, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers only codec 7, the number asked for below, so the marker also shows that the
        // codec reached the hook. Both lambdas spell out their return type; a bare return of
        // nullptr would be deduced as another type, and the two arms would not convert to one
        // function pointer type.
        hooks.createDecoder = c.contextGives ? [](DisplayContext*, int32_t codec, bool) -> MediaDecoder* {
            ++g_contextDecoders;
            return codec == 7 ? kContextDecoder : nullptr;
        }
        : [](DisplayContext*, int32_t, bool) -> MediaDecoder* {
              ++g_contextDecoders;
              return nullptr;
          };
        setStageVideoHooks(hooks);
        setSoftwareStageVideo(c.software);
        // Zeroed for each case, because the expected numbers are calls per request and not running
        // totals.
        g_contextDecoders = g_clientDecoders = 0;
        EXPECT_EQ(view().createVideoDecoder(7, c.preferHardware), c.expected);
        EXPECT_EQ(g_contextDecoders, c.contextAsked);
        EXPECT_EQ(g_clientDecoders, c.clientAsked);
    }
    view().installDisplayContext(nullptr);
}

} // namespace
