// The GL display context's state cache, the choice of the drawable
// configuration, and what a platform answer after a resize makes it do
// (apply again, choose again, or release and restore everything).
#include "platform/ios/gl/GLTestTables.h"
#include "player/core/GPUListener.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/gpu/device/display/DrawableConfigChoice.h"
#include "render/gpu/device/display/tests/GLDisplayTestSupport.h"

#include <string>

namespace {

using gldisplaytest::config;
using gldisplaytest::CountingNode;
using gldisplaytest::TestContext;
using gldisplaytest::TestPlatform;

// Checks the display context's bookkeeping by counting what gets through it: GL calls on a fake
// device, and the table queries, selections and storage releases that TestPlatform records. All
// but the scoring test install a GLFakeDevice and build a TestContext over a platform with
// scripted answers. Configuration tests fill the platform's table, from which the context picks a
// normal record and a fallback one. Where initialize has to run first, counts are noted after it,
// so that the later differences belong to the call under test.
class GLDisplaySetupTest : public LegacyPlayerFixture {
protected:
    View& view() { return player()->mainDisplayList()->view(); }
};

// Counts the player's two GPU notices, which shows whether a full replacement reached the player's
// listeners as well as the context's own resource nodes.
class CountingListener final : public CorePlayer::GPUListener {
public:
    void gpuReleased() override { ++released; }
    void gpuRebuilt() override { ++rebuilt; }
    int32_t released = 0;
    int32_t rebuilt = 0;
};

TEST_F(GLDisplaySetupTest, TheFramebufferCacheBindsOnce)
{
    GLFakeDevice fake;
    TestContext context(&view(), new TestPlatform);
    GLCallRecorder calls;
    // The first bind reaches GL even for name 0: a new context does not assume that 0 is already
    // bound. The second finds it cached.
    context.bindFramebuffer(0u);
    context.bindFramebuffer(0u);
    EXPECT_EQ(calls.count(GLCall::glBindFramebuffer), 1);
    context.bindFramebuffer(5u);
    context.markFramebufferDirty(7u);
    context.bindFramebuffer(5u);
    EXPECT_EQ(calls.count(GLCall::glBindFramebuffer), 2) << "a dirty mark for another name changes nothing";
    // GL drops the binding of a deleted framebuffer and may hand out its name again, so the cache
    // has to forget 5 and the next bind must be issued.
    context.framebufferDeleted(5u);
    context.bindFramebuffer(5u);
    EXPECT_EQ(calls.count(GLCall::glBindFramebuffer), 3);
    // The read bind is itself call 4. The bind of 5 after it is call 5, although 5 was the last
    // name bound through the cache.
    context.bindFramebuffer(GL_READ_FRAMEBUFFER, 9u, false);
    context.bindFramebuffer(5u);
    EXPECT_EQ(calls.count(GLCall::glBindFramebuffer), 5) << "a read binding makes the cache unsure";
    context.invalidateGLStateCache();
    context.bindFramebuffer(5u);
    EXPECT_EQ(calls.count(GLCall::glBindFramebuffer), 6);
}

// Three identical scissor calls: how many reach GL.
TEST_F(GLDisplaySetupTest, TheScissorIsIssuedOnlyWhenItsScaledFormChanges)
{
    const struct {
        const char* name;
        int32_t referenceWidth, referenceHeight;
        bool scale;
        int64_t issued;
        // The rectangle the context keeps, in drawable pixels. With a 64 by 32 drawable and a 32
        // by 16 reference each edge doubles, so { 2, 10, 4, 8 } becomes { 4, 20, 8, 16 }. A
        // reference of the drawable's own size leaves it unchanged.
        SRECT cached;
    } cases[] = {
        { "scaling off", 32, 16, false, 1, { 2, 10, 4, 8 } },
        { "scaling on, same size", 64, 32, true, 1, { 2, 10, 4, 8 } },
        { "scaling on, half the reference", 32, 16, true, 3, { 4, 20, 8, 16 } },
    };
    GLFakeDevice fake;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext context(&view(), new TestPlatform);
        // Takes the platform's default 64 by 32 drawable, the size that the reference sizes in the
        // table are measured against.
        context.updateDrawableSize();
        context.setReferenceSize(c.referenceWidth, c.referenceHeight, c.scale);
        const SRECT rect { 2, 10, 4, 8 };
        GLCallRecorder calls;
        for (int i = 0; i < 3; ++i)
            context.setScissor(&rect);
        EXPECT_EQ(calls.count(GLCall::glScissor), c.issued);
        EXPECT_EQ(context.scissorRect(), c.cached);
        EXPECT_TRUE(context.scissorEnabled());
    }
}

