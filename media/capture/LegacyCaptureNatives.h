// media/capture/LegacyCaptureNatives.h
//
// The legacy Camera (native class 2102) and Microphone (2104) objects'
// dispatchers. Each camera or microphone instance owns one legacy object
// (kind 12 or 13) whose native data is the instance; the dispatcher finds
// the instance from the receiver through the player's manager, so a
// legacy object that outlived its instance, or any other object, reaches
// nothing. The getters are native properties that the first instance adds
// to the global class's prototype; writing them does nothing. The newer
// script classes work through the same instances.
#pragma once

#include <cstdint>

#include "legacy/objects/LegacyNativeCall.h"

class CameraInstance;
class CorePlayer;
class MicrophoneInstance;
class LegacyScriptObject;

namespace legacycapture {

enum CameraMethod : uint32_t {
    kCameraSetMode = 0,
    kCameraSetQuality = 1,
    kCameraSetKeyFrameInterval = 2,
    kCameraSetMotionLevel = 3,
    kCameraSetLoopback = 4,
    kCameraNativeModes = 100, // the getters run to kCameraIndex
    kCameraKeyFrameInterval = 101,
    kCameraBandwidth = 102,
    kCameraMotionLevel = 103,
    kCameraMotionTimeout = 104,
    kCameraQuality = 105,
    kCameraLoopback = 106,
    kCameraWidth = 107,
    kCameraHeight = 108,
    kCameraFps = 109,
    kCameraActivityLevel = 110,
    kCameraMuted = 111,
    kCameraCurrentFps = 112,
    kCameraName = 113,
    kCameraIndex = 114,
    kCameraGet = 200,
    kCameraNames = 201,
};

enum MicrophoneMethod : uint32_t {
    kMicrophoneSetSilenceLevel = 0,
    kMicrophoneSetRate = 1,
    kMicrophoneSetGain = 2,
    kMicrophoneSetEchoSuppression = 3,
    kMicrophoneSetCodec = 4,
    kMicrophoneSetFramesPerPacket = 5,
    kMicrophoneSetEncodeQuality = 6,
    kMicrophoneIndex = 100, // the getters run to kMicrophoneEncodeQuality
    kMicrophoneActivityLevel = 101,
    kMicrophoneName = 102,
    kMicrophoneSilenceLevel = 103,
    kMicrophoneSilenceTimeout = 104,
    kMicrophoneRate = 105,
    kMicrophoneGain = 106,
    kMicrophoneUseEchoSuppression = 107,
    kMicrophoneMuted = 108,
    kMicrophoneCodec = 109,
    kMicrophoneFramesPerPacket = 110,
    kMicrophoneEncodeQuality = 111,
    kMicrophoneGet = 200,
    kMicrophoneNames = 201,
};

// Every write of a native property: nothing happens.
constexpr uint32_t kNoSetter = 1000;

void cameraNativeDispatch(LegacyNativeCall& call);
void microphoneNativeDispatch(LegacyNativeCall& call);

// The legacy object of a new instance: the global class's prototype
// (className), the kind, the instance as native data, and the class's
// native properties on the prototype the first time. Held once.
LegacyScriptObject* makeCameraObject(CorePlayer* player, CameraInstance* instance);
LegacyScriptObject* makeMicrophoneObject(CorePlayer* player, MicrophoneInstance* instance);
// The instance lets its object go: it stands for nothing any more.
void releaseCaptureObject(LegacyScriptObject* object);

// Legacy content calls the object's "onActivity" with the new state;
// newer content hears the script object's event instead.
bool isLegacyContent(CorePlayer* player);
void callOnActivity(CorePlayer* player, LegacyScriptObject* object, bool active);
bool hasOnActivity(LegacyScriptObject* object);

// The rows 2102 and 2104 of the legacy native table (start-up).
void install();

} // namespace legacycapture
