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

} // namespace stageorientation
