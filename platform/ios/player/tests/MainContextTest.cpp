// The main GL context the player makes at construction, per engine type
// and per API the device refuses: its API, the rendering level and the
// render mode it leaves.
#include "platform/ios/player/tests/PlayerFixture.h"

#include "platform/ios/gl/EAGLContext.h"

namespace {

class MainContextTest : public PlayerFixture { };

TEST_F(MainContextTest, EngineTypesAndRefusalsChooseTheContext)
{
    constexpr uint32_t kAPI2 = 1u << 2;
    constexpr uint32_t kAPI3 = 1u << 3;
    const struct {
        const char* name;
        const char* renderMode; // null: none in the descriptor
        uint32_t refused;
        int32_t api; // 0: no context
        int32_t level;
        bool gpuMode;
    } cases[] = {
        { "gpu", "gpu", 0, 2, 3, true },
        { "direct", "direct", 0, 3, 4, true },
        { "direct without API 3", "direct", kAPI3, 2, 4, true },
        { "gpu without API 2", "gpu", kAPI2, 1, 1, false },
        { "direct without either", "direct", kAPI2 | kAPI3, 1, 1, false },
        { "software", nullptr, 0, 1, 1, false },
        { "GPU in capitals", "GPU", 0, 1, 1, false },
        { "nothing at all", "gpu", EAGLContext::kRefuseAll, 0, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTAppDescriptor descriptor;
        CTAppDescriptor::Element& window = descriptor.makeRoot("application").add("initialWindow");
        if (c.renderMode)
            window.add("renderMode", c.renderMode);
        CTAppDescriptor::setActive(&descriptor);
        EAGLContext::setRefusedAPIs(c.refused);
        auto* made = static_cast<CTPlayer*>(createPlayer(&globals, m_gc.get(), nullptr));
        CTAppDescriptor::setActive(nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->renderingLevel(), c.level);
        EAGLContext* context = made->mainContext().get();
        EXPECT_EQ(context ? context->api() : 0, c.api);
        if (context) {
            EXPECT_EQ(EAGLContext::currentContext(), context) << "made current";
        }
        // A GPU context sets the GPU render mode; software leaves the
        // descriptor's ("gpu" read as 2 too, hence the level decides).
        if (c.gpuMode) {
            EXPECT_EQ(made->getRenderMode(), int32_t(CorePlayer::kRenderGpu));
        }
        destroyPlayer(made);
        EXPECT_EQ(EAGLContext::currentContext(), nullptr);
    }
}

TEST_F(MainContextTest, AnEngineTypeWithoutAGPUContextLeavesTheRenderModeAlone)
{
    EAGLContext::setRefusedAPIs(0);
    player->setRenderMode(CorePlayer::kRenderCpu);
    for (int32_t engine : { 2, 1, 0, 7 }) {
        SCOPED_TRACE(engine);
        player->createMainContext(engine);
        ASSERT_NE(player->mainContext(), nullptr);
        EXPECT_EQ(player->mainContext()->api(), 1);
        EXPECT_EQ(player->renderingLevel(), 1);
        EXPECT_EQ(player->getRenderMode(), int32_t(CorePlayer::kRenderCpu));
    }
    player->createMainContext(3);
    EXPECT_EQ(player->mainContext()->api(), 2);
    EXPECT_EQ(player->getRenderMode(), int32_t(CorePlayer::kRenderGpu));
}

} // namespace
