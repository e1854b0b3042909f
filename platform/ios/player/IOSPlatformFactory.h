// platform/ios/player/IOSPlatformFactory.h
//
// IOSPlatformFactory: the platform object factory of a worker's player,
// which has no screen (IOSWorkerIsolate::preparePlayer installs it). It
// makes a headless window from an option record, gives every Stage the
// static stage platform (no orientation, no full screen: its window is
// never open) and a cursor manager that supports and changes nothing;
// clipboards, drag managers and datagram sockets are the player
// factory's own.
#pragma once

#include "player/core/platform/PlatformObjectFactory.h"

class IOSPlatformFactory final : public PlatformObjectFactory {
public:
    std::unique_ptr<PlayerWindow> newWindow(
        CorePlayer* player, const WindowInitOptionsData& options, int64_t value) override;
    std::unique_ptr<tvmplus::StagePlatformServices> newStagePlatform(DisplayList* list) override;
    tvmplus::CursorComponent* newCursorManager() override;
};
