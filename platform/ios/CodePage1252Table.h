// platform/ios/CodePage1252Table.h
//
// Code page 1252 (conversion kinds 3 and 5, and kind 6 with the flag): the
// same characters as Latin-1 except for 0x80 to 0x9F, which this table maps.
// The five bytes the code page leaves unassigned keep their own value.
#pragma once

// The character of byte 0x80 + i.
extern const char16_t kCodePage1252Controls[32];
