// tools/debug/CorePlayerTelemetry.cpp: the player's telemetry set-up.
#include "player/core/CorePlayer.h"

void CorePlayer::setupTelemetry()
{
}
