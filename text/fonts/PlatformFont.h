// text/fonts/PlatformFont.h
//
// Platform fonts: installed fonts read by name through the host's system
// font service, as a FontFileAccessor of kind 1 that fontOpen takes like a
// font file in memory. The accessor holds the font's name and tag list and
// a cache of the tables fetched so far; the system font itself is made
// again by name whenever a table is first needed.
//
// The name is a match key for the service and nothing else: it is never
// used as a path.
#pragma once

#include "text/fonts/FontTable.h"

struct SystemFont;

namespace fontengine {

struct FontInstance;

// A platform font name: UTF-16 characters with their count, and the style.
struct PlatformFontName {
    const char16_t* characters;
    uint32_t length;
    uint32_t bold;
    uint32_t italic;
};

// The codes of the platform-font modules, as they are known.
inline constexpr uint32_t kPlatformFontNameConversion = 0xEF3C10;
inline constexpr uint32_t kPlatformFontNotFound = 0xF53C10;
inline constexpr uint32_t kPlatformFontNoOutlines = 0x10E3C07;
inline constexpr uint32_t kPlatformFontNotRecreated = 0x303C10;
inline constexpr uint32_t kPlatformFontNoMemory = 0x1153C01;
inline constexpr uint32_t kPlatformFontCacheNoMemory = 0x563C01;

struct PlatformTableNode;

struct PlatformFontAccessor {
    FontFileAccessor base;
    FontAllocator* allocator;
    char* name; // UTF-8, zero-terminated
    uint32_t nameLength;
    uint32_t* tags;
    uint32_t tagCount;
    PlatformTableNode* cache;
};

// Null, with the code in status, when the name cannot be converted, the
// service knows no such font, or the font has neither 'glyf' nor 'CFF '.
FontFileAccessor* platformFontCreateAccessor(
    FontAllocator* allocator, FontStatus* status, const PlatformFontName* name);
// A new system font for drawing an instance opened over a platform-font
// accessor (the caller releases it); null for any other instance.
SystemFont* platformFontGetSystemFont(FontInstance* font);

} // namespace fontengine
