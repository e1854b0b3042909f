// runtime/vm/exec/VerifierRules.cpp: frame checks shared by every rule, the
// dispatch, and the rules of control flow, scopes and debugging.
#include "runtime/vm/exec/VerifierRules.h"

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VerifiedCodeWriter.h"

namespace tvmplus {

// Applies the rule of one decoded instruction to the verifier's current frame state. apply offers
// the instruction to the control, value and name groups in turn, and the first that knows the
// opcode handles it. State, writer, pool and signature all belong to the verifier and are reached
// through m_v. A typical rule checks the stack depth, reports the instruction while the state
// still shows its operands, and then pops and pushes; push and pop check nothing themselves. Code
// after a call of m_v.fail uses the value just checked, so it counts on fail not returning.
VerifierRules::VerifierRules(BytecodeVerifier& verifier)
    : m_v(verifier)
{
}

// --- Types and names ---------------------------------------------------------------------

Traits* VerifierRules::builtin(int32_t code) const
{
    return core()->builtinTraits(code);
}

// True for the four types whose values cannot be null: Boolean, int, Number and uint. pushValue
// and the conversion rules use this to mark an entry as non-null. A null type means untyped and
// gives false.
bool VerifierRules::isValueType(const Traits* t) const
{
    if (!t)
        return false;
    const BuiltinType code = t->builtinType();
    return code == kBuiltinBoolean || code == kBuiltinInt || code == kBuiltinNumber || code == kBuiltinUint;
}

// Same set as isValueType without Boolean, so a Boolean operand does not make an addition numeric.
bool VerifierRules::isNumeric(const Traits* t) const
{
    if (!t)
        return false;
    const BuiltinType code = t->builtinType();
    return code == kBuiltinInt || code == kBuiltinNumber || code == kBuiltinUint;
}

// An untyped entry has a null Traits pointer and is shown as "*" in error texts.
std::string VerifierRules::typeName(const Traits* t) const
{
    return t ? traitsForError(t) : std::string("*");
}

std::string VerifierRules::methodName(const MethodInfo* m) const
{
    String* name = m ? m->getMethodName() : nullptr;
    return name ? textOf(name) : std::string();
}

// --- Checks ------------------------------------------------------------------------------

void VerifierRules::checkStack(int64_t pops, int64_t pushes)
{
    // The two tests together bound the depth before and after the instruction. With 2 entries and
    // a maximum of 2, pops 2 and pushes 1 pass (2 - 2 + 1 = 1), while pops 0 and pushes 1 fail
    // with 1023. Underflow is tested first, so the second sum starts from a depth that is not
    // negative. The counts are 64-bit because callers double or add to 32-bit operands.
    const FrameState& st = s();
    if (st.stackCount < pops)
        m_v.fail(1024);
    if (st.stackCount - pops + pushes > signature().maxStack())
        m_v.fail(1023);
}

void VerifierRules::checkRegister(uint32_t index)
{
    // Registers are numbered from 0, so with 4 locals the index 3 passes and 4 fails. Rules then
    // use the number directly as an index into the frame's entries, which makes this check their
    // bounds check.
    if (index >= uint32_t(signature().localCount()))
        m_v.fail(1025, std::to_string(index));
}

void VerifierRules::checkStringIndex(uint32_t index)
{
    // Entry 0 is refused like an index past the end: with a count of 5, the indices 1 to 4 pass.
    const uint32_t count = m_v.m_pool->stringCount();
    if (index == 0 || index >= count)
        m_v.fail(1032, std::to_string(index), std::to_string(count));
}

// Same range rule as for strings, with the count given by the caller, so one check serves the int,
// uint, double and namespace pools.
void VerifierRules::checkConstantIndex(uint32_t index, uint32_t count)
{
    if (index == 0 || index >= count)
        m_v.fail(1032, std::to_string(index), std::to_string(count));
}

const Multiname* VerifierRules::multinameAt(uint32_t index)
{
    const uint32_t count = m_v.m_pool->multinameCount();
    if (index == 0 || index >= count)
        m_v.fail(1032, std::to_string(index), std::to_string(count));
    return m_v.m_pool->precomputedMultiname(index);
}

MethodInfo* VerifierRules::methodAt(uint32_t index)
{
    const uint32_t count = m_v.m_pool->methodCount();
    MethodInfo* m = m_v.m_pool->getMethodInfo(index);
    if (index >= count || !m)
        m_v.fail(1027, std::to_string(index), std::to_string(count));
    return m;
}

Traits* VerifierRules::classAt(uint32_t index)
{
    const uint32_t count = m_v.m_pool->classCount();
    Traits* t = m_v.m_pool->getClassTraits(index);
    if (index >= count || !t)
        m_v.fail(1060, std::to_string(index), std::to_string(count));
    return t;
}

Traits* VerifierRules::typeAt(uint32_t index)
{
    // Called for its range check alone; the name it returns is not needed, because resolveTypeName
    // takes the index.
    multinameAt(index);
    return m_v.m_pool->resolveTypeName(index, m_v.m_toplevel);
}

// Compares type pointers, so a subtype or an untyped entry fails with 1058 too. Nothing is
// coerced; use coerce where a conversion is allowed.
void VerifierRules::requireExactType(Traits* type, int32_t depth)
{
    Traits* actual = stackEntry(depth).type;
    if (actual != type)
        m_v.fail(1058, typeName(actual), typeName(type));
}

void VerifierRules::push(Traits* type, bool nonNull)
{
    // Writes just above the current top: with stackStart 6 and stackCount 1 the new entry is
    // number 7. There is no bounds check here, so the caller must have passed checkStack for this
    // push. The third field is the with-scope mark, which is false for operands.
    FrameState& st = s();
    st.entries[st.stackStart + st.stackCount] = { type, nonNull, false };
    ++st.stackCount;
}

void VerifierRules::nullCheck(int32_t index)
{
    // The index is absolute, so both operands and registers can be named. The check is reported
    // once per entry: the mark set here lets later rules that use the same entry skip it, for as
    // long as the entry is not replaced.
    FrameEntry& e = s().entries[index];
    if (e.nonNull)
        return;
    w().emitNullCheck(&s(), index);
    e.nonNull = true;
}

void VerifierRules::coerce(int32_t index, Traits* type)
{
    // The writer is told first, while the entry still has its old type, and the entry is retyped
    // afterwards. The non-null mark is left alone; a rule that knows more about the result sets it
    // itself.
    w().emitCoerce(&s(), index, type);
    s().entries[index].type = type;
}

const ScopeTraitsChain* VerifierRules::declaringScope() const
{
    // An empty chain is turned into null, so callers that get a chain may read its entry 0 without
    // another test.
    const ScopeTraitsChain* chain = m_v.m_method->declaringScope();
    return chain && chain->size() > 0 ? chain : nullptr;
}

int32_t VerifierRules::outerScopeCount() const
{
    const ScopeTraitsChain* chain = declaringScope();
    return chain ? int32_t(chain->size()) : 0;
}

void VerifierRules::branch(const DecodedInstruction& ins, int64_t fromOrigin, int32_t offset)
{
    // The caller chooses the origin: jumps and conditional branches count from the next
    // instruction, lookupswitch from its own first byte. With an origin of 20 and an offset of -8
    // the target is 12. Rules call this after their pops, so the frame state at that moment no
    // longer holds the condition.
    m_v.branchTo(m_v.offsetOf(ins.pc), fromOrigin + offset, false);
}

// --- Dispatch ------------------------------------------------------------------------------

bool VerifierRules::apply(const DecodedInstruction& ins)
{
    // The groups are joined by ||, so a later group is not tried once one has returned true. Five
    // opcodes end the block because control never falls through to the next instruction;
    // conditional branches are not among them, since they can continue there.
    bool ends = false;
    if (applyControl(ins) || applyValues(ins) || applyNames(ins))
        ends = ins.opcode == OP_throw || ins.opcode == OP_jump || ins.opcode == OP_lookupswitch
            || ins.opcode == OP_returnvoid || ins.opcode == OP_returnvalue;
    else
        m_v.fail(1107); // every valid opcode has a rule
    return ends;
}

// --- Control, scopes, debugging -------------------------------------------------------------

void VerifierRules::pushScope(const DecodedInstruction& ins, bool with)
{
    // Moves the top operand to the scope stack. The operand must be non-null, and its type must
    // fit the type recorded for that level, if there is one. For a with scope that comparison is
    // skipped.
    FrameState& st = s();
    checkStack(1, 0);
    if (st.scopeCount >= signature().maxScopeDepth())
        m_v.fail(1017);
    if (!with) {
        // The scope types recorded for this method say what each level holds.
        if (const ScopeTraitsChain* chain = m_v.m_method->declaringScope()) {
            // Outer scopes come first in the numbering: with 2 outer scopes and 1 scope already
            // pushed, the new one is level 3. The method's chain is used directly rather than
            // through declaringScope(), because a chain with size 0 can still have recorded types
            // up to fullSize. A level without a recorded type accepts anything, but an untyped
            // value fails where a type is recorded.
            const uint64_t position = uint64_t(outerScopeCount()) + uint64_t(st.scopeCount);
            if (position < chain->fullSize()) {
                Traits* expected = chain->entryTraits(uint32_t(position));
                Traits* actual = stackEntry(1).type;
                if (expected && (!actual || !actual->isSubtype(expected)))
                    m_v.fail(1058, typeName(actual), typeName(expected));
            }
        }
    }
    // Done before the report, so the check comes ahead of the push and the scope entry below can
    // be marked non-null.
    nullCheck(stackIndex(1));
    const int32_t slot = st.scopeStart + st.scopeCount;
    w().emitOpWithOperand(&st, ins.pc, ins.opcode, uint32_t(slot), nullptr);
    // The operand must be copied before pop(1), because stackEntry counts from the current top.
    st.entries[slot] = { stackEntry(1).type, true, with };
    // Keeps the lowest with scope, as an index relative to this method's scopes; -1 means there is
    // none. Further with scopes above it do not change it.
    if (with && st.firstWithScope == -1)
        st.firstWithScope = st.scopeCount;
    ++st.scopeCount;
    pop(1);
}

bool VerifierRules::applyControl(const DecodedInstruction& ins)
{
    FrameState& st = s();
    const uint8_t op = ins.opcode;
    // Origin for jump and the if opcodes, whose offsets count from the end of the instruction.
    const int64_t nextOffset = m_v.offsetOf(ins.next);
    switch (op) {
    case OP_bkpt:
    case OP_nop:
    case OP_bkptline:
    case OP_timestamp:
        // These four have no effect on the frame, so the writer sees a single opcode, nop, for all
        // of them.
        w().emitOp(&st, ins.pc, OP_nop, nullptr);
        return true;
    case OP_label:
        w().emitOp(&st, ins.pc, op, nullptr);
        return true;
    case OP_debugline:
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, nullptr);
        return true;
    case OP_dxns:
    case OP_debugfile:
        if (op == OP_dxns && !m_v.m_method->hasFlag(MethodInfo::kSetsDxns))
            m_v.fail(1015, methodName(m_v.m_method));
        checkStringIndex(ins.operand1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, nullptr);
        return true;
    case OP_dxnslate:
        if (!m_v.m_method->hasFlag(MethodInfo::kSetsDxns))
            m_v.fail(1015, methodName(m_v.m_method));
        checkStack(1, 0);
        w().emitOp(&st, ins.pc, op, nullptr);
        pop(1);
        return true;
    case OP_debug:
        // The operand is a string index when the byte after the opcode is 1; for other values it
        // is not checked. The frame state stays as it is.
        if (ins.imm8 == 1)
            checkStringIndex(ins.operand1);
        w().emitOp(&st, ins.pc, op, nullptr);
        return true;
    case OP_throw:
        checkStack(1, 0);
        w().emitOp(&st, ins.pc, op, nullptr);
        pop(1);
        return true;
    case OP_returnvoid:
        w().emitOp(&st, ins.pc, op, nullptr);
        return true;
    case OP_returnvalue: {
        checkStack(1, 0);
        Traits* result = signature().returnTraits();
        // Converts to the declared return type before the return is reported, so the writer gets
        // the conversion first and then the return with that type.
        coerce(stackIndex(1), result);
        w().emitOp(&st, ins.pc, op, result);
        pop(1);
        return true;
    }
    case OP_jump:
        w().emitOpWithOperand(&st, ins.pc, op, uint32_t(ins.offset), nullptr);
        branch(ins, nextOffset, ins.offset);
        return true;
    case OP_iftrue:
    case OP_iffalse:
        checkStack(1, 0);
        // The condition becomes a Boolean before the branch is reported, so the writer sees a
        // Boolean on top of the stack.
        coerce(stackIndex(1), builtin(kBuiltinBoolean));
        w().emitOpWithOperand(&st, ins.pc, op, uint32_t(ins.offset), nullptr);
        pop(1);
        branch(ins, nextOffset, ins.offset);
        return true;
    case OP_ifnlt:
    case OP_ifnle:
    case OP_ifngt:
    case OP_ifnge:
    case OP_ifeq:
    case OP_ifne:
    case OP_iflt:
    case OP_ifle:
    case OP_ifgt:
    case OP_ifge:
    case OP_ifstricteq:
    case OP_ifstrictne:
        // Both operands are left as they are: no coercion is reported, unlike for the comparison
        // opcodes that push a Boolean.
        checkStack(2, 0);
        w().emitOpWithOperand(&st, ins.pc, op, uint32_t(ins.offset), nullptr);
        pop(2);
        branch(ins, nextOffset, ins.offset);
        return true;
    case OP_lookupswitch: {
        checkStack(1, 0);
        requireExactType(builtin(kBuiltinInt), 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.caseCount, nullptr);
        pop(1);
        // Switch offsets count from the opcode byte itself, not from the next instruction.
        const int64_t origin = m_v.offsetOf(ins.pc);
        branch(ins, origin, ins.offset);
        // The limit is inclusive: a caseCount of 2 means three offsets after the default, each 3
        // bytes long.
        for (uint32_t i = 0; i <= ins.caseCount; ++i) {
            const uint8_t* c = ins.cases + size_t(i) * 3;
            // Three little-endian bytes, then sign extension by flipping and subtracting bit 23.
            // The bytes FE FF FF give 0xFFFFFE, the flip gives 0x7FFFFE, and subtracting 0x800000
            // leaves -2.
            const uint32_t raw = uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16);
            branch(ins, origin, int32_t(raw ^ 0x800000u) - 0x800000);
        }
        return true;
    }
    case OP_pushwith:
        pushScope(ins, true);
        return true;
    case OP_pushscope:
        pushScope(ins, false);
        return true;
    case OP_popscope:
        if (st.scopeCount == 0)
            m_v.fail(1018);
        w().emitOp(&st, ins.pc, op, nullptr);
        --st.scopeCount;
        // Runs after the decrement. With the first with scope at index 2 of 3 scopes, popping
        // leaves a count of 2, and 2 >= 2 clears the mark. A mark of -1 stays, since the count is
        // not negative.
        if (st.firstWithScope >= st.scopeCount)
            st.firstWithScope = -1;
        return true;
    case OP_getscopeobject: {
        const uint32_t index = ins.imm8;
        // Counts this method's own scopes from the bottom; outer scopes are reached by
        // getouterscope instead.
        if (index >= uint32_t(st.scopeCount))
            m_v.fail(1019, std::to_string(index));
        checkStack(0, 1);
        const FrameEntry entry = st.scopeEntry(int32_t(index));
        w().emitOpWithOperand(&st, ins.pc, op, index, entry.type);
        push(entry.type, entry.nonNull);
        return true;
    }
    case OP_getouterscope: {
        const ScopeTraitsChain* chain = declaringScope();
        if (!chain)
            m_v.fail(1019, std::to_string(ins.operand1));
        if (ins.operand1 >= chain->size())
            raiseScriptError(m_v.m_core, m_v.m_toplevel, ScriptErrorClass::VerifyError, 1019);
        Traits* type = chain->entryTraits(ins.operand1);
        checkStack(0, 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, type);
        push(type, true);
        return true;
    }
    case OP_getglobalscope: {
        checkStack(0, 1);
        // The global object is the outermost scope. That is entry 0 of the outer chain if the
        // method has one, otherwise the first scope the method itself has pushed; with neither,
        // the instruction fails with 1019.
        if (const ScopeTraitsChain* chain = declaringScope()) {
            Traits* type = chain->entryTraits(0);
            w().emitOp(&st, ins.pc, op, type);
            push(type, true);
            return true;
        }
        if (st.scopeCount == 0)
            m_v.fail(1019, "0");
        const FrameEntry global = st.scopeEntry(0);
        w().emitOp(&st, ins.pc, op, global.type);
        push(global.type, global.nonNull);
        return true;
    }
    case OP_kill:
        checkRegister(ins.operand1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, nullptr);
        // The register becomes untyped and nullable, so nothing known about its old value carries
        // over to later reads.
        st.entries[ins.operand1] = { nullptr, false, false };
        return true;
    default:
        return false;
    }
}

} // namespace tvmplus
