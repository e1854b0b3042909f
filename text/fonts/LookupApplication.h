// text/fonts/LookupApplication.h
//
// Applies the lookups a request selects (LayoutTables.h) to a range of a
// GlyphBuffer: GSUB single, multiple, alternate, ligature, contextual and
// chained contextual substitutions, GPOS single, pair, cursive and mark
// adjustments with contextual and chained forms, and extension subtables of
// both. Reverse chaining substitution is not supported.
//
// The caller's gate decides, before anything changes, whether the features
// that asked for a lookup are enabled on the glyphs a match would touch.
// Each distinct lookup of a request runs once over the range, in lookup
// index order; coverage and class tables go through the font's decoded
// copies (LayoutTables.h), the rest is read in place. The records a
// lookup's ligatures remove wait for the end of the lookup (GlyphBuffer.h).
//
// Invariants: positions stay inside [rangeStart, rangeEnd), which moves
// with every change of the glyph count; every error ends up in the
// buffer's sticky error word.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct FontInstance;
struct FontTable;
struct GlyphBuffer;
struct GdefGlyphClassSummary;
struct OtDecodedCoverage;
struct OtLookupSelection;

// positions: the matched glyphs, ascending (for marks the base first).
// requestIndices: the caller's feature indices that share the lookup.
// Nonzero allows the application.
struct OtGate;
using OtGateFunction = int32_t (*)(OtGate* gate, GlyphBuffer* buffer, const int32_t* positions,
    int32_t positionCount, const int32_t* requestIndices, int32_t requestCount);
struct OtGate {
    OtGateFunction allow;
};

using OtStampTest = int32_t (*)(FontInstance* font);

// The GDEF reads of the skip test for one lookup flag and mark filtering
// set, done once a lookup: ready is 0 when a read failed or a table is not
// decoded, and the test then reads GDEF at each glyph, which reports it.
struct OtSkipTest {
    int32_t ready;
    uint32_t lookupFlag;
    uint32_t markFilteringSet;
    int32_t noMarkSets; // GDEF has no mark glyph sets
    const OtDecodedCoverage* markSet;
    const OtDecodedCoverage* markClasses; // null: every mark is of class 0
};

struct OtLookupContext {
    GlyphBuffer* buffer;
    OtGate* gate; // null: everything is allowed
    uint32_t tableTag;
    FontTable* table;
    FontStatus* status;
    FontTable* gdef; // null without GDEF
    GdefGlyphClassSummary* gdefSummary;
    // GDEF's glyph ClassDef decoded, when the font has one; null otherwise.
    const OtDecodedCoverage* glyphClasses;
    // A class pair subtable's two ClassDefs decoded, when the walk over its
    // lookup found them; null otherwise.
    const OtDecodedCoverage* pairClasses[2];
    // Kept for the callers that ask; chained rules match their backtrack in
    // the standard order for every font.
    OtStampTest stampTest;
    FontInstance* font;
    int32_t position;
    uint32_t coverageIndex;
    int32_t contextStart;
    int32_t contextEnd;
    int32_t rangeStart;
    int32_t rangeEnd;
    uint32_t subtable;
    uint32_t lookupFlag;
    uint32_t markFilteringSet; // 0xFFFF when the flag asks for none
    const int32_t* requestIndices;
    int32_t requestCount;
    FontAllocator* allocator;
    int32_t nesting; // depth of nested lookups
    int32_t growthLimit; // the count the range may reach through substitutions
    int64_t nestedBudget; // nested lookup applications left for this call
    OtSkipTest skip;
};

struct OtSubtableResult {
    int32_t applied;
    int32_t next;
    int32_t change;
};

constexpr uint32_t kLookupIgnoreMarks = 8;
constexpr uint32_t kLookupRightToLeft = 1;

// The GDEF class of glyph in the context's font; 0 without GDEF.
uint32_t otGlyphClass(const OtLookupContext* context, uint32_t glyph);
// The lookup-flag test of the glyph at position.
int32_t otIsSkipped(OtLookupContext* context, int32_t position);
OtSubtableResult otApplySubtable(OtLookupContext* context, uint32_t lookupType);
// Reads what the skip test needs of GDEF for the context's lookup flag and
// mark filtering set, once; the walk over each lookup calls it.
void otPrepareSkipTest(OtLookupContext* context);

// Returns the new end of the range; a missing argument or a tag other than
// GSUB and GPOS is FontErrorBadArgument, with end returned.
int32_t otApplyLookups(FontAllocator* allocator, FontStatus* status, GlyphBuffer* buffer, uint32_t tableTag,
    FontTable* table, FontTable* gdef, GdefGlyphClassSummary* gdefSummary, OtLookupSelection* selection,
    int32_t contextStart, int32_t contextEnd, int32_t first, int32_t end, OtGate* gate, OtStampTest stampTest,
    FontInstance* font);

// Resolves the script (DFLT when the tag is missing) and language system,
// collects the lookups of the non-zero tags and applies them over
// [first, end) with [contextStart, contextEnd) as the context. Errors go to
// the buffer; returns the new end.
int32_t fontApplyFeatures(FontInstance* font, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
    const uint32_t* featureTags, int32_t featureCount, GlyphBuffer* buffer, int32_t contextStart,
    int32_t contextEnd, int32_t first, int32_t end, OtGate* gate);

} // namespace fontengine
