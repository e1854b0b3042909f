// player/sensors/natives/GameInputRegistry.h
//
// GameInputRegistry: the script side of a player's game-input object, which
// owns it. It lists the GameInput objects that registered (each leaves as
// it is destroyed, so the list holds exactly the live ones, as weak
// references would) and turns the pass's news into script events: a new
// device gets its GameInputDevice, made in the toplevel of the first
// registered GameInput, and every registered one hears "deviceAdded"; a
// removed device's object goes with "deviceRemoved"; a changed control's
// GameInputControl, when script code asked for it, hears "change".
//
// While an announcement runs, the GameInputs it names are held (a root and
// a counted reference each): a handler may drop the last reference to
// another one, and a collection then must not free it before its turn.
#pragma once

#include "platform/ios/gameinput/CTGameInput.h"

#include <cstdint>
#include <vector>

namespace tvmplus {

class GameInputControlObject;
class GameInputDeviceObject;
class GameInputObject;
class ScriptObject;

class GameInputRegistry final : public GameInputAnnouncer {
public:
    GameInputRegistry() = default;
    ~GameInputRegistry() override;
    GameInputRegistry(const GameInputRegistry&) = delete;
    GameInputRegistry& operator=(const GameInputRegistry&) = delete;

    // The registry of manager, made on the first request.
    static GameInputRegistry* of(CTGameInput& manager);

    void add(GameInputObject* object);
    void remove(GameInputObject* object);
    bool hasRegistered() const { return !m_registered.empty(); }
    GameInputObject* firstRegistered() const { return m_registered.empty() ? nullptr : m_registered.front(); }

    void deviceAdded(CTGameInputDevice& device) override;
    void deviceRemoved(CTGameInputDevice& device) override;
    void controlChanged(CTGameInputControl& control) override;

private:
    void announce(const char* type, GameInputDeviceObject* device);

    std::vector<GameInputObject*> m_registered;
};

// A new script object of the platform class classNumber in the toplevel
// of like, made as script code would; null when making it failed (the
// error is reported as uncaught).
ScriptObject* newPlatformObject(ScriptObject* like, int32_t classNumber);

// The GameInputDevice of device (null when it has none) and the
// GameInputControl of control (made on first request in the toplevel of
// like).
GameInputDeviceObject* scriptObjectOf(CTGameInputDevice& device);
GameInputControlObject* scriptObjectOf(CTGameInputControl& control, ScriptObject* like);

} // namespace tvmplus
