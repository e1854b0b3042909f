// player/core/ApplicationHooks.h
//
// What the player's core asks of the application services above it
// (platform/api), which register this table at start-up: telling a
// display list's window that it became the active window or resigned, and
// the display mode the application declares. Without a registration no
// window is told and no display mode is required.
#pragma once

#include <string>

class CorePlayer;
class DisplayList;

struct ApplicationHooks {
    // The window that shows list became player's active window (active)
    // or resigned.
    void (*windowActivated)(CorePlayer* player, DisplayList* list, bool active) = nullptr;
    // The display mode player's application declares, which its VM binding
    // then requires; empty when it declares none.
    std::string (*declaredDisplayMode)(CorePlayer* player) = nullptr;
};

// The last registration wins; null withdraws the table. The table lives
// until the process ends.
void setApplicationHooks(const ApplicationHooks* hooks);
// The registered table, or null.
const ApplicationHooks* applicationHooks();
