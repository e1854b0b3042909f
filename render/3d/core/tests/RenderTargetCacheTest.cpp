// render/3d/core/tests/RenderTargetCacheTest.cpp: the render-target cache
// as a back end's execute drives it: reuse of equal configurations, the
// sixteen-entry bound, the trim after a present, the deferred deletion of
// attached textures and multiple targets without antialiasing.
#include "render/3d/core/tests/RecordingContext3D.h"

#include <gtest/gtest.h>

namespace {

using namespace core3dtest;

struct RenderTargetCacheTest : ::testing::Test {
    RenderTargetCacheTest() { EXPECT_TRUE(core.configureBackBuffer(64, 64, 0, false, {})); }
    ~RenderTargetCacheTest() override
    {
        for (int32_t slot = 0; slot < 4; ++slot)
            core.setRenderToTexture(nullptr, false, 0, 0, slot);
    }
    // A clear into texture t (slot 0), which selects its target.
    RenderTarget3D* clearInto(TextureResource* t, uint32_t antiAlias = 0)
    {
        EXPECT_TRUE(core.setRenderToTexture(t, false, 0, antiAlias, 0));
        core.clear(0, 1, false, 0, 0, 0, 1, 1);
        return core.selected.back();
    }
    // What a present does to the cache: the targets released, deferred
    // deletes run, a trim requested.
    void presentFrame()
    {
        for (int32_t slot = 0; slot < 4; ++slot)
            core.setRenderToTexture(nullptr, false, 0, 0, slot);
        core.clear(0, 1, false, 0, 0, 0, 1, 1);
        core.processDeferredDeletes(false);
        core.present();
    }
    RecordingContext3D core { 4 };
    Held held;
};

TEST_F(RenderTargetCacheTest, EqualTexturesShareOneObject)
{
    Texture2DResource* a = held(core.createTexture(32, 32, 1, true, 0));
    Texture2DResource* b = held(core.createTexture(32, 32, 1, true, 0));
    RenderTarget3D* first = clearInto(a);
    RenderTarget3D* second = clearInto(b);
    RenderTarget3D* third = clearInto(a);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, third);
    EXPECT_EQ(core.cacheCount(), 1);
    EXPECT_EQ(core.log.made, 1);
    EXPECT_EQ(core.log.events,
        (std::vector<std::string> {
            "attach0 #1 w32", "detach0 #1 w32", "attach0 #1 w32", "detach0 #1 w32", "attach0 #1 w32" }));
    EXPECT_EQ(a->attachmentCount(), 1);
    EXPECT_EQ(b->attachmentCount(), 0);
    EXPECT_EQ(b->rendered, 1u) << "detached after being drawn into";
}

TEST_F(RenderTargetCacheTest, SeventeenthConfigurationReusesEntryFifteen)
{
    std::vector<RenderTarget3D*> targets;
    for (uint32_t i = 0; i < 17; ++i)
        targets.push_back(clearInto(held(core.createTexture(32 + i, 32, 1, true, 0))));
    EXPECT_EQ(core.cacheCount(), 16);
    EXPECT_EQ(core.log.made, 16);
    EXPECT_EQ(targets[16], targets[15]);
    EXPECT_EQ(core.currentTarget(), 15);
    EXPECT_EQ(static_cast<LoggingTarget*>(targets[16])->width, 48u) << "reconfigured";
}

TEST_F(RenderTargetCacheTest, UnusedObjectsAreTrimmedAfterAPresent)
{
    Texture2DResource* a = held(core.createTexture(32, 32, 1, true, 0));
    Texture2DResource* b = held(core.createTexture(16, 16, 1, true, 0));
    clearInto(a);
    clearInto(b);
    EXPECT_EQ(core.cacheCount(), 2);
    presentFrame();
    clearInto(b);
    EXPECT_EQ(core.cacheCount(), 2) << "both were used in the frame before";
    presentFrame();
    clearInto(b);
    EXPECT_EQ(core.cacheCount(), 1) << "a's object went unused a whole frame";
    EXPECT_EQ(core.log.deleted, 1);
}

