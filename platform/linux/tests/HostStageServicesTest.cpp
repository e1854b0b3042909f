// platform/linux/tests/HostStageServicesTest.cpp: the host's window as the
// stage sees it: never full screen, never rotated; and the orientation the
// accelerometer reads from it.
#include <gtest/gtest.h>

#include "platform/ios/sensors/StageOrientation.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/HostStageServices.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

namespace {

TEST(HostStageServices, FullScreenIsRefusedAndTheWindowStaysUpright)
{
    HostStageServices services;
    EXPECT_EQ(services.setDisplayState(1), 2152);
    EXPECT_EQ(services.setDisplayState(2), 2152);
    EXPECT_EQ(services.setDisplayState(0), 0);
    EXPECT_EQ(services.displayState(), 0);
    EXPECT_FALSE(services.wmodeGPU());
    EXPECT_FALSE(services.hasNativeWindow());
    services.setOrientation("rotatedLeft");
    services.setAspectRatio("landscape");
    EXPECT_EQ(services.requestedOrientation(), "rotatedLeft");
    EXPECT_EQ(services.requestedAspectRatio(), "landscape");
    EXPECT_STREQ(services.orientation(), "default");
    EXPECT_STREQ(services.deviceOrientation(), "default");
    EXPECT_FALSE(services.supportsOrientationChange());
}

TEST(HostStageServices, InstallingMakesEveryStageUseThem)
{
    tvmplus::StagePlatformServicesFactory before = tvmplus::registeredStagePlatformServices();
    HostStageServices::install();
    tvmplus::StagePlatformServicesFactory factory = tvmplus::registeredStagePlatformServices();
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(dynamic_cast<HostStageServices*>(factory(nullptr).get()), nullptr);
    tvmplus::registerStagePlatformServices(before);
}

// The reader reads the main stage of a living player: none before a movie's
// script makes its Stage, nor for services of no display list, nor once
// the session is gone; the code is 1 ("default") throughout.
TEST(HostStageServices, TheAccelerometerReadsTheMainStagesOrientation)
{
    tvmplus::installCompiledBlockTable(programBlocks());
    {
        HostStageServices unbound;
        testing::internal::CaptureStderr();
        HostSession session;
        EXPECT_EQ(HostStageServices::currentOrientation(), nullptr) << "no stage yet";
        EXPECT_EQ(stageorientation::currentCode(), 1u);
        ASSERT_TRUE(session.open(VH_SCRIPT_MOVIE, nullptr)) << session.error();
        session.runFrame();
        testing::internal::GetCapturedStderr();
        EXPECT_STREQ(HostStageServices::currentOrientation(), "default");
        EXPECT_EQ(stageorientation::currentCode(), 1u);
    }
    EXPECT_EQ(HostStageServices::currentOrientation(), nullptr);
    tvmplus::installCompiledBlockTable(nullptr);
}

} // namespace
