// platform/ios/MacRomanTable.h
//
// The system code page behind the player's code-page setting (conversion
// kind 6 without the flag, and kind 4): bytes below 0x80 are ASCII, the
// upper half maps through this table.
#pragma once

// The character of byte 0x80 + i.
extern const char16_t kMacRomanUpperHalf[128];
