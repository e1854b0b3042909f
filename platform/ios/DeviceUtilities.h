// platform/ios/DeviceUtilities.h
//
// Small facts the player asks of the device: whether a text begins with a
// mounted volume's name (the player's classification of URLs), a 60 Hz
// tick count, and random bytes for the names of the local store's and the
// cache's folders and for group specifiers.
#pragma once

#include <cstddef>
#include <cstdint>

// True when text begins with the name of an entry of volumesDirectory
// (other than those beginning with '.'), letters compared without regard
// to ASCII case; false when the directory cannot be read.
bool beginsWithVolumeName(const char* text, const char* volumesDirectory = "/Volumes/");
// The monotonic clock in sixtieths of a second, cut to 32 bits.
uint32_t tickCount60();
// length bytes from the system's random source; true.
bool fillRandomBytes(uint8_t* buffer, size_t length);
