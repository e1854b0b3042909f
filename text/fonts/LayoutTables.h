// text/fonts/LayoutTables.h
//
// The common structures of the GSUB, GPOS and GDEF tables: script and
// language systems, features, lookup lists, Coverage and ClassDef tables,
// GDEF glyph classes and ligature carets. A request (feature tags for one
// script and language) becomes the ordered list of lookups to apply.
// Missing scripts, languages, features or offsets are no errors: they give
// empty results. Every read goes through the font's table readers, with
// offsets from the start of the table.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct FontInstance;
struct FontTable;

constexpr uint32_t kNotCovered = 0xFFFF;

enum GdefGlyphClass : int32_t {
    GdefBase = 1,
    GdefLigature = 2,
    GdefMark = 3,
    GdefComponent = 4,
};

struct OtFeatureEntry {
    uint32_t tag; // 0 when the feature index was out of range
    uint16_t lookupCount;
    uint16_t* lookups; // ascending; null when lookupCount is 0
};

struct OtLanguageSystem {
    uint32_t lookupListOffset;
    uint32_t scriptTag;
    uint32_t languageTag;
    uint16_t featureCount;
    OtFeatureEntry* features;
    FontAllocator* allocator;
};

// Lookups in ascending lookup index order; a lookup that several requested
// features name is listed once per feature, in request order.
struct OtLookupSelection {
    int32_t count;
    uint32_t* lookupOffsets; // from the table's start
    int32_t* requestIndices; // which requested feature each came from
    FontAllocator* allocator;
};

// The first range of a format 2 GlyphClassDef: answers most class queries
// without a search.
struct GdefGlyphClassSummary {
    FontAllocator* allocator;
    uint32_t firstGlyph;
    uint32_t lastGlyph;
    uint32_t glyphClass;
};

uint32_t otCoverageIndex(FontTable* table, FontStatus* status, uint32_t glyph, uint32_t coverage);

// A Coverage table decoded into native order, searched exactly as the table
// would be, so its answers are otCoverageIndex's. Decoded coverages are made
// on first use and kept with the font (like its toolchain stamp) until
// fontClose; one the table cannot hold whole, or of an unknown format, is
// not decoded and its queries read the table as before.
// A ClassDef table is decoded the same way, with otClassOf's answers.
struct OtDecodedCoverage {
    // Coverage 1: glyphs; 2: ranges (first, last, start index). ClassDef
    // 1: the classes from glyph lowest on; 2: ranges (first, last, class).
    uint32_t format;
    uint32_t count;
    uint32_t lowest; // no glyph outside [lowest, highest] is covered
    uint32_t highest;
    // GDEF's ClassDef of ranges: the search's answer for each glyph from
    // lowest on, when every class fits a byte; null otherwise.
    const uint8_t* direct;
    // A Coverage table's search answer (kNotCovered included) for each
    // glyph from lowest on, when the span is small beside the table;
    // null otherwise.
    const uint16_t* directIndex;
    uint16_t items[1];
};
struct OtCoverageCache;

// The decoded coverage at offset coverage of table (one of the font's
// layout tables), or null when it cannot be decoded (or memory ran out).
const OtDecodedCoverage* otDecodedCoverage(FontInstance* font, FontTable* table, uint32_t coverage);
uint32_t otSearchCoverage(const OtDecodedCoverage* decoded, uint32_t glyph);
// Inline: a lookup asks at nearly every glyph.
inline uint32_t otDecodedCoverageIndex(const OtDecodedCoverage* d, FontStatus* status, uint32_t glyph)
{
    // The table's search stops at once on a failed status word.
    if (glyph < d->lowest || glyph > d->highest || fontFailed(status))
        return kNotCovered;
    return d->directIndex ? d->directIndex[glyph - d->lowest] : otSearchCoverage(d, glyph);
}
// otCoverageIndex through the font's decoded coverages; font may be null.
uint32_t otFontCoverageIndex(
    FontInstance* font, FontTable* table, FontStatus* status, uint32_t glyph, uint32_t coverage);
// The decoded ClassDef at offset classDef of table, or null as above.
const OtDecodedCoverage* otDecodedClassDef(FontInstance* font, FontTable* table, uint32_t classDef);
uint32_t otSearchClassRanges(const OtDecodedCoverage* decoded, uint32_t glyph);
// Inline: GDEF's classes are asked at nearly every glyph of every lookup.
inline uint32_t otDecodedClassOf(const OtDecodedCoverage* d, FontStatus* status, uint32_t glyph)
{
    if (glyph < d->lowest || glyph > d->highest)
        return 0;
    if (d->format == 1)
        return d->items[glyph - d->lowest];
    // The table's search stops at once on a failed status word.
    if (fontFailed(status))
        return 0;
    return d->direct ? d->direct[glyph - d->lowest] : otSearchClassRanges(d, glyph);
}
// otClassOf through the font's decoded ClassDef tables; font may be null.
uint32_t otFontClassOf(
    FontInstance* font, FontTable* table, FontStatus* status, uint32_t glyph, uint32_t classDef);
// The GDEF class of glyph in the font (the summary first); 0 without GDEF.
uint32_t otFontGlyphClass(FontInstance* font, FontTable* gdef, FontStatus* status, uint32_t glyph);
void otCoverageCacheDestroy(OtCoverageCache* cache);
uint32_t otClassOf(FontTable* table, FontStatus* status, uint32_t glyph, uint32_t classDef);
// The GDEF class of glyph in font (the summary first); 0 without GDEF.
uint32_t otGlyphClass(FontInstance* font, FontStatus* status, uint32_t glyph);
int32_t otScriptExists(FontAllocator* allocator, FontStatus* status, FontTable* table, uint32_t script);
// The Script table's offset from the ScriptList; with allowDefault the last
// "DFLT" record when the tag is absent; 0 when none.
uint32_t otFindScript(
    FontTable* table, FontStatus* status, uint32_t scriptList, uint32_t tag, int32_t allowDefault);
int32_t otFindFeature(FontTable* table, FontStatus* status, uint32_t featureList, uint32_t tag);

OtLanguageSystem* otOpenLanguageSystem(FontAllocator* allocator, FontStatus* status, FontTable* table,
    uint32_t script, uint32_t language, int32_t addVert);
void otCloseLanguageSystem(OtLanguageSystem* system);
OtLookupSelection* otCollectLookups(FontAllocator* allocator, FontStatus* status, FontTable* table,
    OtLanguageSystem* system, const uint32_t* tags, int32_t count);
void otFreeLookupSelection(OtLookupSelection* selection);
int32_t otHasLookups(FontAllocator* allocator, FontStatus* status, OtLookupSelection* selection);

GdefGlyphClassSummary* gdefSummaryCreate(FontAllocator* allocator, FontStatus* status, FontTable* gdef);
void gdefSummaryDestroy(GdefGlyphClassSummary* summary);
// Number of carets (written only when capacity allows), -1 on error.
int32_t otLigatureCarets(
    FontStatus* status, FontTable* gdef, uint32_t glyph, int32_t* values, int32_t capacity);

int32_t fontHasScript(FontStatus* status, FontInstance* font, int32_t gsub, uint32_t script);
int32_t fontHasFeatureLookups(FontInstance* font, FontStatus* status, uint32_t tableTag, uint32_t script,
    uint32_t language, const uint32_t* tags, int32_t count);
int32_t fontGetLigatureCarets(
    FontStatus* status, FontInstance* font, uint32_t glyph, int32_t* values, int32_t capacity);

} // namespace fontengine
