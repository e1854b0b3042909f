// media/sound/natives/MicrophoneObject.h
//
// MicrophoneClass: the class object of vexa.media.Microphone. It owns the
// device manager of the microphones, made on first use through the
// factory the platform registers; a platform that registers none has a
// manager without a device. Every construction of a Microphone first asks
// the manager whether the device is supported: IllegalOperationError 2014
// when it is not, and no instance is made.
//
// MicrophoneObject: the native half of an instance; what it records of the
// device belongs to the sound input, which builds on it.
#pragma once

#include <memory>

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class MicrophoneDeviceManager {
public:
    virtual ~MicrophoneDeviceManager() = default;
    virtual bool isSupported() const = 0;
};

using MicrophoneDeviceManagerFactory = std::unique_ptr<MicrophoneDeviceManager> (*)();
// Any thread, before the first Microphone class is made; null withdraws it.
void registerMicrophoneDeviceManager(MicrophoneDeviceManagerFactory factory);

class MicrophoneObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
};

class MicrophoneClass final : public ClassClosure {
public:
    using InstanceType = MicrophoneObject;
    explicit MicrophoneClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    ~MicrophoneClass() override;
    static ClassClosure* createClassObject(VTable* cvtable);

    // The manager, made on first use.
    MicrophoneDeviceManager& deviceManager();
    bool getIsSupported() { return deviceManager().isSupported(); }

private:
    // The instance hook: the creation check, then the instance.
    static ScriptObject* createCheckedInstance(ScriptObject* classObject);

    std::unique_ptr<MicrophoneDeviceManager> m_deviceManager;
};

} // namespace tvmplus
