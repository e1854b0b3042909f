// platform/ios/player/IOSWorkerIsolate.cpp
#include "platform/ios/player/IOSWorkerIsolate.h"

#include <memory>

#include "platform/ios/player/IOSPlatformFactory.h"
#include "platform/ios/player/WindowInitOptionsData.h"
#include "player/core/CorePlayer.h"

WindowInitOptionsData IOSWorkerIsolate::workerWindowOptions()
{
    WindowInitOptionsData options;
    options.type = 0;
    options.minimizable = false;
    options.maximizable = false;
    options.resizable = false;
    return options;
}

void IOSWorkerIsolate::preparePlayer(CorePlayer* player)
{
    if (!player)
        return;
    // 1. The device's factory for a player without a screen, in place of
    //    the one the player was made with.
    player->setComponentFactory(std::make_unique<IOSPlatformFactory>());
    // 2. and 3. Its headless window, the main view's display.
    player->createWindow(workerWindowOptions());
}
