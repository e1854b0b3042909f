// runtime/vm/exec/BytecodeVerifier.cpp: the two passes, blocks, branches,
// merges and the handler table.
#include "runtime/vm/exec/BytecodeVerifier.h"

#include <new>

#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/OpcodeFormat.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/VerifiedCodeWriter.h"
#include "runtime/vm/exec/VerifierRules.h"
#include "runtime/vm/exec/VerifierScopeWriter.h"

namespace tvmplus {

namespace {

// Bound on stack, locals and scopes added together: checkFrameLimits refuses a sum of 2^27
// (134217728) or more.
constexpr int64_t kFrameLimit = int64_t(1) << 27;
// The frame states one verification may hold (the entry state and one per
// branch target). A body header may claim up to 2^27 entries, which no
// compiler writes; without a bound a few bytes of code would make the
// verifier ask for gigabytes.
constexpr uint64_t kStateMemoryBudget = uint64_t(64) << 20;

std::string decimal(int64_t value)
{
    return std::to_string(value);
}

} // namespace

BytecodeVerifier::BytecodeVerifier(
    MethodInfo* method, ResolvedSignature* signature, Toplevel* toplevel, PoolEnv* poolEnv, bool secondaryRun)
    : m_method(method)
    , m_signature(signature)
    , m_pool(method->pool())
    , m_core(m_pool->core())
    , m_toplevel(toplevel)
    , m_poolEnv(poolEnv)
    , m_trace(m_core->isVerbose(kVerboseVerify, method))
    , m_secondaryRun(secondaryRun)
{
    // Entry 1 stands for the whole table: if it is missing, the names have not been precomputed
    // yet. parseHandlers looks up catch variable names there.
    if (m_pool->multinameCount() > 1 && !m_pool->precomputedMultiname(1))
        m_pool->precomputeMultinames();
}

// A refusal can unwind out of run with the working state still held, so it is freed here; after a
// completed first pass it is null or the second pass's state. Deleting the map destroys the saved
// states, which the worklist merely links.
BytecodeVerifier::~BytecodeVerifier()
{
    freeState(m_state);
    delete m_blocks;
}

FrameState* BytecodeVerifier::newState()
{
    // The charge is made before allocating, and freeState does not give it back, so the budget
    // bounds the total a run has asked for, including the working state of each pass.
    m_stateBytes += uint64_t(m_signature->frameSize()) * sizeof(FrameEntry) + sizeof(FrameState);
    if (m_stateBytes > kStateMemoryBudget)
        fail(1107);
    void* memory = VHgc::systemAlloc(sizeof(FrameState));
    return new (memory) FrameState(m_signature, m_method);
}

void BytecodeVerifier::freeState(FrameState* state)
{
    if (!state)
        return;
    state->~FrameState();
    VHgc::systemFree(state);
}

// --- Running ------------------------------------------------------------------------------

void BytecodeVerifier::run(VerifiedCodeWriter& writer)
{
    // Raised directly and not through fail, so a method without a body causes no traced second
    // run.
    if (!m_method->bodyPosition()) {
        String* name = m_method->getMethodName();
        raiseScriptError(
            m_core, m_toplevel, ScriptErrorClass::VerifyError, 1001, name ? textOf(name) : std::string());
    }
    if (!m_method->declaringTraits())
        fail(1039);
    runPasses(writer);
}

// The first pass walks blocks until no entry state changes any more; the second walks each saved
// block once and reports to the caller's writer. Splitting them matters because a type seen early
// in the first pass may still be widened by a later backward branch, and the writer must not be
// told of it.
void BytecodeVerifier::runPasses(VerifiedCodeWriter& writer)
{
    // Kept aside because traceEmitPassOnly turns m_trace off for the first pass; the second pass
    // puts it back.
    const bool trace = m_trace;
    if (m_trace) {
        m_core->console().writeCString("\ntypecheck ").writeMethodInfo(m_method).writeChar('\n');
        if (m_core->config().traceEmitPassOnly)
            m_trace = false;
    }

    // Typecheck pass: find the blocks, iterate their entry states.
    VerifiedCodeWriter silent;
    m_writer = &silent;
    m_emitPass = false;
    readBodyHeader();
    checkFrameLimits();
    parseHandlers();
    initEntryState();
    if (m_trace) {
        printOuterScope();
        printState("", -1, m_state);
    }
    m_writer->beginMethod(m_state, m_codeStart, this);
    // An empty body must not have its first byte read; walkBlock refuses it with 1020. A leading
    // label makes offset 0 a saved block that loops may return to, and from = -1 makes this entry
    // edge count as forward. Any other first instruction is walked straight from the entry state,
    // without a saved one.
    if (m_codeLength <= 0)
        walkBlock(m_codeStart);
    else if (*m_codeStart == OP_label)
        branchTo(-1, 0, false);
    else
        walkBlock(m_codeStart);
    while (FrameState* block = m_worklist) {
        // The block is unlinked and marked as not queued before the walk, because the walk itself
        // may queue it again, as a loop does when its back edge widens the entry types.
        m_worklist = block->nextPending;
        block->nextPending = nullptr;
        block->queued = false;
        loadBlockState(block);
        walkBlock(block->position);
    }
    m_writer->endMethod(m_state);
    freeState(m_state);
    m_state = nullptr;

    // Writing pass: every block once, in code order, from its final state.
    m_trace = trace;
    VerifierScopeWriter scopeWriter(&writer, this);
    m_writer = &scopeWriter;
    if (m_trace)
        m_core->console().writeCString("\nverify ").writeMethodInfo(m_method).writeChar('\n');
    m_emitPass = true;
    readBodyHeader();
    checkFrameLimits();
    initEntryState();
    m_writer->beginMethod(m_state, m_codeStart, this);
    const uint8_t* end = m_codeStart;
    // Without a saved state at offset 0 the loop below would miss the first block, so it is walked
    // here from the entry state.
    if (!stateAt(m_codeStart))
        end = walkBlock(m_codeStart);
    for (uint32_t i = 0; i < blockCount(); ++i) {
        FrameState* block = m_blocks->at(i);
        loadBlockState(block);
        // A walk stops at a saved block when it reaches one on an instruction boundary. If the
        // previous walk ended beyond this block's start, some branch lands inside an instruction:
        // a walk that ended at 12 and a block at 10 give error 1021. A gap the other way is code
        // no edge reached, and it is skipped.
        if (block->position < end)
            fail(1021);
        end = walkBlock(block->position);
    }
    m_state->position = codeEnd();
    m_writer->endMethod(m_state);
    m_writer = nullptr;
}

void BytecodeVerifier::readBodyHeader()
{
    // The parser checked the header and that the code lies in the block.
    const uint8_t* p = m_method->bodyPosition();
    // Four header fields are passed over; the fifth is the code length, and the code starts right
    // after it.
    for (int i = 0; i < 4; ++i)
        decodeVar32Unchecked(p);
    m_codeLength = int32_t(decodeVar32Unchecked(p));
    m_codeStart = p;
}

void BytecodeVerifier::checkFrameLimits()
{
    const ResolvedSignature& s = *m_signature;
    const int64_t maxStack = s.maxStack();
    const int64_t locals = s.localCount();
    const int64_t scopes = s.maxScopeDepth();
    // Each count is held below 2^30 first, so the 64-bit sum of the three cannot overflow.
    const bool inRange = maxStack >= 0 && maxStack < kU30Limit && locals >= 0 && locals < kU30Limit
        && scopes >= 0 && scopes < kU30Limit;
    if (!inRange || maxStack + locals + scopes >= kFrameLimit)
        fail(1107);
}

// Builds the working state at method entry: receiver in cell 0, parameters after it. The receiver
// alone starts as non-null, since arguments may be null. Both passes call this, so they start from
// the same types.
void BytecodeVerifier::initEntryState()
{
    const ResolvedSignature& s = *m_signature;
    const int32_t params = s.paramCount();
    // The receiver takes a cell too: two parameters need at least three locals.
    if (params >= s.localCount())
        fail(1107);
    Traits* declaring = m_method->declaringTraits();
    if (!m_method->isInitialiserOf(declaring) && !m_method->declaringScope())
        fail(1101, textOf(m_method->getMethodName()));
    freeState(m_state);
    m_state = newState();
    m_state->position = m_codeStart;
    for (int32_t i = 0; i <= params; ++i)
        m_state->entries[i] = { s.paramTraits(i), i == 0, false };
    if (m_method->hasFlag(MethodInfo::kNeedRest | MethodInfo::kNeedArguments)) {
        // The rest or arguments array sits just after the last parameter. With two parameters it
        // is cell 3, so at least four locals are needed, else 1025.
        if (params + 1 >= s.localCount())
            fail(1025, decimal(params + 1));
        m_state->entries[params + 1] = { m_core->builtinTraits(kBuiltinArray), true, false };
    }
}

// --- Handlers ----------------------------------------------------------------------

void BytecodeVerifier::parseHandlers()
{
    // A table left on the method by an earlier verification is reused, and just the try window is
    // recomputed. The window [m_tryStart, m_tryEnd) spans all handlers and is a quick filter:
    // ranges [4,10) and [20,30) give 4 to 30, so offset 15 passes it and is then rejected handler
    // by handler in followHandlerEdges.
    if (HandlerTable* known = m_method->handlerTable()) {
        m_handlers = known;
        for (uint32_t i = 0; i < known->count(); ++i) {
            const HandlerTable::Handler& h = known->handler(i);
            if (!m_tryStart || m_codeStart + h.start < m_tryStart)
                m_tryStart = m_codeStart + h.start;
            if (!m_tryEnd || m_codeStart + h.end > m_tryEnd)
                m_tryEnd = m_codeStart + h.end;
        }
        return;
    }
    // The handler table follows the last code byte directly.
    const uint8_t* p = m_codeStart + m_codeLength;
    const uint8_t* end = m_pool->dataEnd();
    const uint32_t count = m_toplevel->readU30Guarded(p, end);
    if (count == 0)
        return;
    // Five u30s a handler: a count the rest of the block cannot hold is
    // refused before anything is allocated.
    if (uint64_t(count) * 5 > uint64_t(end - p))
        fail(1107);
    HandlerTable* table = HandlerTable::create(m_core->gc(), count);
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t from = m_toplevel->readU30Guarded(p, end);
        const int64_t to = m_toplevel->readU30Guarded(p, end);
        const int64_t target = m_toplevel->readU30Guarded(p, end);
        // The position of the type field is remembered because the catch scope's Traits are made
        // from it below.
        const uint8_t* typeField = p;
        const uint32_t typeIndex = m_toplevel->readU30Guarded(p, end);
        const uint32_t nameIndex = m_toplevel->readU30Guarded(p, end);
        Traits* type = nullptr;
        // Index 0 names no type: the handler's type stays null, the any type.
        if (typeIndex) {
            if (typeIndex >= m_pool->multinameCount())
                fail(1032, decimal(typeIndex), decimal(m_pool->multinameCount()));
            type = m_pool->resolveTypeName(typeIndex, m_toplevel);
        }
        const Multiname* name = nullptr;
        if (nameIndex) {
            name = nameIndex < m_pool->multinameCount() ? m_pool->precomputedMultiname(nameIndex) : nullptr;
            // The catch variable must be a plain name in one namespace, because singleNamespace is
            // asked of it below.
            if (!name || !name->name() || name->isAnyNamespace() || name->isNamespaceSet()
                || name->isAttribute() || name->isRuntimeName() || name->isRuntimeNamespace())
                fail(1107);
        }
        if (m_trace) {
            TextWriter& out = m_core->console();
            out.writeCString("            exception[").writeUint(i).writeCString("] from=").writeInt64(from);
            out.writeCString(" to=").writeInt64(to).writeCString(" target=").writeInt64(target);
            out.writeCString(" type=");
            printType(out, type);
            out.writeCString(" name=");
            if (name)
                out.writeString(name->name());
            else
                out.writeCString("(none)");
            out.writeChar('\n');
        }
        // Requires from <= to <= target < code length. With a range of 4 to 10, target 10 is
        // accepted and target 8 refused. An empty range is allowed and covers no instruction.
        if (to < from || target < to || target >= m_codeLength)
            fail(1054);
        if (!m_tryStart || m_codeStart + from < m_tryStart)
            m_tryStart = m_codeStart + from;
        if (!m_tryEnd || m_codeStart + to > m_tryEnd)
            m_tryEnd = m_codeStart + to;
        // A named catch variable gets Traits of its own for the scope object; without a name plain
        // Object is enough.
        Traits* scopeType = name
            ? Traits::newCatchTraits(m_toplevel, m_pool, typeField, name->name(), name->singleNamespace())
            : m_core->objectTraits();
        table->setOffsets(i, int32_t(from), int32_t(to), int32_t(target));
        table->setTypes(i, type, scopeType);
    }
    // Attached once every entry has passed, so a refused method is not left with a half-filled
    // table that the next run would reuse.
    m_method->setHandlerTable(table);
    m_handlers = table;
}