TEST_F(GLDisplaySetupTest, ANewViewportScaleIssuesTheSameScissorAgain)
{
    GLFakeDevice fake;
    TestContext context(&view(), new TestPlatform);
    const SRECT rect { 0, 8, 0, 8 };
    const SRECT viewport { 0, 64, 0, 32 };
    GLCallRecorder calls;
    context.setScissor(&rect);
    context.setScissor(&rect);
    // Scale 1 is what a new context already has, so the cached scissor survives this call and the
    // next setScissor is dropped.
    context.setViewport(&viewport, 1.0f);
    context.setScissor(&rect);
    EXPECT_EQ(calls.count(GLCall::glScissor), 1) << "the same scale again changes nothing";
    // The scissor depends on the viewport scale, so a new scale makes the cached one stale and the
    // same rectangle is sent again.
    context.setViewport(&viewport, 2.0f);
    context.setScissor(&rect);
    EXPECT_EQ(calls.count(GLCall::glScissor), 2);
    EXPECT_EQ(calls.count(GLCall::glViewport), 2) << "the viewport itself is always issued";
    // A null rectangle turns the scissor test off. The second call finds it off already, which
    // leaves a single glDisable.
    context.setScissor(nullptr);
    context.setScissor(nullptr);
    EXPECT_EQ(calls.count(GLCall::glDisable), 1);
    EXPECT_FALSE(context.scissorEnabled());
}

TEST_F(GLDisplaySetupTest, QualityGivesTheAntiAliasLevelWithinThePlatformsKinds)
{
    const struct {
        // Qualities 0 and 1 give level 0, 2 gives level 1, and 3 and 16 give level 2. The result
        // is then capped by the number of kinds: with one kind quality 3 drops to level 1, and
        // with none quality 16 drops to 0.
        int32_t kinds, quality, level;
    } cases[] = { { 2, 0, 0 }, { 2, 1, 0 }, { 2, 2, 1 }, { 2, 3, 2 }, { 2, 16, 2 }, { 1, 3, 1 }, { 1, 2, 1 },
        { 0, 16, 0 } };
    GLFakeDevice fake;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kinds) + " kinds, quality " + std::to_string(c.quality));
        auto* platform = new TestPlatform;
        platform->caps.aaKindCount = c.kinds;
        TestContext context(&view(), platform);
        EXPECT_TRUE(context.setAntiAliasLevel(c.quality, false));
        EXPECT_EQ(context.antiAliasLevel(), c.level);
        EXPECT_TRUE(platform->selections.empty()) << "nothing applied without apply";
    }
}

TEST_F(GLDisplaySetupTest, ScoringTakesTheSmallestDeficitAndKeepsTheFirstOfEquals)
{
    auto colour = [](int32_t id, int32_t r, int32_t g, int32_t b) {
        DrawableConfig c = config(id, 0, 0);
        c.red = r;
        c.green = g;
        c.blue = b;
        c.alpha = 0;
        c.colourBits = 16;
        return c;
    };
    ConfigurationWants wants;
    wants.red = wants.green = wants.blue = wants.alpha = 8;
    // Against the wanted 8 bits the records lack 4 + 4 + 4 = 12, 3 + 2 + 3 = 8 and 3 + 3 + 3 = 9
    // colour bits. Alpha is short by the same 8 in each, so record 1 is nearest.
    const DrawableConfig sixteenBit[] = { colour(0, 4, 4, 4), colour(1, 5, 6, 5), colour(2, 5, 5, 5) };
    EXPECT_EQ(pickConfiguration(sixteenBit, 3, 0, wants), 1);
    // Records 1 and 2 tie for the smallest deficit and the earlier one is kept, so the order of
    // the platform's table matters.
    const DrawableConfig equal[] = { colour(0, 5, 5, 5), colour(1, 5, 6, 5), colour(2, 5, 6, 5) };
    EXPECT_EQ(pickConfiguration(equal, 3, 0, wants), 1);
    const DrawableConfig multisampled[] = { config(0, 0, 0, 4) };
    EXPECT_EQ(pickConfiguration(multisampled, 1, 0, wants), -1) << "type 0 takes no samples";
    EXPECT_EQ(pickConfiguration(multisampled, 1, 2, wants), 0);
    EXPECT_EQ(pickConfiguration(nullptr, 0, 0, wants), -1);
}

