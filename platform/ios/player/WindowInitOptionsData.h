// platform/ios/player/WindowInitOptionsData.h
//
// WindowInitOptionsData: the options a window is made from (the native data
// of NativeWindowInitOptions; the record is the player's, PlayerWindow.h),
// and the device's names of their values. Each
// name the device accepts is listed once with its value; reading a value
// back gives its name, and a type or render mode of no name reads as null
// (a system chrome of no name reads "standard").
#pragma once

#include <cstdint>

#include "player/core/platform/PlayerWindow.h"

enum class WindowOption : int32_t { Type, SystemChrome, RenderMode };

// The device's name of an option's value; null when it has none.
const char* windowOptionName(WindowOption option, int32_t value);
// The value of a name the device accepts for the option; false for any
// other name (the natives then throw ArgumentError 2004).
bool windowOptionValue(WindowOption option, const char* name, int32_t& value);
