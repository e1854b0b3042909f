// text/fonts/CffHints.h
//
// Vertical hinting of CFF glyphs: per size, the darkening amounts, the
// monochrome threshold and the blue zones of the current Private DICT; per
// glyph, hint maps, piecewise-linear maps from font-unit y to device y
// whose edges come from the horizontal stem hints, aligned to blue zones
// and to the pixel grid. Vertical stems are counted for hint masks but
// never hinted.
//
// Invariants of a valid hint map: at most 192 edges, sorted by csCoord and
// by dsCoord alike (an edge that would break either order is dropped), and
// a pair's two edges adjacent. Zero steps between edges keep the previous
// scale instead of dividing by zero.
#pragma once

#include "text/fonts/CffFont.h"
#include "text/fonts/Outline.h"

namespace fontengine {

struct FontInstance;

// A stem hint of the charstring, and its device positions once placed.
struct StemHint {
    int32_t used;
    int32_t min, max; // Fixed font units
    int32_t minDS, maxDS; // Fixed device pixels
};

constexpr uint32_t kMaxHints = 96;

struct HintMask {
    FontStatus* status;
    int32_t isValid;
    int32_t isNew; // changed since the hint map was built
    uint32_t bitCount;
    uint32_t byteCount;
    uint8_t mask[12]; // most significant bit of byte 0 is hint 0
};

void hintMaskInit(HintMask* mask, FontStatus* status);
// All of bitCount hints selected; more than 96 is FontErrorOutline.
void hintMaskSetAll(HintMask* mask, uint32_t bitCount);
bool hintMaskTest(const HintMask* mask, uint32_t bit);

enum HintEdgeFlags : uint32_t {
    HintGhostBottom = 1,
    HintGhostTop = 2,
    HintPairBottom = 4,
    HintPairTop = 8,
    HintLocked = 16,
    HintSynthetic = 32,
};

struct HintEdge {
    uint32_t flags; // 0: invalid
    uint32_t index;
    int32_t csCoord, dsCoord, scale;
};

struct BlueZone {
    int32_t csBottomEdge, csTopEdge, csFlatEdge;
    int32_t dsFlatEdge;
    int32_t bottomZone;
};

struct CffBluesRecord {
    int32_t scale;
    uint32_t count;
    int32_t suppressOvershoot;
    int32_t doEmBoxHints;
    int32_t blueScale, blueShift, blueFuzz;
    int32_t boost;
    HintEdge emBoxTopEdge, emBoxBottomEdge;
    BlueZone zones[12];
};

// The per-size state of a CFF scaler.
struct CffSizeState {
    CffFont* font;
    FontInstance* instance;
    int32_t hinting; // scaler flags bit 0
    int32_t darkening; // scaler flags bit 1
    int32_t emboldenX, emboldenY; // Fixed font units
    int32_t emRatioX, emRatioY;
    int32_t stdVW, stdHW;
    int32_t darkenX, darkenY;
    int32_t darkeningActive;
    int32_t reverseWinding;
    int32_t monoThreshold;
    CffBluesRecord blues;
    // Caches: the last request matrix, FontMatrix, oversampling, darkening
    // flag and FD the derived values were made for.
    int32_t valid;
    FixedMatrix lastRequest;
    FractMatrix lastFontMatrix;
    int32_t lastOversampling;
    int32_t lastDarkening;
    // The decomposed transform: S = (sx, k; 0, sy), R by rows (x factors,
    // oversampling included, then y factors), and S with the FontMatrix.
    int32_t sx, k, sy;
    int32_t rxx, rxy, ryx, ryy;
    int32_t ppem;
    FractMatrix concatenated;
};

// The decomposition of a request matrix into R * S.
void cffDecomposeTransform(CffSizeState* state, const FixedMatrix& m, int32_t oversampling);
// Selects the glyph's FD and recomputes what the changes call for.
void cffSetupForGlyph(CffSizeState* state, uint32_t glyph, const FixedMatrix& m, int32_t oversampling);
int32_t cffComputeDarkening(
    int32_t emRatio, int32_t ppem, int32_t stemWidth, int32_t bolden, int32_t darkened);
void cffBluesInit(CffBluesRecord* blues, CffSizeState* state);
bool cffBluesCapture(const CffBluesRecord* blues, HintEdge* bottom, HintEdge* top);

struct HintMove {
    uint32_t j;
    int32_t moveUp;
};

constexpr uint32_t kMaxHintEdges = 192;

struct HintMap {
    const CffSizeState* state;
    HintMap* initialMap;
    FontArray* moves; // HintMove
    int32_t scale;
    uint32_t count;
    uint32_t lastIndex;
    int32_t isValid;
    int32_t hinted;
    HintEdge edges[kMaxHintEdges];
};

// The bottom and top edges of stem index (either may come back invalid).
void hintEdgeFromStem(const StemHint* stems, uint32_t index, const CffSizeState* state, int32_t origin,
    int32_t scale, HintEdge* bottom, HintEdge* top);
void hintMapInit(
    HintMap* map, const CffSizeState* state, HintMap* initialMap, FontArray* moves, int32_t scale);
void hintMapInsert(HintMap* map, HintEdge* bottom, HintEdge* top);
// hStems and vStems are arrays of StemHint; mask may be changed (a mask
// never read selects all hints).
void hintMapBuild(
    HintMap* map, FontArray* hStems, FontArray* vStems, HintMask* mask, int32_t origin, bool initial);
int32_t hintMapMap(HintMap* map, int32_t csY);

} // namespace fontengine