TEST_F(GLDisplaySetupTest, TheFallbackChoiceOfAGPUContextWantsNoDepth)
{
    GLFakeDevice fake;
    auto* platform = new TestPlatform;
    // Records 0 and 1 carry 4 samples, so the normal choice passes over them and finds depth in
    // record 2. The fallback choice takes the first record without depth, which is 1, samples
    // included.
    platform->table = { config(0, 24, 8, 4), config(1, 0, 0, 4), config(2, 24, 8), config(3, 0, 0) };
    TestContext context(&view(), platform);
    context.drawableRequest().firstFlag = true;
    ASSERT_TRUE(context.chooseConfigurations());
    EXPECT_EQ(context.chosenIndex(0), 2) << "the normal choice wants depth 8 and stencil 8";
    EXPECT_EQ(context.chosenIndex(GLDisplayContext::kFallbackEntry), 1) << "records with depth are skipped";
    EXPECT_EQ(context.configurationMode(), 0) << "the first request flag alone";

    auto* direct = new TestPlatform;
    direct->table = platform->table;
    TestContext directContext(&view(), direct, DisplayContext::kDirect);
    // The second flag alone selects mode 1, and lastMode confirms that the platform was asked for
    // that mode's table.
    directContext.drawableRequest().secondFlag = true;
    ASSERT_TRUE(directContext.chooseConfigurations());
    EXPECT_EQ(directContext.chosenIndex(0), 3) << "only the GPU mode wants depth without the setting";
    EXPECT_EQ(directContext.configurationMode(), 1);
    EXPECT_EQ(direct->lastMode, 1);
}

TEST_F(GLDisplaySetupTest, NoTableFailsAndReportsALostContextOnce)
{
    GLFakeDevice fake;
    auto* platform = new TestPlatform;
    // The table is left empty, so getConfigurations returns null and initialize fails. The
    // platform's failure flag, cleared as it is read, then becomes the player's out-of-memory
    // flag.
    platform->failureFlag = true;
    TestContext context(&view(), platform);
    EXPECT_FALSE(context.initialize());
    EXPECT_TRUE(player()->gpuOutOfMemoryFlag());
    EXPECT_EQ(context.configurationMode(), -1);
}

// What each platform answer after a resize does to the configuration and
// to the registered resources.
TEST_F(GLDisplaySetupTest, APlatformAnswerAppliesChoosesOrReplacesEverything)
{
    const struct {
        uint32_t answer;
        int32_t choices, releases, restores;
    } cases[] = {
        { 0x20, 0, 0, 0 },
        { 0x28, 1, 0, 0 },
        { 0x01, 1, 1, 1 },
    };
    GLFakeDevice fake;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto* platform = new TestPlatform;
        platform->table = { config(0, 24, 8), config(1, 0, 0) };
        TestContext context(&view(), platform);
        CountingNode node(&context);
        CountingListener listener;
        player()->addGPUListener(&listener);
        ASSERT_TRUE(context.initialize());
        // initialize has already queried the table, released storage, selected and restored. These
        // baselines leave only what resize does.
        const int32_t choices = platform->tableQueries;
        const int32_t releases = platform->storageReleases;
        const size_t selections = platform->selections.size();
        const int32_t restores = node.restores;
        const int32_t released = listener.released;
        // A single answer is queued. Once it is taken the platform answers 0, so a further update
        // within the same resize asks for nothing more.
        platform->answers = { c.answer };
        const int32_t size[2] = { 64, 32 };
        ASSERT_TRUE(context.resize(size, size));
        EXPECT_EQ(platform->tableQueries - choices, c.choices);
        EXPECT_EQ(platform->storageReleases - releases, c.releases);
        EXPECT_EQ(node.releases, 1 + c.releases) << "initialize released once";
        EXPECT_EQ(platform->selections.size() - selections, 1u) << "every answer applies the level";
        EXPECT_EQ(node.restores - restores, c.restores);
        EXPECT_EQ(listener.released - released, c.releases);
        // Compared without a baseline, unlike the releases: initialize must not report a rebuild,
        // so this count starts from 0.
        EXPECT_EQ(listener.rebuilt, c.restores);
        EXPECT_EQ(context.drawableWidth(), 64);
        // The listener lives for one pass of the loop, so the player must let go of it before the
        // pass ends.
        player()->removeGPUListener(&listener);
    }
}

