// text/fonts/FallbackIterator.h
//
// The walk of the fallback registry for one atom: the default list, then
// the script-class list and then the block-group list of its first
// character, each from the run's locale up through its parents to the
// root. The registry's owner opens the fonts by name; a font it cannot
// open is skipped.
#pragma once

#include "text/fonts/FallbackRegistry.h"

namespace fontengine {

// What the registry's owner (the text engine's font context) offers: a
// record whose first member opens a font by name, or gives null.
struct FallbackOwner {
    FontInstance* (*open)(FallbackOwner* owner, FontAllocator* allocator, uint32_t* error,
        const PlatformFontName* name, void* clientData);
};

struct FallbackIterator {
    FontAllocator* allocator;
    uint32_t* error;
    FallbackRegistry* registry;
    uint32_t listIndex; // the script class, then kScriptClassLists for the block group
    uint32_t blockGroup;
    const FallbackFont* font; // the next font to yield
    const LocaleRecord* startLocale;
    const LocaleRecord* locale; // the locale whose record is being walked
    bool defaultsDone;
    void* clientData;
};

// The block group of a character in the registry's block-group lists.
uint32_t fallbackBlockGroup(uint32_t character);

FallbackIterator* fallbackIteratorCreate(FallbackRegistry* registry, uint32_t scriptClass, uint32_t character,
    const LocaleRecord* locale, void* clientData, uint32_t* error);
bool fallbackIteratorHasNext(FallbackIterator* iterator);
// The next font opened by the owner; null when it could not be opened (the
// walk goes on) or when the walk is over.
FontInstance* fallbackIteratorNext(FallbackIterator* iterator);
void fallbackIteratorDestroy(FallbackIterator* iterator);

} // namespace fontengine
