// media/capture/MicrophoneDeviceList.h
//
// MicrophoneDeviceList: the process-wide microphone devices, one
// CoreMicrophone per index of the platform's microphone list, made when a
// player first asks for that index. The platform registers its list (how
// many microphones, their names, the default and each one's input) at
// start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/capture/CoreMicrophone.h"
#include "media/capture/MicrophoneCaptureSource.h"

class MicrophoneBackend {
public:
    virtual ~MicrophoneBackend() = default;
    virtual int32_t deviceCount() = 0;
    virtual std::string nameOf(int32_t index) = 0;
    virtual int32_t defaultIndex() = 0;
    // A new input of the device at index, or null.
    virtual std::unique_ptr<PlatformMicrophoneInput> makeInput(int32_t index) = 0;
    // What the enhanced microphone records from (the session's route),
    // or null where there is none.
    virtual std::unique_ptr<MicrophoneCaptureSource> makeSource() { return nullptr; }
    // The clock blocks are timed by (null: elapsed time).
    virtual CoreMicrophone::Clock clock() { return nullptr; }
};

class MicrophoneDeviceList {
public:
    static MicrophoneDeviceList& instance();
    // Null withdraws the list (and forgets the devices).
    void setBackend(std::unique_ptr<MicrophoneBackend> backend);
    MicrophoneBackend* backend() const { return m_backend.get(); }

    int32_t count();
    int32_t defaultIndex();
    std::string nameOf(int32_t index);
    // The device at index, made from the player's settings when new; null
    // for an index outside the list.
    CoreMicrophone* getOrCreate(int32_t index, double gain, bool echo);

private:
    std::recursive_mutex m_lock;
    std::unique_ptr<MicrophoneBackend> m_backend;
    std::vector<std::unique_ptr<CoreMicrophone>> m_devices;
};