// A platform that always draws offscreen: the level goes to the offscreen
// target with the fallback record, and a new level applied at once keeps
// the chosen configuration.
TEST_F(GLDisplaySetupTest, AnOffscreenPlatformDrawsEveryLevelThroughTheTarget)
{
    GLFakeDevice fake;
    auto* platform = new TestPlatform;
    platform->offscreen = true;
    // Only levels 1 and 2 get a description. Quality 3 below maps to level 2, which is the level
    // then applied.
    platform->descriptionLevels[1] = 1;
    platform->descriptionLevels[2] = 2;
    platform->table = { config(0, 24, 8), config(1, 0, 0, 4) };
    TestContext context(&view(), platform);
    ASSERT_TRUE(context.initialize());
    EXPECT_TRUE(context.offscreenActive());
    ASSERT_NE(context.offscreenTarget(), nullptr);
    EXPECT_EQ(context.appliedLevel(), 0);
    ASSERT_FALSE(platform->selections.empty());
    EXPECT_EQ(platform->selections.back(), std::make_pair(0, 1)) << "mode 0, the fallback record";

    const int32_t choices = platform->tableQueries;
    const size_t selections = platform->selections.size();
    ASSERT_TRUE(context.setAntiAliasLevel(3, true));
    EXPECT_EQ(platform->selections.size(), selections + 1) << "applied at once";
    EXPECT_EQ(context.appliedLevel(), 2);
    EXPECT_EQ(context.configurationMode(), 0);
    EXPECT_EQ(platform->selections.back(), std::make_pair(0, 1));
    EXPECT_EQ(platform->tableQueries, choices) << "applied without choosing again";

    // This removes the record without depth. The one left has 24 depth bits, which the fallback
    // choice skips, so choosing fails as a whole.
    platform->table.pop_back();
    EXPECT_FALSE(context.chooseConfigurations()) << "no fallback record for a platform that draws offscreen";
}

TEST_F(GLDisplaySetupTest, AnUndescribableSurfaceRefusesResizeAndInitialize)
{
    GLFakeDevice fake;
    auto* platform = new TestPlatform;
    platform->table = { config(0, 24, 8) };
    TestContext context(&view(), platform);
    const int32_t size[2] = { 64, 32 };
    // One refusal for each of the three calls that follow, as answers are used up one at a time.
    // An empty queue would answer 0, which is no refusal.
    platform->answers = { 0x80, 0x80, 0x80 };
    EXPECT_FALSE(context.needsResize(size, size));
    EXPECT_FALSE(context.initialize());
    EXPECT_FALSE(context.resize(size, size));
    // The refusal comes before any configuration reaches the platform.
    EXPECT_TRUE(platform->selections.empty());
    platform->answers = { 0x01 };
    EXPECT_TRUE(context.needsResize(size, size)) << "any other bit asks for a resize";
}

TEST_F(GLDisplaySetupTest, DriverTextNamesRendererAndVersionOnlyWithACurrentContext)
{
    GLFakeDevice fake;
    fake.renderer = "R";
    fake.version = "V 2.0";
    auto* platform = new TestPlatform;
    TestContext context(&view(), platform);
    // The old text shows that the call replaces the string instead of adding to it, whether it
    // succeeds or not.
    std::string text = "old";
    EXPECT_TRUE(context.appendDriverInfo(text));
    EXPECT_EQ(text, "OpenGLES2,R,V 2.0");
    platform->current = false;
    EXPECT_FALSE(context.appendDriverInfo(text));
    EXPECT_EQ(text, "OpenGLES2,");
    // The lock records this use even when the call fails for want of a current context.
    EXPECT_EQ(context.gpuLock().lastUse(), DisplayGPULock::kDriverText);
}

TEST_F(GLDisplaySetupTest, OnlyPlaneIndexZeroIsKept)
{
    GLFakeDevice fake;
    TestContext context(&view(), new TestPlatform);
    EXPECT_FALSE(context.attachPlane(nullptr, 1));
    EXPECT_FALSE(context.attachPlane(nullptr, -1));
    // Index 0 is accepted even with a null plane, but a null plane is not counted as attached.
    EXPECT_TRUE(context.attachPlane(nullptr, 0));
    EXPECT_EQ(context.attachedPlaneCount(), 0);
    EXPECT_EQ(context.getStage3DPlane(0), nullptr);
}

} // namespace
