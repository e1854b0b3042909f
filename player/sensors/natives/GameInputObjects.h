// player/sensors/natives/GameInputObjects.h
//
// The native halves of vexa.ui's GameInput, GameInputDevice and
// GameInputControl over the player's game-input object (CTGameInput). Only
// the primordial player's object is seen: in a worker there are no
// devices. A GameInput registers with the player's game-input object while
// it lives (GameInputRegistry), and so hears of devices that arrive and go;
// a device's GameInputDevice and a control's GameInputControl are made on
// demand and kept by the device and the control (ScriptPeer), and point
// back at them with plain pointers that the platform side cuts when the
// device or control goes. Without a device or control the members answer
// their neutral values (0, false, null).
#pragma once

// The generated shells of the platform classes build on what these give.
#include "gen/platform/GameInputDevice.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdint>

class CTGameInput;
class CTGameInputControl;
class CTGameInputDevice;

namespace tvmplus {

class ByteArrayObject;
class GameInputControlObject;
class GameInputDeviceObject;
class GameInputRegistry;

// The primordial player's game-input object as the code of core sees it,
// or null (a worker, or a platform that gave none).
CTGameInput* gameInputManagerOf(TvmCore* core);

class GameInputObject final : public EventDispatcherObject {
public:
    // Registers with the player's game-input object, when there is one.
    GameInputObject(VTable* vtable, ScriptObject* delegate);
    ~GameInputObject() override;

    // The registry went (the player's game-input object ended).
    void forgetRegistry() { m_registry = nullptr; }

private:
    GameInputRegistry* m_registry = nullptr;
};

class GameInputClass final : public ClassClosure {
public:
    using InstanceType = GameInputObject;
    explicit GameInputClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives ------------------------------------------------------------------------
    int32_t getNumDevices();
    // RangeError 1506 outside the devices.
    GameInputDeviceObject* getDeviceAt(int32_t index);
    bool getIsSupported();
};

class GameInputDeviceObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    CTGameInputDevice* device() const { return m_device; }
    void setDevice(CTGameInputDevice* device) { m_device = device; }

    // --- Natives ------------------------------------------------------------------------
    // RangeError 1506 outside the controls.
    GameInputControlObject* getControlAt(int32_t index);
    int32_t getNumControls();
    bool getEnabled();
    void setEnabled(bool value);
    int32_t getSampleInterval();
    // IOError 2037 unless enabled; RangeError 1125 for a negative value.
    void setSampleInterval(int32_t value);
    // Checks in order: IOError 2037 unless enabled; ArgumentError 1508
    // naming "controls" for none; RangeError 1125 below one sample;
    // MemoryError 2006 past 32000 bytes of samples; ArgumentError 1508
    // naming "controls" when the device refuses the ids.
    void startCachingSamples(int32_t numSamples, ScriptObject* controls);
    // IOError 2037 unless enabled.
    void stopCachingSamples();
    // ArgumentError 1508 naming "data" for null; IOError 2037 unless enabled.
    int32_t getCachedSamples(ByteArrayObject* data, bool append);
    String* getId();
    String* getName();

private:
    // IOError 2037 unless the device exists and is enabled.
    void requireEnabledDevice();

    CTGameInputDevice* m_device = nullptr; // not owned; cut when it goes
};

class GameInputDeviceClass final : public ClassClosure {
public:
    using InstanceType = GameInputDeviceObject;
    static constexpr int32_t kMaxBufferSize = 32000;
    explicit GameInputDeviceClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    platformlib::GameInputDeviceClassSlots m_slots {};
};

class GameInputControlObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    CTGameInputControl* control() const { return m_control; }
    void setControl(CTGameInputControl* control) { m_control = control; }
    // The frame's pass applied a new value: "change".
    void dispatchChange();

    // --- Natives ------------------------------------------------------------------------
    // IOError 2037 while the device is disabled.
    double getValue();
    double getMinValue();
    double getMaxValue();
    GameInputDeviceObject* getDevice();
    String* getId();

private:
    CTGameInputControl* m_control = nullptr; // not owned; cut when it goes
};

class GameInputControlClass final : public ClassClosure {
public:
    using InstanceType = GameInputControlObject;
    explicit GameInputControlClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
