// text/fonts/FamilyNameMap.cpp
#include "text/fonts/FamilyNameMap.h"

#include <cstring>

namespace fontengine {

// Turns a family name plus bold and italic flags into a PostScript face name, falling back to the
// caller's own name when nothing matches. platformFontMapName narrows a UTF-16 name to ASCII,
// searches the shared static table and widens the hit into the map's single buffer, so a result
// lasts only until the next successful mapping or the map's destruction.
const char* platformFontLookupFamily(const char* asciiName, uint32_t bold, uint32_t italic)
{
    uint32_t count = 0;
    const FamilyNames* table = familyNameTable(&count);
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        const int order = std::strcmp(table[mid].family, asciiName);
        if (order == 0)
            return table[mid].faces[(bold ? 1 : 0) + (italic ? 2 : 0)];
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

const char* platformFontLookupFamilyOrSelf(const char* asciiName, uint32_t bold, uint32_t italic)
{
    const char* variant = platformFontLookupFamily(asciiName, bold, italic);
    return variant ? variant : asciiName;
}

FamilyNameMap* platformFontCreateNameMap(FontAllocator* allocator, FontStatus* status)
{
    auto* map = allocator ? static_cast<FamilyNameMap*>(allocator->alloc(allocator, sizeof(FamilyNameMap)))
                          : nullptr;
    if (!map) {
        fontSetError(status, kNameMapNoMemory);
        return nullptr;
    }
    std::memset(map, 0, sizeof(*map));
    map->allocator = allocator;
    return map;
}

void platformFontDestroyNameMap(FamilyNameMap* map)
{
    if (map)
        map->allocator->free(map->allocator, map);
}

const PlatformFontName* platformFontMapName(FontStatus*, FamilyNameMap* map, const PlatformFontName* name)
{
    // The limit leaves room for the terminator: 31 characters fit the 32-byte array, 32 do not.
    if (!map || !name || name->length >= kMappedNameCapacity)
        return name;
    char ascii[kMappedNameCapacity];
    for (uint32_t i = 0; i < name->length; ++i) {
        // A zero would end the C string early, so Arial followed by a zero and more text would
        // wrongly match Arial; such names go back unmapped, like non-ASCII ones.
        if (name->characters[i] >= 128 || name->characters[i] == 0)
            return name;
        ascii[i] = char(name->characters[i]);
    }
    ascii[name->length] = 0;
    const char* variant = platformFontLookupFamily(ascii, name->bold, name->italic);
    if (!variant)
        return name;
    const size_t length = std::strlen(variant);
    for (size_t i = 0; i < length; ++i)
        map->buffer[i] = char16_t(uint8_t(variant[i]));
    map->mapped = { map->buffer, uint32_t(length), name->bold, name->italic };
    return &map->mapped;
}

} // namespace fontengine