// Records an edge from pc to each handler covering it. The working state is briefly reshaped into
// what the handler sees (same locals, no scopes, one stack value: the exception), because branchTo
// merges or copies whatever m_state holds, and is then put back so the walk can go on.
void BytecodeVerifier::followHandlerEdges(const uint8_t* pc)
{
    if (m_emitPass || !m_handlers)
        return;
    const int64_t offset = offsetOf(pc);
    for (uint32_t i = 0; i < m_handlers->count(); ++i) {
        const HandlerTable::Handler& h = m_handlers->handler(i);
        if (offset < h.start || offset >= h.end)
            continue;
        FrameState& s = *m_state;
        const int32_t scopes = s.scopeCount;
        const int32_t stack = s.stackCount;
        const int32_t firstWith = s.firstWithScope;
        // The first stack cell will be overwritten by the exception, so it is saved along with the
        // depths.
        const FrameEntry first = s.entryCount > s.stackStart ? s.entries[s.stackStart] : FrameEntry {};
        s.scopeCount = 0;
        s.stackCount = 0;
        s.firstWithScope = -1;
        // A frame with no stack cell has nowhere to put the exception.
        if (s.stackStart >= s.entryCount)
            fail(1023);
        Traits* type = h.type;
        const BuiltinType code = type ? type->builtinType() : kBuiltinAny;
        // Boolean, int, uint and Number values cannot be null; an exception of any other type is
        // taken as possibly null.
        s.entries[s.stackStart] = { type,
            code == kBuiltinBoolean || code == kBuiltinInt || code == kBuiltinNumber || code == kBuiltinUint,
            false };
        s.stackCount = 1;
        // In a table parsed here the target is at or after the range's end, so this edge runs
        // forward and the target needs no label.
        branchTo(offset, h.target, true);
        s.scopeCount = scopes;
        s.stackCount = stack;
        s.firstWithScope = firstWith;
        s.entries[s.stackStart] = first;
        m_handlerEdgesSeen = true;
    }
}

