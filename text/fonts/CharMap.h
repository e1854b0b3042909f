// text/fonts/CharMap.h
//
// The cmap table: its directory of encoding records, the lookup of one
// opened subtable (formats 0, 2, 4, 6, 8, 10 and 12), and the glyphs of
// Unicode variation sequences (format 14).
//
// An opened subtable locks its bytes in the cmap reader once and reads them
// through a memory FontTable over that span, so a lookup costs bounds checks
// but no fetch, and a subtable can never be read past its declared length.
// The binary searches of formats 4 and 12 start in a window chosen by the
// code: lowHint and midHint are the last segments (groups) that start at or
// below 127 and 255, so codes below 256 search only the few segments that
// can hold them.
#pragma once

#include "text/fonts/FontTable.h"

namespace fontengine {

struct CharMapRecord {
    uint32_t offset; // of the subtable, from the start of cmap
    uint32_t format;
};

struct CharMap {
    FontAllocator* allocator;
    FontTable* table; // owned by the FontInstance
    uint32_t recordCount;
    CharMapRecord* records;
};

struct CharMapSubtable;
// A glyph ID, 0 when the code is unmapped or a read fails.
using CharMapLookup = uint32_t (*)(CharMapSubtable* subtable, FontStatus* status, uint32_t code);

struct CharMapSubtable {
    CharMapLookup lookup;
    FontTableSpan span;
    FontTable* bytes; // a memory reader over span (lookups read span in place)
    // By format. 4: segCount, lowHint, midHint. 6: firstCode, entryCount.
    // 8: nGroups. 10: startCharCode, numChars. 12: nGroups, lowHint, midHint.
    uint32_t first;
    uint32_t second;
    uint32_t third;
};

// Answers 0 to end a walk. isDefault is 1 for a sequence that takes the
// base character's own glyph.
using CharMapVariantCallback
    = int32_t (*)(uint32_t selector, uint32_t glyph, int32_t isDefault, void* context);

struct VariationSubtable;
using CharMapVariantGlyphOp = uint32_t (*)(VariationSubtable* variations, FontStatus* status,
    CharMapSubtable* baseSubtable, uint32_t code, uint32_t selector);
using CharMapEnumerateVariantsOp = void (*)(VariationSubtable* variations, FontStatus* status,
    CharMapSubtable* baseSubtable, uint32_t code, CharMapVariantCallback callback, void* context);

struct VariationSubtable {
    CharMapVariantGlyphOp variantGlyph;
    CharMapEnumerateVariantsOp enumerateVariants;
    FontTableSpan span;
    FontTable* bytes;
};

CharMap* charMapCreate(FontAllocator* allocator, FontStatus* status, FontTable* cmap);
void charMapDestroy(CharMap* map);
// The index of the last record for (platformID, encodingID), or -1. The
// outs, when given, get the platform and encoding found.
int32_t charMapFindEncoding(CharMap* map, FontStatus* status, uint32_t platformID, uint32_t encodingID,
    uint32_t* foundPlatform = nullptr, uint32_t* foundEncoding = nullptr);
// Null without an error for a subtable of length 0.
CharMapSubtable* charMapOpenSubtable(CharMap* map, FontStatus* status, int32_t index);
void charMapCloseSubtable(CharMap* map, CharMapSubtable* subtable);
// Null without an error when the record's subtable is not format 14.
VariationSubtable* charMapOpenVariations(CharMap* map, FontStatus* status, int32_t index);
void charMapCloseVariations(CharMap* map, VariationSubtable* variations);

uint32_t charMapVariantGlyph(VariationSubtable* variations, FontStatus* status, CharMapSubtable* baseSubtable,
    uint32_t code, uint32_t selector);
// Reports every selector record that lists code: its default ranges first
// (with the base glyph), then its non-default mappings.
void charMapEnumerateVariants(VariationSubtable* variations, FontStatus* status,
    CharMapSubtable* baseSubtable, uint32_t code, CharMapVariantCallback callback, void* context);

// The lookup of each format, as the subtable's lookup operation.
extern const CharMapLookup charMapLookupFormat0;
extern const CharMapLookup charMapLookupFormat2;
extern const CharMapLookup charMapLookupFormat4;
extern const CharMapLookup charMapLookupFormat6;
extern const CharMapLookup charMapLookupFormat8;
extern const CharMapLookup charMapLookupFormat10;
extern const CharMapLookup charMapLookupFormat12;

} // namespace fontengine
