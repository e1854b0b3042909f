// player/core/net/CorePlayerNetworkChange.cpp: the player's network-change
// monitor over the platform's detector.
#include "player/core/ApplicationHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"

bool CorePlayer::startNetworkMonitor()
{
    if (!m_networkDetector) {
        m_networkDetector.reset(createNetworkDetector());
        if (!m_networkDetector)
            return false;
        if (!m_networkDetector->start()) {
            // No watch: the player hears of no change, and is not asked
            // again for every listener.
            return false;
        }
    }
    return true;
}

void CorePlayer::networkChanged()
{
    if (m_networkServices->mediaSessions())
        m_networkServices->mediaSessions()->onNetworkChange(*this);
    if (const ApplicationHooks* hooks = applicationHooks(); hooks && hooks->networkChanged)
        hooks->networkChanged(this);
}
