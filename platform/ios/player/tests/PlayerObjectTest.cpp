// platform/ios/player/tests/PlayerObjectTest.cpp: making the platform
// player, its teardown, and the render settings read from the descriptor.
#include "net/access/SecurityContext.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/core/PlayerEntry.h"
#include "player/core/net/URLRequest.h"
#include "player/core/platform/PlayerRegistry.h"
#include "player/display/PlayerThreadRegistry.h"

#include <gtest/gtest.h>

namespace {

using PlayerObjectTest = PlayerFixture;

// RecordingPlayer notes in its constructor whether the heap had an enter frame, so this shows that
// the entry was made before the factory ran. A new player is its own primordial player until
// setPrimordialPlayer says otherwise.
TEST_F(PlayerObjectTest, FactoryBuildsThePlatformPlayerInsideAnEntry)
{
    EXPECT_TRUE(player->builtInsideEntry);
    EXPECT_TRUE(globals.registry()->isPlayerRegistered(player));
    EXPECT_EQ(player->primordialPlayer(), player);
    EXPECT_EQ(player->apiLevel(), 76);
    EXPECT_TRUE(player->timersOn60HzGrid());
    EXPECT_EQ(player->quality(), CorePlayer::kQualityMedium);
    // The root movie is the first timeline thread, in slot 1.
    EXPECT_EQ(player->threadRegistry().threadAt(1), player->rootMovie());
}

// The binding and the active stream give the cleanup something to release. RecordingPlayer records
// each step number before passing it on to CTPlayer, so the list shows the real order, from 1 to
// kCleanupSteps.
TEST_F(PlayerObjectTest, CleanupRunsItsStepsInOrderOnce)
{
    bind();
    player->setStreamActive(true);
    player->cleanup();
    std::vector<int> expected;
    for (int step = 1; step <= CorePlayer::kCleanupSteps; ++step)
        expected.push_back(step);
    EXPECT_EQ(player->cleanupSteps, expected);
    EXPECT_FALSE(globals.registry()->isPlayerRegistered(player));
    EXPECT_EQ(player->vmBinding(), nullptr);
    EXPECT_EQ(player->intervals(), nullptr);
    EXPECT_EQ(player->streamActivityCount(), 0);
    EXPECT_EQ(player->forcedFrameInterval(), 0);
    player->cleanup();
    // A second cleanup adds no steps. TearDown relies on this kind of repeat, since it still calls
    // destroyPlayer on the player cleaned up here.
    EXPECT_EQ(player->cleanupSteps.size(), expected.size());
}

// Mode names are matched by case, so "Direct" falls back to kRenderAuto. depthAndStencil matters
// only in direct mode, where just "true" in lower case turns it on. It counts as set there even
// when the element is absent, while in gpu mode a "true" is ignored.
TEST_F(PlayerObjectTest, RenderModeComesFromTheDescriptorOnce)
{
    struct Case {
        const char* mode;
        const char* depthAndStencil; // null: no element
        int32_t expectedMode;
        bool depth;
        bool depthSet;
    };
    const Case cases[] = {
        { "direct", "true", CorePlayer::kRenderDirect, true, true },
        { "direct", "TRUE", CorePlayer::kRenderDirect, false, true },
        { "direct", nullptr, CorePlayer::kRenderDirect, false, true },
        { "gpu", "true", CorePlayer::kRenderGpu, false, false },
        { "cpu", nullptr, CorePlayer::kRenderCpu, false, false },
        { "Direct", "true", CorePlayer::kRenderAuto, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + (c.depthAndStencil ? c.depthAndStencil : "-"));
        // Each case needs its own player: once a mode has been read it is kept, and a second
        // descriptor would not be looked at.
        CTPlayer* fresh = static_cast<CTPlayer*>(createPlayer(&globals, m_gc.get(), nullptr));
        ASSERT_NE(fresh, nullptr);
        CTAppDescriptor::Element& window = fresh->descriptor().makeRoot("application").add("initialWindow");
        window.add("renderMode", c.mode);
        if (c.depthAndStencil)
            window.add("depthAndStencil", c.depthAndStencil);
        EXPECT_EQ(fresh->getRenderMode(), c.expectedMode);
        EXPECT_EQ(fresh->depthAndStencil(), c.depth);
        EXPECT_EQ(fresh->depthAndStencilSet(), c.depthSet);
        // An unknown mode name still counts as read, unlike a descriptor that is not there at all.
        EXPECT_TRUE(fresh->renderModeRead());
        // TearDown destroys only the fixture's own player, so this one is destroyed here.
        destroyPlayer(fresh);
    }
}

// With no descriptor the answer is kRenderAuto, but it is not kept. If it were, a descriptor
// filled in later, as here, would never take effect.
TEST_F(PlayerObjectTest, WithoutADescriptorTheModeIsAskedAgain)
{
    EXPECT_EQ(player->getRenderMode(), CorePlayer::kRenderAuto);
    EXPECT_FALSE(player->renderModeRead());
    player->descriptor().makeRoot("application").add("initialWindow").add("renderMode", "gpu");
    EXPECT_EQ(player->getRenderMode(), CorePlayer::kRenderGpu);
}

TEST_F(PlayerObjectTest, AWorkerPlayerTakesThePrimordialPlayersMode)
{
    player->descriptor().makeRoot("application").add("initialWindow").add("renderMode", "cpu");
    CTPlayer* worker = static_cast<CTPlayer*>(createPlayer(&globals, m_gc.get(), nullptr));
    ASSERT_NE(worker, nullptr);
    // From here on the worker asks this player for its mode. Its own descriptor says "gpu" but the
    // answer is "cpu", and renderModeRead stays false because the worker never read a mode itself.
    worker->setPrimordialPlayer(player);
    worker->descriptor().makeRoot("application").add("initialWindow").add("renderMode", "gpu");
    EXPECT_EQ(worker->getRenderMode(), CorePlayer::kRenderCpu);
    EXPECT_FALSE(worker->renderModeRead());
    // The worker refers to the fixture's player, so it goes first, before TearDown destroys that
    // one.
    destroyPlayer(worker);
}

// The device player resolves a window navigation against the root URL and
// records it for the shell.
TEST_F(PlayerObjectTest, WindowNavigationsAreRecordedAgainstTheRootURL)
{
    // A relative URL replaces the last part of the root's path: "page.html?a=1" against
    // "/dir/m.qmv" gives "/dir/page.html?a=1", query included.
    player->setRootURL("http://h.example/dir/m.qmv");
    enterPlayer(player, [&] {
        SecurityContext* context = SecurityContext::create(m_gc.get(), "h.example", 10);
        auto* navigation = new URLRequest(player);
        navigation->setUrl("page.html?a=1");
        navigation->setTarget("_blank");
        navigation->setSecurityContext(context);
        navigation->userInitiated = true;
        // Queueing only accepts the request; the navigation is recorded when doURLRequests goes
        // through the queue.
        ASSERT_TRUE(player->queueURLRequest(navigation));
        player->doURLRequests(false);
    });
    ASSERT_EQ(player->navigations().size(), 1u);
    EXPECT_EQ(player->navigations()[0].url, "http://h.example/dir/page.html?a=1");
    EXPECT_EQ(player->navigations()[0].target, "_blank");
}

// Content (downloaded images among it) may ask for any URL: the shell opens
// web pages only.
TEST_F(PlayerObjectTest, TheShellOpensOnlyHttpAndHttpsPages)
{
    // The scheme is compared without regard to case and after leading spaces, so "  HTTPS:" opens.
    // Empty and null URLs are refused like any other scheme.
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        { "http://h.example/", true },
        { "  HTTPS://h.example/x", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "mailto:a@h.example", false },
        { "", false },
        { nullptr, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTPlayer::shellOpensURL(c.url), c.opens) << (c.url ? c.url : "(null)");
    // The same rule seen from navigateWindow: a refused request leaves one line on stderr and no
    // entry in navigations().
    testing::internal::CaptureStderr();
    enterPlayer(player, [&] {
        URLRequest request(player);
        request.setUrl("file:///etc/passwd");
        player->navigateWindow(&request);
    });
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(), "navigateToURL refused: only http: and https: pages open\n");
    EXPECT_TRUE(player->navigations().empty());
}

TEST_F(PlayerObjectTest, TheGPUContextStateReleasesTexturesOnEveryEvent)
{
    // Not the state that keeps a texture's GL object: every context event
    // releases renderer textures on the device.
    EXPECT_EQ(player->gpuContextState(), 4);
    // Guards the constant as well as the player: should kGPUContextKept ever become 4, the line
    // above would still pass and this one would fail.
    EXPECT_NE(player->gpuContextState(), CorePlayer::kGPUContextKept);
}

} // namespace
