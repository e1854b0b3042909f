// platform/linux/tests/StagePlatformsTest.cpp: the device's stage platforms
// as the stage sees them: the main stage never goes full screen but leaves
// it without error and turns only with the device; another stage's window
// is closed; and the orientation the accelerometer reads from the main one.
#include <gtest/gtest.h>

#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTStagePlatforms.h"
#include "platform/ios/sensors/StageOrientation.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

namespace {

TEST(StagePlatforms, TheMainStageLeavesFullScreenAndTurnsOnlyWithTheDevice)
{
    MainStagePlatform main;
    StaticStagePlatform other;
    // The display states 0 normal, 1 full screen, 2 interactive: normal
    // always succeeds, full screen is refused; the other stage's window is
    // closed whatever the state.
    const struct {
        int32_t state;
        int32_t main;
        int32_t other;
    } cases[] = { { 0, 0, 3200 }, { 1, 2152, 3200 }, { 2, 2152, 3200 } };
    for (const auto& c : cases) {
        EXPECT_EQ(main.setDisplayState(c.state), c.main) << c.state;
        EXPECT_EQ(other.setDisplayState(c.state), c.other) << c.state;
    }
    // The other stage's refusal comes before the state's name is read.
    EXPECT_TRUE(other.windowClosed());
    EXPECT_FALSE(main.windowClosed());
    EXPECT_EQ(main.displayState(), 0);
    EXPECT_FALSE(main.wmodeGPU());
    EXPECT_FALSE(main.hasNativeWindow());
    main.setOrientation("rotatedLeft");
    main.setAspectRatio("landscape");
    EXPECT_EQ(main.requestedOrientation(), "rotatedLeft");
    EXPECT_EQ(main.requestedAspectRatio(), "landscape");
    EXPECT_STREQ(main.orientation(), "default");
    EXPECT_STREQ(main.deviceOrientation(), "default");
    EXPECT_TRUE(main.supportsOrientationChange());
    other.setAutoOrients(true);
    EXPECT_FALSE(other.autoOrients());
    EXPECT_FALSE(other.supportsOrientationChange());
    EXPECT_NE(dynamic_cast<MainStagePlatform*>(makeStagePlatform(nullptr).get()), nullptr);
}

// The reader reads the main stage of a living player: none before a movie's
// script makes its Stage, nor for a platform of no display list, nor once
// the session is gone; the code is 1 ("default") throughout. The stage of
// the session's main display list has the main platform.
TEST(StagePlatforms, TheAccelerometerReadsTheMainStagesOrientation)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    {
        MainStagePlatform unbound;
        testing::internal::CaptureStderr();
        HostSession session;
        EXPECT_EQ(MainStagePlatform::currentOrientation(), nullptr) << "no stage yet";
        EXPECT_EQ(stageorientation::currentCode(), 1u);
        ASSERT_TRUE(session.open(VH_SCRIPT_MOVIE, nullptr)) << session.error();
        session.runFrame();
        testing::internal::GetCapturedStderr();
        EXPECT_STREQ(MainStagePlatform::currentOrientation(), "default");
        EXPECT_EQ(stageorientation::currentCode(), 1u);
        EXPECT_NE(
            dynamic_cast<MainStagePlatform*>(makeStagePlatform(session.player()->mainDisplayList()).get()),
            nullptr);
    }
    EXPECT_EQ(MainStagePlatform::currentOrientation(), nullptr);
    tvmplus::installCompiledBlockTable(nullptr);
}

} // namespace
