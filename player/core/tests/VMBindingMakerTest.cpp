// player/core/tests/VMBindingMakerTest.cpp: the VM binding made when
// content first needs one: by the registered maker, once, and never once
// the player's cleanup has begun (a binding made then would outlive the
// step that ends it).
#include "player/core/VMBinding.h"
#include "player/core/tests/LegacyPlayerFixture.h"

namespace {

class EmptyBinding final : public CorePlayer::VMBinding {
public:
    void dispatchThrottleEvent(const char*, double) override { }
    void dispatchEnterFrame() override { }
    void executeQueuedActions() override { }
    void setHeld(bool) override { }
};

int g_made = 0;

void makeBinding(CorePlayer* player)
{
    ++g_made;
    player->setVMBinding(std::make_unique<EmptyBinding>());
}

class VMBindingMakerTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        g_made = 0;
    }
    void TearDown() override
    {
        CorePlayer::setVMBindingMaker(nullptr);
        LegacyPlayerFixture::TearDown();
    }
};

TEST_F(VMBindingMakerTest, TheMakerRunsOnceWhenThePlayerHasNoBinding)
{
    EXPECT_EQ(player()->ensureVMBinding(), nullptr) << "no maker: a program without script support";
    CorePlayer::setVMBindingMaker(&makeBinding);
    CorePlayer::VMBinding* made = player()->ensureVMBinding();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(player()->ensureVMBinding(), made);
    EXPECT_EQ(g_made, 1);
}

TEST_F(VMBindingMakerTest, NoBindingIsMadeOnceCleanupBegan)
{
    CorePlayer::setVMBindingMaker(&makeBinding);
    player()->cleanup();
    EXPECT_EQ(player()->ensureVMBinding(), nullptr);
    EXPECT_EQ(g_made, 0);
}

} // namespace
