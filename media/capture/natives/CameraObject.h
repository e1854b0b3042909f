// media/capture/natives/CameraObject.h
//
// CameraClass: the class object of vexa.media.Camera. It owns the device
// manager of the cameras, made on first use through the factory the
// platform registers; a platform that registers none has a manager
// without a camera. The class object deletes it when it goes. Its statics
// look cameras up through the player's CameraInstanceManager.
//
// CameraObject: the native half of an instance, standing for one camera
// instance of the player (several script Cameras may share one; the
// newest gets the events). Every native but muted, index and
// requestPermission first checks the camera permission (PermissionError
// 3800).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

class CameraInstance;
class CoreCamera;

namespace tvmplus {

class ArrayObject;
class BitmapDataObject;
class ByteArrayObject;

class CameraDeviceManager {
public:
    virtual ~CameraDeviceManager() = default;
    virtual bool isSupported() const = 0;
};

using CameraDeviceManagerFactory = std::unique_ptr<CameraDeviceManager> (*)();
// Any thread, before the first Camera class is made; null withdraws it.
void registerCameraDeviceManager(CameraDeviceManagerFactory factory);

// At start-up: the legacy Camera and Microphone rows, and the legacy
// objects the value conversions give for script Cameras and Microphones.
void installCaptureNatives();

class CameraObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // --- Natives (declaration order) ----------------------------------------------
    void setMode(int32_t width, int32_t height, double fps, bool favorArea);
    void setQuality(int32_t bandwidth, int32_t quality);
    void setKeyFrameInterval(int32_t interval);
    void setMotionLevel(int32_t level, int32_t timeout);
    void setLoopback(bool compress);
    void setCursor(bool value);
    double getActivityLevel();
    int32_t getBandwidth();
    double getCurrentFPS();
    double getFps();
    int32_t getHeight();
    int32_t getIndex();
    int32_t getKeyFrameInterval();
    bool getLoopback();
    int32_t getMotionLevel();
    int32_t getMotionTimeout();
    bool getMuted();
    String* getName();
    String* getPosition();
    int32_t getQuality();
    int32_t getWidth();
    void requestPermission();
    void copyToByteArray(ScriptObject* rect, ByteArrayObject* destination);
    void drawToBitmapData(BitmapDataObject* destination);
    void copyToVector(ScriptObject* rect, ScriptObject* destination);

    // The instance this Camera stands for (null once the player cleared
    // its instances).
    CameraInstance* findInstance() const;
    CoreCamera* findCore() const;
    void setInstance(CameraInstance* instance) { m_instance = instance; }

private:
    void permissionCheck();
    // The newest picture's pixels in rect, clipped to the capture, as
    // 0xFFRRGGBB words; false without a device, its platform half or a
    // picture.
    bool readPixels(ScriptObject* rect, std::vector<uint32_t>& pixels);

    CameraInstance* m_instance = nullptr;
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

    // --- Natives (declaration order) ----------------------------------------------
    bool getIsSupported() { return deviceManager().isSupported(); }
    String* getPermissionStatus();
    ArrayObject* getNames();
    CameraObject* getCamera(String* name);
    void _scanHardware();

private:
    std::unique_ptr<CameraDeviceManager> m_deviceManager;
};

} // namespace tvmplus
