// text/fonts/FeatureShaping.h
//
// Turns a run of mapped glyphs (one font, size, language, script and
// level) into positioned glyphs through the font's GSUB and GPOS: the
// script and language tags, the feature list filtered by the run's format
// attributes, a gate on every lookup application that looks at the glyphs
// it would touch, default advances between substitution and positioning,
// and the kern table where GPOS has no kerning for the script.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct GlyphBuffer;

// Asks whether a feature is enabled on the matched glyphs (ascending).
using FeatureGateFunction
    = bool (*)(const GlyphBuffer* buffer, const int32_t* positions, int32_t count, uint32_t argument);

// Condition attributes of the run's attribute mask.
enum FeatureAttribute : uint8_t {
    AttributeNone = 0,
    AttributeCaseClass = 1,
    AttributeTitling,
    AttributeDigitCase,
    AttributeDigitWidth,
    AttributeSlashedZero,
    AttributeKerning,
    AttributeRequiredLigatures,
    AttributeCommonLigatures,
    AttributeDiscretionaryLigatures,
    AttributeHistoricalLigatures,
    AttributeVariantSet,
    AttributeKanaForms,
    AttributeWidthVariant,
    AttributeProportionalKana,
    AttributeProportionalAlternates,
    AttributeItalicForms,
};

struct FeatureEntry {
    uint32_t tag; // 0: removed
    FeatureGateFunction gate; // null: no gate
    uint8_t argument;
    uint8_t attribute;
    uint8_t value;
};

// The run's format attributes as two words of condition bits.
struct AttributeMask {
    uint32_t words[2];
};

AttributeMask featureAttributeMask(const GlyphBuffer* buffer, int32_t first, int32_t end);
bool featureConditionHolds(const AttributeMask& mask, uint8_t attribute, uint8_t value);

// The OpenType script tag of a script code; DFLT for codes without one.
uint32_t scriptTagOf(uint32_t scriptCode);
// The OpenType language tag of the record's locale, dflt without one.
uint32_t languageTagOf(const GlyphBuffer* buffer, int32_t index);

// Applies entries (tags 0 skipped) of one table through fontApplyFeatures
// with the shared gate; returns the new end.
int32_t applyFeatureEntries(GlyphBuffer* buffer, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
    const FeatureEntry* entries, int32_t count, int32_t first, int32_t end);

// The common lists plus a shaper's own entries (appended unfiltered).
int32_t shapeWithFeatures(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution,
    uint32_t scriptTag, const FeatureEntry* extraSubstitution, int32_t extraSubstitutionCount,
    const FeatureEntry* extraPositioning, int32_t extraPositioningCount);

// Gates shared with the script shapers: every matched glyph has the shape
// class argument; every join of the span is plain (ligature bits 3).
bool gateShapeClassIs(const GlyphBuffer* buffer, const int32_t* positions, int32_t count, uint32_t argument);

constexpr int32_t kMaxExtraSubstitution = 7;
constexpr int32_t kMaxExtraPositioning = 3;

} // namespace fontengine
