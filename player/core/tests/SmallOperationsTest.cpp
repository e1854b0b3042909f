// player/core/tests/SmallOperationsTest.cpp: the player's small operations:
// the full-screen options, the key target, the busy nesting and the root
// security context.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "net/access/SecurityContext.h"

namespace {

class SmallOperationsTest : public LegacyPlayerFixture { };

TEST_F(SmallOperationsTest, FullScreenOptionsKeyTargetAndNesting)
{
    EXPECT_TRUE(player()->isFullScreenAllowed());
    EXPECT_TRUE(player()->isFullScreenInteractiveAllowed());
    player()->setFullScreenOptions(false, true);
    EXPECT_TRUE(player()->isFullScreenAllowed()) << "the interactive option allows it too";
    player()->setFullScreenOptions(false, false);
    EXPECT_FALSE(player()->isFullScreenAllowed());
    EXPECT_FALSE(player()->isFullScreenInteractiveAllowed());

    LegacyScriptObject* pressed = clip(addClip(level0(), "pressed"));
    player()->setKeyTarget(pressed);
    EXPECT_EQ(player()->keyTarget(), pressed);
    player()->setKeyTarget(nullptr);
    EXPECT_EQ(player()->keyTarget(), nullptr);

    player()->adjustBusyNesting(false);
    player()->adjustBusyNesting(false);
    for (int i = 0; i < 3; ++i)
        player()->adjustBusyNesting(true);
    EXPECT_EQ(player()->busyNesting(), 0) << "leaving never goes below 0";
}

TEST_F(SmallOperationsTest, TheRootSecurityContextIsTheRootMoviesObjects)
{
    static int domain = 0;
    SecurityContext* context = SecurityContext::create(gc(), &domain, 10);
    clip(level0())->setSecurityContext(context);
    EXPECT_EQ(player()->getRootSecurityContext(), context);
}

} // namespace
