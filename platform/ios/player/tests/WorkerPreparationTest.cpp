// platform/ios/player/tests/WorkerPreparationTest.cpp: a worker's player
// gets the device's factory for players without a screen, and the
// headless window that factory makes of the worker's options as its main
// view's display; what else that factory makes.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ios/player/CTStagePlatforms.h"
#include "platform/ios/player/HeadlessDisplay.h"
#include "platform/ios/player/IOSPlatformFactory.h"
#include "platform/ios/player/IOSWorkerIsolate.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/CursorComponent.h"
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

TEST_F(WorkerPreparationTest, TheWorkersFactoryReplacesThePlayersAndMakesItsStageAndCursorObjects)
{
    PlatformObjectFactory* before = player->platformFactory();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(dynamic_cast<IOSPlatformFactory*>(before), nullptr) << "a player starts with the base factory";
    IOSWorkerIsolate::preparePlayer(player);
    PlatformObjectFactory* factory = player->platformFactory();
    ASSERT_NE(dynamic_cast<IOSPlatformFactory*>(factory), nullptr);

    // Every stage of the worker, its main one too, is the static one: no
    // orientation, and its window is never open.
    for (DisplayList* list : { player->mainDisplayList(), static_cast<DisplayList*>(nullptr) }) {
        std::unique_ptr<tvmplus::StagePlatformServices> stage = factory->newStagePlatform(list);
        ASSERT_NE(dynamic_cast<StaticStagePlatform*>(stage.get()), nullptr);
        EXPECT_FALSE(stage->supportsOrientationChange());
        EXPECT_EQ(stage->setDisplayState(0), 3200);
    }
    EXPECT_EQ(MainStagePlatform::currentOrientation(), nullptr) << "no main stage of the device was made";

    // Its cursor manager supports no cursor.
    std::unique_ptr<tvmplus::CursorComponent> cursor(factory->newCursorManager());
    ASSERT_NE(cursor, nullptr);
    EXPECT_FALSE(cursor->supportsCursor(player));
    EXPECT_FALSE(cursor->supportsNativeCursor());

    // A second window asked of it is a new headless one.
    EXPECT_TRUE(player->createWindow(IOSWorkerIsolate::workerWindowOptions()));
    EXPECT_NE(dynamic_cast<HeadlessDisplay*>(&player->mainDisplayList()->view().client()), nullptr);
}
