// text/fonts/FallbackRegistry.h
//
// The fallback registry: which platform fonts to try for characters the
// requested font cannot show, by script class (126 lists) and by Unicode
// block group (97 lists), each list holding locale records (newest first)
// with their fonts (in the order registered), plus a default list.
//
// A walk for a character of script class s and block group g in a run of
// locale L tries the default list, then the fonts of the first record of
// list s whose locale is L, then those of each parent of L in turn (up to
// the root record), then the same over list g. Locales are entries of the
// locale table (Locale.h), compared by identity; the root is its default
// entry.
#pragma once

#include "text/fonts/Locale.h"
#include "text/fonts/PlatformFont.h"

namespace fontengine {

inline constexpr uint32_t kFallbackNoMemory = 0x10D3601;
inline constexpr uint32_t kFallbackFontNoMemory = 0x1283601;
inline constexpr uint32_t kFallbackLocaleNoMemory = 0x1483601;
inline constexpr uint32_t kScriptClassLists = 126;
inline constexpr uint32_t kBlockGroupLists = 97;

struct FallbackFont {
    PlatformFontName name; // the characters stay the registrant's
    FallbackFont* next;
};

struct FallbackLocale {
    const LocaleRecord* locale;
    FallbackFont* fonts;
    FallbackLocale* next;
};

struct FallbackRegistry {
    FontStatus status;
    FontAllocator* allocator;
    void* owner; // the text engine's font context, which opens the fonts
    FallbackFont* defaults;
    FallbackLocale* scripts[kScriptClassLists];
    FallbackLocale* blockGroups[kBlockGroupLists];
};

FallbackRegistry* fallbackCreate(FontAllocator* allocator, FontStatus* status, void* owner);
void fallbackDestroy(FallbackRegistry* registry);
// The same, handing every registered font name to releaseName first (for
// registrants whose name characters the registry is to give back).
using FallbackReleaseName = void (*)(const PlatformFontName* name);
void fallbackDestroy(FallbackRegistry* registry, FallbackReleaseName releaseName);
// Appends a node for fontName to list and returns the list (its new head
// when it was empty); on failure the list is unchanged and the registry's
// status holds the code.
FallbackFont* fallbackAppendFont(
    FallbackRegistry* registry, FallbackFont* list, const PlatformFontName* fontName);
// Classes above 125 (groups above 96) are ignored.
void fallbackAddForScript(FallbackRegistry* registry, uint32_t scriptClass, const LocaleRecord* locale,
    const PlatformFontName* fontName);
void fallbackAddForBlockGroup(FallbackRegistry* registry, uint32_t blockGroup, const LocaleRecord* locale,
    const PlatformFontName* fontName);
// The built-in chains, registered once after creation.
void fallbackInstallDefaults(FallbackRegistry* registry);

} // namespace fontengine