TEST_F(RenderTargetCacheTest, BoundObjectSurvivesTrimsAcrossPresents)
{
    // Drawing into b frame after frame, the back buffer never cleared (no
    // error checking): every selection after the first keeps b bound.
    Texture2DResource* a = held(core.createTexture(32, 32, 1, true, 0));
    Texture2DResource* b = held(core.createTexture(16, 16, 1, true, 0));
    clearInto(a);
    RenderTarget3D* bound = clearInto(b);
    for (int frame = 0; frame < 3; ++frame) {
        core.present();
        EXPECT_EQ(clearInto(b), bound) << "frame " << frame;
        EXPECT_EQ(core.cachedTarget(core.currentTarget()), bound) << "frame " << frame;
    }
    EXPECT_EQ(core.cacheCount(), 1) << "a's object trimmed, b's moved into its entry";
    EXPECT_EQ(core.currentTarget(), 0);
    EXPECT_EQ(core.log.deleted, 1);
}

TEST_F(RenderTargetCacheTest, AttachedTextureLivesUntilDetachedAndPresented)
{
    Texture2DResource* doomed = core.createTexture(32, 32, 1, true, 0);
    clearInto(doomed);
    const size_t registered = core.resources().size();
    // The script releases it while the cache still has it attached: the
    // record's slot still names it too.
    doomed->release();
    EXPECT_EQ(core.resources().size(), registered) << "still bound in the record";
    core.setRenderToTexture(nullptr, false, 0, 0, 0);
    EXPECT_EQ(core.deferredCount(), 1u) << "attached: deletion waits";
    EXPECT_EQ(core.resources().size(), registered);
    core.processDeferredDeletes(false);
    EXPECT_EQ(core.deferredCount(), 1u) << "not detached yet";
    // The next execute onto the back buffer detaches it; the present deletes.
    core.clear(0, 1, false, 0, 0, 0, 1, 1);
    EXPECT_NE(core.selected.back(), core.cachedTarget(0)) << "the back buffer's own target";
    EXPECT_EQ(core.log.events.back(), "detach0 #1 w32");
    core.processDeferredDeletes(false);
    EXPECT_EQ(core.deferredCount(), 0u);
    EXPECT_EQ(core.resources().size(), registered - 1);
}

TEST_F(RenderTargetCacheTest, FourTargetsNeverAntialias)
{
    std::vector<Texture2DResource*> t;
    for (int i = 0; i < 4; ++i)
        t.push_back(held(core.createTexture(32, 32, 1, true, 0)));
    for (int32_t slot = 0; slot < 4; ++slot)
        ASSERT_TRUE(core.setRenderToTexture(t[size_t(slot)], false, 0, 4, slot));
    core.clear(0, 1, false, 0, 0, 0, 1, 1);
    auto* target = static_cast<LoggingTarget*>(core.selected.back());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->antiAlias, 0u);
    for (const RenderTargetSlot& slot : core.state().renderTargets)
        EXPECT_EQ(slot.antiAlias, 0);
    EXPECT_EQ(core.log.events.size(), 4u) << "slot 0 and three more attached";
    EXPECT_EQ(core.findDrawStateError(core.state()).id, 0) << "a clear passes the rules";
    // One target alone keeps its antialiasing.
    for (int32_t slot = 1; slot < 4; ++slot)
        core.setRenderToTexture(nullptr, false, 0, 0, slot);
    clearInto(t[0], 4);
    EXPECT_EQ(static_cast<LoggingTarget*>(core.selected.back())->antiAlias, 4u);
}

TEST_F(RenderTargetCacheTest, BackBufferTargetConfiguredOnce)
{
    core.clear(0, 1, false, 0, 0, 0, 1, 1);
    core.clear(0, 1, false, 0, 0, 0, 1, 1);
    auto* bb = static_cast<LoggingTarget*>(core.selected.back());
    ASSERT_NE(bb, nullptr);
    EXPECT_TRUE(bb->ready);
    EXPECT_EQ(bb->width, 64u);
    EXPECT_EQ(core.log.configured, 1);
}

} // namespace
