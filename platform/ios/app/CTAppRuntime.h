// platform/ios/app/CTAppRuntime.h
//
// CTAppRuntime: what the application delegate asks of the application
// runtime. launch makes the heap, the platform application and the player
// (the host's part: the window the layer shows in, the root movie) and
// answers 0, or the process status to end with when it cannot; player is
// the player it made; run is the host's event loop, which turns the main
// run loop (MainRunLoop.h) until the application ends, and answers the
// host's own status (0 when it ran to its end); terminate asks that loop
// to end after the current turn; playerWindow is the player's window
// (null while there is none); launchOptions is how the system opens the
// application (nothing to say by default).
#pragma once

#include <map>
#include <optional>
#include <string>

class CTPlayer;
class CTWindow;

// What the system says as it opens the application: the payload of the
// remote notification it was opened from, when it was.
struct CTLaunchOptions {
    std::optional<std::map<std::string, std::string>> remoteNotification;
};

class CTAppRuntime {
public:
    virtual ~CTAppRuntime() = default;
    virtual int launch(
        const std::string& homeDirectory, const std::string& contentDirectory, bool debuggerMode)
        = 0;
    virtual CTPlayer* player() = 0;
    virtual int run() = 0;
    virtual void terminate() = 0;
    virtual CTWindow* playerWindow() { return nullptr; }
    virtual CTLaunchOptions launchOptions() { return {}; }
};
