// player/core/DebuggerSettings.h
//
// The debugger settings the player reads and writes in the user's
// settings (CorePlayer::readDebuggerSettings).
#pragma once

#include <cstdint>
#include <string>

struct DebuggerSettings {
    bool localhost = false;
    std::string machine;
    bool dontShow = false;
    bool listenForConnection = false;
    int32_t port = 0;
};
