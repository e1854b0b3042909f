// text/fonts/tests/TrueTypeInterpreterTest.cpp
//
// The hinting interpreter on small programs: control flow and its budgets,
// definitions, invalid opcodes, values pushed by queries and arithmetic,
// vectors, rounding, point instructions, and the rules of oversampled
// hinting.
#include "text/fonts/tests/TrueTypeHintingTestSupport.h"

#include <gtest/gtest.h>

namespace fontengine::test {
namespace {

TEST(TrueTypeInterpreter, BudgetsStopRunawayPrograms)
{
    {
        // PUSHW -3, JMPR: a jump back to its own start, for ever.
        Hinter h;
        EXPECT_EQ(h.runGlyph(pushW(-3) + Program { 0x1C }), TTErrorJumpBudget);
        EXPECT_TRUE(h.request.resultFlags & TTResultGlyphProgramError);
    }
    {
        // The same loop counting its rounds in storage[0]: 9999 jumps are
        // taken, so the body runs 10000 times; the 10000th jump fails.
        Hinter h;
        const Program count = pushB({ 0, 0 }) + Program { 0x43 } + pushB({ 1 }) + Program { 0x60, 0x42 };
        ASSERT_EQ(count.size(), 9u);
        EXPECT_EQ(h.runGlyph(count + pushW(-12) + Program { 0x1C }), TTErrorJumpBudget);
        EXPECT_EQ(h.storage[0], 10000);
    }
    {
        // Function 0 counts its levels in storage[1] and calls itself: the
        // 100th level is refused, after 99 entries.
        Hinter h;
        h.fpgm = pushB({ 0 }) + Program { 0x2C } + pushB({ 1, 1 }) + Program { 0x43 } + pushB({ 1 })
            + Program { 0x60, 0x42 } + pushB({ 0 }) + Program { 0x2B, 0x2D };
        ASSERT_EQ(h.runFont(), 0);
        EXPECT_EQ(h.runGlyph(pushB({ 0 }) + Program { 0x2B }), TTErrorCallDepth);
        EXPECT_EQ(h.storage[1], 99);
    }
    {
        // A budget of 5 instructions ends the fifth.
        Hinter h;
        h.gs.instructionBudget = 5;
        EXPECT_EQ(h.runGlyph(pushB({ 1, 2, 3, 4, 5, 6 })), TTErrorInstructionBudget);
        EXPECT_EQ(h.runGlyph(pushB({ 1, 2, 3 })), 0);
    }
    {
        // LOOPCALL of an empty function 16 million times: the rounds count
        // against the instruction budget, so the run ends.
        Hinter h;
        h.fpgm = pushB({ 0 }) + Program { 0x2C, 0x2D };
        ASSERT_EQ(h.runFont(), 0);
        h.gs.instructionBudget = 1000;
        EXPECT_EQ(h.runGlyph(pushW(0x7FFF) + Program { 0x20, 0x63 } + pushB({ 0 }) + Program { 0x2A }),
            TTErrorInstructionBudget);
    }
}

TEST(TrueTypeInterpreter, FontProgramRunsOnlyDefinitionsAndPushes)
{
    Hinter h;
    // FDEF 0 { PUSHB 5 } then DUP at the top level, then FDEF 1 never made.
    h.fpgm = pushB({ 0 }) + Program { 0x2C } + pushB({ 5 }) + Program { 0x2D, 0x20 } + pushB({ 1 })
        + Program { 0x2C, 0x2D };
    EXPECT_EQ(h.runFont(), TTErrorFontProgramInstruction);
    EXPECT_TRUE(h.request.resultFlags & TTResultPrepOrFpgmError);
    EXPECT_EQ(h.gs.functions[0].owner, TTProgramFont);
    EXPECT_EQ(h.gs.functions[1].owner, kTTUndefined);
    // The kept definition runs from a glyph program.
    EXPECT_EQ(h.runGlyph(pushB({ 0 }) + Program { 0x2B } + storeTop(1)), 0);
    EXPECT_EQ(h.storage[0], 5);
}

TEST(TrueTypeInterpreter, PpemOneRunsNothing)
{
    Hinter h(1);
    h.prep = { 0x4F };
    EXPECT_EQ(h.runPrep(), 0);
    EXPECT_EQ(h.runGlyph({ 0x4F }), 0);
    // The font program runs whatever the size.
    h.fpgm = { 0x4F };
    EXPECT_EQ(h.runFont(), TTErrorFontProgramInstruction);
}

TEST(TrueTypeInterpreter, ProgramErrorsHaveTheirCodes)
{
    struct Case {
        const char* what;
        Program program;
        int32_t code;
    };
    const Case cases[] = {
        { "DEBUG", pushB({ 1, 2 }) + Program { 0x4F }, TTErrorInvalidOpcode },
        { "NROUND[0]", pushB({ 1, 2 }) + Program { 0x6C }, TTErrorInvalidOpcode },
        { "NROUND[3]", pushB({ 1, 2 }) + Program { 0x6F }, TTErrorInvalidOpcode },
        { "SANGW", pushB({ 1, 2 }) + Program { 0x7E }, TTErrorInvalidOpcode },
        { "AA", pushB({ 1, 2 }) + Program { 0x7F }, TTErrorInvalidOpcode },
        { "FLIPRGOFF", pushB({ 1, 2 }) + Program { 0x82 }, TTErrorInvalidOpcode },
        { "ENDF executed", Program { 0x2D }, TTErrorInvalidOpcode },
        { "undefined 0x90", Program { 0x90 }, TTErrorInvalidOpcode },
        { "SWAP of one", pushB({ 1 }) + Program { 0x23 }, TTErrorStackUnderflow },
        { "ADD of none", Program { 0x60 }, TTErrorStackUnderflow },
        { "DIV by zero", pushB({ 1, 0 }) + Program { 0x62 }, TTErrorDivideByZero },
        { "WCVTP 200", pushB({ 200, 1 }) + Program { 0x44 }, TTErrorCvtRange },
        { "WS 40", pushB({ 40, 1 }) + Program { 0x42 }, TTErrorStorageRange },
        { "RS 32", pushB({ 32 }) + Program { 0x43 }, TTErrorStorageRange },
        { "IF without EIF", pushB({ 0 }) + Program { 0x58, 0x20 }, TTErrorNoEif },
        { "FDEF in a glyph", pushB({ 0 }) + Program { 0x2C, 0x2D }, TTErrorFdefInGlyph },
        { "IDEF in a glyph", pushB({ 0x90 }) + Program { 0x89, 0x2D }, TTErrorIdefInGlyph },
        { "CALL undefined", pushB({ 3 }) + Program { 0x2B }, TTErrorUndefined },
        { "CALL 9", pushB({ 9 }) + Program { 0x2B }, TTErrorFunctionRange },
        { "JMPR before start", pushW(-10) + Program { 0x1C }, TTErrorJumpBeforeStart },
        { "SZP0 2", pushB({ 2 }) + Program { 0x13 }, TTErrorZoneNumber },
        { "MDAP 200", pushB({ 200 }) + Program { 0x2E }, TTErrorPointRange },
        { "CINDEX 3 of 2", pushB({ 1, 3 }) + Program { 0x25 }, TTErrorStackUnderflow },
        { "CINDEX 0", pushB({ 1, 0 }) + Program { 0x25 }, TTErrorStackIndex },
        { "NPUSHB past end", Program { 0x40, 0x05, 1, 2 }, TTErrorPushPastEnd },
        { "PUSHW past end", Program { 0xB8, 0x01 }, TTErrorPushPastEnd },
        { "SHC contour 5", pushB({ 5 }) + Program { 0x34 }, TTErrorContourRange },
        { "DELTAC1 index 60", pushB({ 0x3F, 60, 1 }) + Program { 0x73 }, TTErrorCvtRange },
        { "SHP loop 3 of 2", pushB({ 1, 2, 3 }) + Program { 0x17, 0x32 }, TTErrorStackUnderflow },
    };
    for (const Case& c : cases) {
        Hinter h;
        EXPECT_EQ(h.runGlyph(c.program), c.code) << c.what;
    }
    Hinter h;
    h.prep = { 0x28 };
    EXPECT_EQ(h.runPrep(), TTErrorAdvanceOutsideGlyph);
    // A stack of two: a third push, or DUP of a full stack, overflows.
    h.gs.stackSize = 2;
    EXPECT_EQ(h.runGlyph(pushB({ 1, 2, 3 })), TTErrorStackOverflow);
    EXPECT_EQ(h.runGlyph(pushB({ 1, 2 }) + Program { 0x20 }), TTErrorStackOverflow);
    EXPECT_EQ(h.runGlyph(Program { 0x40, 3, 1, 2, 3 }), TTErrorStackOverflow);
}

TEST(TrueTypeInterpreter, InstructionDefinitionsOnlyForUnassignedOpcodes)
{
    Hinter h;
    // IDEF 0x8F { storage[7] = 42 }; IDEF 0x7B { the same }.
    const Program body = pushB({ 7, 42 }) + Program { 0x42, 0x2D };
    h.fpgm = pushB({ 0x8F }) + Program { 0x89 } + body + pushB({ 0x7B }) + Program { 0x89 } + body;
    ASSERT_EQ(h.runFont(), 0);
    EXPECT_EQ(h.gs.instructionDefCount, 2u);
    EXPECT_EQ(h.runGlyph({ 0x8F }), 0);
    EXPECT_EQ(h.storage[7], 42);
    EXPECT_EQ(h.runGlyph({ 0x7B }), TTErrorInvalidOpcode);
}

// Each program leaves its results in storage[0..]: expected values.
struct ValueCase {
    const char* what;
    Program program;
    std::vector<int32_t> expected;
};

void runValueCases(const std::vector<ValueCase>& cases, void (*setup)(Hinter&) = nullptr)
{
    for (const ValueCase& c : cases) {
        Hinter h;
        h.cvt[3] = 100;
        if (setup)
            setup(h);
        ASSERT_EQ(h.runGlyph(c.program + storeTop(int(c.expected.size()))), 0) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(h.storage[i], c.expected[i]) << c.what << " [" << i << "]";
    }
}

TEST(TrueTypeInterpreter, ValuesOfArithmeticAndQueries)
{
    runValueCases({
        { "RCVT 200 of 50", pushB({ 200 }) + Program { 0x45 }, { 0 } },
        { "RCVT 3", pushB({ 3 }) + Program { 0x45 }, { 100 } },
        { "DIV -1 by 3", pushW(-1) + pushB({ 3 }) + Program { 0x62 }, { -21 } },
        { "DIV saturates",
            pushW(0x7FFF) + Program { 0x20, 0x63, 0x20, 0x60, 0x20, 0x60 } + pushB({ 1 }) + Program { 0x62 },
            { 0x7FFFFFFF } },
        { "DIV saturates negative",
            pushW(0x7FFF) + Program { 0x20, 0x63, 0x20, 0x60, 0x20, 0x60, 0x65 } + pushB({ 1 })
                + Program { 0x62 },
            { int32_t(0x80000000u) } },
        { "MUL 2.0 by 3.0", pushB({ 128, 192 }) + Program { 0x63 }, { 384 } },
        { "MUL of large values wraps", pushW(0x7FFF) + Program { 0x20, 0x63, 0x20, 0x63 },
            { int32_t(0xE0004000u) } },
        { "MPS", Program { 0x4C }, { 12 } },
        { "MPPEM", Program { 0x4B }, { 12 } },
        { "FLOOR CEILING", pushB({ 100 }) + Program { 0x66 } + pushB({ 65 }) + Program { 0x67 },
            { 64, 128 } },
        { "ODD EVEN", pushB({ 96 }) + Program { 0x56 } + pushB({ 96 }) + Program { 0x57 }, { 0, 1 } },
        { "MINDEX", pushB({ 1, 2, 3, 3 }) + Program { 0x26 }, { 2, 3, 1 } },
        { "CINDEX", pushB({ 1, 2, 3, 3 }) + Program { 0x25 }, { 1, 2, 3, 1 } },
        { "ROLL", pushB({ 1, 2, 3 }) + Program { 0x8A }, { 2, 3, 1 } },
        { "DEPTH", pushB({ 1, 2 }) + Program { 0x24 }, { 1, 2, 2 } },
        { "IF ELSE",
            pushB({ 0 }) + Program { 0x58 } + pushB({ 1 }) + Program { 0x1B } + pushB({ 2 })
                + Program { 0x59 },
            { 2 } },
        { "nested IF over push data",
            pushB({ 0 }) + Program { 0x58, 0x40, 0x02, 0x58, 0x59 } + pushB({ 1 }) + Program { 0x59 }
                + pushB({ 7 }),
            { 7 } },
        { "JROF", pushB({ 3, 0 }) + Program { 0x79 } + pushB({ 1 }) + pushB({ 2 }), { 2 } },
        { "SLOOP 0 then SHPIX",
            pushB({ 5, 5 }) + pushB({ 0 }) + Program { 0x17 } + pushB({ 64 }) + Program { 0x38 }, { 5, 5 } },
    });
    // GETINFO at a rotated, non-square, grey size.
    runValueCases({ { "GETINFO 0x27", pushB({ 0x27 }) + Program { 0x88 }, { 37 + 0x100 + 0x200 + 0x1000 } },
                      { "GETINFO 1", pushB({ 1 }) + Program { 0x88 }, { 37 } } },
        [](Hinter& h) {
            h.gs.transformBits = 3;
            h.gs.grayscale = 1;
        });
    // MPS pushes the point size the size setup rounded (12.6 points: 13).
    TTSizeScale size {};
    int32_t yPpem = 0;
    ttSetScale(&size, 0, { kFixedOne, 0, 0, kFixedOne }, 1000, int32_t(12.6 * kFixedOne), 72, 72, &yPpem);
    EXPECT_EQ(size.pointSize, 13);
    Hinter h;
    h.gs.pointSize = uint16_t(size.pointSize);
    ASSERT_EQ(h.runGlyph(Program { 0x4C } + storeTop(1)), 0);
    EXPECT_EQ(h.storage[0], 13);
}

TEST(TrueTypeInterpreter, SloopZeroMovesNothing)
{
    Hinter h;
    EXPECT_EQ(h.runGlyph(pushB({ 5, 0 }) + Program { 0x17 } + pushB({ 64 }) + Program { 0x38 }), 0);
    EXPECT_EQ(h.glyph.zone.x[5], 500);
    EXPECT_EQ(h.glyph.zone.touch[5], 0);
}

TEST(TrueTypeInterpreter, VectorsAndFreedomDotProjection)
{
    // SPVTL of coincident points: the x axis.
    runValueCases({ { "SPVTL p p", pushB({ 1, 1 }) + Program { 0x06, 0x0C }, { 0x4000, 0 } },
        { "SPVTL 0 to 1", pushB({ 1, 0 }) + Program { 0x06, 0x0C }, { 0x4000, 0 } },
        { "SPVTL perpendicular", pushB({ 1, 0 }) + Program { 0x07, 0x0C }, { 0, 0x4000 } },
        { "SPVFS", pushW(0x2D41) + pushW(0x2D41) + Program { 0x0A, 0x0C }, { 0x2D41, 0x2D41 } } });
    // SFVTL perpendicular to the projection (x): f.p is +1.0 and SCFS's
    // move of 64 moves 64 along the freedom vector (y).
    Hinter h;
    h.glyph.set(1, 0, 100);
    h.glyph.set(2, 0, 0);
    ASSERT_EQ(h.runGlyph(pushB({ 1, 0 }) + Program { 0x08 } + pushB({ 2, 64 }) + Program { 0x48, 0x0D }
                  + storeTop(2)),
        0);
    EXPECT_EQ(h.storage[0], 0);
    EXPECT_EQ(h.storage[1], 0x4000);
    EXPECT_EQ(h.glyph.zone.x[2], 0);
    EXPECT_EQ(h.glyph.zone.y[2], 64);
    EXPECT_EQ(h.glyph.zone.touch[2], 2);
}

TEST(TrueTypeInterpreter, RoundingStates)
{
    struct Case {
        const char* what;
        Program state;
        int32_t value, compensation, expected;
    };
    const Case cases[] = {
        { "RTG -20", { 0x18 }, -20, 0, 0 },
        { "RTG 95", { 0x18 }, 95, 0, 64 },
        { "RTG -96", { 0x18 }, -96, 0, -128 },
        { "RTHG 10 comp -64", { 0x19 }, 10, -64, 32 },
        { "RTHG -10 comp -64", { 0x19 }, -10, -64, -32 },
        { "RTDG 47", { 0x3D }, 47, 0, 32 },
        { "RDTG 127", { 0x7D }, 127, 0, 64 },
        { "RUTG 65", { 0x7C }, 65, 0, 128 },
        { "ROFF 65 comp 3", { 0x7A }, 65, 3, 68 },
        { "SROUND 0x48 33", pushB({ 0x48 }) + Program { 0x76 }, 33, 0, 64 },
        { "SROUND 0x48 31", pushB({ 0x48 }) + Program { 0x76 }, 31, 0, 0 },
        { "SROUND 0x68 (phase 32) 10", pushB({ 0x68 }) + Program { 0x76 }, 10, 0, 32 },
        { "S45ROUND 0x48 33", pushB({ 0x48 }) + Program { 0x77 }, 33, 0, 45 },
    };
    for (const Case& c : cases) {
        Hinter h;
        h.gs.compensation[1] = c.compensation;
        ASSERT_EQ(h.runGlyph(c.state + pushW(c.value) + Program { 0x69 } + storeTop(1)), 0) << c.what;
        EXPECT_EQ(h.storage[0], c.expected) << c.what;
    }
}

TEST(TrueTypeInterpreter, DeltaPairsScanInAscendingOrder)
{
    // Pairs, from the deepest, for ppem indexes 3, 1, 2 (step +1 pixel) on
    // point 0: the scan stops at index 3 before reaching index 2.
    const Program delta = pushB({ 0x3F, 0, 0x1F, 0, 0x2F, 0, 3 }) + Program { 0x5D };
    struct Case {
        int ppem;
        int32_t x;
    };
    for (const Case c : { Case { 11, 0 }, Case { 12, 64 }, Case { 10, 0 }, Case { 30, 0 } }) {
        Hinter h(c.ppem);
        ASSERT_EQ(h.runGlyph(delta), 0);
        EXPECT_EQ(h.glyph.zone.x[0], c.x) << c.ppem;
    }
    // Ascending pairs with the skip search: index 5 of eight found.
    Program ascending;
    for (int i = 0; i < 8; ++i)
        ascending = ascending + pushB({ i * 16 + 15, i });
    Hinter h(14);
    ASSERT_EQ(h.runGlyph(ascending + pushB({ 8 }) + Program { 0x5D }), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.glyph.zone.x[i], i * 100 + (i == 5 ? 64 : 0)) << i;
}

TEST(TrueTypeInterpreter, ZonesAndProgramKinds)
{
    {
        // MD between a twilight point (zp0) and a glyph point (zp1): each
        // is measured in its own zone.
        Hinter h;
        h.twilight.set(0, 10, 0);
        h.twilight.zone.x[0] = 100;
        h.glyph.set(1, 30, 0);
        h.glyph.zone.x[1] = 300;
        ASSERT_EQ(h.runGlyph(pushB({ 0 }) + Program { 0x13 } + pushB({ 0, 1 }) + Program { 0x4A }
                      + pushB({ 0, 1 }) + Program { 0x49 } + storeTop(2)),
            0);
        EXPECT_EQ(h.storage[0], -200);
        EXPECT_EQ(h.storage[1], -20);
    }
    {
        Hinter h;
        h.prep = { 0x30 };
        EXPECT_EQ(h.runPrep(), TTErrorZoneNotAllowed);
        h.prep = pushB({ 0 }) + Program { 0x15, 0x30 };
        EXPECT_EQ(h.runPrep(), 0);
        h.prep = pushB({ 0 }) + Program { 0x34 };
        EXPECT_EQ(h.runPrep(), TTErrorZoneNotAllowed);
    }
    {
        // MIAP without rounding in the twilight zone: the original
        // position comes from the CVT.
        Hinter h;
        h.cvt[3] = 100;
        h.prep = pushB({ 0 }) + Program { 0x13 } + pushB({ 2, 3 }) + Program { 0x3E };
        ASSERT_EQ(h.runPrep(), 0);
        EXPECT_EQ(h.twilight.zone.ox[2], 100);
        EXPECT_EQ(h.twilight.zone.x[2], 100);
    }
}

TEST(TrueTypeInterpreter, PointInstructionsMovePoints)
{
    {
        // IP: point 2 halfway between 0 and 4 stays halfway when 4 moves.
        Hinter h;
        h.glyph.zone.x[4] = 600;
        ASSERT_EQ(h.runGlyph(pushB({ 0 }) + Program { 0x11 } + pushB({ 4 }) + Program { 0x12 } + pushB({ 2 })
                      + Program { 0x39 }),
            0);
        EXPECT_EQ(h.glyph.zone.x[2], 300);
    }
    {
        // IUP over x: touched 0 and 4 moved; 2 interpolated, 6 beyond
        // shifted with 4... in one contour of 8 points.
        Hinter h;
        h.glyph.zone.x[0] = 10;
        h.glyph.zone.x[4] = 464;
        h.glyph.zone.touch[0] = h.glyph.zone.touch[4] = 1;
        ASSERT_EQ(h.runGlyph({ 0x31 }), 0);
        EXPECT_EQ(h.glyph.zone.x[2], 237);
        EXPECT_EQ(h.glyph.zone.x[6], 664);
    }
    {
        // MDRP with rounding and minimum distance keeps 64 away.
        Hinter h;
        h.glyph.set(1, 10, 0);
        ASSERT_EQ(h.runGlyph(pushB({ 1 }) + Program { 0xCC }), 0);
        EXPECT_EQ(h.glyph.zone.x[1], 64);
    }
    {
        // ISECT of x = 50 and y = 70.
        Hinter h;
        h.glyph.set(0, 50, 0);
        h.glyph.set(1, 50, 200);
        h.glyph.set(2, 0, 70);
        h.glyph.set(3, 300, 70);
        ASSERT_EQ(h.runGlyph(pushB({ 5, 0, 1, 2, 3 }) + Program { 0x0F }), 0);
        EXPECT_EQ(h.glyph.zone.x[5], 50);
        EXPECT_EQ(h.glyph.zone.y[5], 70);
    }
}

// Hint mode 7: x oversampled 8 times, y not.
void oversampled(Hinter& h)
{
    h.request.factors.hintMode = 7;
    h.request.factors.xOversample = 8;
    h.request.factors.yOversample = 1;
}

TEST(TrueTypeInterpreter, OversampledHintingSoftensAlongX)
{
    runValueCases(
        {
            { "RTG along x", Program { 0x01 } + pushB({ 35 }) + Program { 0x68 }, { 36 } },
            { "RTG along y", Program { 0x00 } + pushB({ 35 }) + Program { 0x68 }, { 64 } },
        },
        oversampled);
    struct Case {
        const char* what;
        Program vectors;
        int selector;
        int32_t dx, dy;
    };
    const Case cases[] = {
        { "1/8 pixel along y", { 0x00 }, 0x08, 0, 0 },
        { "1 pixel along y", { 0x00 }, 0x0F, 0, 64 },
        { "1 pixel along x", { 0x01 }, 0x0F, 0, 0 },
        { "1 pixel diagonal",
            pushW(0x2D41) + pushW(0x2D41) + pushW(0x2D41) + pushW(0x2D41) + Program { 0x0A, 0x0B }, 0x0F, 0,
            0 },
    };
    for (const Case& c : cases) {
        Hinter h(9);
        oversampled(h);
        ASSERT_EQ(h.runGlyph(c.vectors + pushB({ c.selector, 1, 1 }) + Program { 0x5D }), 0) << c.what;
        EXPECT_EQ(h.glyph.zone.x[1], 100 + c.dx) << c.what;
        EXPECT_EQ(h.glyph.zone.y[1], c.dy) << c.what;
    }
}

TEST(TrueTypeInterpreter, MirpAfterRthgTakesTheGeneralPath)
{
    // CVT 100 from point 0 to point 1 (100 apart), rounded: to the half
    // grid (96) after RTHG, to the grid (128) without.
    for (const bool halfGrid : { true, false }) {
        Hinter h;
        h.cvt[0] = 100;
        const Program state = halfGrid ? Program { 0x19 } : Program {};
        ASSERT_EQ(h.runGlyph(Program { 0x01 } + state + pushB({ 1, 0 }) + Program { 0xE4 }), 0);
        EXPECT_EQ(h.glyph.zone.x[1], halfGrid ? 96 : 128);
    }
}

// MPPEM EQ IF SHPIX ELSE POP POP EIF, a function a glyph program calls
// with a point, an amount and the ppem it is meant for: under hint mode 7
// that exact body moves nothing; one byte more and it moves as usual.
TEST(TrueTypeInterpreter, ShpixCorrectionIsKeyedToTheExactBody)
{
    const Program body = { 0x4B, 0x54, 0x58, 0x38, 0x1B, 0x21, 0x21, 0x59 };
    struct Case {
        const char* name;
        Program body;
        bool oversampledMode;
        int32_t dy;
    } const cases[] = {
        { "hint mode 0", body, false, 64 },
        { "hint mode 7", body, true, 0 },
        { "hint mode 7, the body with a DUP POP before", Program { 0x20, 0x21 } + body, true, 64 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hinter h;
        if (c.oversampledMode) {
            h.request.factors.hintMode = 7;
            h.request.factors.xOversample = 8;
        }
        h.fpgm = pushB({ 0 }) + Program { 0x2C } + c.body + Program { 0x2D };
        ASSERT_EQ(h.runFont(), 0);
        ASSERT_EQ(h.runGlyph(Program { 0x00 } + pushB({ 1, 64, 12, 0 }) + Program { 0x2B }), 0);
        EXPECT_EQ(h.glyph.zone.y[1], c.dy);
        EXPECT_EQ(h.glyph.zone.x[1], 100);
    }
}

TEST(TrueTypeInterpreter, OversampleResultFlag)
{
    Hinter h;
    h.prep = Program { 0x00 } + pushB({ 1 }) + Program { 0x2F };
    ASSERT_EQ(h.runPrep(), 0);
    EXPECT_TRUE(h.request.resultFlags & TTResultCrispAxisHinted);
    Hinter x;
    x.request.factors.xOversample = 8;
    x.prep = Program { 0x01 } + pushB({ 1 }) + Program { 0x2F };
    ASSERT_EQ(x.runPrep(), 0);
    EXPECT_FALSE(x.request.resultFlags & TTResultCrispAxisHinted);
}

TEST(TrueTypeInterpreter, InstctrlInhibitsGridFitting)
{
    Hinter h;
    h.prep = pushB({ 1, 1 }) + Program { 0x8E };
    ASSERT_EQ(h.runPrep(), 0);
    EXPECT_TRUE(h.request.resultFlags & TTResultHintingOff);
    // Glyph programs then run nothing.
    EXPECT_EQ(h.runGlyph({ 0x4F }), 0);
}

} // namespace
} // namespace fontengine::test
