// media/capture/natives/MicrophoneObject.h
//
// MicrophoneClass: the class object of vexa.media.Microphone. It owns the
// device manager of the microphones, made on first use through the
// factory the platform registers; a platform that registers none has a
// manager without a device. Every construction of a Microphone first asks
// the manager whether the device is supported: IllegalOperationError 2014
// when it is not, and no instance is made.
//
// MicrophoneObject: the native half of an instance, standing for one
// microphone device (MicrophoneDeviceList). Its setters and most getters
// check the microphone permission (PermissionError 3800); name, muted and
// setSilenceLevel need none.
#pragma once

#include <memory>

#include "media/capture/CoreMicrophone.h"
#include "media/capture/MicrophoneInstance.h"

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

class ArrayObject;
class SoundTransformObject;

class MicrophoneObject final : public EventDispatcherObject, public MicrophoneEvents {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // --- Natives (declaration order) ----------------------------------------------
    double getActivityLevel();
    String* getCodec();
    void setCodec(String* codec);
    int32_t getEncodeQuality();
    void setEncodeQuality(int32_t quality);
    int32_t getFramesPerPacket();
    void setFramesPerPacket(int32_t frames);
    double getGain();
    void setGain(double gain);
    int32_t getIndex();
    bool getMuted() { return false; }
    // No enhanced options are kept: null, and setting them changes nothing.
    Atom getEnhancedOptions();
    void setEnhancedOptions(Atom) { }
    String* getName();
    int32_t getRate();
    void setRate(int32_t rate);
    double getSilenceLevel();
    int32_t getSilenceTimeout();
    void setSilenceLevel(double level, int32_t timeout);
    bool getUseEchoSuppression();
    void setUseEchoSuppression(bool on);
    void requestPermission();
    void setLoopBack(bool state);
    SoundTransformObject* getSoundTransform();
    void setSoundTransform(SoundTransformObject* sndTransform);
    int32_t getNoiseSuppressionLevel();
    void setNoiseSuppressionLevel(int32_t level);
    bool getEnableVAD();
    void setEnableVAD(bool enable);

    CoreMicrophone* device() const { return m_device; }
    void setDevice(CoreMicrophone* device) { m_device = device; }
    // The player's instance this object speaks for (null once it closed).
    MicrophoneInstance* instance() const;
    void setInstance(MicrophoneInstance* instance) { m_instance = instance; }

    // MicrophoneEvents.
    bool hasSampleDataListener() override;
    void activity(bool activating) override;
    void sampleData(const int16_t* samples, size_t count, double position) override;
    void unavailable() override;
    void permissionStatus(int32_t status) override;
    void codecUnknown() override;

private:
    void permissionCheck();

    CoreMicrophone* m_device = nullptr;
    MicrophoneInstance* m_instance = nullptr;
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
    String* getPermissionStatus();
    ArrayObject* getNames();
    // index -1: the default microphone; null outside the device list.
    MicrophoneObject* getMicrophone(int32_t index);
    // The echo-cancelling microphone: null for content of version 20 or
    // older; otherwise the enhanced mode is asked for (a change closes
    // every open microphone instance), then as getMicrophone.
    MicrophoneObject* getEnhancedMicrophone(int32_t index);

private:
    // The instance hook: the creation check, then the instance.
    static ScriptObject* createCheckedInstance(ScriptObject* classObject);

    std::unique_ptr<MicrophoneDeviceManager> m_deviceManager;
};

} // namespace tvmplus
