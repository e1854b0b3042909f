// platform/ios/player/CTPlayerDebugger.cpp: the player's two debugger
// operations, shown as the device's alerts.
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/DebuggerAlerts.h"
#include "player/core/CorePlayer.h"
#include "player/core/DebuggerSettings.h"

// Runs the debugger's two alerts: one asks for a host, which is saved in the debugger settings,
// the other waits for a connection to a given host and port.
std::string CTPlayer::askDebuggerHost()
{
    AlertController prompt;
    std::string host;
    if (!prompt.getIPAddress(host) || host.empty())
        return std::string();
    DebuggerSettings settings;
    // Read before the write, so that the fields not set here go back as they were.
    readDebuggerSettings(settings);
    settings.machine = host;
    settings.localhost = false;
    writeDebuggerSettings(settings);
    return host;
}

int CTPlayer::listenForDebugger(const std::string& host, int32_t port)
{
    RemoteDebuggingAlert alert;
    return alert.setHostAndPort(host, port).acceptConnectionOrTimeOut();
}
