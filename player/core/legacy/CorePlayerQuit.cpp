// player/core/legacy/CorePlayerQuit.cpp: leaving the player when script
// asked to quit, and the reset that follows.
#include "player/core/CorePlayer.h"
#include "player/core/platform/LogFiles.h"

bool CorePlayer::quitIfAborted()
{
    if (m_servicingTimers)
        return false;
    if (!m_abort)
        return false;
    if (m_quitSent)
        return true;
    m_quitSent = true;
    hostCommand("VSCommand:quit", nullptr, false);
    resetPlayer(true);
    return true;
}

void CorePlayer::resetPlayer(bool /*quit*/)
{
    const bool wasResetting = m_resetting;
    m_resetting = true;
    if (m_movieClockStarted) {
        // The movie clock stops.
        if (m_pendingResumeWork)
            runResumeWork();
        stopTimer();
        m_movieClockStarted = false;
        if (logCategoryMask() & 1u)
            reportRunStatistics(1);
        stopSounds();
    }
    clearRunStatistics();
    m_resetting = wasResetting;
}
