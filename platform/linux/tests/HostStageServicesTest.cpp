// platform/linux/tests/HostStageServicesTest.cpp: the host's window as the
// stage sees it: never full screen, never rotated.
#include <gtest/gtest.h>

#include "platform/linux/HostStageServices.h"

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

} // namespace
