// media/sound/natives/AudioDeviceManagerObject.h
//
// vexa.media.AudioDeviceManager: output device selection, which this
// platform does not offer. The class says it is unsupported and hands out
// no instance; an instance (none is ever made here) lists no devices and
// keeps device 0.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"

namespace tvmplus {

class ArrayObject;

class AudioDeviceManagerObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // --- Natives (declaration order) ----------------------------------------------
    ArrayObject* getDeviceNames() { return nullptr; }
    int32_t getSelectedDeviceIndex() { return 0; }
    void setSelectedDeviceIndex(int32_t) { }
};

class AudioDeviceManagerClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = AudioDeviceManagerObject;

    // --- Natives (declaration order) ----------------------------------------------
    AudioDeviceManagerObject* getInstance() { return nullptr; }
    bool getIsSupported() { return false; }
};

} // namespace tvmplus
