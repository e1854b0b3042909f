// player/display/EditCommandHooks.h
//
// The application's edit commands and the clipboard query that the
// default text menu uses. They belong to the application services
// (platform/api), which register this table at start-up; without it no
// command runs and the clipboard holds no text.
#pragma once

class CorePlayer;

struct EditCommandHooks {
    // Runs the edit command of that code (cut 9, copy 10, paste 11, clear 6,
    // select all 12) for player.
    void (*run)(CorePlayer* player, int code) = nullptr;
    // Whether the clipboard holds text.
    bool (*clipboardHasText)() = nullptr;
};

void setEditCommandHooks(const EditCommandHooks* hooks);
// The registered table, or null.
const EditCommandHooks* editCommandHooks();
