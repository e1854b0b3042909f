// platform/ios/fonts/SystemFontService.h
//
// The system font service: an installed font found by its PostScript or
// full name, its table tags and its table bytes. It stands in for the
// device's font service over fontconfig.
//
// A name is only ever a match key: it is first mapped through the alias
// table (the platform's font names to the fonts Debian ships), then matched
// exactly against the installed fonts' PostScript and full names. It is
// never opened as a path, and a font the configuration would substitute for
// a missing one counts as no font, so callers' fallback chains go on.
//
// Plain C style (the font engine calls it): no exceptions, null or 0 on
// failure. Objects are counted and released by their owners; a font and
// the tables copied from it are independent of each other.
#pragma once

#include <cstddef>
#include <cstdint>

struct SystemFont;
struct SystemFontTable;

// A new reference to the installed font of that name (UTF-8), or null.
SystemFont* systemFontCreate(const char* name, size_t length);
void systemFontRelease(SystemFont* font);
// The font's table tags in directory order; returns how many it has (which
// may exceed capacity; only capacity are written).
uint32_t systemFontTableTags(SystemFont* font, uint32_t* tags, uint32_t capacity);
// The bytes of one table (null when the font has none or they cannot be
// read); release the copy when done.
SystemFontTable* systemFontCopyTable(SystemFont* font, uint32_t tag);
const uint8_t* systemFontTableBytes(const SystemFontTable* table);
size_t systemFontTableLength(const SystemFontTable* table);
void systemFontTableRelease(SystemFontTable* table);

// The name the look-up matches for a platform name: its alias, or the
// name itself.
const char* systemFontAliasOf(const char* name, size_t length);
// Calls visit with each installed font family's name (UTF-8) once, in
// byte order, skipping hidden names (those beginning with '.'); returns
// how many it visited.
uint32_t systemFontFamilies(void (*visit)(const char* family, void* context), void* context);
// Makes the font file at path (the application bundle's own fonts) one of
// the installed fonts for the rest of the process; false when fontconfig
// cannot read it.
bool systemFontAddAppFont(const char* path);
// Look-ups so far that asked fontconfig (tests show what a cache saved).
uint64_t systemFontLookupCount();
