// player/core/legacy/LegacyConversions.h: conversions of the older script
// generation that need no player.
#pragma once

#include <cstdint>

// NaN and the infinities give 0; otherwise the integer part toward zero,
// reduced modulo 2^32 (negative values counted up from 2^32).
uint32_t toUint32(double value);
// A text that reads as a number (leniently) is true when that number is not
// 0; otherwise "true" and "yes" in any ASCII case are true, the rest false.
bool textToBoolean(const char* text);
