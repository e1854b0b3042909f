// platform/ios/gameinput/CTGameInput.h
//
// CTGameInput: the player's game-input object on the device. It watches
// controllers connect and disconnect, keeps one CTGameInputDevice per
// connected controller, and in its per-frame pass announces new and removed
// devices (oldest first), applies changed control values of enabled
// devices and samples their caches. What script code hears of it goes
// through the announcer that the script side installs (and the game-input
// object owns); without one the pass still keeps the devices current.
#pragma once

#include "player/core/GameInput.h"

#include <memory>
#include <vector>

class CorePlayer;
class CTGameInputControl;
class CTGameInputDevice;
class GameController;

// The script side of game input: announcements and control changes.
class GameInputAnnouncer {
public:
    virtual ~GameInputAnnouncer() = default;
    virtual void deviceAdded(CTGameInputDevice& device) = 0;
    virtual void deviceRemoved(CTGameInputDevice& device) = 0;
    virtual void controlChanged(CTGameInputControl& control) = 0;
};

class CTGameInput final : public GameInput {
public:
    // apiVersion: the player's; game input is supported above 55. player:
    // whose timers sample the devices at an interval (null: none).
    explicit CTGameInput(int32_t apiVersion, CorePlayer* player = nullptr);
    ~CTGameInput() override;

    uint32_t numDevices() const override { return uint32_t(m_devices.size()); }
    bool isSupported() const override { return m_apiVersion > 55; }
    // Null when the index is negative or too large.
    CTGameInputDevice* getDeviceAt(int32_t index) const;
    void update() override;

    GameInputAnnouncer* announcer() const { return m_announcer.get(); }
    void setAnnouncer(std::unique_ptr<GameInputAnnouncer> announcer);

private:
    void connected(GameController& controller);
    void disconnected(GameController& controller);

    int32_t m_apiVersion;
    CorePlayer* m_player;
    std::vector<std::unique_ptr<CTGameInputDevice>> m_devices;
    std::vector<std::unique_ptr<CTGameInputDevice>> m_pendingAdditions;
    std::vector<std::unique_ptr<CTGameInputDevice>> m_pendingRemovals;
    // Last: goes first, before the devices whose script objects it made.
    std::unique_ptr<GameInputAnnouncer> m_announcer;
};