// --- Blocks ----------------------------------------------------------------------------------

void BytecodeVerifier::loadBlockState(FrameState* block)
{
    // The walk changes m_state with every instruction, so it works on a copy; the saved entry
    // state changes through merges alone.
    m_state->copyFrom(*block);
    m_state->position = block->position;
    if (m_trace) {
        m_core->console().writeChar('\n');
        printState("B", offsetOf(block->position), m_state);
    }
    m_writer->beginBlock(m_state);
}

// Splits one instruction into operands and the address of the next, refusing with 1012 when an
// operand would run past the code's end. It checks no meaning: indices and branch targets are left
// to the rules.
void BytecodeVerifier::decode(const uint8_t* pc, DecodedInstruction& out)
{
    const uint8_t* end = codeEnd();
    const uint8_t opcode = *pc;
    const uint8_t* p = pc + 1;
    out = DecodedInstruction {};
    out.pc = pc;
    out.opcode = opcode;
    // A peek that consumes nothing; an opcode in the last byte gets 0.
    out.imm8 = p < end ? *p : 0;
    const auto u30 = [&](uint32_t& value) {
        if (!readU30(p, end, value))
            fail(1012);
        // pushshort is the one opcode whose operand may be 2^30 or more.
        if (value >= kU30Limit && opcode != OP_pushshort)
            fail(1107);
    };
    const auto byte = [&]() -> uint8_t {
        if (p >= end)
            fail(1012);
        return *p++;
    };
    const auto s24 = [&]() -> int32_t {
        if (end - p < 3)
            fail(1012);
        const uint32_t raw = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        p += 3;
        // Sign extension: flipping bit 23 and subtracting 2^23 maps 0xFFFFFE to 0x7FFFFE -
        // 0x800000 = -2, and leaves 5 as 5.
        return int32_t(raw ^ 0x800000u) - 0x800000;
    };
    const int operands = opcodeInfo(opcode).operandCount;
    if (opcode == OP_pushbyte) {
        out.operand1 = byte();
    } else if (opcode == OP_debug) {
        out.imm8 = byte();
        u30(out.operand1);
        // This byte operand is read to step over it and is not kept.
        byte();
        u30(out.operand2);
    } else if (opcode == OP_lookupswitch) {
        out.offset = s24();
        u30(out.caseCount);
        out.cases = p;
        // caseCount + 1 offsets of three bytes follow, so a count of 2 needs 9 bytes. The 64-bit
        // product cannot wrap, and the check covers later reads through out.cases, which are not
        // decoded here.
        if ((uint64_t(out.caseCount) + 1) * 3 > uint64_t(end - p))
            fail(1012);
        p += (size_t(out.caseCount) + 1) * 3;
    } else if (opcode >= OP_ifnlt && opcode <= OP_ifstrictne) {
        out.offset = s24();
    } else {
        if (operands >= 1)
            u30(out.operand1);
        if (operands >= 2)
            u30(out.operand2);
    }
    out.next = p;
}

