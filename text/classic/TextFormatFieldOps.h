// text/classic/TextFormatFieldOps.h
//
// The operations between a text-format record (script units, every property
// possibly unspecified) and a field's character and paragraph formats
// (twips, interned). Reading converts the field's formats to the record's
// units; applying changes only what the record specifies.
#pragma once

#include <cstdint>

class RichEdit;
struct ECharFormat;
struct EParaFormat;
struct TextFormatRecord;

// Sizes above 127 points are kept only for content that allows large fonts
// (the caller knows: the running code's compatibility record, or the
// content's version when no script VM runs).
struct TextFormatApplyRules {
    bool largeFonts = false;
};

// Every property but display, from the formats new text would get.
void fillFromDefault(TextFormatRecord& record, RichEdit& field);
// The merged formats of [begin, end) held to the text: a property keeps the
// first value seen and becomes unspecified at the first different one. An
// empty range leaves the record as it is.
void fillFromRange(TextFormatRecord& record, RichEdit& field, int64_t begin, int64_t end);
// The specified properties applied to a pair of formats (a style the HTML
// import applies to the formats it is reading with).
void applyToFormats(const TextFormatRecord& record, ECharFormat& charFormat, EParaFormat& paraFormat,
    int version, TextFormatApplyRules rules);
// The specified properties applied to the formats new text gets.
void applyToDefault(const TextFormatRecord& record, RichEdit& field, TextFormatApplyRules rules);
// The specified properties applied to every character of [begin, end) held
// to the text, the new formats interned, the touched lines laid out again.
void applyToRange(
    const TextFormatRecord& record, RichEdit& field, int64_t begin, int64_t end, TextFormatApplyRules rules);
