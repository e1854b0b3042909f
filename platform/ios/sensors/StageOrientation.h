// platform/ios/sensors/StageOrientation.h
//
// The stage orientation as the accelerometer source corrects for it: 1
// "default", 2 "upsideDown", 3 "rotatedRight", 4 "rotatedLeft", 0 any other
// name, and 1 when no player (no reader) exists yet. The host registers the
// reader of its current stage's orientation; a view rotation is announced
// with postViewDidRotate, and each observer re-reads the code.
#pragma once

#include <cstdint>
#include <functional>

namespace stageorientation {

uint32_t codeOf(const char* orientationName);
// The current stage's orientation name; null: no stage yet.
using Reader = const char* (*)();
void setReader(Reader reader);
uint32_t currentCode();

// Observers are keyed by their owner; main thread only.
void addObserver(const void* owner, std::function<void()> onRotate);
void removeObserver(const void* owner);
void postViewDidRotate();

// The device's own orientation (1 portrait, 2 upside down, 3 landscape
// left, 4 landscape right, other values face up, face down or unknown),
// which the rotation source corrects for; 0 until the host registers its
// reader.
using DeviceReader = int64_t (*)();
void setDeviceReader(DeviceReader reader);
int64_t deviceOrientation();

} // namespace stageorientation
