// platform/ios/player/tests/WorkerPreparationTest.cpp: a worker's player
// gets a headless window of the worker's options as its main view's
// display.
#include <gtest/gtest.h>

#include "platform/ios/player/HeadlessDisplay.h"
#include "platform/ios/player/IOSWorkerIsolate.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

class WorkerPreparationTest : public PlayerFixture { };

TEST_F(WorkerPreparationTest, TheMainViewShowsAHeadlessWindowOfTheWorkersOptions)
{
    IOSWorkerIsolate::preparePlayer(player);
    auto* display = dynamic_cast<HeadlessDisplay*>(&player->mainDisplayList()->view().client());
    ASSERT_NE(display, nullptr);
    const WindowInitOptionsData& options = display->window().options();
    EXPECT_EQ(options.type, 0);
    EXPECT_FALSE(options.minimizable);
    EXPECT_FALSE(options.maximizable);
    EXPECT_FALSE(options.resizable);
    EXPECT_EQ(display->window().getBounds(), (SRECT { 0, 0, 0, 0 }));
    IOSWorkerIsolate::preparePlayer(nullptr);
}
