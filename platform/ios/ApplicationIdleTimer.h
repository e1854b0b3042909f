// platform/ios/ApplicationIdleTimer.h
//
// ApplicationIdleTimer: the application's idle-timer switch. While it is
// disabled the device keeps its screen on; the host is told of every change
// (its window holds the screen saver off).
#pragma once

#include <functional>

namespace ApplicationIdleTimer {

bool disabled();
void setDisabled(bool disabled);
// Told each new state; null stops telling.
void setObserver(std::function<void(bool disabled)> observer);

} // namespace ApplicationIdleTimer
