// platform/ios/text/DeviceFontNames.h
//
// The runtime's generic device-font names ("_sans", "_serif",
// "_typewriter" and the Japanese ones, in Shift-JIS for content up to
// version 5 and in UTF-8 after) and the installed families they stand for.
#pragma once

// The family for a generic name (ASCII case ignored, first match wins);
// any other name comes back as it is.
const char* mapGenericDeviceFont(const char* name);
// The same for the text-block engine, where "_sans" is "Arial".
const char* mapGenericDeviceFontForEngine(const char* name);
