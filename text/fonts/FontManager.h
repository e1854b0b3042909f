// text/fonts/FontManager.h
//
// The font manager: opens each platform font once per name and style and
// keeps the open FontInstance. A name is first mapped through the family
// map (a family and style to the face's PostScript name); an instance is
// cached under the mapped name and the style flags, so a second open of the
// same name and style asks the system font service nothing.
//
// The text engine makes one manager per font context and destroys it at
// shutdown; instances live until then.
#pragma once

#include "text/fonts/FamilyNameMap.h"

namespace fontengine {

struct FontInstance;

inline constexpr uint32_t kFontManagerNoMemory = 0x251C01;
inline constexpr uint32_t kFontManagerEntryNoMemory = 0x641C01;
inline constexpr uint32_t kFontManagerNameNoMemory = 0x6F1C01;

struct FontCacheEntry {
    char16_t* characters;
    uint32_t length;
    uint32_t bold;
    uint32_t italic;
    FontFileAccessor* accessor;
    FontInstance* font;
    FontCacheEntry* next;
};

struct FontManager {
    FontAllocator* allocator;
    FamilyNameMap* nameMap;
    FontCacheEntry* cache;
};

FontManager* fontManagerCreate(FontAllocator* allocator, FontStatus* status);
// The instance of the named platform font in that style, opened on first
// use; null (the code in status) when there is none. The manager owns it.
FontInstance* fontManagerOpen(FontStatus* status, FontManager* manager, const PlatformFontName* name);
// Gives back the table bytes every cached instance fetched.
void fontManagerFlushCaches(FontManager* manager);
void fontManagerDestroy(FontManager* manager);

} // namespace fontengine
