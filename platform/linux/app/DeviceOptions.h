// platform/linux/app/DeviceOptions.h: the main program's device: the model
// the shell stands in for (--machine, what "hw.machine" and uname answer),
// its screen in points with the scale (--screen WxH@S) and its system
// version (--system-version). The idiom follows the model: an "iPad" is a
// tablet, anything else a phone. Without them: the tablet "iPad4,1",
// 1024x768@2, "9.3".
#pragma once

#include <string>

struct DeviceDescription;

// The values of the three options (rows of main.cpp's option table) into
// device; false with error for a bad one.
bool setDeviceMachine(DeviceDescription& device, const char* value, std::string& error);
bool setDeviceScreen(DeviceDescription& device, const char* value, std::string& error);
bool setDeviceSystemVersion(DeviceDescription& device, const char* value, std::string& error);
