// tools/debug/CorePlayerTelemetry.cpp: the player's telemetry set-up.
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "tools/debug/TelemetryConfig.h"

void CorePlayer::setupTelemetry()
{
    if (!m_fileManager)
        return;
    TelemetryConfig config;
    readTelemetryConfig(config, *m_fileManager);
    m_telemetryAddress = config.hasAddress() ? config.address.c_str() : "";
    m_telemetryPort = config.port;
}
