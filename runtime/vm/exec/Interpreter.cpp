// runtime/vm/exec/Interpreter.cpp: entry, dispatch loop, catch point and exit
// of interpreted calls.
#include "runtime/vm/exec/Interpreter.h"

#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/AotExceptions.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/DomainMemory.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/InterpreterFrame.h"
#include "runtime/vm/exec/InterpreterTrace.h"
#include "runtime/vm/exec/InterpreterValues.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

using namespace interp;

namespace {

Interpreter gInterpreter;

// Operands, read without bounds: the verifier decoded every one against the
// code's end. A u30 is read as the verifier reads it, whatever its bytes.
inline uint32_t readU30(const uint8_t*& pc)
{
    return decodeVar32Unchecked(pc);
}
inline int32_t readS24(const uint8_t* p)
{
    const uint32_t raw = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return int32_t(raw ^ 0x800000u) - 0x800000;
}

// The domain's memory range for an access of width bytes at address (the
// address operand's ToInt32 read as unsigned); RangeError 1506 outside it.
uint8_t* domainMemoryAt(MethodEnv* env, uint32_t address, uint32_t width)
{
    PoolEnv* poolEnv = env->poolEnv();
    DomainEnv* domain = poolEnv ? poolEnv->domainEnv() : nullptr;
    if (!domain)
        domainMemoryRangeError(env);
    const uint32_t size = domain->memorySize(); // at least 1,024: no wrap below
    if (address > size - width)
        domainMemoryRangeError(env);
    return domain->memoryBase() + address;
}

// Methods of the interpreter's own that run after the loop found a
// condition the common path does not handle; kept out of the loop's frame.
[[gnu::noinline, noreturn]] void raiseNotRunnable(MethodEnv* env)
{
    String* name = env->method()->getMethodName();
    raiseScriptError(env->toplevel(), ScriptErrorClass::Error, 1001, name ? textOf(name) : std::string());
}

[[gnu::noinline]] Namespace* defaultXmlNamespace(TvmCore* core, String* uri)
{
    return core->internNamespace(core->newNamespace(core->internString(uri)->toAtom(), Namespace::kPublic));
}

[[gnu::noinline]] void serveInterrupt(TvmCore* core, MethodEnv* env)
{
    core->handleInterrupt(env, true);
}

// Optional parameter p (1-based) of a signature with defaults for its last
// optionalCount parameters.
Atom defaultOf(const ResolvedSignature* s, int32_t p)
{
    return s->defaultValue(p - 1 - s->requiredParamCount());
}

} // namespace

Interpreter* Interpreter::instance()
{
    return &gInterpreter;
}

void Interpreter::verify(MethodInfo* method, Toplevel* toplevel, PoolEnv* poolEnv, VerifiedCodeWriter& writer)
{
    verifierOnly()->verify(method, toplevel, poolEnv, writer);
}

