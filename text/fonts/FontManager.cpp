// text/fonts/FontManager.cpp
#include "text/fonts/FontManager.h"

#include "text/fonts/FontInstance.h"

#include <cstring>

namespace fontengine {

namespace {

// Keeps a singly linked list of open fonts, each entry holding its own copy of the mapped name,
// the style flags, the file accessor and the instance. Opening maps the requested name first,
// searches the list under the mapped name, and on a miss builds accessor, instance and entry in
// that order, undoing the finished steps when one fails. Flushing leaves the instances open;
// destruction closes them.
bool sameName(const FontCacheEntry* entry, const PlatformFontName* name)
{
    // Flags are compared as raw numbers, so 1 and 2 count as different styles. A zero length skips
    // memcmp, because an empty name may come with a null characters pointer.
    return entry->length == name->length && entry->bold == name->bold && entry->italic == name->italic
        && (name->length == 0
            || std::memcmp(entry->characters, name->characters, sizeof(char16_t) * name->length) == 0);
}

void freeEntry(FontAllocator* allocator, FontCacheEntry* entry)
{
    // The instance was opened over the accessor, so it is closed before the accessor is destroyed.
    fontClose(entry->font);
    if (entry->accessor)
        entry->accessor->destroy(entry->accessor);
    allocator->free(allocator, entry->characters);
    allocator->free(allocator, entry);
}

} // namespace

FontManager* fontManagerCreate(FontAllocator* allocator, FontStatus* status)
{
    auto* manager
        = allocator ? static_cast<FontManager*>(allocator->alloc(allocator, sizeof(FontManager))) : nullptr;
    if (!manager) {
        fontSetError(status, kFontManagerNoMemory);
        return nullptr;
    }
    std::memset(manager, 0, sizeof(*manager));
    manager->allocator = allocator;
    manager->nameMap = platformFontCreateNameMap(allocator, status);
    if (!manager->nameMap) {
        allocator->free(allocator, manager);
        return nullptr;
    }
    return manager;
}

FontInstance* fontManagerOpen(FontStatus* status, FontManager* manager, const PlatformFontName* name)
{
    // An empty name with null characters passes; null characters with a nonzero length do not.
    if (!manager || !name || (!name->characters && name->length)) {
        fontSetError(status, kPlatformFontNameConversion);
        return nullptr;
    }
    const PlatformFontName* mapped = platformFontMapName(status, manager->nameMap, name);
    for (FontCacheEntry* entry = manager->cache; entry; entry = entry->next)
        if (sameName(entry, mapped))
            return entry->font;
    FontAllocator* allocator = manager->allocator;
    FontFileAccessor* accessor = platformFontCreateAccessor(allocator, status, mapped);
    if (!accessor)
        return nullptr;
    const FontOpenOptions options = { mapped->bold, mapped->italic };
    FontInstance* font = fontOpen(allocator, status, accessor, 0, &options);
    if (fontFailed(status) || !font) {
        fontClose(font);
        accessor->destroy(accessor);
        return nullptr;
    }
    auto* entry = static_cast<FontCacheEntry*>(allocator->alloc(allocator, sizeof(FontCacheEntry)));
    if (!entry) {
        fontSetError(status, kFontManagerEntryNoMemory);
        fontClose(font);
        accessor->destroy(accessor);
        return nullptr;
    }
    std::memset(entry, 0, sizeof(*entry));
    entry->accessor = accessor;
    entry->font = font;
    // The extra unit keeps the request above zero bytes when the mapped name is empty. It is never
    // written: length alone bounds the name.
    entry->characters
        = static_cast<char16_t*>(allocator->alloc(allocator, sizeof(char16_t) * (mapped->length + 1)));
    if (!entry->characters) {
        fontSetError(status, kFontManagerNameNoMemory);
        freeEntry(allocator, entry);
        return nullptr;
    }
    if (mapped->length)
        std::memcpy(entry->characters, mapped->characters, sizeof(char16_t) * mapped->length);
    entry->length = mapped->length;
    entry->bold = mapped->bold;
    entry->italic = mapped->italic;
    // The entry is linked only once it is complete, so a failed open leaves no partial entry in
    // the list.
    entry->next = manager->cache;
    manager->cache = entry;
    return font;
}

void fontManagerFlushCaches(FontManager* manager)
{
    if (!manager)
        return;
    for (FontCacheEntry* entry = manager->cache; entry; entry = entry->next)
        fontPurgeTables(entry->font);
}

void fontManagerDestroy(FontManager* manager)
{
    if (!manager)
        return;
    FontAllocator* allocator = manager->allocator;
    for (FontCacheEntry* entry = manager->cache; entry;) {
        // next is read before freeEntry gives back the memory that holds it.
        FontCacheEntry* next = entry->next;
        freeEntry(allocator, entry);
        entry = next;
    }
    platformFontDestroyNameMap(manager->nameMap);
    allocator->free(allocator, manager);
}

} // namespace fontengine