// Checks instructions from start until one ends the block or another block begins, and returns the
// address where it stopped. m_state must already hold the block's entry state.
const uint8_t* BytecodeVerifier::walkBlock(const uint8_t* start)
{
    // These flags describe this block's own entry, so they are taken off the working state before
    // it serves as the source for successor states.
    const bool backwardTarget = m_state->backwardTarget;
    m_state->backwardTarget = false;
    m_state->handlerTarget = false;
    if (start >= codeEnd())
        fail(1020);
    VerifierRules rules(*this);
    const uint8_t* pc = start;
    for (;;) {
        m_writer->beforeInstruction(m_state, pc);
        const uint8_t opcode = *pc;
        if (!isValidOpcode(opcode))
            fail(1011, textOf(m_method->getMethodName()), decimal(opcode), decimal(offsetOf(pc)));
        m_state->position = pc;
        // Another block starts here, so this one ends by falling into it. Passing the offset minus
        // one as the source keeps the edge forward: at 12 it is 11 to 12, where 12 to 12 would
        // count as a backward branch. In the writing pass branchTo does nothing and the walk just
        // stops.
        if (pc != start && (opcode == OP_label || stateAt(pc))) {
            branchTo(offsetOf(pc) - 1, offsetOf(pc), false);
            return pc;
        }
        // Handler edges are followed before the instruction is applied, since a throw leaves its
        // result unwritten. The start of a backward target is included even when its first
        // instruction cannot throw.
        if ((m_tryStart && pc >= m_tryStart && pc < m_tryEnd && opcodeInfo(opcode).canThrow)
            || (pc == start && backwardTarget))
            followHandlerEdges(pc);
        DecodedInstruction ins;
        decode(pc, ins);
        if (m_trace)
            printInstruction(pc, ins.next);
        const bool ends = rules.apply(ins);
        m_writer->afterInstruction(m_state, pc, opcode);
        if (ends)
            return ins.next;
        if (m_trace)
            printState("", -1, m_state);
        pc = ins.next;
        // The last instruction did not end the block, so control would run off the code.
        if (pc >= codeEnd())
            fail(1020);
    }
}

