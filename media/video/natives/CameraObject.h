// media/video/natives/CameraObject.h
//
// CameraClass: the class object of vexa.media.Camera. It owns the device
// manager of the cameras, made on first use through the factory the
// platform registers; a platform that registers none has a manager
// without a camera. The class object deletes it when it goes.
//
// CameraObject: the native half of an instance; what it records of the
// device belongs to the video input, which builds on it.
#pragma once

#include <memory>

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class CameraDeviceManager {
public:
    virtual ~CameraDeviceManager() = default;
    virtual bool isSupported() const = 0;
};

using CameraDeviceManagerFactory = std::unique_ptr<CameraDeviceManager> (*)();
// Any thread, before the first Camera class is made; null withdraws it.
void registerCameraDeviceManager(CameraDeviceManagerFactory factory);

class CameraObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
};

class CameraClass final : public ClassClosure {
public:
    using InstanceType = CameraObject;
    explicit CameraClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    ~CameraClass() override;

    // The manager, made on first use.
    CameraDeviceManager& deviceManager();
    bool getIsSupported() { return deviceManager().isSupported(); }

private:
    std::unique_ptr<CameraDeviceManager> m_deviceManager;
};

} // namespace tvmplus
