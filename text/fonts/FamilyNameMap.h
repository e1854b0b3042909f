// text/fonts/FamilyNameMap.h
//
// The family-name map: a family name and style to the device's PostScript
// name of that face (FamilyNames.cpp holds the table, sorted by family).
// Only names shorter than 32 characters, all ASCII, are looked up, by a
// case-sensitive binary search; a style the family lacks maps to nothing.
#pragma once

#include "text/fonts/PlatformFont.h"

namespace fontengine {

inline constexpr uint32_t kNameMapNoMemory = 0x243D01;
inline constexpr uint32_t kMappedNameCapacity = 32;

struct FamilyNameMap {
    FontAllocator* allocator;
    char16_t buffer[kMappedNameCapacity];
    PlatformFontName mapped;
};

FamilyNameMap* platformFontCreateNameMap(FontAllocator* allocator, FontStatus* status);
void platformFontDestroyNameMap(FamilyNameMap* map);
// The variant's PostScript name (in the map's buffer, the same flags), or
// name itself when there is none.
const PlatformFontName* platformFontMapName(
    FontStatus* status, FamilyNameMap* map, const PlatformFontName* name);
// The variant for an ASCII family name, or null.
const char* platformFontLookupFamily(const char* asciiName, uint32_t bold, uint32_t italic);
const char* platformFontLookupFamilyOrSelf(const char* asciiName, uint32_t bold, uint32_t italic);

// The table itself: each family with its regular, bold, italic and bold
// italic PostScript names (null where the family has no such face).
struct FamilyNames {
    const char* family;
    const char* faces[4];
};
const FamilyNames* familyNameTable(uint32_t* count);

} // namespace fontengine