// --- Branches and merges ---------------------------------------------------------------------

void BytecodeVerifier::branchTo(int64_t from, int64_t to, bool handlerEdge)
{
    // Entry states are final by the writing pass and must not change under it.
    if (m_emitPass)
        return;
    if (to < 0 || to >= m_codeLength)
        fail(1021);
    const uint8_t* target = m_codeStart + to;
    // A branch to its own offset counts as backward.
    const bool backward = to <= from;
    FrameState* state = stateAt(target);
    // Code before the branch may already have been walked straight through the target, so a new
    // block is accepted there only at a label, where every walk stops.
    if (backward && !state && *target != OP_label)
        fail(1021);
    bool changed;
    if (state) {
        changed = mergeInto(state);
    } else {
        if (!backward && m_blocks) {
            // A block that ran through the new target without stopping
            // must be walked again so that it ends there.
            FrameState* last = m_blocks->lastBefore(target);
            // With a branch at 10 to 40 and a block at 20 walked earlier, block 20 may have run
            // past 40 and is queued again. A last block at or before the branch is left alone, as
            // is one already waiting.
            if (last && offsetOf(last->position) > from && !last->queued) {
                if (m_trace) {
                    printDashes();
                    m_core->console()
                        .writeCString("RE-QUEUE B")
                        .writeInt64(offsetOf(last->position))
                        .writeCString(":\n");
                }
                last->queued = true;
                last->nextPending = m_worklist;
                m_worklist = last;
            }
        }
        if (!m_blocks)
            m_blocks = new BlockStateMap();
        state = newState();
        state->position = target;
        state->copyFrom(*m_state);
        m_blocks->insert(state);
        if (m_trace) {
            printDashes();
            printState("MERGE FIRST B", to, state);
            printDashes();
        }
        changed = true;
    }
    // A new flag is reason enough to walk the block again even if no type changed, because
    // walkBlock treats a backward target differently.
    bool flagsChanged = false;
    if (backward && !state->backwardTarget) {
        state->backwardTarget = true;
        flagsChanged = true;
    }
    if (handlerEdge && !state->handlerTarget) {
        state->handlerTarget = true;
        flagsChanged = true;
    }
    // A block already waiting will pick up the merged state when it is loaded.
    if ((changed || flagsChanged) && !state->queued)
        enqueue(state);
}

