// platform/ios/player/IOSWorkerIsolate.h
//
// IOSWorkerIsolate: the device's set-up of a worker's player, which has no
// screen: before its movie runs, the player gets the device's factory for
// such players (IOSPlatformFactory), and its main view the headless window
// that factory makes (type normal, neither minimizable, maximizable nor
// resizable) as its display. The workers' player target calls it through
// the hook the main program registers at start-up.
#pragma once

class CorePlayer;
struct WindowInitOptionsData;

class IOSWorkerIsolate {
public:
    IOSWorkerIsolate() = delete;

    static void preparePlayer(CorePlayer* player);
    // The options of a worker's window.
    static WindowInitOptionsData workerWindowOptions();
};
