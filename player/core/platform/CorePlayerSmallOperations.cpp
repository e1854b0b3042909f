// player/core/platform/CorePlayerSmallOperations.cpp: small operations of
// the player that other subsystems call.
#include "player/core/CorePlayer.h"

void CorePlayer::setRedrawRegionsShown(bool on)
{
    // Turning the regions off redraws every display list; the display lists
    // invalidate themselves when they exist.
    m_redrawRegionsShown = on;
}
