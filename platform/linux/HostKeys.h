// platform/linux/HostKeys.h
//
// The keyboard of the Linux host as the player's key records: SDL2 key
// events become VexaKey records with the internal special-key codes (a
// key that types a character is a character record, its character coming
// with the text event), and typed text becomes one key press per UTF-16
// unit. An input method's composition is the platform keyboard's marked
// text in the focused field, which the next typed text confirms.
// Scripted input names keys the same way (keyByName).
#pragma once

#include "player/input/VexaKey.h"

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;
class HostSession;

// Feeds event to the session's main view; true when it was key or text
// input.
bool feedKeyEvent(HostSession& session, const SDL_Event& event);

// A key by its script name: a single printable character, or one of
// "enter", "tab", "escape", "backspace", "delete", "insert", "home", "end",
// "pageup", "pagedown", "left", "right", "up", "down", "space", "shift",
// "control", "alt", "f1" to "f15", each optionally after "shift+". False
// for any other name.
bool keyByName(const std::string& name, VexaKey* out);

// The UTF-16 units of UTF-8 text; malformed bytes become U+FFFD.
std::vector<uint16_t> utf16Units(const std::string& utf8);
