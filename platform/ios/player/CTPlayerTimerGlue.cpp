// platform/ios/player/CTPlayerTimerGlue.cpp
#include "platform/ios/player/CTPlayerTimerGlue.h"

#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerEntry.h"

#include <atomic>

namespace {

// Keeps each timer as a plain interval and runs the work of its firing inside the player entry.
// The sound step is one hook for the whole process, read at each tick and skipped while null.
std::atomic<CTPlayerTimerGlue::SoundClockStep> g_soundClockStep { nullptr };

} // namespace

void CTPlayerTimerGlue::setSoundClockStep(SoundClockStep step)
{
    g_soundClockStep = step;
}

CTPlayerTimerGlue::SoundClockStep CTPlayerTimerGlue::soundClockStep()
{
    return g_soundClockStep;
}

bool CTPlayerTimerGlue::startPlayTimerWithMilliseconds(int32_t milliseconds)
{
    stopPlayTimer();
    // 33 gives 0.033 seconds; 0 or a negative value leaves a timer that firePlayTimer does not
    // run.
    m_playInterval = milliseconds / 1000.0;
    return true;
}

bool CTPlayerTimerGlue::startNetworkTimer()
{
    stopNetworkTimer();
    m_networkInterval = 0.01;
    return true;
}

void CTPlayerTimerGlue::killTimers()
{
    m_didKillTimers = true;
    stopNetworkTimer();
    stopPlayTimer();
}

void CTPlayerTimerGlue::doPlay()
{
    if (m_didKillTimers)
        return;
    CTPlayer* player = m_player;
    enterPlayer(player, [&] {
        player->doPlay(true);
        // The frame's work may have ended the player.
        if (!CorePlayer::isLivePlayer(player))
            return;
        player->notifyStageViewOnce();
        player->deliverSocketEvents();
        if (SoundClockStep step = g_soundClockStep)
            step(player->clock());
    });
}

void CTPlayerTimerGlue::doNetwork()
{
    // A direct call does nothing while the network timer is stopped. doPlay has no such test,
    // because display ticks reach it without a play timer.
    if (m_networkInterval <= 0 || m_didKillTimers)
        return;
    CTPlayer* player = m_player;
    enterPlayer(player, [&] { player->deliverSocketEvents(); });
}
