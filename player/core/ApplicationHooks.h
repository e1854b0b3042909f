// player/core/ApplicationHooks.h
//
// What the player's core asks of the application services above it
// (platform/api), which register this table at start-up: telling a
// display list's window that it became the active window or resigned, the
// display mode the application declares, the launch's completion, a
// change of the device's network, and the application's exit asked from
// outside script.
// Without a registration no window is told, no display mode is required,
// no launch completes and no application is asked to exit.
#pragma once

#include <cstdint>
#include <string>

class CorePlayer;
class DisplayList;
namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

struct ApplicationHooks {
    // The window that shows list became player's active window (active)
    // or resigned.
    void (*windowActivated)(CorePlayer* player, DisplayList* list, bool active) = nullptr;
    // The display mode player's application declares, which its VM binding
    // then requires; empty when it declares none.
    std::string (*declaredDisplayMode)(CorePlayer* player) = nullptr;
    // The root movie's first frame has been placed and its root made: the
    // application hears that its launch is complete.
    void (*launchComplete)(CorePlayer* player, tvmplus::ScriptObject* root) = nullptr;
    // The device's network changed: the application's monitor hears it.
    void (*networkChanged)(CorePlayer* player) = nullptr;
    // Something outside script (the debugger host's end of session) asks
    // player's application to exit with code, as its own exit would.
    void (*exitRequested)(CorePlayer* player, int32_t code) = nullptr;
};

// The last registration wins; null withdraws the table. The table lives
// until the process ends.
void setApplicationHooks(const ApplicationHooks* hooks);
// The registered table, or null.
const ApplicationHooks* applicationHooks();
