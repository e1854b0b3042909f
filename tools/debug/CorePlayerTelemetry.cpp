// tools/debug/CorePlayerTelemetry.cpp: the player's telemetry set-up.
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "tools/debug/TelemetryConfig.h"

void CorePlayer::setupTelemetry()
{
    CTFileManager files(m_globals ? m_globals->brokerMode() : 0);
    TelemetryConfig config;
    readTelemetryConfig(config, files);
    m_telemetryAddress = config.hasAddress() ? config.address.c_str() : "";
    m_telemetryPort = config.port;
}
