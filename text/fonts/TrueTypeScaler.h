// text/fonts/TrueTypeScaler.h
//
// The TrueType scaler driver: the per-font and per-size state of a
// TrueType-flavoured GlyphScaler, the call sequence of a glyph load (new
// font, new transformation, new glyph, fit), the walk over the components
// of composite glyphs, and the retries of a glyph without hinting or at
// double scale. The glyph data comes from TrueTypeGlyph, the zone and its
// scaling from TrueTypeZone, darkening and emission from TrueTypeOutline.
//
// Hinting: the font program runs once per scaler, the control value
// program once per size and scale variant (its results are kept as
// snapshots and restored when the variant comes back), a simple glyph's
// program after its points are scaled and a composite's after its
// components are merged. A failing font or control value program turns
// hinting off (for the font or the size) with result flag 0x400; a failing
// glyph program makes the glyph load again unhinted. Under hint mode 7 a
// hinted glyph whose hints do not suit oversampling loads unhinted (-20),
// and one too complex for its size loads hinted at double scale (-19).
//
// Working memory is allocated once per font (sized from maxp) and reused:
// the per-font block (interpreter storage, definitions, control values,
// programs, the twilight zone) and the per-glyph block (the component
// walk, the glyph zone, the element pool, the interpreter stack). Each ends
// with the guard word kTTGuard; a per-glyph block above 512000 bytes is
// refused.
#pragma once

#include "text/fonts/FontTable.h"
#include "text/fonts/ScalerTransform.h"
#include "text/fonts/TrueTypeGlyph.h"
#include "text/fonts/TrueTypeOutline.h"

namespace fontengine {

struct GlyphScaler;
struct GlyphTransform;
struct TTHintMemory;
struct GlyphOutline;
struct GlyphBitmap;

constexpr uint32_t kTTGuard = 0x73666E74;
constexpr uint64_t kTTGlyphBlockLimit = 512000;

// Result flags of a glyph request, set by the interpreter and the driver.
// The low byte accumulates the glyph's complexity (TrueTypeGlyphFit).
enum TTResultFlags : uint32_t {
    // Hinting is off for the size: grid-fitting inhibited by INSTCTRL, or
    // the font or control value program failed.
    TTResultHintingOff = 0x400,
    // A point was placed along an axis that is not oversampled, so the
    // hints suit oversampled rendering (else hint mode 7 loads unhinted).
    TTResultCrispAxisHinted = 0x800,
    TTResultPrepOrFpgmError = 0x1000,
    TTResultGlyphProgramError = 0x2000,
};
// Request flags: low byte the complexity threshold.
enum TTRequestFlags : uint32_t {
    TTRequestComplexityCheck = 0x100,
    TTRequestHinting = 0x200,
};

struct TTGlyphRequest {
    TTRenderFactors factors;
    // The glyph transform (x' = a x + c y + tx, y' = b x + d y + ty), Fixed.
    int32_t a, b, tx, c, d, ty;
    int32_t newTransformation;
    uint32_t resultFlags;
    uint32_t requestFlags;
    int32_t glyphHasInstructions;
};

// The state bits of the key record, set as a load advances.
enum TTKeyState : uint32_t {
    TTKeyFontLoaded = 2,
    TTKeyTransformSet = 4,
    TTKeyGlyphChosen = 8,
    TTKeyFitted = 16,
};

struct TTKeyRecord {
    uint32_t state;
    int32_t fontProgramPending;
    int32_t hintingAllowed;
    int32_t controlValueProgramPending;
    TransformMatrix transform;
    TTMaxp maxp;
    uint64_t fontBlockSize, glyphBlockSize;
};

// One glyph or component being processed.
struct TTElement {
    uint16_t tag; // 0x4447
    int32_t parent;
    int32_t state; // 3 to load, 0 simple ready, 2 composite reading components
    uint32_t glyph;
    uint32_t depth;
    uint32_t components; // read so far
    int32_t lastRead; // the last component read had no more-components flag
    int32_t instructionsFollow;
    TTBox box;
    TTComponent component; // how this element joins its parent
    FixedMatrix transform;
    int32_t scaled;
    int32_t scanType;
    TTZone zone;
    TTGlyphWindow window;
    // A composite's own phantom points (26.6, and in font units for its
    // hinted advance), kept apart from the zone, whose room after the
    // points its components use.
    int32_t phantomX[kPhantomPoints];
    int32_t phantomY[kPhantomPoints];
    int32_t phantomUX[kPhantomPoints];
    int32_t phantomUY[kPhantomPoints];
};
constexpr uint32_t kTTElementBytes = 224;
constexpr uint16_t kTTElementTag = 0x4447;

// A locked range of one TrueType table.
struct TTRangeNode {
    FontTableSpan span;
    FontTable* table;
    uint32_t tag;
    int32_t used;
    TTRangeNode* next;
};

struct TTScalerState {
    GlyphScaler* scaler;
    FontAllocator* allocator;
    TTMaxp maxp;
    int32_t stemEstimate; // Fixed thousandths of an em
    TTDarkening darkening;
    int32_t hinting;
    uint32_t complexity; // double-scale retries
    int32_t scaleFactor; // 1 or 2
    int32_t doubledScale;
    int32_t needsSetup;
    TTGlyphRequest request;
    TTKeyRecord* key;
    TTLoader loader;
    TTSizeScale size;
    uint8_t* fontBlock;
    uint8_t* glyphBlock;
    TTZone zone;
    TTZone twilight;
    TTElement* elements;
    uint8_t* elementFree;
    uint32_t elementCount;
    TTRangeNode* ranges;
    TTHintMemory* hint; // null: the font loads unhinted
    // The size the state was set up for.
    FixedMatrix lastMatrix;
    int32_t lastOversampling;
    int32_t valid;
    DecomposedTransform transform; // of the request matrix
    // This load.
    OutlineSink* sink;
    int32_t originX, originY;
    int32_t roundOrigin;
    int32_t advanceX, advanceY; // Fixed, untranslated
    int32_t loaderCode; // the last loader or driver code, for reports
};

// Scaler level.
void ttScalerOpen(GlyphScaler* scaler, FontStatus* status);
void ttScalerClose(GlyphScaler* scaler);
uint32_t ttGlyphCount(GlyphScaler* scaler);
void ttGetOutline(
    GlyphScaler* scaler, uint32_t glyph, const GlyphTransform& transform, GlyphOutline* outline);
// Draws into the scaler's rasteriser; GlyphScaler finishes the bitmap.
void ttGetBitmap(GlyphScaler* scaler, uint32_t glyph, const GlyphTransform& transform, int32_t* advanceX,
    int32_t* advanceY);
// The stem width estimate of a weight class (-1 without OS/2), Fixed.
int32_t ttStemEstimate(int32_t weightClass);
// The two working-memory sizes of a font (each with its guard word), or a
// loader code (0x1400) when the limits are out of range.
int32_t ttWorkingMemorySizes(const TTMaxp& maxp, uint32_t cvtLength, uint32_t programLength,
    uint64_t* fontBlock, uint64_t* glyphBlock);

} // namespace fontengine
