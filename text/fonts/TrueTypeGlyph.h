// text/fonts/TrueTypeGlyph.h
//
// TrueType glyph data: the maxp limits, the TrueType tables of a font
// (fetched as byte ranges through the driver's callbacks), glyph records
// (simple glyphs and the components of composites) decoded against the
// font's declared limits, glyph metrics, and the render-mode factors of a
// glyph request.
//
// Every operation returns 0 or a loader code: 0x1400 bad box or limits,
// 0x1401 contour ends, 0x1403 contour count, 0x1407 numberOfContours below
// -1, 0x1408 a range could not be fetched, 0x1409 a table missing or too
// short, 0x140D glyph data shorter than its contents, 0x140E unitsPerEm out
// of range. Glyph bytes are read in place from the fetched range; every
// read checks the window's limit first.
#pragma once

#include "text/fonts/TrueTypeZone.h"

namespace fontengine {

struct FontInstance;

// maxp version 1.0: the version, then its fourteen fields in table order.
struct TTMaxp {
    uint32_t version;
    uint16_t numGlyphs;
    uint16_t maxPoints;
    uint16_t maxContours;
    uint16_t maxCompositePoints;
    uint16_t maxCompositeContours;
    uint16_t maxZones;
    uint16_t maxTwilightPoints;
    uint16_t maxStorage;
    uint16_t maxFunctionDefs;
    uint16_t maxInstructionDefs;
    uint16_t maxStackElements;
    uint16_t maxSizeOfInstructions;
    uint16_t maxComponentElements;
    uint16_t maxComponentDepth;
};
constexpr uint32_t kMaxpLength = 32;
// The fields of 32 big-endian bytes.
void ttReadMaxp(const uint8_t* bytes, TTMaxp* maxp);

// The TrueType tables, in this order; a length of 0 means absent.
enum TTTableIndex : uint32_t {
    TTTableLoca,
    TTTableMaxp,
    TTTableCvt,
    TTTablePrep,
    TTTableGlyf,
    TTTableFpgm,
    TTTableHdmx,
    TTTableCount,
};
struct TTTableDirectory {
    uint32_t length[TTTableCount];
    uint32_t tag[TTTableCount];
};

// The driver's range service: a pointer to length bytes at offset of the
// table, or null when fewer could be had; every range is released.
using TTFetchRange = const uint8_t* (*)(void* client, uint32_t tag, uint32_t offset, uint32_t length);
using TTReleaseRange = void (*)(void* client, const uint8_t* range);

struct TTLoader {
    FontInstance* font;
    TTFetchRange fetch;
    TTReleaseRange release;
    void* client;
    TTTableDirectory directory;
    int32_t unitsPerEm;
    int32_t integerPpem;
    uint32_t longLoca;
    int32_t ascent, descent;
    int32_t hheaDescender;
    TTMaxp maxp;
};

// The bytes of one glyph record.
struct TTGlyphWindow {
    const uint8_t* start;
    uint32_t position;
    uint32_t limit;
};

struct TTComponent {
    uint32_t glyph;
    uint32_t flags;
    int32_t argsAreOffsets;
    int32_t roundToGrid;
    int32_t hasInstructions;
    int32_t scaledOffset; // in: the caller's default
    int32_t useMyMetrics;
    int32_t hasScale;
    int32_t isLast;
    int32_t dx, dy; // offsets, font units
    uint32_t parentPoint, childPoint;
    FixedMatrix transform; // xx, xy, yx, yy as a, b, c, d
};

int32_t ttLoadTableDirectory(TTLoader* loader);
int32_t ttLoadFontHeader(TTLoader* loader, int32_t* outUnitsPerEm, int32_t* outIntegerPpem, TTMaxp* outMaxp);
// The bytes of fpgm and prep (null and 0 when absent); release both.
int32_t ttLoadPrograms(TTLoader* loader, const uint8_t** fontProgram, uint32_t* fontProgramLength,
    const uint8_t** controlValueProgram, uint32_t* controlValueProgramLength);
// cvt as 32-bit values, one per two bytes (values holds length / 2).
int32_t ttLoadCvt(TTLoader* loader, int32_t* values);
int32_t ttLocateGlyph(
    TTLoader* loader, uint32_t glyphIndex, uint32_t* outOffset, uint32_t* outLength, uint32_t glyphCount);
// Fetches the record; the window starts after the header. An empty glyph
// (no bytes, or a 10-byte record of 0 contours) is neither composite nor
// simple and has no window to release.
int32_t ttLoadGlyph(TTLoader* loader, uint32_t glyphIndex, TTGlyphWindow* window, int32_t* outIsComposite,
    int32_t* outIsSimple, int32_t* outContours, TTBox* outBox, uint32_t glyphCount);
// Decodes a simple glyph of contours contours into zone (unscaled points,
// on-curve bits, contour starts and ends). loadedPoints and loadedContours
// count what the composite already holds.
int32_t ttParseSimpleGlyph(TTGlyphWindow* window, const TTMaxp& maxp, TTZone* zone, int32_t contours,
    uint32_t loadedPoints, uint32_t loadedContours, const uint8_t** outInstructions, uint32_t* outLength);
int32_t ttParseComponent(TTGlyphWindow* window, TTComponent* component);
int32_t ttParseCompositeInstructions(
    TTGlyphWindow* window, const uint8_t** outInstructions, uint32_t* outLength);
int32_t ttGetHorizontalMetrics(TTLoader* loader, uint32_t glyph, int32_t* advance, int32_t* leftSideBearing);
int32_t ttGetVerticalMetrics(
    TTLoader* loader, uint32_t glyph, const TTBox& box, int32_t* advance, int32_t* topSideBearing);
void ttReleaseGlyph(TTLoader* loader, TTGlyphWindow* window);

// The oversampling of a glyph request for a render mode.
struct TTRenderFactors {
    int32_t hintMode; // 0 or 7
    int32_t total;
    int32_t xDivisor, yDivisor;
    int32_t xOversample, yOversample, maxOversample;
};
// -13 for a render mode table entry outside what hinting accepts.
int32_t ttRenderModeFactors(int32_t renderMode, TTRenderFactors* factors);
// The check ttRenderModeFactors applies to its result.
int32_t ttCheckRenderFactors(TTRenderFactors* factors);

} // namespace fontengine
