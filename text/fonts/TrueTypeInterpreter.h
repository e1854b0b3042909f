// text/fonts/TrueTypeInterpreter.h
//
// The TrueType hinting interpreter: runs the font program (fpgm), the
// control value program (prep) and glyph programs over the per-size state
// the scaler driver keeps (TTGlobalState) and the two zones (twilight,
// glyph).
//
// Programs are outside input. Every run keeps three budgets (taken jumps,
// call levels, instructions), every stack, point, contour, zone, storage
// and CVT index is checked before it is used, f.p stays at least 1/16 in
// magnitude and products go through 64 bits with saturation, so a broken
// program ends with one of the codes below and never with a crash or a
// hang. The first error stops the program; nothing done before it is
// undone.
#pragma once

#include "text/fonts/TrueTypeScaler.h"
#include "text/fonts/TrueTypeZone.h"

namespace fontengine {

enum TTHintError : int32_t {
    TTErrorInvalidOpcode = 0x1101,
    TTErrorDivideByZero = 0x1103,
    TTErrorNoEndf = 0x1104,
    TTErrorNoEif = 0x1105,
    TTErrorCallDepth = 0x1106,
    TTErrorJumpBudget = 0x1107,
    TTErrorFdefInGlyph = 0x1108,
    TTErrorIdefInGlyph = 0x1109,
    TTErrorJumpBeforeStart = 0x110B,
    TTErrorFontProgramInstruction = 0x110C,
    TTErrorAdvanceOutsideGlyph = 0x110D,
    TTErrorStackUnderflow = 0x1110,
    TTErrorStackOverflow = 0x1111,
    TTErrorPointRange = 0x1112,
    TTErrorStackIndex = 0x1113,
    TTErrorFunctionRange = 0x1114,
    TTErrorUndefined = 0x1115,
    TTErrorZoneNumber = 0x1116,
    TTErrorIdefOpcode = 0x1117,
    TTErrorIdefTableFull = 0x1118,
    TTErrorStorageRange = 0x1119,
    TTErrorContourRange = 0x111A,
    TTErrorCvtRange = 0x111B,
    TTErrorZoneNotAllowed = 0x111C,
    TTErrorInstructionBudget = 0x111D,
    TTErrorPushPastEnd = 0x111E,
};

enum TTProgramKind : int32_t {
    TTProgramControlValue = 0,
    TTProgramFont = 1,
    TTProgramGlyph = 2,
};

enum TTRoundState : uint8_t {
    TTRoundToGrid,
    TTRoundToHalfGrid,
    TTRoundToDoubleGrid,
    TTRoundDownToGrid,
    TTRoundUpToGrid,
    TTRoundOff,
    TTRoundSuper,
    TTRoundSuper45,
};

struct TTGraphicsState {
    int32_t controlValueCutIn = 68;
    int32_t singleWidthCutIn = 0;
    int32_t singleWidthValue = 0; // 26.6
    uint32_t scanWord = 0; // scan control low half, scan type high half
    uint32_t instructionControl = 0;
    int32_t minimumDistance = 64;
    TTRoundState roundState = TTRoundToGrid;
    int32_t periodMask = -64, period45 = 0, period = 64, phase = 0, threshold = 0;
    uint16_t deltaBase = 9, deltaShift = 3;
    int16_t unscaledSingleWidth = 0;
    uint8_t autoFlip = 1;
};

struct TTDefinition {
    uint32_t offset;
    uint16_t length;
    uint8_t owner; // a TTProgramKind; 2 = not defined
    uint8_t opcode;
};
constexpr uint8_t kTTUndefined = 2;
static_assert(sizeof(TTDefinition) == 8, "the driver sizes definition tables at 8 bytes an entry");

enum TTCompensation : uint32_t {
    TTCompensationGray = 0,
    TTCompensationBlack = 1,
    TTCompensationWhite = 2,
};

constexpr uint32_t kTTJumpBudget = 10000;
constexpr uint32_t kTTCallBudget = 100;
constexpr uint32_t kTTInstructionBudget = 10000000;

// One font size's interpreter state; the buffers belong to the caller.
struct TTGlobalState {
    int32_t* stack;
    uint32_t stackSize; // at least 1
    int32_t* storage;
    uint32_t storageSize;
    int32_t* cvt;
    uint16_t cvtCount;
    uint16_t ppem;
    uint16_t pointSize;
    int32_t compensation[4];
    TTGraphicsState defaults, live;
    TTDefinition* functions; // maxp.maxFunctionDefs entries
    TTDefinition* instructionDefs; // maxp.maxInstructionDefs entries
    uint32_t instructionDefCount;
    const TTSizeScale* scale;
    const uint8_t* controlValueProgram;
    uint32_t controlValueProgramLength;
    const uint8_t* fontProgram;
    uint32_t fontProgramLength;
    int32_t xStretch, yStretch; // 16.16, the larger axis 1.0
    int32_t square;
    uint32_t transformBits; // bit 0 rotated, bit 1 stretched
    int32_t definitionCapable;
    int32_t programKind;
    int32_t grayscale;
    // Set when instructions measure the glyph zone's originals in their
    // scaled coordinates rather than in font units scaled on demand.
    int32_t scaledOriginals;
    TTMaxp maxp;
    uint32_t jumpBudget = kTTJumpBudget;
    uint32_t callBudget = kTTCallBudget;
    uint32_t instructionBudget = kTTInstructionBudget;
};

// Fills the state's defaults for a size (graphics state, compensations).
void ttResetGraphicsDefaults(TTGlobalState* state);

int32_t ttRunFontProgram(TTZone* twilight, TTZone* glyph, TTGlobalState* state, TTGlyphRequest* request);
int32_t ttRunControlValueProgram(
    TTZone* twilight, TTZone* glyph, TTGlobalState* state, TTGlyphRequest* request);
int32_t ttRunGlyphProgram(TTZone* twilight, TTZone* glyph, const uint8_t* instructions, const uint8_t* end,
    TTGlobalState* state, int32_t* outScanType, int32_t* outScanControl, int32_t* outScanChanged,
    TTGlyphRequest* request);
int32_t ttExecute(TTZone* twilight, TTZone* glyph, const uint8_t* start, const uint8_t* end,
    TTGlobalState* state, TTGlyphRequest* request);

} // namespace fontengine