Atom Interpreter::interpret(MethodEnv* env, int32_t argc, Atom* argv)
{
    // 1. What the call runs in.
    MethodInfo* const method = env->method();
    PoolObject* const pool = method->pool();
    TvmCore* const core = pool->core();
    const bool tracing = core->isVerbose(kVerboseInterp);
    if (tracing)
        traceInterpreterMethod(core, "interp ", method);
    core->stackCheck(env);
    const ResolvedSignature* const s = method->getSignature();

    // 2. The frame: the record here, the registers beside it or in scratch.
    InterpreterFrame frame(env);
    const int32_t frameSize = s->frameSize();
    void* nativeBlock = InterpreterFrame::registersOnNativeStack(frameSize)
        ? __builtin_alloca(size_t(frameSize) * sizeof(Atom))
        : nullptr;
    Atom* const regs = frame.placeRegisters(nativeBlock, frameSize);
    const int32_t localCount = s->localCount();
    const int32_t maxScope = s->maxScopeDepth();
    Atom* const scopes = regs + localCount;
    Atom* const stackBase = scopes + maxScope;

    // 3. Arguments: the receiver and the declared ones given, defaults for
    // missing optional ones; extra arguments are not copied.
    const int32_t params = s->paramCount();
    const int32_t given = argc < params ? argc : params;
    for (int32_t i = 0; i <= given; ++i)
        regs[i] = argv[i];
    for (int32_t p = given + 1; p <= params; ++p)
        regs[p] = method->hasFlag(MethodInfo::kHasOptional) && p > s->requiredParamCount() ? defaultOf(s, p)
                                                                                           : kUndefinedAtom;
    for (int32_t i = params + 1; i < localCount; ++i)
        regs[i] = kUndefinedAtom;
    if (method->hasFlag(MethodInfo::kNeedRest)) {
        ScriptObject* rest = env->createRest(argv, argc);
        regs[params + 1] = rest ? pointerToAtom(rest, kObjectKind) : kNullObjectAtom;
    } else if (method->hasFlag(MethodInfo::kNeedArguments)) {
        ScriptObject* arguments = env->createArguments(argv, argc);
        regs[params + 1] = arguments ? pointerToAtom(arguments, kObjectKind) : kNullObjectAtom;
    }
    for (int32_t i = 0; i < maxScope; ++i)
        scopes[i] = kNullObjectAtom;

    // 4. Interpreter state.
    const ScopeChain* const outer = env->scope();
    const Atom outerGlobal = outer && outer->getSize() > 0 ? outer->getScope(0) : kNullObjectAtom;
    const uint8_t* const codeStart = s->codeStart();
    const uint8_t* pc = codeStart;
    const uint8_t* insn = codeStart; // the instruction being run: its offset is the handler search's key
    Atom* sp = stackBase - 1;
    int32_t scopeDepth = 0;
    int32_t withBase = -1;
    Atom globalScope = outerGlobal;
    const bool interruptible = !method->hasFlag(MethodInfo::kBuiltin);
    Atom result = kUndefinedAtom;

    // 5. The debugger's entry, then the catch point.
    if (core->debugger())
        env->debugEnter(frame.callStackEntry, regs, nullptr, &insn);
    HandlerTable* const handlers = method->handlerTable();
    if (handlers)
        frame.exceptionFrame.beginTry(core);

#define TVM_BACKWARD_BRANCH()                                                                                \
    do {                                                                                                     \
        if (core->interruptReason() != kNoInterrupt && interruptible) [[unlikely]]                           \
            serveInterrupt(core, env);                                                                       \
    } while (0)
#define TVM_BRANCH_IF(condition)                                                                             \
    do {                                                                                                     \
        const int32_t offset = readS24(pc);                                                                  \
        pc += 3;                                                                                             \
        if (condition) {                                                                                     \
            pc += offset;                                                                                    \
            if (offset < 0)                                                                                  \
                TVM_BACKWARD_BRANCH();                                                                       \
        }                                                                                                    \
    } while (0)
#define TVM_COMPARE_BRANCH(condition)                                                                        \
    do {                                                                                                     \
        const Atom b = sp[0];                                                                                \
        const Atom a = sp[-1];                                                                               \
        sp -= 2;                                                                                             \
        TVM_BRANCH_IF(condition);                                                                            \
    } while (0)
#define TVM_BINARY(expression)                                                                               \
    do {                                                                                                     \
        const Atom b = sp[0];                                                                                \
        const Atom a = sp[-1];                                                                               \
        --sp;                                                                                                \
        sp[0] = (expression);                                                                                \
    } while (0)
#define TVM_INT_BINARY(expression)                                                                           \
    do {                                                                                                     \
        const int32_t b = toInt32(core, sp[0]);                                                              \
        const int32_t a = toInt32(core, sp[-1]);                                                             \
        --sp;                                                                                                \
        sp[0] = intToAtom(expression);                                                                       \
    } while (0)
#define TVM_LOAD(width, expression)                                                                          \
    do {                                                                                                     \
        const uint8_t* p = domainMemoryAt(env, uint32_t(toInt32(core, sp[0])), width);                       \
        sp[0] = (expression);                                                                                \
    } while (0)

    for (;;) {
        try {
            for (;;) {
                insn = pc;
                if (tracing) [[unlikely]]
                    showInterpreterState(method, codeStart, pc, regs, sp, scopeDepth, scopes, maxScope);
                switch (*pc++) {
                // --- Control and no-ops ---------------------------------------------------
                case OP_bkpt:
                case OP_nop:
                case OP_label:
                case OP_coerce_a:
                case OP_timestamp:
                    break;
                case OP_debug:
                    ++pc; // kind
                    readU30(pc);
                    ++pc; // register
                    readU30(pc);
                    break;
                case OP_bkptline:
                    readU30(pc);
                    break;
                case OP_debugline: {
                    const uint32_t line = readU30(pc);
                    if (Debugger* debugger = core->debugger())
                        debugger->debugLine(int32_t(line));
                    break;
                }
                case OP_debugfile: {
                    const uint32_t index = readU30(pc);
                    if (Debugger* debugger = core->debugger())
                        debugger->setFile(pool->getString(index));
                    break;
                }
                case OP_throw:
                    core->throwAtom(sp[0]);
                case OP_returnvoid:
                    result = kUndefinedAtom;
                    goto exit;
                case OP_returnvalue:
                    result = sp[0];
                    // Coerced here, so that the method's handlers see a
                    // failure as an error of this instruction.
                    if (Traits* type = s->returnTraits())
                        result = coerceAtomToType(core, result, type);
                    goto exit;

                // --- Branches ---------------------------------------------------------------
                case OP_jump:
                    TVM_BRANCH_IF(true);
                    break;
                case OP_iftrue: {
                    const Atom a = *sp--;
                    TVM_BRANCH_IF(toBoolean(core, a));
                    break;
                }
                case OP_iffalse: {
                    const Atom a = *sp--;
                    TVM_BRANCH_IF(!toBoolean(core, a));
                    break;
                }
                case OP_ifnlt:
                    TVM_COMPARE_BRANCH(!compare<Relation::Less>(core, a, b));
                    break;
                case OP_ifnle:
                    TVM_COMPARE_BRANCH(!compare<Relation::LessEqual>(core, a, b));
                    break;
                case OP_ifngt:
                    TVM_COMPARE_BRANCH(!compare<Relation::Greater>(core, a, b));
                    break;
                case OP_ifnge:
                    TVM_COMPARE_BRANCH(!compare<Relation::GreaterEqual>(core, a, b));
                    break;
                case OP_iflt:
                    TVM_COMPARE_BRANCH(compare<Relation::Less>(core, a, b));
                    break;
                case OP_ifle:
                    TVM_COMPARE_BRANCH(compare<Relation::LessEqual>(core, a, b));
                    break;
                case OP_ifgt:
                    TVM_COMPARE_BRANCH(compare<Relation::Greater>(core, a, b));
                    break;
                case OP_ifge:
                    TVM_COMPARE_BRANCH(compare<Relation::GreaterEqual>(core, a, b));
                    break;
                case OP_ifeq:
                    TVM_COMPARE_BRANCH(equals(core, a, b));
                    break;
                case OP_ifne:
                    TVM_COMPARE_BRANCH(!equals(core, a, b));
                    break;
                case OP_ifstricteq:
                    TVM_COMPARE_BRANCH(strictEquals(core, a, b));
                    break;
                case OP_ifstrictne:
                    TVM_COMPARE_BRANCH(!strictEquals(core, a, b));
                    break;
                case OP_lookupswitch: {
                    const Atom a = *sp--;
                    // An int atom's value or a double truncated to 32 bits,
                    // read as unsigned: a negative index takes the default.
                    const uint32_t index
                        = uint32_t(atomIsInt(a) ? lowInt32(a) : TvmCore::doubleToInt32(toNumber(core, a)));
                    const int32_t defaultOffset = readS24(pc);
                    const uint8_t* p = pc + 3;
                    const uint32_t last = readU30(p);
                    const int32_t offset = index <= last ? readS24(p + size_t(index) * 3) : defaultOffset;
                    pc = insn + offset;
                    if (offset <= 0)
                        TVM_BACKWARD_BRANCH();
                    break;
                }

                // --- Constants and the stack ------------------------------------------------
                case OP_pushnull:
                    *++sp = kNullObjectAtom;
                    break;
                case OP_pushundefined:
                    *++sp = kUndefinedAtom;
                    break;
                case OP_pushtrue:
                    *++sp = kTrueAtom;
                    break;
                case OP_pushfalse:
                    *++sp = kFalseAtom;
                    break;
                case OP_pushnan:
                    *++sp = core->nanAtom();
                    break;
                case OP_pushbyte:
                    *++sp = intToAtom(int8_t(*pc++));
                    break;
                case OP_pushshort:
                    *++sp = intToAtom(int16_t(uint16_t(readU30(pc))));
                    break;
                case OP_pushstring:
                    *++sp = pool->getString(readU30(pc))->toAtom();
                    break;
                case OP_pushint:
                    *++sp = intToAtom(pool->intAt(readU30(pc)));
                    break;
                case OP_pushuint:
                    *++sp = uintToAtom(pool->uintAt(readU30(pc)));
                    break;
                case OP_pushdouble:
                    *++sp = pool->doubleAt(readU30(pc));
                    break;
                case OP_pushnamespace:
                    *++sp = pool->getNamespace(readU30(pc))->toAtom();
                    break;
                case OP_pop:
                    --sp;
                    break;
                case OP_dup:
                    sp[1] = sp[0];
                    ++sp;
                    break;
                case OP_swap: {
                    const Atom top = sp[0];
                    sp[0] = sp[-1];
                    sp[-1] = top;
                    break;
                }

                // --- Registers ----------------------------------------------------------------
                case OP_getlocal:
                    *++sp = regs[readU30(pc)];
                    break;
                case OP_setlocal:
                    regs[readU30(pc)] = *sp--;
                    break;
                case OP_getlocal0:
                case OP_getlocal1:
                case OP_getlocal2:
                case OP_getlocal3:
                    *++sp = regs[*insn - OP_getlocal0];
                    break;
                case OP_setlocal0:
                case OP_setlocal1:
                case OP_setlocal2:
                case OP_setlocal3:
                    regs[*insn - OP_setlocal0] = *sp--;
                    break;
                case OP_kill:
                    regs[readU30(pc)] = kUndefinedAtom;
                    break;
                case OP_inclocal:
                case OP_declocal: {
                    Atom& r = regs[readU30(pc)];
                    r = addDelta(core, r, *insn == OP_inclocal ? 1 : -1);
                    break;
                }
                case OP_inclocal_i:
                case OP_declocal_i: {
                    Atom& r = regs[readU30(pc)];
                    r = intToAtom(int32Add(toInt32(core, r), *insn == OP_inclocal_i ? 1 : -1));
                    break;
                }

                // --- Scopes ----------------------------------------------------------------------
                case OP_pushscope:
                case OP_pushwith: {
                    const Atom a = *sp--;
                    if (atomIsNullOrUndefined(a))
                        env->throwNullOrUndefined(a);
                    if (scopeDepth == 0 && atomIsNull(globalScope))
                        globalScope = a;
                    if (*insn == OP_pushwith && withBase < 0)
                        withBase = scopeDepth;
                    scopes[scopeDepth++] = a;
                    break;
                }
                case OP_popscope:
                    scopes[--scopeDepth] = kNullObjectAtom;
                    if (scopeDepth == 0 && !(outer && outer->getSize() > 0))
                        globalScope = kNullObjectAtom;
                    if (withBase >= scopeDepth)
                        withBase = -1;
                    break;
                case OP_getglobalscope:
                    *++sp = globalScope;
                    break;
                case OP_getscopeobject: {
                    // The verifier checked the operand's first byte as the
                    // index and stepped over the whole u30; so does this.
                    const uint8_t index = *pc;
                    readU30(pc);
                    *++sp = scopes[index];
                    break;
                }
                case OP_getouterscope:
                    *++sp = outer->getScope(readU30(pc));
                    break;
                case OP_dxns:
                    frame.methodFrame.setDxns(defaultXmlNamespace(core, pool->getString(readU30(pc))));
                    break;
                case OP_dxnslate:
                    frame.methodFrame.setDxns(defaultXmlNamespace(core, core->internAtomString(*sp--)));
                    break;

                // --- Numbers ----------------------------------------------------------------------
                case OP_add:
                    TVM_BINARY(add(core, a, b));
                    break;
                case OP_subtract:
                    TVM_BINARY(subtract(core, a, b));
                    break;
                case OP_multiply:
                    TVM_BINARY(atomIsDouble(a) && atomIsDouble(b)
                            ? core->doubleToAtom(atomDoubleValue(a) * atomDoubleValue(b))
                            : numberOpSlow(core, NumberOp::Multiply, a, b));
                    break;
                case OP_divide:
                    TVM_BINARY(atomIsDouble(a) && atomIsDouble(b)
                            ? core->doubleToAtom(atomDoubleValue(a) / atomDoubleValue(b))
                            : numberOpSlow(core, NumberOp::Divide, a, b));
                    break;
                case OP_modulo:
                    TVM_BINARY(modulo(core, a, b));
                    break;
                case OP_negate:
                    sp[0] = negate(core, sp[0]);
                    break;
                case OP_increment:
                    sp[0] = addDelta(core, sp[0], 1);
                    break;
                case OP_decrement:
                    sp[0] = addDelta(core, sp[0], -1);
                    break;

                // --- 32-bit integers and bits ---------------------------------------------------
                case OP_increment_i:
                    sp[0] = intToAtom(int32Add(toInt32(core, sp[0]), 1));
                    break;
                case OP_decrement_i:
                    sp[0] = intToAtom(int32Subtract(toInt32(core, sp[0]), 1));
                    break;
                case OP_negate_i:
                    sp[0] = intToAtom(int32Negate(toInt32(core, sp[0])));
                    break;
                case OP_bitnot:
                    sp[0] = intToAtom(~toInt32(core, sp[0]));
                    break;
                case OP_add_i:
                    TVM_INT_BINARY(int32Add(a, b));
                    break;
                case OP_subtract_i:
                    TVM_INT_BINARY(int32Subtract(a, b));
                    break;
                case OP_multiply_i:
                    TVM_INT_BINARY(int32Multiply(a, b));
                    break;
                case OP_lshift:
                    TVM_INT_BINARY(int32ShiftLeft(a, b));
                    break;
                case OP_rshift:
                    TVM_INT_BINARY(int32ShiftRight(a, b));
                    break;
                case OP_bitand:
                    TVM_INT_BINARY(a & b);
                    break;
                case OP_bitor:
                    TVM_INT_BINARY(a | b);
                    break;
                case OP_bitxor:
                    TVM_INT_BINARY(a ^ b);
                    break;
                case OP_urshift: {
                    const int32_t b = toInt32(core, sp[0]);
                    const int32_t a = toInt32(core, sp[-1]);
                    *--sp = uintToAtom(uint32ShiftRight(a, b));
                    break;
                }

                // --- Comparisons and logic ----------------------------------------------------------
                case OP_equals:
                    TVM_BINARY(booleanToAtom(equals(core, a, b)));
                    break;
                case OP_strictequals:
                    TVM_BINARY(booleanToAtom(strictEquals(core, a, b)));
                    break;
                case OP_lessthan:
                    TVM_BINARY(booleanToAtom(compare<Relation::Less>(core, a, b)));
                    break;
                case OP_lessequals:
                    TVM_BINARY(booleanToAtom(compare<Relation::LessEqual>(core, a, b)));
                    break;
                case OP_greaterthan:
                    TVM_BINARY(booleanToAtom(compare<Relation::Greater>(core, a, b)));
                    break;
                case OP_greaterequals:
                    TVM_BINARY(booleanToAtom(compare<Relation::GreaterEqual>(core, a, b)));
                    break;
                case OP_not:
                    sp[0] = booleanToAtom(!toBoolean(core, sp[0]));
                    break;

                // --- Conversions ------------------------------------------------------------------------
                case OP_convert_s:
                    sp[0] = convertString(core, sp[0]);
                    break;
                case OP_coerce_s:
                    sp[0] = coerceString(core, sp[0]);
                    break;
                case OP_convert_i:
                case OP_coerce_i:
                    sp[0] = convertInt(core, sp[0]);
                    break;
                case OP_convert_u:
                case OP_coerce_u:
                    sp[0] = convertUint(core, sp[0]);
                    break;
                case OP_convert_d:
                case OP_coerce_d:
                    sp[0] = convertNumber(core, sp[0]);
                    break;
                case OP_convert_b:
                case OP_coerce_b:
                    sp[0] = convertBoolean(core, sp[0]);
                    break;
                case OP_convert_o:
                    if (atomIsNullOrUndefined(sp[0]))
                        env->throwNullOrUndefined(sp[0]);
                    break;
                case OP_coerce_o:
                    if (sp[0] == kUndefinedAtom)
                        sp[0] = kNullObjectAtom;
                    break;

                // --- Domain memory -------------------------------------------------------------------------
                case OP_li8:
                    TVM_LOAD(1, intToAtom(int32_t(domainLoadU8(p))));
                    break;
                case OP_li16:
                    TVM_LOAD(2, intToAtom(int32_t(domainLoadU16(p))));
                    break;
                case OP_li32:
                    TVM_LOAD(4, intToAtom(domainLoadI32(p)));
                    break;
                case OP_lf32:
                    TVM_LOAD(4, core->doubleToAtom(domainLoadF32(p)));
                    break;
                case OP_lf64:
                    TVM_LOAD(8, core->doubleToAtom(domainLoadF64(p)));
                    break;
                case OP_si8:
                case OP_si16:
                case OP_si32: {
                    const uint32_t address = uint32_t(toInt32(core, sp[0]));
                    const int32_t value = toInt32(core, sp[-1]);
                    sp -= 2;
                    const uint8_t op = *insn;
                    const uint32_t width = op == OP_si8 ? 1 : op == OP_si16 ? 2 : 4;
                    uint8_t* p = domainMemoryAt(env, address, width);
                    if (width == 1)
                        domainStore8(p, value);
                    else if (width == 2)
                        domainStore16(p, value);
                    else
                        domainStore32(p, value);
                    break;
                }
                case OP_sf32:
                case OP_sf64: {
                    const uint32_t address = uint32_t(toInt32(core, sp[0]));
                    const double value = toNumber(core, sp[-1]);
                    sp -= 2;
                    if (*insn == OP_sf32)
                        domainStoreF32(domainMemoryAt(env, address, 4), value);
                    else
                        domainStoreF64(domainMemoryAt(env, address, 8), value);
                    break;
                }
                case OP_sxi1:
                    sp[0] = intToAtom((toInt32(core, sp[0]) & 1) ? -1 : 0);
                    break;
                case OP_sxi8:
                    sp[0] = intToAtom(int8_t(uint8_t(uint32_t(toInt32(core, sp[0])))));
                    break;
                case OP_sxi16:
                    sp[0] = intToAtom(int16_t(uint16_t(uint32_t(toInt32(core, sp[0])))));
                    break;

                default:
                    // The verifier refuses every invalid opcode before a
                    // method first runs: reaching one breaks that invariant.
                    if (!isValidOpcode(*insn))
                        __builtin_trap();
                    raiseNotRunnable(env);
                }
            }
        } catch (const ScriptException&) {
            if (!handlers)
                throw;
            Atom caught = kUndefinedAtom;
            const int32_t chosen = aotFindBytecodeHandler(
                env, &frame.exceptionFrame, int32_t(insn - codeStart), handlers, &caught);
            // The debugger's entry is the core's top again (restored by the
            // search, as at arming); scopes and stack start afresh.
            for (int32_t i = 0; i < maxScope; ++i)
                scopes[i] = kNullObjectAtom;
            scopeDepth = 0;
            withBase = -1;
            globalScope = outerGlobal;
            sp = stackBase;
            *sp = caught;
            pc = codeStart + handlers->handler(uint32_t(chosen)).target;
        }
    }

#undef TVM_BACKWARD_BRANCH
#undef TVM_BRANCH_IF
#undef TVM_COMPARE_BRANCH
#undef TVM_BINARY
#undef TVM_INT_BINARY
#undef TVM_LOAD

exit:
    if (core->debugger())
        env->debugExit(frame.callStackEntry);
    if (tracing)
        traceInterpreterMethod(core, "exit ", method);
    frame.exceptionFrame.endTry();
    return result;
}

} // namespace tvmplus
