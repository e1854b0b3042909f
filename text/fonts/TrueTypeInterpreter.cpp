// text/fonts/TrueTypeInterpreter.cpp
//
// The dispatch loop, its budgets and the opcode table; stack, storage, CVT,
// arithmetic, flow control, definitions and calls, queries and controls.
// The point instructions are in TrueTypeHintPoints.cpp.
#include "text/fonts/TrueTypeExecContext.h"

#include <cstring>

namespace fontengine {

// Turns TrueType bytecode into changes to one execution context. The three program entry points
// set up the persistent state and hand a byte range to ttExecute, which builds the context and
// starts ttRunInstructions. That loop charges the budget, checks stack depth against the arity
// table and calls a handler, which returns the address of the next instruction. Calls re-enter the
// same loop on a definition's bytes, sharing stack and budgets with the caller. Faults are
// exceptions thrown by ttFail and caught in ttExecute. The font program has to run before the
// others, because it clears and fills the definition tables.
void ttFail(int32_t code)
{
    throw TTFault { code };
}

namespace {

// A marker, not a length: the largest fixed length in the table is 16 bytes, so 0xFF cannot
// collide with a real entry.
constexpr uint8_t kNpush = 0xFF; // inline length read from the count byte

// Bytes of inline data after each opcode.
struct InlineLengths {
    // Entries left at zero mean the instruction is a single byte with nothing after it.
    uint8_t bytes[256] = {};
    constexpr InlineLengths()
    {
        bytes[0x40] = kNpush;
        bytes[0x41] = kNpush;
        for (int i = 0; i < 8; ++i) {
            // The low three bits of the opcode give the count less one: 0xB2 carries 3 bytes, and
            // 0xBA carries 3 words, which is 6 bytes.
            bytes[0xB0 + i] = uint8_t(i + 1);
            bytes[0xB8 + i] = uint8_t(2 * (i + 1));
        }
    }
};
constexpr InlineLengths kInline;

// The address after the instruction at ip, its inline data included.
const uint8_t* nextInstruction(const uint8_t* ip, const uint8_t* end)
{
    uint64_t length = kInline.bytes[*ip];
    if (length == kNpush) {
        // The count byte itself must lie inside the range before ip[1] is read.
        if (end - ip < 2)
            ttFail(TTErrorPushPastEnd);
        // The leading 1 is the count byte. For 0x41 with a count of 3 the length is 1 + 3 * 2 = 7,
        // so the next instruction is at ip + 8.
        length = 1 + uint64_t(ip[1]) * (*ip == 0x40 ? 1 : 2);
    }
    // Compares sizes rather than forming ip + 1 + length first, because a pointer beyond the
    // buffer would already be undefined. Ending exactly at end is allowed.
    if (uint64_t(end - ip) < 1 + length)
        ttFail(TTErrorPushPastEnd);
    return ip + 1 + length;
}

bool isPush(uint8_t op)
{
    return op == 0x40 || op == 0x41 || (op >= 0xB0 && op <= 0xBF);
}

int32_t signedBe16(const uint8_t* p)
{
    // The cast to int16_t extends the sign: bytes FF FE become 0xFFFE and then -2.
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

// Pops and pushes of the fixed-arity instructions, checked before their
// handler runs.
struct Arity {
    // The loop makes sure that this many entries exist and that the net result fits, so handlers
    // move sp without checks of their own. An entry that understates either number lets a handler
    // run off the stack.
    int8_t pops, pushes;
};

struct OpcodeTable {
    TTHandler handlers[256];
    Arity arity[256];
};

// ---- Pushes, stack ----

const uint8_t* opPush(TTExecContext& c, const uint8_t* ip)
{
    const uint8_t op = *ip;
    // Checks that all the inline data is inside the range, so the reads below need no further
    // test.
    const uint8_t* next = nextInstruction(ip, c.end);
    const bool words = op == 0x41 || op >= 0xB8;
    const uint8_t* data = ip + 1;
    uint32_t count;
    if (op == 0x40 || op == 0x41)
        count = *data++;
    else
        count = (op & 7) + 1u;
    // The arity table lists pushes as 0, 0 because the count is in the code stream, so the room on
    // the stack has to be checked here.
    if (uint64_t(ttDepth(c)) + count > c.gs->stackSize)
        ttFail(TTErrorStackOverflow);
    for (uint32_t i = 0; i < count; ++i)
        *c.sp++ = words ? signedBe16(data + 2 * i) : int32_t(data[i]);
    return next;
}

const uint8_t* opDup(TTExecContext& c, const uint8_t* ip)
{
    *c.sp = c.sp[-1];
    ++c.sp;
    return ip + 1;
}
const uint8_t* opPop(TTExecContext& c, const uint8_t* ip)
{
    --c.sp;
    return ip + 1;
}
const uint8_t* opClear(TTExecContext& c, const uint8_t* ip)
{
    c.sp = c.gs->stack;
    return ip + 1;
}
const uint8_t* opSwap(TTExecContext& c, const uint8_t* ip)
{
    const int32_t t = c.sp[-1];
    c.sp[-1] = c.sp[-2];
    c.sp[-2] = t;
    return ip + 1;
}
const uint8_t* opDepth(TTExecContext& c, const uint8_t* ip)
{
    // Taken before the push so that the result does not count itself: with three entries on the
    // stack it pushes 3.
    const int32_t depth = int32_t(ttDepth(c));
    *c.sp++ = depth;
    return ip + 1;
}
// The entry k places below the index entry, which has been popped.
int32_t* indexedEntry(TTExecContext& c, int32_t k)
{
    if (k <= 0)
        ttFail(TTErrorStackIndex);
    if (uint32_t(k) > ttDepth(c))
        ttFail(TTErrorStackUnderflow);
    return c.sp - k;
}
const uint8_t* opCindex(TTExecContext& c, const uint8_t* ip)
{
    // With 10, 20, 30 below an index of 2, the pop leaves sp just past 30 and sp - 2 is 20, which
    // is pushed as a copy.
    const int32_t k = *--c.sp;
    const int32_t v = *indexedEntry(c, k);
    *c.sp++ = v;
    return ip + 1;
}
const uint8_t* opMindex(TTExecContext& c, const uint8_t* ip)
{
    const int32_t k = *--c.sp;
    int32_t* entry = indexedEntry(c, k);
    const int32_t v = *entry;
    // Closes the gap left by the moved entry; the ranges overlap, hence memmove. For 10, 20, 30
    // and k = 3, two entries slide down and 10 goes on top, giving 20, 30, 10. For k = 1 nothing
    // moves.
    std::memmove(entry, entry + 1, sizeof(int32_t) * size_t(k - 1));
    c.sp[-1] = v;
    return ip + 1;
}
// Brings the third entry to the top: 1, 2, 3 with 3 on top becomes 2, 3, 1.
const uint8_t* opRoll(TTExecContext& c, const uint8_t* ip)
{
    const int32_t a = c.sp[-3];
    c.sp[-3] = c.sp[-2];
    c.sp[-2] = c.sp[-1];
    c.sp[-1] = a;
    return ip + 1;
}

// ---- Storage and CVT ----

const uint8_t* opWs(TTExecContext& c, const uint8_t* ip)
{
    // The value is on top of the index, so it has to be popped first.
    const int32_t value = *--c.sp;
    const int32_t index = *--c.sp;
    if (index < 0 || uint32_t(index) >= c.gs->storageSize)
        ttFail(TTErrorStorageRange);
    c.gs->storage[index] = value;
    return ip + 1;
}
const uint8_t* opRs(TTExecContext& c, const uint8_t* ip);
const uint8_t* opWcvtp(TTExecContext& c, const uint8_t* ip)
{
    const int32_t value = *--c.sp;
    const int32_t index = *--c.sp;
    ttWriteCvt(c, index, value);
    return ip + 1;
}
const uint8_t* opWcvtf(TTExecContext& c, const uint8_t* ip);
const uint8_t* opRcvt(TTExecContext& c, const uint8_t* ip)
{
    const int32_t index = c.sp[-1];
    // Indexes below 256 beyond the table read 0: fonts read entries their
    // control value program never wrote.
    if (index >= 0 && index < 256 && uint32_t(index) >= c.gs->cvtCount)
        c.sp[-1] = 0;
    else
        c.sp[-1] = ttReadCvt(c, index);
    return ip + 1;
}

// ---- Arithmetic and logic (wrapping, through unsigned) ----

int32_t wrap(uint32_t v)
{
    return int32_t(v);
}

// F is a template argument, so each operation becomes its own handler with the signature the table
// needs. The top entry is the right operand: pushing 5 and then 3 makes fSub return 2.
template <int32_t (*F)(int32_t, int32_t)> const uint8_t* binary(TTExecContext& c, const uint8_t* ip)
{
    const int32_t b = *--c.sp;
    c.sp[-1] = F(c.sp[-1], b);
    return ip + 1;
}
template <int32_t (*F)(TTExecContext&, int32_t)> const uint8_t* unary(TTExecContext& c, const uint8_t* ip)
{
    c.sp[-1] = F(c, c.sp[-1]);
    return ip + 1;
}

int32_t fLt(int32_t a, int32_t b)
{
    return a < b;
}
int32_t fLteq(int32_t a, int32_t b)
{
    return a <= b;
}
int32_t fGt(int32_t a, int32_t b)
{
    return a > b;
}
int32_t fGteq(int32_t a, int32_t b)
{
    return a >= b;
}
int32_t fEq(int32_t a, int32_t b)
{
    return a == b;
}
int32_t fNeq(int32_t a, int32_t b)
{
    return a != b;
}
int32_t fAnd(int32_t a, int32_t b)
{
    return a && b;
}
int32_t fOr(int32_t a, int32_t b)
{
    return a || b;
}
int32_t fAdd(int32_t a, int32_t b)
{
    return wrap(uint32_t(a) + uint32_t(b));
}
int32_t fSub(int32_t a, int32_t b)
{
    return wrap(uint32_t(a) - uint32_t(b));
}
int32_t fMax(int32_t a, int32_t b)
{
    return a > b ? a : b;
}
int32_t fMin(int32_t a, int32_t b)
{
    return a < b ? a : b;
}
// Multiplies two 26.6 numbers: the raw product has 12 fraction bits, so it is shifted right by 6
// after adding half a unit. 1.5 * 2.0 is 96 * 128 = 12288, plus 32, shifted to 192, which is 3.0.
int32_t fMul(int32_t a, int32_t b)
{
    // 46340 squared plus 32 is 2147395632, which still fits in 32 bits, so the common case needs
    // no wide arithmetic.
    if (a >= -46340 && a <= 46340 && b >= -46340 && b <= 46340)
        return (a * b + 32) >> 6;
    // Works on magnitudes in 64 bits; widening before the negation matters because -INT32_MIN does
    // not fit in 32 bits. The low 32 bits are kept, so oversized products wrap.
    const uint64_t magnitude
        = (uint64_t(a < 0 ? -int64_t(a) : a) * uint64_t(b < 0 ? -int64_t(b) : b) + 32) >> 6;
    const uint32_t low = uint32_t(magnitude);
    return wrap((a < 0) != (b < 0) ? 0u - low : low);
}
// Divides 26.6 numbers by scaling the dividend by 64 first: 3.0 / 2.0 is 192 * 64 / 128 = 96,
// which is 1.5. The quotient is cut toward zero, not rounded.
const uint8_t* opDiv(TTExecContext& c, const uint8_t* ip)
{
    const int32_t b = *--c.sp;
    const int32_t a = c.sp[-1];
    if (b == 0)
        ttFail(TTErrorDivideByZero);
    if (a >= -(1 << 25) && a <= (1 << 25)) {
        c.sp[-1] = int32_t(int64_t(a) * 64 / b);
    } else {
        // Large dividends are divided as magnitudes, with the sign put back afterwards. The
        // quotient is held to the int32_t range here, unlike fMul, which wraps.
        const uint64_t q = (uint64_t(a < 0 ? -int64_t(a) : a) << 6) / uint64_t(b < 0 ? -int64_t(b) : b);
        const bool negative = (a < 0) != (b < 0);
        if (negative)
            c.sp[-1] = q > 0x80000000u ? int32_t(0x80000000u) : wrap(0u - uint32_t(q));
        else
            c.sp[-1] = q > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(q);
    }
    return ip + 1;
}
int32_t fAbs(TTExecContext&, int32_t a)
{
    // INT32_MIN has no positive counterpart and comes back unchanged.
    return a < 0 ? wrap(0u - uint32_t(a)) : a;
}
int32_t fNeg(TTExecContext&, int32_t a)
{
    return wrap(0u - uint32_t(a));
}
int32_t fFloor(TTExecContext&, int32_t a)
{
    // Clearing the six fraction bits rounds toward minus infinity for negative values too: -10
    // becomes -64, not 0.
    return wrap(uint32_t(a) & ~63u);
}
int32_t fCeiling(TTExecContext&, int32_t a)
{
    // Whole pixels stay put, 64 gives 64, and anything above moves up, 65 gives 128. Values near
    // INT32_MAX wrap to negative.
    return wrap((uint32_t(a) + 63u) & ~63u);
}
int32_t fNot(TTExecContext&, int32_t a)
{
    return !a;
}
int32_t fOdd(TTExecContext& c, int32_t a)
{
    // One pixel is 64 units, so after rounding bit 6 is the parity of the pixel count: 192 is 3
    // pixels and odd, 128 is 2 and even.
    return (ttRoundGridPlain(c, a) & 64) != 0;
}
int32_t fEven(TTExecContext& c, int32_t a)
{
    return (ttRoundGridPlain(c, a) & 64) == 0;
}
const uint8_t* opRound(TTExecContext& c, const uint8_t* ip)
{
    // The low two opcode bits choose the compensation, 0x68 to 0x6B giving 0 to 3, which matches
    // the four entries of the array.
    c.sp[-1] = ttRound(c, c.sp[-1], c.gs->compensation[*ip & 3]);
    return ip + 1;
}

// ---- Flow control ----

// From the instruction after an IF (or ELSE) to after the matching ELSE or
// EIF; stopAtElse is false when skipping from an ELSE.
const uint8_t* skipBlock(TTExecContext& c, const uint8_t* ip, bool stopAtElse)
{
    // Counts IFs opened inside the skipped block, so that their ELSE and EIF are passed over and
    // only those of the outer IF end the skip.
    uint32_t nesting = 0;
    while (ip < c.end) {
        const uint8_t op = *ip;
        // Steps over inline data whole; otherwise a pushed byte of 0x59 would be taken for an EIF.
        const uint8_t* next = nextInstruction(ip, c.end);
        if (op == 0x58) {
            ++nesting;
        } else if (op == 0x59) {
            if (nesting == 0)
                return next;
            --nesting;
        } else if (op == 0x1B && nesting == 0 && stopAtElse) {
            return next;
        }
        ip = next;
    }
    ttFail(TTErrorNoEif);
}

const uint8_t* opIf(TTExecContext& c, const uint8_t* ip)
{
    const int32_t condition = *--c.sp;
    // ttIfTakesFalseBranch is asked only when the condition is nonzero, so it can turn a true test
    // into a false one but not the reverse.
    if (condition && !ttIfTakesFalseBranch(c, ip))
        return ip + 1;
    // Resumes after the matching ELSE, or after the EIF if there is none, so opElse does not run
    // for a branch entered this way.
    return skipBlock(c, ip + 1, true);
}
// Reached by running off the end of a true branch, so what follows is the false branch and is
// skipped up to the EIF.
const uint8_t* opElse(TTExecContext& c, const uint8_t* ip)
{
    return skipBlock(c, ip + 1, false);
}
const uint8_t* opEif(TTExecContext&, const uint8_t* ip)
{
    return ip + 1;
}

// Offsets count from the jump instruction itself, not from the one after it. Forward and backward
// jumps alike use up the budget, and it is not given back when a call returns.
const uint8_t* jump(TTExecContext& c, const uint8_t* ip, int32_t offset)
{
    // Fails when the counter reaches zero, so a budget of 10000 allows 9999 taken jumps.
    if (--c.jumpsLeft == 0)
        ttFail(TTErrorJumpBudget);
    // Computed as a 64-bit offset so that an extreme operand neither overflows nor forms a pointer
    // outside the buffer.
    const int64_t target = int64_t(ip - c.start) + offset;
    if (target < 0)
        ttFail(TTErrorJumpBeforeStart);
    // A target at or past the end finishes the current range normally: inside a called body it
    // acts as a return.
    if (target >= c.end - c.start)
        return c.end;
    return c.start + target;
}
const uint8_t* opJmpr(TTExecContext& c, const uint8_t* ip)
{
    return jump(c, ip, *--c.sp);
}
const uint8_t* opJrot(TTExecContext& c, const uint8_t* ip)
{
    const int32_t condition = *--c.sp;
    const int32_t offset = *--c.sp;
    const bool onTrue = *ip == 0x78;
    // 0x78 jumps on a nonzero condition and 0x79 on zero. Both operands are popped either way, and
    // a jump not taken costs no jump budget.
    return (condition != 0) == onTrue ? jump(c, ip, offset) : ip + 1;
}

// ---- Definitions and calls ----

// The body after a FDEF or IDEF at ip: its offset in the current program
// and its length up to the ENDF; returns the address after the ENDF.
const uint8_t* readBody(TTExecContext& c, const uint8_t* ip, TTDefinition* definition)
{
    // Records the body without running it. With the FDEF at offset 10 and the ENDF at 25, the
    // offset is 11, the length is 14 and execution resumes at 26.
    const uint8_t* body = ip + 1;
    for (const uint8_t* p = body; p < c.end;) {
        if (*p == 0x2D) {
            // Lengths are 16-bit: a longer body cannot be kept whole.
            if (p - body > 0xFFFF)
                ttFail(TTErrorNoEndf);
            definition->offset = uint32_t(body - c.program);
            definition->length = uint16_t(p - body);
            definition->owner = uint8_t(c.gs->programKind);
            return p + 1;
        }
        if (*p == 0x2C || *p == 0x89) // definitions do not nest
            ttFail(TTErrorNoEndf);
        p = nextInstruction(p, c.end);
    }
    ttFail(TTErrorNoEndf);
}

const uint8_t* opFdef(TTExecContext& c, const uint8_t* ip)
{
    const int32_t number = *--c.sp;
    if (!c.gs->definitionCapable)
        ttFail(TTErrorFdefInGlyph);
    if (number < 0 || uint32_t(number) >= c.gs->maxp.maxFunctionDefs)
        ttFail(TTErrorFunctionRange);
    TTDefinition body = {};
    const uint8_t* next = readBody(c, ip, &body);
    // Stored only once the whole body has been read, so a failed definition leaves the old entry
    // alone. A repeated number replaces the earlier definition.
    c.gs->functions[number] = body;
    return next;
}

const uint8_t* opIdef(TTExecContext& c, const uint8_t* ip)
{
    const int32_t opcode = *--c.sp;
    if (!c.gs->definitionCapable)
        ttFail(TTErrorIdefInGlyph);
    if (opcode < 0 || opcode > 255)
        ttFail(TTErrorIdefOpcode);
    TTDefinition body = {};
    const uint8_t* next = readBody(c, ip, &body);
    body.opcode = uint8_t(opcode);
    uint32_t slot = 0;
    // Looks for an entry with the same opcode so that a redefinition reuses its slot. Only a new
    // opcode takes a slot and can find the table full.
    while (slot < c.gs->instructionDefCount && c.gs->instructionDefs[slot].opcode != opcode)
        ++slot;
    if (slot == c.gs->instructionDefCount) {
        if (slot >= c.gs->maxp.maxInstructionDefs)
            ttFail(TTErrorIdefTableFull);
        ++c.gs->instructionDefCount;
    }
    c.gs->instructionDefs[slot] = body;
    return next;
}

// Runs a definition over its owner's bytes, restoring the caller's range.
void runBody(TTExecContext& c, const TTDefinition& d)
{
    const TTGlobalState& gs = *c.gs;
    const uint8_t* base = d.owner == TTProgramFont ? gs.fontProgram : gs.controlValueProgram;
    const uint32_t length = d.owner == TTProgramFont ? gs.fontProgramLength : gs.controlValueProgramLength;
    // Definitions hold offsets, not pointers, so they are checked against the program's present
    // length before any address is formed.
    if (!base || uint64_t(d.offset) + d.length > length)
        ttFail(TTErrorUndefined);
    // The range has to be saved because ttRunInstructions overwrites start and end, and jumps in
    // the caller are measured from them. A fault skips the restore, but it also ends the run and
    // the context with it.
    const uint8_t* savedStart = c.start;
    const uint8_t* savedEnd = c.end;
    const uint8_t* savedProgram = c.program;
    const uint32_t savedLength = c.programLength;
    c.program = base;
    c.programLength = length;
    ttRunInstructions(c, base + d.offset, base + d.offset + d.length);
    c.start = savedStart;
    c.end = savedEnd;
    c.program = savedProgram;
    c.programLength = savedLength;
}

const TTDefinition& function(TTExecContext& c, int32_t number)
{
    if (number < 0 || uint32_t(number) >= c.gs->maxp.maxFunctionDefs)
        ttFail(TTErrorFunctionRange);
    const TTDefinition& d = c.gs->functions[number];
    // Entries reset by ttRunFontProgram carry the owner value 2, which is neither of these, so
    // calling a function that was never defined fails here.
    if (d.owner != TTProgramControlValue && d.owner != TTProgramFont)
        ttFail(TTErrorUndefined);
    return d;
}

// Limits nesting rather than the total number of calls, since callers add the level back after the
// body returns. A budget of 100 allows 99 levels at once, which also bounds the native recursion.
void enterCall(TTExecContext& c)
{
    if (--c.callsLeft == 0)
        ttFail(TTErrorCallDepth);
}

const uint8_t* opCall(TTExecContext& c, const uint8_t* ip)
{
    const TTDefinition d = function(c, *--c.sp);
    enterCall(c);
    runBody(c, d);
    ++c.callsLeft;
    return ip + 1;
}

const uint8_t* opLoopcall(TTExecContext& c, const uint8_t* ip)
{
    // The function number is on top, with the count below it. The number is checked even when the
    // count is zero or negative and nothing runs.
    const int32_t number = *--c.sp;
    const int32_t count = *--c.sp;
    const TTDefinition d = function(c, number);
    // One call level covers the whole loop, however many rounds it has.
    enterCall(c);
    // Each round costs an instruction, so that a huge count over an empty
    // body still ends within the budget.
    for (int32_t i = 0; i < count; ++i) {
        if (--c.instructionsLeft == 0)
            ttFail(TTErrorInstructionBudget);
        runBody(c, d);
    }
    ++c.callsLeft;
    return ip + 1;
}

// Looks the opcode up among the IDEF entries. The core table binds this handler to 0x83, 0x84 and
// 0x8F to 0xAF; an opcode there without a definition is invalid.
const uint8_t* opUserInstruction(TTExecContext& c, const uint8_t* ip)
{
    for (uint32_t i = 0; i < c.gs->instructionDefCount; ++i) {
        const TTDefinition d = c.gs->instructionDefs[i];
        if (d.opcode != *ip || (d.owner != TTProgramControlValue && d.owner != TTProgramFont))
            continue;
        enterCall(c);
        runBody(c, d);
        ++c.callsLeft;
        return ip + 1;
    }
    ttFail(TTErrorInvalidOpcode);
}

const uint8_t* opInvalid(TTExecContext&, const uint8_t*)
{
    ttFail(TTErrorInvalidOpcode);
}

// ---- Graphics state ----

const uint8_t* opSetRoundState(TTExecContext& c, const uint8_t* ip)
{
    static constexpr struct {
        uint8_t opcode;
        TTRoundState state;
    } kStates[] = { { 0x18, TTRoundToGrid }, { 0x19, TTRoundToHalfGrid }, { 0x3D, TTRoundToDoubleGrid },
        { 0x7A, TTRoundOff }, { 0x7C, TTRoundUpToGrid }, { 0x7D, TTRoundDownToGrid } };
    for (const auto& s : kStates)
        if (s.opcode == *ip)
            c.gs->live.roundState = s.state;
    // Rounding to the grid leaves fastAxis as it is; any other state clears it, and nothing in
    // these handlers sets it again.
    if (*ip != 0x18)
        c.fastAxis = 0;
    return ip + 1;
}
const uint8_t* opSround(TTExecContext& c, const uint8_t* ip)
{
    ttSetSuperRound(c, *--c.sp, *ip == 0x77);
    c.fastAxis = 0;
    return ip + 1;
}

const uint8_t* opSetVariable(TTExecContext& c, const uint8_t* ip)
{
    const int32_t v = *--c.sp;
    TTGraphicsState& g = c.gs->live;
    switch (*ip) {
    case 0x1A:
        g.minimumDistance = v;
        break;
    case 0x1D:
        g.controlValueCutIn = v;
        break;
    case 0x1E:
        g.singleWidthCutIn = v;
        c.fastAxis = 0;
        break;
    case 0x1F:
        g.unscaledSingleWidth = int16_t(v);
        // The width is converted to pixels at once, with the same scale as the CVT, so later
        // instructions can use it directly.
        g.singleWidthValue = ttScaleValue(c.gs->scale->cvt, g.unscaledSingleWidth);
        c.fastAxis = 0;
        break;
    case 0x5E:
        g.deltaBase = uint16_t(v);
        break;
    case 0x5F:
        g.deltaShift = uint16_t(v);
        break;
    case 0x85:
        g.scanWord = (g.scanWord & 0xFFFF0000u) | uint32_t(v);
        break;
    case 0x8D:
        g.scanWord = (g.scanWord & 0xFFFFu) | (uint32_t(v) << 16);
        break;
    default:
        break;
    }
    return ip + 1;
}
const uint8_t* opFlip(TTExecContext& c, const uint8_t* ip)
{
    c.gs->live.autoFlip = *ip == 0x4D ? 1 : 0;
    return ip + 1;
}
const uint8_t* opSloop(TTExecContext& c, const uint8_t* ip)
{
    const int32_t n = *--c.sp;
    // Stores the count less one, so 5 is kept as 4; zero and negative counts all become -1.
    c.loop = n <= 0 ? -1 : n - 1;
    return ip + 1;
}
const uint8_t* opSrp(TTExecContext& c, const uint8_t* ip)
{
    // No range check is made at this point, and a negative number turns into a very large unsigned
    // one.
    const uint32_t point = uint32_t(*--c.sp);
    (*ip == 0x10 ? c.rp0 : *ip == 0x11 ? c.rp1 : c.rp2) = point;
    return ip + 1;
}
const uint8_t* opSzp(TTExecContext& c, const uint8_t* ip)
{
    TTHintZone* zone = ttZoneOf(c, *--c.sp);
    // 0x16 matches all three tests, so a single operand sets every zone pointer; the other opcodes
    // set one each.
    if (*ip == 0x13 || *ip == 0x16)
        c.zp0 = zone;
    if (*ip == 0x14 || *ip == 0x16)
        c.zp1 = zone;
    if (*ip == 0x15 || *ip == 0x16)
        c.zp2 = zone;
    c.fastAxis = 0;
    return ip + 1;
}
const uint8_t* opInstctrl(TTExecContext& c, const uint8_t* ip)
{
    const int32_t selector = *--c.sp;
    const int32_t value = *--c.sp;
    uint32_t& flags = c.gs->live.instructionControl;
    // Glyph programs run with definitionCapable at 0, so they pop both operands but leave the
    // flags alone.
    if (c.gs->definitionCapable) {
        if (selector == 1)
            flags &= ~1u;
        else if (selector == 2)
            flags &= ~2u;
        flags |= uint32_t(value);
    }
    if (flags & 1u)
        c.resultFlags |= TTResultHintingOff;
    return ip + 1;
}

// ---- Queries ----

const uint8_t* opGetinfo(TTExecContext& c, const uint8_t* ip)
{
    // The selector is replaced by the answer, and bits not handled here add nothing. Selector 33
    // with grayscale on gives 37 | 0x1000 = 0x1025.
    const uint32_t selector = uint32_t(c.sp[-1]);
    uint32_t result = 0;
    if (selector & 1)
        result |= 37;
    if ((selector & 2) && (c.gs->transformBits & 1))
        result |= 0x100;
    if ((selector & 4) && (c.gs->transformBits & 2))
        result |= 0x200;
    if ((selector & 32) && c.gs->grayscale)
        result |= 0x1000;
    c.sp[-1] = int32_t(result);
    return ip + 1;
}
const uint8_t* opMppem(TTExecContext& c, const uint8_t* ip)
{
    *c.sp++ = ttPpemAlongProjection(c);
    return ip + 1;
}
const uint8_t* opMps(TTExecContext& c, const uint8_t* ip)
{
    *c.sp++ = c.gs->pointSize;
    return ip + 1;
}
// The glyph's unhinted advance: the horizontal phantom points' originals.
const uint8_t* opAdvance(TTExecContext& c, const uint8_t* ip)
{
    if (!ttInGlyphProgram(c))
        ttFail(TTErrorAdvanceOutsideGlyph);
    const TTZone& z = c.zones[1].z;
    // The phantom points follow the outline, so n and n + 1 are the first two of them. They exist
    // only for glyph programs, hence the check above.
    const uint32_t n = z.pointCount;
    *c.sp++ = wrap(uint32_t(z.ox[n + 1]) - uint32_t(z.ox[n]));
    return ip + 1;
}

// Both ends of the opcode range are included, and the arity applies to each opcode in it.
struct CoreOpcode {
    uint8_t first, last;
    TTHandler handler;
    int8_t pops, pushes;
};

// 0x2D is listed as invalid because readBody stops in front of it, so it is not met when
// definitions run normally. 0x59 does nothing since it merely closes a true branch that had no
// ELSE.
const CoreOpcode kCoreEntries[] = {
    { 0x10, 0x12, opSrp, 1, 0 },
    { 0x13, 0x16, opSzp, 1, 0 },
    { 0x17, 0x17, opSloop, 1, 0 },
    { 0x18, 0x19, opSetRoundState, 0, 0 },
    { 0x1A, 0x1A, opSetVariable, 1, 0 },
    { 0x1B, 0x1B, opElse, 0, 0 },
    { 0x1C, 0x1C, opJmpr, 1, 0 },
    { 0x1D, 0x1F, opSetVariable, 1, 0 },
    { 0x20, 0x20, opDup, 1, 2 },
    { 0x21, 0x21, opPop, 1, 0 },
    { 0x22, 0x22, opClear, 0, 0 },
    { 0x23, 0x23, opSwap, 2, 2 },
    { 0x24, 0x24, opDepth, 0, 1 },
    { 0x25, 0x25, opCindex, 1, 1 },
    { 0x26, 0x26, opMindex, 1, 0 },
    { 0x28, 0x28, opAdvance, 0, 1 },
    { 0x2A, 0x2A, opLoopcall, 2, 0 },
    { 0x2B, 0x2B, opCall, 1, 0 },
    { 0x2C, 0x2C, opFdef, 1, 0 },
    { 0x2D, 0x2D, opInvalid, 0, 0 },
    { 0x3D, 0x3D, opSetRoundState, 0, 0 },
    { 0x40, 0x41, opPush, 0, 0 },
    { 0x42, 0x42, opWs, 2, 0 },
    { 0x43, 0x43, opRs, 1, 1 },
    { 0x44, 0x44, opWcvtp, 2, 0 },
    { 0x45, 0x45, opRcvt, 1, 1 },
    { 0x4B, 0x4B, opMppem, 0, 1 },
    { 0x4C, 0x4C, opMps, 0, 1 },
    { 0x4D, 0x4E, opFlip, 0, 0 },
    { 0x4F, 0x4F, opInvalid, 0, 0 },
    { 0x50, 0x50, binary<fLt>, 2, 1 },
    { 0x51, 0x51, binary<fLteq>, 2, 1 },
    { 0x52, 0x52, binary<fGt>, 2, 1 },
    { 0x53, 0x53, binary<fGteq>, 2, 1 },
    { 0x54, 0x54, binary<fEq>, 2, 1 },
    { 0x55, 0x55, binary<fNeq>, 2, 1 },
    { 0x56, 0x56, unary<fOdd>, 1, 1 },
    { 0x57, 0x57, unary<fEven>, 1, 1 },
    { 0x58, 0x58, opIf, 1, 0 },
    { 0x59, 0x59, opEif, 0, 0 },
    { 0x5A, 0x5A, binary<fAnd>, 2, 1 },
    { 0x5B, 0x5B, binary<fOr>, 2, 1 },
    { 0x5C, 0x5C, unary<fNot>, 1, 1 },
    { 0x5E, 0x5F, opSetVariable, 1, 0 },
    { 0x60, 0x60, binary<fAdd>, 2, 1 },
    { 0x61, 0x61, binary<fSub>, 2, 1 },
    { 0x62, 0x62, opDiv, 2, 1 },
    { 0x63, 0x63, binary<fMul>, 2, 1 },
    { 0x64, 0x64, unary<fAbs>, 1, 1 },
    { 0x65, 0x65, unary<fNeg>, 1, 1 },
    { 0x66, 0x66, unary<fFloor>, 1, 1 },
    { 0x67, 0x67, unary<fCeiling>, 1, 1 },
    { 0x68, 0x6B, opRound, 1, 1 },
    { 0x6C, 0x6F, opInvalid, 0, 0 },
    { 0x70, 0x70, opWcvtf, 2, 0 },
    { 0x76, 0x77, opSround, 1, 0 },
    { 0x78, 0x79, opJrot, 2, 0 },
    { 0x7A, 0x7A, opSetRoundState, 0, 0 },
    { 0x7B, 0x7B, opInvalid, 0, 0 },
    { 0x7C, 0x7D, opSetRoundState, 0, 0 },
    { 0x7E, 0x7F, opInvalid, 0, 0 },
    { 0x82, 0x82, opInvalid, 0, 0 },
    { 0x83, 0x84, opUserInstruction, 0, 0 },
    { 0x85, 0x85, opSetVariable, 1, 0 },
    { 0x88, 0x88, opGetinfo, 1, 1 },
    { 0x89, 0x89, opIdef, 1, 0 },
    { 0x8A, 0x8A, opRoll, 3, 3 },
    { 0x8B, 0x8B, binary<fMax>, 2, 1 },
    { 0x8C, 0x8C, binary<fMin>, 2, 1 },
    { 0x8D, 0x8D, opSetVariable, 1, 0 },
    { 0x8E, 0x8E, opInstctrl, 2, 0 },
    { 0x8F, 0xAF, opUserInstruction, 0, 0 },
    { 0xB0, 0xBF, opPush, 0, 0 },
};

OpcodeTable makeTable()
{
    OpcodeTable t;
    for (int i = 0; i < 256; ++i) {
        t.handlers[i] = opInvalid;
        t.arity[i] = { 0, 0 };
    }
    TTHandler points[256] = {};
    ttRegisterPointHandlers(points);
    // The order matters: everything starts as invalid, point handlers go over that, and core
    // entries go last, so they win if an opcode appears in both.
    for (int i = 0; i < 256; ++i)
        if (points[i])
            t.handlers[i] = points[i];
    for (uint32_t i = 0; i < kPointArityCount; ++i)
        for (int op = kPointArity[i].first; op <= kPointArity[i].last; ++op)
            t.arity[op] = { kPointArity[i].pops, kPointArity[i].pushes };
    for (const CoreOpcode& e : kCoreEntries)
        for (int op = e.first; op <= e.last; ++op) {
            t.handlers[op] = e.handler;
            t.arity[op] = { e.pops, e.pushes };
        }
    return t;
}

const OpcodeTable& opcodeTable()
{
    // Built on first use and shared by all runs; C++ guarantees that a local static is initialized
    // once even when threads race.
    static const OpcodeTable table = makeTable();
    return table;
}

} // namespace

namespace {

const uint8_t* opRs(TTExecContext& c, const uint8_t* ip)
{
    const int32_t index = c.sp[-1];
    if (index < 0 || uint32_t(index) >= c.gs->storageSize)
        ttFail(TTErrorStorageRange);
    // The range check comes first, so ttStorageReadsZero is asked only about valid indexes.
    c.sp[-1] = ttStorageReadsZero(c, index) ? 0 : c.gs->storage[index];
    return ip + 1;
}

const uint8_t* opWcvtf(TTExecContext& c, const uint8_t* ip)
{
    const int32_t value = *--c.sp;
    const int32_t index = *--c.sp;
    if (ttControlValueProgramStops(c, ip, index)) {
        // Set before the fault because ttFail does not return; ttExecute still passes the flag on
        // to the request.
        c.resultFlags |= TTResultHintingOff;
        ttFail(TTErrorCvtRange);
    }
    if (index < 0 || uint32_t(index) >= c.gs->cvtCount)
        ttFail(TTErrorCvtRange);
    // The operand is in font units and is scaled here, whereas opWcvtp hands its value to
    // ttWriteCvt unscaled.
    c.gs->cvt[index] = ttScaleValue(c.gs->scale->cvt, value);
    return ip + 1;
}

} // namespace

void ttRunInstructions(TTExecContext& c, const uint8_t* start, const uint8_t* end)
{
    const OpcodeTable& table = opcodeTable();
    c.start = start;
    c.end = end;
    const uint8_t* ip = start;
    while (ip < c.end) {
        const uint8_t op = *ip;
        // Charged before the handler runs, so an endless loop ends even if its instructions do
        // nothing else. Nested bodies draw on the same counter.
        if (--c.instructionsLeft == 0)
            ttFail(TTErrorInstructionBudget);
        // The font program may only push and define. Calls, jumps and arithmetic are refused
        // there, though they are accepted inside the bodies, which are merely recorded.
        if (c.gs->programKind == TTProgramFont && op != 0x2C && op != 0x89 && !isPush(op))
            ttFail(TTErrorFontProgramInstruction);
        const Arity a = table.arity[op];
        const uint32_t depth = ttDepth(c);
        // Has to come before the overflow test, whose unsigned subtraction would otherwise wrap.
        if (depth < uint32_t(a.pops))
            ttFail(TTErrorStackUnderflow);
        if (depth - uint32_t(a.pops) + uint32_t(a.pushes) > c.gs->stackSize)
            ttFail(TTErrorStackOverflow);
        // The handler decides where to go on. A call has put start and end back by the time it
        // returns, so the loop condition again refers to this range.
        ip = table.handlers[op](c, ip);
    }
}

void ttResetGraphicsDefaults(TTGlobalState* state)
{
    state->defaults = TTGraphicsState {};
    state->live = state->defaults;
    for (int32_t& compensation : state->compensation)
        compensation = 0;
}

int32_t ttExecute(TTZone* twilight, TTZone* glyph, const uint8_t* start, const uint8_t* end,
    TTGlobalState* state, TTGlyphRequest* request)
{
    TTExecContext c {};
    c.zones[0] = { *twilight, twilight->pointCount, 0 };
    // Glyph programs also address the four phantom points after the last.
    const uint32_t phantoms = state->programKind == TTProgramGlyph && glyph->x ? 4 : 0;
    c.zones[1] = { *glyph, glyph->pointCount + phantoms, 1 };
    c.zp0 = c.zp1 = c.zp2 = &c.zones[1];
    // All three vectors start along the x axis: 0x4000 is 1.0 in 2.14 format, so the dot product
    // of freedom and projection is 1.0 as well.
    c.px = c.fx = c.dx = 0x4000;
    c.py = c.fy = c.dy = 0;
    c.fdotp = 0x4000;
    c.sp = state->stack;
    c.gs = state;
    c.jumpsLeft = state->jumpBudget;
    c.callsLeft = state->callBudget;
    c.instructionsLeft = state->instructionBudget;
    c.hintMode = request->factors.hintMode;
    c.xOversample = request->factors.xOversample;
    c.yOversample = request->factors.yOversample;
    c.fastAxis = state->compensation[TTCompensationBlack] == 0 && state->square ? 1 : 0;
    if (state->programKind == TTProgramGlyph) {
        c.glyphProgram = start;
        c.glyphProgramLength = uint32_t(end - start);
    }
    c.program = start;
    c.programLength = uint32_t(end - start);
    ttChooseFunctions(c);
    // Below 2 pixels per em nothing is executed and the run counts as a success, with the request
    // left untouched. The font program is exempt because its definitions do not depend on the
    // size.
    if (state->programKind != TTProgramFont && state->ppem < 2)
        return 0;
    if (state->live.unscaledSingleWidth != 0) {
        // Scaled again for each run, because the stored pixel value may come from a different
        // scale than the current one.
        state->live.singleWidthValue = ttScaleValue(state->scale->cvt, state->live.unscaledSingleWidth);
        c.fastAxis = 0;
    }
    try {
        // A fault at any call depth unwinds to this one handler, so handlers need no error
        // returns.
        ttRunInstructions(c, start, end);
    } catch (const TTFault& fault) {
        c.error = fault.code;
    }
    if (c.error)
        c.resultFlags
            |= state->programKind == TTProgramGlyph ? TTResultGlyphProgramError : TTResultPrepOrFpgmError;
    // Flags are added to those already in the request, so several runs can report into it.
    request->resultFlags |= c.resultFlags;
    return c.error;
}

int32_t ttRunFontProgram(TTZone* twilight, TTZone* glyph, TTGlobalState* state, TTGlyphRequest* request)
{
    state->instructionDefCount = 0;
    state->definitionCapable = 1;
    state->programKind = TTProgramFont;
    for (int32_t& compensation : state->compensation)
        compensation = 0;
    // Entries from an earlier run are marked undefined before the empty-program return, so a font
    // without this program has no stale functions.
    for (uint32_t i = 0; i < state->maxp.maxFunctionDefs; ++i)
        state->functions[i] = { 0, 0, kTTUndefined, 0 };
    if (!state->fontProgram || state->fontProgramLength == 0)
        return 0;
    return ttExecute(
        twilight, glyph, state->fontProgram, state->fontProgram + state->fontProgramLength, state, request);
}

int32_t ttRunControlValueProgram(
    TTZone* twilight, TTZone* glyph, TTGlobalState* state, TTGlyphRequest* request)
{
    // Starts from the stored defaults, which the previous run may have replaced;
    // ttResetGraphicsDefaults brings back the initial ones.
    state->live = state->defaults;
    state->definitionCapable = 1;
    state->programKind = TTProgramControlValue;
    std::memset(state->storage, 0, sizeof(int32_t) * (state->storageSize ? state->storageSize : 1));
    int32_t code = 0;
    if (state->controlValueProgram && state->controlValueProgramLength)
        code = ttExecute(twilight, glyph, state->controlValueProgram,
            state->controlValueProgram + state->controlValueProgramLength, state, request);
    // What the program left in the live state becomes the starting point for every glyph, even
    // after an error, unless bit 1 asks for the old defaults to be kept.
    if (!(state->live.instructionControl & 2u))
        state->defaults = state->live;
    return code;
}

int32_t ttRunGlyphProgram(TTZone* twilight, TTZone* glyph, const uint8_t* instructions, const uint8_t* end,
    TTGlobalState* state, int32_t* outScanType, int32_t* outScanControl, int32_t* outScanChanged,
    TTGlyphRequest* request)
{
    // Each glyph starts from a fresh copy, so graphics state changes made by one glyph do not
    // reach the next.
    state->live = state->defaults;
    state->definitionCapable = 0;
    state->programKind = TTProgramGlyph;
    int32_t code = 0;
    // With bit 0 set the program is skipped and the result is 0; the scan outputs below then
    // report the defaults as unchanged.
    if (!(state->live.instructionControl & 1u)) {
        // Index 8 needs nine entries, so both the font's declared maximum and the actual buffer
        // size are checked.
        if (request->factors.hintMode == 7 && state->maxp.maxStorage >= 9 && state->storageSize >= 9)
            state->storage[8] = 0;
        code = ttExecute(twilight, glyph, instructions, end, state, request);
    }
    if (outScanType)
        *outScanType = int32_t(state->live.scanWord >> 16);
    if (outScanControl)
        *outScanControl = int32_t(state->live.scanWord & 0xFFFF);
    if (outScanChanged)
        *outScanChanged = state->live.scanWord != state->defaults.scanWord;
    return code;
}

} // namespace fontengine