void BytecodeVerifier::enqueue(FrameState* state)
{
    // Inserts before the first waiting block at the same or a later position: 20 goes between 10
    // and 30. Working through the link pointer makes the head no special case.
    FrameState** link = &m_worklist;
    while (*link && (*link)->position < state->position)
        link = &(*link)->nextPending;
    state->nextPending = *link;
    *link = state;
    state->queued = true;
}

// Widens target until it also covers the working state, which is left unchanged, and answers
// whether anything widened. That answer drives the worklist: an unchanged target needs no further
// walk, which is how loops settle.
bool BytecodeVerifier::mergeInto(FrameState* target)
{
    FrameState& current = *m_state;
    if (m_trace) {
        printDashes();
        printState("MERGE CURRENT", offsetOf(current.position), &current);
        printState("MERGE TARGET B", offsetOf(target->position), target);
    }
    // Every path into a block must arrive with equal stack and scope depths; otherwise the cells
    // below could not be paired.
    if (current.stackCount != target->stackCount)
        fail(1030, decimal(current.stackCount), decimal(target->stackCount));
    if (current.scopeCount != target->scopeCount)
        fail(1031, decimal(current.scopeCount), decimal(target->scopeCount));
    bool changed = false;
    const auto mergeRange = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            const FrameEntry& c = current.entries[i];
            FrameEntry& t = target->entries[i];
            if (c.withScope != t.withScope) {
                fail(1068, traitsForError(t.type), traitsForError(c.type));
            }
            Traits* type = mergeTypes(t.type, c.type);
            // Non-null survives only if both paths promise it, so a merge can clear it but not set
            // it.
            const bool nonNull = t.nonNull && c.nonNull;
            if (type != t.type || nonNull != t.nonNull) {
                t.type = type;
                t.nonNull = nonNull;
                changed = true;
            }
        }
    };
    // Locals, live scopes and live stack cells are merged in turn. Cells above the current depths
    // hold leftovers and are not compared.
    mergeRange(0, current.scopeStart);
    mergeRange(current.scopeStart, current.scopeStart + current.scopeCount);
    mergeRange(current.stackStart, current.stackStart + current.stackCount);
    if (m_trace) {
        printState("AFTER MERGE B", offsetOf(target->position), target);
        printDashes();
    }
    return changed;
}

