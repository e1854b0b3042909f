// platform/ios/player/WindowInitOptionsData.h
//
// WindowInitOptionsData: the options a window is made from (the native data
// of NativeWindowInitOptions), and the device's names of their values. Each
// name the device accepts is listed once with its value; reading a value
// back gives its name, and a type or render mode of no name reads as null
// (a system chrome of no name reads "standard").
#pragma once

#include <cstdint>

struct WindowInitOptionsData {
    int32_t type = 0; // 0 normal, 1 lightweight, 2 utility, 3 modal
    int32_t systemChrome = 0; // 0 standard, 1 alternate, 2 utility, 3 none
    int32_t renderMode = 0; // 0 auto, 1 cpu, 2 gpu, 3 direct
    bool transparent = false;
    bool minimizable = true;
    bool maximizable = true;
    bool resizable = true;
};

enum class WindowOption : int32_t { Type, SystemChrome, RenderMode };

// The device's name of an option's value; null when it has none.
const char* windowOptionName(WindowOption option, int32_t value);
// The value of a name the device accepts for the option; false for any
// other name (the natives then throw ArgumentError 2004).
bool windowOptionValue(WindowOption option, const char* name, int32_t& value);
