// text/fonts/FontInstance.h
//
// FontInstance: one open face of a font file, and the queries every caller
// of the font engine asks of it.
//
// Usual order of use: build an accessor (fontFileFromMemory,
// fontFileBuiltIn), fontOpen, fontSetClientData, queries, optionally
// fontPurgeTables to give back fetched table bytes, fontClose, then destroy
// the accessor, which must outlive every instance opened on it.
//
// Invariants of an instance that fontOpen returned:
//  - unitsPerEm comes from head; charMap has a selected subtable and
//    asciiGlyphs holds the glyphs of the codes 32 to 127, so those cost no
//    character-map search;
//  - at most one of glyphLocator (TrueType outlines) and the CFF reader is
//    present;
//  - nothing changes after fontOpen but clientData, toolchainStamped and
//    the layout tables' decoded coverages (made on first use), and the
//    bytes the table readers fetch and purge.
// Queries allocate nothing (the decoded coverages aside). On absent tables they answer the documented
// fallback without an error.
#pragma once

#include "text/fonts/CharMap.h"
#include "text/fonts/GlyphLocator.h"
#include "text/fonts/KernTable.h"
#include "text/fonts/MetricsTables.h"

namespace fontengine {

// Read by fontOpen: two 32-bit flags.
struct FontOpenOptions {
    uint32_t boldWanted;
    uint32_t italicWanted;
};

// The baselines of one direction, in design units, in this order.
struct FontBaselines {
    int32_t ideographicTop;
    int32_t ideographicCentre;
    int32_t ideographicBottom;
    int32_t roman;
    int32_t ascent;
    int32_t descent;
};

// The OpenType layout tables' glyph classes, made from GDEF by the layout
// module; no instance has one before that module exists.
struct GdefGlyphClassSummary;
struct OtCoverageCache;

using FontClientDataDestroy = void (*)(void* data);

struct FontInstance {
    FontAllocator* allocator;
    FontFileAccessor* accessor;
    uint32_t faceIndex;
    uint32_t syntheticBold;
    uint32_t syntheticItalic;
    void* clientData;
    FontClientDataDestroy clientDataDestroy;
    CharMap* charMap;
    CharMapSubtable* charMapSubtable;
    VariationSubtable* variationSubtable;
    uint16_t asciiGlyphs[96];
    uint32_t symbolEncoded;
    MetricsTable* horizontalMetrics;
    MetricsTable* verticalMetrics;
    KernTable* kerning;
    GlyphLocator* glyphLocator;
    GdefGlyphClassSummary* gdefSummary;
    // The layout tables' decoded coverages, made on first use.
    OtCoverageCache* coverageCache;
    // Table readers, null when the table is absent; released by fontClose
    // in this order.
    FontTable* cmapTable;
    FontTable* hmtxTable;
    FontTable* vmtxTable;
    FontTable* gsubTable;
    FontTable* gposTable;
    FontTable* gdefTable;
    FontTable* vorgTable;
    FontTable* kernTable;
    FontTable* nameTable;
    FontTable* cffTable;
    FontTable* locaTable;
    FontTable* glyfTable;
    FontTable* hdmxTable;
    FontTable* cvtTable;
    FontTable* prepTable;
    FontTable* fpgmTable;
    FontTable* maxpTable;
    uint32_t headFlags;
    int32_t unitsPerEm;
    FontBox boundingBox;
    uint32_t macStyle;
    uint32_t indexToLocFormat;
    int32_t ascender;
    int32_t descender;
    // Signed: a typo line gap below zero stays below zero.
    int32_t lineGap;
    ScriptMetrics subscript;
    ScriptMetrics superscript;
    int32_t underlinePosition;
    int32_t underlineThickness;
    int32_t strikeoutPosition;
    int32_t strikeoutSize;
    uint32_t highContrast;
    int32_t hheaDescender;
    int32_t weightClass; // -1 without OS/2
    int32_t toolchainStamped; // -1 until fontIsToolchainStamped has looked
    FontBaselines baselines[2]; // horizontal, vertical
};

FontInstance* fontOpen(FontAllocator* allocator, FontStatus* status, FontFileAccessor* accessor,
    uint32_t faceIndex, const FontOpenOptions* options);
FontInstance* fontOpenDefault(
    FontAllocator* allocator, FontStatus* status, FontFileAccessor* accessor, uint32_t faceIndex);
// Null accepted.
void fontClose(FontInstance* font);

void fontSetClientData(FontInstance* font, void* data, FontClientDataDestroy destroy);
void* fontGetClientData(FontInstance* font);

uint32_t fontGlyphForChar(FontStatus* status, FontInstance* font, uint32_t code);
uint32_t fontSymbolCharCode(FontStatus* status, FontInstance* font, uint32_t code);
uint32_t fontGlyphForVariant(FontStatus* status, FontInstance* font, uint32_t code, uint32_t selector);

int32_t fontGetUnitsPerEm(FontStatus* status, FontInstance* font);
int32_t fontGetAdvanceWidth(FontStatus* status, FontInstance* font, uint32_t glyph);
int32_t fontGetLeftSideBearing(FontStatus* status, FontInstance* font, uint32_t glyph);
int32_t fontGetAdvanceHeight(FontStatus* status, FontInstance* font, uint32_t glyph);
int32_t fontGetTopSideBearing(FontStatus* status, FontInstance* font, uint32_t glyph);
int32_t fontGetVerticalOrigin(FontStatus* status, FontInstance* font, uint32_t glyph);
int32_t fontGetDeviceAdvance(FontStatus* status, FontInstance* font, uint32_t glyph, int32_t pixelSize);
void fontGetKerning(
    FontStatus* status, FontInstance* font, uint32_t left, uint32_t right, int32_t* dx, int32_t* dy);
void fontGetLineMetrics(
    FontStatus* status, FontInstance* font, int32_t* ascent, int32_t* descent, int32_t* lineGap);
void fontGetBoundingBox(
    FontStatus* status, FontInstance* font, int32_t* xMin, int32_t* yMin, int32_t* xMax, int32_t* yMax);
void fontGetSubscriptMetrics(FontStatus* status, FontInstance* font, int32_t* xSize, int32_t* ySize,
    int32_t* xOffset, int32_t* yOffset);
void fontGetSuperscriptMetrics(FontStatus* status, FontInstance* font, int32_t* xSize, int32_t* ySize,
    int32_t* xOffset, int32_t* yOffset);
void fontGetUnderlineMetrics(FontStatus* status, FontInstance* font, int32_t* position, int32_t* thickness);
void fontGetStrikeoutMetrics(FontStatus* status, FontInstance* font, int32_t* position, int32_t* size);
// index 0..5 in the order of FontBaselines; above 5: FontErrorBadArgument, 0.
int32_t fontGetBaseline(FontStatus* status, FontInstance* font, uint32_t index, int32_t vertical);
void fontGetIdeographicBounds(FontStatus* status, FontInstance* font, int32_t* verticalBottom,
    int32_t* horizontalBottom, int32_t* verticalTop, int32_t* horizontalTop);

uint32_t fontIsSymbolEncoded(FontInstance* font);
uint32_t fontIsPlatformFont(FontInstance* font);
uint32_t fontHasCFF(FontInstance* font);
uint32_t fontHasGSUB(FontInstance* font);
uint32_t fontHasGPOS(FontInstance* font);
uint32_t fontHasVerticalMetrics(FontInstance* font);
uint32_t fontHasKernTable(FontInstance* font);
uint32_t fontGetIndexToLocFormat(FontInstance* font);
uint32_t fontHasIntegerPpem(FontInstance* font);
int32_t fontGetHheaDescender(FontInstance* font);
uint32_t fontWantsSyntheticBold(FontInstance* font);
uint32_t fontWantsSyntheticItalic(FontInstance* font);
int32_t fontSyntheticBoldWidth(FontInstance* font);
int32_t fontSyntheticBoldStroke(FontInstance* font);
int32_t fontGetWeightClass(FontInstance* font);

// The instance keeps ownership of these readers (null when absent).
FontTable* fontGetCFFTable(FontInstance* font);
FontTable* fontGetMaxpTable(FontInstance* font);
FontTable* fontGetGlyfTable(FontInstance* font);
FontTable* fontGetLocaTable(FontInstance* font);
FontTable* fontGetFpgmTable(FontInstance* font);
FontTable* fontGetPrepTable(FontInstance* font);
FontTable* fontGetCvtTable(FontInstance* font);
FontTable* fontGetHdmxTable(FontInstance* font);
// The counterpart of each fontGet...Table call; the instance keeps the
// reader, so there is nothing to do.
void fontReleaseTable(FontInstance* font);
// Forgets the bytes every reader fetched, then the accessor's caches.
void fontPurgeTables(FontInstance* font);

} // namespace fontengine
