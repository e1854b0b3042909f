// text/fonts/TrueTypeExecContext.h
//
// The execution context of one interpreter run, shared by the dispatch
// loop (TrueTypeInterpreter.cpp), the point instructions and rounding
// (TrueTypeHintPoints.cpp) and the program-keyed corrections
// (TrueTypeHintCorrections.cpp). It lives on the caller's stack.
//
// Handlers take the opcode's address and return the next one. A failing
// handler throws TTFault through ttFail; ttExecute catches it, stores the
// code and ends the run, which is the one way a run stops early.
#pragma once

#include "text/fonts/TrueTypeInterpreter.h"

namespace fontengine {

struct TTFault {
    int32_t code;
};
[[noreturn]] void ttFail(int32_t code);

// A zone as the interpreter sees it: the shared arrays, the number of
// addressable points (the glyph zone's include its four phantom points)
// and the zone's number.
struct TTHintZone {
    TTZone z;
    uint32_t points;
    uint32_t number;
};

struct TTExecContext;
using TTHandler = const uint8_t* (*)(TTExecContext& c, const uint8_t* ip);
using TTMoveFunction = void (*)(TTExecContext& c, TTHintZone* zone, uint32_t point, int32_t distance);
using TTProjectFunction = int32_t (*)(const TTExecContext& c, int32_t dx, int32_t dy);

struct TTExecContext {
    TTHintZone zones[2];
    TTHintZone *zp0, *zp1, *zp2;
    int32_t px, py, fx, fy, dx, dy; // projection, freedom, dual projection (2.14)
    int32_t* sp;
    TTGlobalState* gs;
    uint32_t rp0, rp1, rp2;
    int32_t loop; // count - 1
    int32_t fdotp;
    TTMoveFunction move;
    TTProjectFunction project, dualProject;
    int32_t projectionStretch; // 0 = not computed
    int32_t fastAxis; // 0 off, 1 x, 2 y
    int32_t error;
    const uint8_t* start;
    const uint8_t* end;
    // The program the range belongs to, for definition offsets.
    const uint8_t* program;
    uint32_t programLength;
    // The whole glyph program, for the corrections keyed to its bytes.
    const uint8_t* glyphProgram;
    uint32_t glyphProgramLength;
    uint32_t jumpsLeft, instructionsLeft, callsLeft;
    int32_t hintMode;
    uint32_t resultFlags;
    int32_t xOversample, yOversample;
};

// Stack access; the dispatch loop has checked the counts of fixed-arity
// instructions, the looping ones check through ttNeed.
inline uint32_t ttDepth(const TTExecContext& c)
{
    return uint32_t(c.sp - c.gs->stack);
}
inline void ttNeed(const TTExecContext& c, uint64_t count)
{
    if (ttDepth(c) < count)
        ttFail(TTErrorStackUnderflow);
}
inline int32_t ttPop(TTExecContext& c)
{
    if (c.sp == c.gs->stack)
        ttFail(TTErrorStackUnderflow);
    return *--c.sp;
}
inline void ttPush(TTExecContext& c, int32_t v)
{
    if (ttDepth(c) >= c.gs->stackSize)
        ttFail(TTErrorStackOverflow);
    *c.sp++ = v;
}

inline TTHintZone* ttZoneOf(TTExecContext& c, int32_t number)
{
    if (number != 0 && number != 1)
        ttFail(TTErrorZoneNumber);
    return &c.zones[number];
}
inline uint32_t ttPoint(const TTHintZone* zone, int32_t point)
{
    if (point < 0 || uint32_t(point) >= zone->points)
        ttFail(TTErrorPointRange);
    return uint32_t(point);
}

inline bool ttInGlyphProgram(const TTExecContext& c)
{
    return c.gs->programKind == TTProgramGlyph;
}
// Projection softened for oversampled rendering (16 = 1/16 pixel grid).
int32_t ttSoftening(const TTExecContext& c);

// Vectors and functions (TrueTypeHintPoints.cpp).
void ttSetAxisVectors(TTExecContext& c, bool projection, bool freedom, int32_t axis);
void ttUpdateFreedomDotProjection(TTExecContext& c);
void ttChooseFunctions(TTExecContext& c);
int32_t ttProjectionStretch(TTExecContext& c);
void ttNormalizeVector(int32_t dx, int32_t dy, int32_t* outX, int32_t* outY);
void ttMovePoint(TTExecContext& c, TTHintZone* zone, uint32_t point, int32_t distance);
int32_t ttRound(const TTExecContext& c, int32_t x, int32_t compensation);
// The round-to-grid rule ODD and EVEN use (softened along a softened
// projection, no round state, no compensation).
int32_t ttRoundGridPlain(const TTExecContext& c, int32_t x);
void ttSetSuperRound(TTExecContext& c, int32_t selector, bool is45);
int32_t ttReadCvt(TTExecContext& c, int32_t index);
void ttWriteCvt(TTExecContext& c, int32_t index, int32_t value);
int32_t ttPpemAlongProjection(TTExecContext& c);

// The point instructions' handlers and the pops and pushes the dispatch
// loop checks before each runs (looping instructions check their points).
void ttRegisterPointHandlers(TTHandler* table);
struct TTPointArity {
    uint8_t first, last;
    int8_t pops, pushes;
};
extern const TTPointArity kPointArity[];
extern const uint32_t kPointArityCount;

// The dispatch loop over one range; CALL, LOOPCALL and instruction
// definitions run their bodies through it.
void ttRunInstructions(TTExecContext& c, const uint8_t* start, const uint8_t* end);

// Corrections keyed to the exact bytes of programs that misbehave under
// oversampled hinting (TrueTypeHintCorrections.cpp).
bool ttStorageReadsZero(const TTExecContext& c, int32_t index);
bool ttControlValueProgramStops(const TTExecContext& c, const uint8_t* ip, int32_t index);
bool ttIfTakesFalseBranch(const TTExecContext& c, const uint8_t* ip);
// The SHPIX movement after the corrections (x and y amounts, 26.6).
void ttCorrectShpix(const TTExecContext& c, int32_t* moveX, int32_t* moveY);
bool ttSkipsSoftCutIn(const TTExecContext& c);
bool ttMirpHolds(const TTExecContext& c, const uint8_t* ip);

} // namespace fontengine
