// player/core/PlayerSharedObjectList.h
//
// PlayerSharedObjectList: the shared-object records of the player, kept by
// the shared-object subsystem: the reset flushes them and then destroys
// them, and each frame services them. Apart from the player's class, so
// that the records' header need not read it (the player names it
// CorePlayer::SharedObjectList).
#pragma once

#include <cstdint>

class PlayerSharedObjectList {
public:
    virtual ~PlayerSharedObjectList() = default;
    // May throw a script error (ScriptException).
    virtual void flushAll() = 0;
    virtual void destroyAll() = 0;
    // The per-frame pass (flags 2); may throw a script error.
    virtual void service(uint32_t /*flags*/) { }
};