// A null Traits is the any type and absorbs whatever it meets.
Traits* BytecodeVerifier::mergeTypes(Traits* a, Traits* b) const
{
    if (a == b)
        return a;
    if (!a || !b)
        return nullptr;
    // The null type gives way to a type whose values can be null. Machine types cannot represent
    // it, so null merged with int gives the any type.
    const auto yieldsToNull = [](const Traits* other) { return !other->isMachineType(); };
    if (a->builtinType() == kBuiltinNull)
        return yieldsToNull(b) ? b : nullptr;
    if (b->builtinType() == kBuiltinNull)
        return yieldsToNull(a) ? a : nullptr;
    // The nearest common ancestor along the base chains (interfaces are not
    // considered). Chains are short; no marks are left on shared Traits.
    for (Traits* x = b; x; x = x->base())
        for (Traits* y = a; y; y = y->base())
            if (x == y)
                return x;
    return nullptr;
}

// --- Failure ---------------------------------------------------------------------------------

void BytecodeVerifier::fail(int32_t id, std::string a1, std::string a2, std::string a3)
{
    // The traced rerun comes before the raise. A secondary run or one already tracing skips it,
    // which also stops the rerun from starting another.
    if (!m_secondaryRun && !m_trace)
        rerunWithTrace();
    raiseScriptError(
        m_core, m_toplevel, ScriptErrorClass::VerifyError, id, std::move(a1), std::move(a2), std::move(a3));
}

void BytecodeVerifier::rerunWithTrace()
{
    // The failing method once more, traced, so that its trace reaches the
    // console even with tracing off; what it raises is the same refusal,
    // raised below by the first run.
    BytecodeVerifier again(m_method, m_signature, m_toplevel, m_poolEnv, true);
    again.m_trace = true;
    // The window found so far carries over; parseHandlers can only widen it.
    again.m_tryStart = m_tryStart;
    again.m_tryEnd = m_tryEnd;
    VerifiedCodeWriter silent;
    try {
        // Uses its own block map and a writer that discards everything, so the caller's writer
        // hears nothing twice. The script exception it raises is dropped, and fail then raises the
        // first run's error.
        again.run(silent);
    } catch (const ScriptException&) {
    }
}

} // namespace tvmplus
