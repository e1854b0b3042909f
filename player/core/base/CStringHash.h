// player/core/base/CStringHash.h
//
// hashCString: the player's hash of a NUL-terminated byte string, for tables
// keyed by names (the text editor's commands). Per byte b:
// hash = b xor T[b] xor (hash rotated left by 4), T a fixed table of 256
// words; case matters.
#pragma once

#include <cstdint>

uint32_t hashCString(const char* text);
// The table T (256 entries).
const uint32_t* cStringHashTable();
