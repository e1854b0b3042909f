// platform/ios/app/PlayerLifecycleListener.h
//
// PlayerLifecycleListener: how a player reacts to its application leaving
// the screen or the foreground and to pauses and resumes from outside.
// Off screen a silent player (or one whose throttling is permitted) drops
// to four frames a second; back on screen it runs at its rate again. In
// the background, or forced to pause, it pauses and lets its cached
// graphics go (made again when it draws); it resumes only once neither
// holds. Leaving the screen, and a pause of its own, stop the player's
// videos; coming back runs them again. Each change writes a line to the
// player's trace. One listener serves the process; every platform player
// registers it as it is made (install).
#pragma once

#include "player/core/PlayerEventListener.h"

class CorePlayer;

class PlayerLifecycleListener final : public PlayerEventListener {
public:
    static PlayerLifecycleListener& shared();
    // Every player made from now on registers the shared listener.
    static void install();

    void handleEvent(int handler, CorePlayer* player) override;

    void onBackground(CorePlayer& player);
    void onForeground(CorePlayer& player);
    void onOffscreen(CorePlayer& player);
    void onOnscreen(CorePlayer& player);
    void onForcePause(CorePlayer& player);
    void onForceResume(CorePlayer& player);
    void onPauseEvent(CorePlayer& player);
    void onResumeEvent(CorePlayer& player);

private:
    static void applyPauseRules(CorePlayer& player);
    static void applyResumeRules(CorePlayer& player);
};
