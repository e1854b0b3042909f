// player/core/GameInput.h
//
// GameInput: the player's game-input object, the platform's model of the
// connected game controllers. The player owns it from when the platform
// gives it one until the player is destroyed, and runs its pass once per
// frame (the GameInput frame step): pending connections and removals are
// announced there, and changed control values are applied.
#pragma once

#include <cstdint>

class GameInput {
public:
    virtual ~GameInput() = default;
    virtual uint32_t numDevices() const = 0;
    virtual bool isSupported() const = 0;
    // The per-frame pass.
    virtual void update() = 0;
};
