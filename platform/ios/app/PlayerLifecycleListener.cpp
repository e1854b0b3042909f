// platform/ios/app/PlayerLifecycleListener.cpp
#include "platform/ios/app/PlayerLifecycleListener.h"

#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerVideoList.h"
#include "player/core/platform/TraceOutput.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <string>

namespace lifecyclelistener {

// The listener's line in the player's trace, with the player's name.
void log(CorePlayer& player, const char* format)
{
    // The format's one %s takes the movie's file name; a player without globals has no trace to
    // write to, so the line is dropped.
    if (CTGlobals* globals = player.globals())
        traceOutput(*globals, nullptr, format, player.movieFileName().c_str());
}

// Whether the player is in the foreground, or on the screen, as a metric
// of a recording telemetry session (1 or 0).
void record(CorePlayer& player, const char* metric, bool value)
{
    // The session hangs off the player's collector, so a player without a collector records
    // nothing.
    VHgc::GC* gc = player.gc();
    if (VHgc::TelemetrySession* telemetry = gc ? gc->telemetry() : nullptr; VHgc::isRecording(telemetry))
        telemetry->emitValue(metric, value ? 1 : 0);
}

} // namespace lifecyclelistener

PlayerLifecycleListener& PlayerLifecycleListener::shared()
{
    // Made on the first call and kept for the life of the process, so the pointer that install
    // registers stays valid.
    static PlayerLifecycleListener listener;
    return listener;
}

void PlayerLifecycleListener::install()
{
    CTPlayer::setLifecycleListener(&shared());
}

// Turns a handler number into its method; a null player or an unknown number does nothing.
void PlayerLifecycleListener::handleEvent(int handler, CorePlayer* player)
{
    if (!player)
        return;
    // Handlers 0 to 7 are the player's events 5, 6, 7, 8, 10, 11, 12, 13.
    switch (handler) {
    case 0:
        onBackground(*player);
        break;
    case 1:
        onForeground(*player);
        break;
    case 2:
        onOffscreen(*player);
        break;
    case 3:
        onOnscreen(*player);
        break;
    case 4:
        onForcePause(*player);
        break;
    case 5:
        onForceResume(*player);
        break;
    case 6:
        onPauseEvent(*player);
        break;
    case 7:
        onResumeEvent(*player);
        break;
    default:
        break;
    }
}

// Called after the caller has set its flag, since the flags decide. A forced pause or the
// background pauses outright; a player that is merely off screen pauses only when it need not run
// while inactive and has no sound or stream active.
void PlayerLifecycleListener::applyPauseRules(CorePlayer& player)
{
    if (player.isForcedPause() || player.isInBackground()) {
        // A player already paused is left as it is, so its videos are not stopped a second time.
        if (!player.paused()) {
            setVideosRunning(&player, false);
            player.pause();
        }
        return;
    }
    if (player.isOffscreen() && !player.keepsRunningWhileInactive() && player.soundActivityCount() <= 0
        && player.streamActivityCount() <= 0)
        player.pause();
}

// Both reasons to hold a player must be gone. A player forced to pause while in the background
// stays paused when it comes to the foreground, and resumes only at onForceResume.
void PlayerLifecycleListener::applyResumeRules(CorePlayer& player)
{
    if (player.isForcedPause() || player.isInBackground())
        return;
    if (player.paused()) {
        // Mirrors the pause: the videos are set running first, then the player itself.
        setVideosRunning(&player, true);
        player.resume();
    }
}

void PlayerLifecycleListener::onBackground(CorePlayer& player)
{
    // A repeated event ends here, so the metric and the trace line mark real changes only.
    if (player.isInBackground())
        return;
    lifecyclelistener::record(player, ".foreground", false);
    lifecyclelistener::log(player, "Player in background [%s]\r\n");
    // The flag goes up before the rules run, because applyPauseRules reads it to decide on the
    // pause.
    player.setInBackground(true);
    applyPauseRules(player);
    player.releaseCachedGraphics();
}

void PlayerLifecycleListener::onForeground(CorePlayer& player)
{
    if (!player.isInBackground())
        return;
    lifecyclelistener::record(player, ".foreground", true);
    lifecyclelistener::log(player, "Player in foreground [%s]\r\n");
    // Cleared before the rules run; with the flag still up, applyResumeRules would return at once.
    player.setInBackground(false);
    applyResumeRules(player);
}

// Leaving the screen does not pause the player: it slows down and its videos stop, while its own
// state keeps running.
void PlayerLifecycleListener::onOffscreen(CorePlayer& player)
{
    if (player.isOffscreen())
        return;
    lifecyclelistener::record(player, ".visible", false);
    lifecyclelistener::log(player, "Player offscreen [%s]\r\n");
    player.setOffscreen(true);
    // A player whose sound plays keeps its rate unless throttling it is
    // permitted (the player's background event).
    if (player.soundActivityCount() < 1 || player.inBackgroundEvent())
        player.throttle();
    // The videos stop even when sound has kept the player at its full rate.
    setVideosRunning(&player, false);
}

void PlayerLifecycleListener::onOnscreen(CorePlayer& player)
{
    if (!player.isOffscreen())
        return;
    lifecyclelistener::record(player, ".visible", true);
    lifecyclelistener::log(player, "Player back onscreen [%s]\r\n");
    player.setOffscreen(false);
    // Done without asking whether onOffscreen had throttled the player, which it skips for one
    // with sound.
    player.unthrottle();
    setVideosRunning(&player, true);
}

void PlayerLifecycleListener::onForcePause(CorePlayer& player)
{
    // A paused player cannot be left holding the whole screen.
    if (DisplayList* list = player.mainDisplayList(); list && list->view().isFullScreen())
        list->view().setFullScreen(false, false);
    // This check comes after full screen is left, so a second forced pause still takes a player
    // out of full screen.
    if (player.isForcedPause())
        return;
    lifecyclelistener::log(player, "Player forced to pause [%s]\r\n");
    player.setForcedPause(true);
    applyPauseRules(player);
    player.releaseCachedGraphics();
}

void PlayerLifecycleListener::onForceResume(CorePlayer& player)
{
    // Only a forced pause is lifted here; a player in the background stays paused through
    // applyResumeRules.
    if (!player.isForcedPause())
        return;
    lifecyclelistener::log(player, "Player forced to resume [%s]\r\n");
    player.setForcedPause(false);
    applyResumeRules(player);
}

// This pause sets no flag of its own, so whichever event next reaches applyResumeRules with
// neither hold in place ends it.
void PlayerLifecycleListener::onPauseEvent(CorePlayer& player)
{
    if (player.paused())
        return;
    lifecyclelistener::log(player, "Player kEventPlayerPause event [%s]\r\n");
    setVideosRunning(&player, false);
    player.pause();
    player.releaseCachedGraphics();
}

void PlayerLifecycleListener::onResumeEvent(CorePlayer& player)
{
    if (!player.paused())
        return;
    lifecyclelistener::log(player, "Player kEventPlayerResume event [%s] non selective \r\n");
    // The request is subject to the same holds: in the background or under a forced pause, only
    // the trace line comes of it.
    applyResumeRules(player);
}
