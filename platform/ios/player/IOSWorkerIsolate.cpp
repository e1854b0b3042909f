// platform/ios/player/IOSWorkerIsolate.cpp
#include "platform/ios/player/IOSWorkerIsolate.h"

#include <memory>

#include "platform/ios/player/HeadlessWindow.h"
#include "platform/ios/player/WindowInitOptionsData.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"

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
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    if (!list)
        return;
    HeadlessWindow::createDisplay(std::make_unique<HeadlessWindow>(workerWindowOptions(), 0), list->view());
}
