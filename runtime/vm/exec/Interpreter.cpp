// runtime/vm/exec/Interpreter.cpp: entry, dispatch loop, catch point and exit
// of interpreted calls.
#include "runtime/vm/exec/Interpreter.h"

#include <array>
#include <bit>
#include <cstring>

#include "runtime/gc/platform/StackPosition.h"

#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/AotEnumeration.h"
#include "runtime/vm/exec/AotExceptions.h"
#include "runtime/vm/exec/AotLiterals.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/DomainMemory.h"
#include "runtime/vm/exec/FusedInstructions.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/InlineCache.h"
#include "runtime/vm/exec/InterpreterFrame.h"
#include "runtime/vm/exec/InterpreterOperations.h"
#include "runtime/vm/exec/InterpreterTrace.h"
#include "runtime/vm/exec/InterpreterValues.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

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
// Past a u30 at p as readU30 reads it (at most five bytes): for an
// operand only a cache miss needs, such as a name index, often two bytes.
inline const uint8_t* pastU30(const uint8_t* p)
{
    // Unrolled: a loop's counter costs more than the one or two bytes an
    // index mostly takes.
    if (!(p[0] & 0x80))
        return p + 1;
    if (!(p[1] & 0x80))
        return p + 2;
    if (!(p[2] & 0x80))
        return p + 3;
    if (!(p[3] & 0x80))
        return p + 4;
    return p + 5;
}
inline int32_t readS24(const uint8_t* p)
{
    // The low two bytes in one load where the host is little-endian.
    uint32_t low;
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t pair;
        std::memcpy(&pair, p, sizeof pair);
        low = pair;
    } else {
        low = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    }
    const uint32_t raw = low | (uint32_t(p[2]) << 16);
    return int32_t(raw ^ 0x800000u) - 0x800000;
}
// The s24 operand of the branch whose opcode is at op. A taken branch's
// next instruction pointer waits on this read, and every read of the next
// turn of a loop waits on that pointer: where the host is little-endian the
// opcode and its operand are one 32-bit load, and an arithmetic shift drops
// the opcode and extends the sign.
inline int32_t readBranchOffset(const uint8_t* op)
{
    if constexpr (std::endian::native == std::endian::little) {
        int32_t word;
        std::memcpy(&word, op, sizeof word);
        return word >> 8;
    } else {
        return readS24(op + 1);
    }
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

// Each opcode's position in the valid-opcode list, from 1 (0: invalid).
constexpr std::array<uint8_t, kOpcodeCount> kHandlerIndex = [] {
    std::array<uint8_t, kOpcodeCount> index {};
    uint8_t next = 1;
#define TVM_HANDLER_INDEX(byte, name, operands, canThrow, stack) index[byte] = next++;
    TVM_VALID_OPCODES(TVM_HANDLER_INDEX)
#undef TVM_HANDLER_INDEX
    return index;
}();
static_assert(kValidOpcodeCount < 256);
// The fused opcodes take bytes no valid instruction has, each once.
static_assert([] {
    std::array<bool, kOpcodeCount> taken {};
    const auto takes = [&taken](const auto& bytes) {
        for (const uint8_t byte : bytes) {
            if (kHandlerIndex[byte] != 0 || taken[byte])
                return false;
            taken[byte] = true;
        }
        return true;
    };
    return takes(fused::kFusedBytes) && takes(fused::kBelowBytes) && takes(fused::kIncrementThenLessBytes)
        && takes(fused::kReadModifyWriteBytes);
}());

// The dispatch table of the loop: each byte's handler address, from the
// handlers listed invalid first, then in the valid-opcode list's order.
// Empty until made (zero, so no guard is tested on a call).
struct DispatchTable {
    // fusedHandlers: each fused opcode's, in the order of its bytes;
    // belowHandlers: each of the read-below steps' likewise, stepHandlers
    // the step-and-test bytes', writeHandlers the read, add and write steps'.
    void make(void* const* listed, void* const* fusedHandlers, void* const* belowHandlers,
        void* const* stepHandlers, void* const* writeHandlers)
    {
        for (int byte = 0; byte < kOpcodeCount; ++byte)
            handlers[byte] = listed[kHandlerIndex[size_t(byte)]];
        for (size_t i = 0; i < fused::kFusedBytes.size(); ++i)
            handlers[fused::kFusedBytes[i]] = fusedHandlers[i];
        for (size_t i = 0; i < fused::kBelowBytes.size(); ++i)
            handlers[fused::kBelowBytes[i]] = belowHandlers[i];
        for (size_t i = 0; i < fused::kIncrementThenLessBytes.size(); ++i)
            handlers[fused::kIncrementThenLessBytes[i]] = stepHandlers[i];
        for (size_t i = 0; i < fused::kReadModifyWriteBytes.size(); ++i)
            handlers[fused::kReadModifyWriteBytes[i]] = writeHandlers[i];
    }
    // Every byte to one handler.
    void makeEvery(void* every)
    {
        for (void*& handler : handlers)
            handler = every;
    }
    void* handlers[kOpcodeCount] {};
};

[[gnu::noinline]] void serveInterrupt(TvmCore* core, MethodEnv* env)
{
    core->handleInterrupt(env, true);
}

Atom objectAtom(ScriptObject* object)
{
    return object ? pointerToAtom(object, kObjectKind) : kNullObjectAtom;
}

// The scope object of a catch clause: a plain Object for a clause without a
// variable, else an object of the clause's catch Traits (one slot), with
// its own VTable and scope chain.
[[gnu::noinline]] ScriptObject* newCatchScope(MethodEnv* env, Traits* type)
{
    Toplevel* toplevel = env->toplevel();
    TvmCore* core = env->method()->pool()->core();
    if (type == core->objectTraits())
        return ObjectCreators::current()->newObject(toplevel);
    VHgc::GC* gc = core->gc();
    VTable* vtable = VTable::create(gc, type, nullptr, toplevel);
    const ScopeTraitsChain* types = ScopeTraitsChain::create(gc, type, nullptr, nullptr, 0, nullptr, type);
    vtable->resolve(ScopeChain::create(gc, vtable, env->poolEnv(), types, nullptr, nullptr));
    return ScriptObject::create(vtable, nullptr);
}

// Optional parameter p (1-based) of a signature with defaults for its last
// optionalCount parameters.
Atom defaultOf(const ResolvedSignature* s, int32_t p)
{
    return s->defaultValue(p - 1 - s->requiredParamCount());
}

// The registers of a call given fewer than its declared arguments: the
// receiver and those given, then each missing optional one's default and
// undefined for the rest.
[[gnu::noinline]] void fillMissingArguments(
    const ResolvedSignature* s, uint32_t methodFlags, int32_t argc, const Atom* argv, Atom* regs)
{
    const int32_t params = s->paramCount();
    for (int32_t i = 0; i <= argc; ++i)
        regs[i] = argv[i];
    const bool hasOptional = (methodFlags & MethodInfo::kHasOptional) != 0;
    for (int32_t p = argc + 1; p <= params; ++p)
        regs[p] = hasOptional && p > s->requiredParamCount() ? defaultOf(s, p) : kUndefinedAtom;
}

// A call of the running method by itself that the dispatch loop enters
// without a C++ call: the callee's frame record, its registers right after
// it, and what of the caller's state its return resumes. A method calling
// itself runs in the same environment, signature and code, so only the
// registers, the scope and operand stacks and the method frame change.
// Each call takes a stretch of a block the loop's own call keeps on the
// native stack (kInLoopBlockBytes), as long as the C++ entry's frame and
// registers would be, so that deep recursion reaches the stack's limit at
// the depth it does through C++ calls: the block is made only where the
// stack has room for it, and a call that finds no room left in it takes
// the C++ entry, whose frame checks the stack as ever. The collector scans
// the native stack, so the registers are roots as a C++ frame's are. Each
// call's stretch starts at its frame record, so the block's free top is the
// innermost record, or the block's end while none is entered.
struct InLoopFrame {
    InLoopFrame* caller; // the next one out, or null: the loop's own call's
    // The caller's state.
    Atom* regs;
    const uint8_t* pc; // past the call's operands
    Atom* argv; // the receiver's slot, which the result takes
    Atom pushedGlobal;
    int32_t scopeDepth;
    int32_t withBase;
    bool keepsResult; // false for a call that drops it
    // The callee's method frame, linked from the core while it runs.
    MethodFrameWithDxns methodFrame;
};

// The block's size, and what one call takes of it beside its registers:
// the C++ entry's own frame in an optimised x86-64 build (592 bytes: its
// saved registers, return address and locals).
constexpr size_t kInLoopBlockBytes = 16384;
constexpr size_t kInLoopCallBytes = 592;
static_assert(sizeof(InLoopFrame) <= kInLoopCallBytes);

// The methods whose calls of themselves may enter the loop: no handlers,
// no arguments or rest array, no optional parameters, no activation and no
// default namespace of their own, so that the frame is registers, scopes
// and operand stack alone.
constexpr uint32_t kInLoopExcludedFlags = MethodInfo::kNeedArguments | MethodInfo::kNeedActivation
    | MethodInfo::kNeedRest | MethodInfo::kHasOptional | MethodInfo::kSetsDxns | MethodInfo::kNative;

} // namespace

Interpreter* Interpreter::instance()
{
    return &gInterpreter;
}

void Interpreter::verify(MethodInfo* method, Toplevel* toplevel, PoolEnv* poolEnv, VerifiedCodeWriter& writer)
{
    fused::ReachedInstructions reached(&writer);
    verifierOnly()->verify(method, toplevel, poolEnv, reached);
    // The run copy, made before the method first runs: every frame of it
    // then reads the same code, which the handler search's offsets and the
    // inline caches' sites count from.
    ResolvedSignature* s = method->getSignature();
    if (!reached.code() || !s || method->runCode() || reached.code() != s->codeStart())
        return;
    const uint32_t length = uint32_t(s->codeLength());
    const std::vector<fused::Fusion> fusions = fused::findFusions(reached.code(), length, reached.starts());
    if (const uint8_t* copy
        = fused::makeRunCode(method->pool()->core()->gc(), reached.code(), length, fusions)) {
        method->setRunCode(copy);
        s->useRunCode(copy);
    }
}

Atom Interpreter::interpret(MethodEnv* env, int32_t argc, Atom* argv)
{
    return run(env, argc, argv, env->method()->getSignature());
}

namespace {

// One interpreted call. Two instances: the plain one, whose dispatch table
// is a constant of its own code (no register holds it), and the traced one,
// which the plain one hands a call to when the "interp" verbose word selects
// its method, and whose table sends every opcode through the trace first.
// core is env's (the pool's), which a caller holds already.
template <bool kTracing>
Atom runCall(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* const s, TvmCore* const core)
{
    // Each byte's handler: the invalid opcode's, or the label of its case.
#define TVM_HANDLER_ADDRESS(byte, name, operands, canThrow, stack) &&handler_##name,
    static void* const kHandlers[] = { &&handler_invalid, TVM_VALID_OPCODES(TVM_HANDLER_ADDRESS) };
#undef TVM_HANDLER_ADDRESS
#define TVM_FUSED_ADDRESSES(kind)                                                                            \
    &&fused_##kind##_0, &&fused_##kind##_1, &&fused_##kind##_2, &&fused_##kind##_3, &&fused_##kind##_4,
    static void* const kFusedHandlers[] = { TVM_FUSED_KINDS(TVM_FUSED_ADDRESSES) };
    static_assert(std::size(kFusedHandlers) == fused::kFusedBytes.size());
    static void* const kBelowHandlers[] = { TVM_FUSED_ADDRESSES(below) };
#undef TVM_FUSED_ADDRESSES
    static_assert(std::size(kBelowHandlers) == fused::kBelowBytes.size());
    static void* const kStepHandlers[] = { &&fused_increment_then_less_0, &&fused_increment_then_less_1 };
    static_assert(std::size(kStepHandlers) == fused::kIncrementThenLessBytes.size());
    static void* const kWriteHandlers[] = { &&fused_read_modify_write_0, &&fused_read_modify_write_1 };
    static_assert(std::size(kWriteHandlers) == fused::kReadModifyWriteBytes.size());
    // Tracing sends every opcode to the trace handler first. The tables
    // hold addresses of this function's labels, which only its own code can
    // name: a call without an environment makes them, once at start-up
    // (gDispatchTablesMade), so that no call tests a guard of a static made
    // on first use.
    static constinit struct {
        DispatchTable plain;
        DispatchTable trace;
    } kDispatch {};
    if (!env) [[unlikely]] {
        kDispatch.plain.make(kHandlers, kFusedHandlers, kBelowHandlers, kStepHandlers, kWriteHandlers);
        kDispatch.trace.makeEvery(&&handler_trace);
        return kUndefinedAtom;
    }

    // 1. What the call runs in.
    MethodInfo* const method = env->method();
    constexpr bool tracing = kTracing;
    if constexpr (tracing) {
        traceInterpreterMethod(core, "interp ", method);
    } else {
        if (core->isVerbose(kVerboseInterp, method)) [[unlikely]]
            return runCall<true>(env, argc, argv, s, core);
    }

    // 2. The frame: the record here (its method frame checks the stack
    // first), the registers beside it or in scratch.
    InterpreterFrame frame(env, core);
    const int32_t frameSize = s->frameSize();
    void* nativeBlock = InterpreterFrame::registersOnNativeStack(frameSize)
        ? __builtin_alloca(size_t(frameSize) * sizeof(Atom))
        : nullptr;
    // The register base, the instruction pointer and the stack pointer
    // are named registers (callee-saved, so calls keep them) where the
    // compiler allows it: the asm constraints of each dispatch alone still
    // let the allocator keep one of them in a frame slot, a store and a
    // load every instruction, and which one moved with any change to the
    // handlers. A named register is only a placement: the value is the
    // variable's as ever, and the dispatch's asm operands are the use the
    // compiler keeps it for.
#if defined(__x86_64__) && !defined(__clang__)
    register Atom* regs asm("r14") = frame.placeRegisters(nativeBlock, frameSize);
#else
    Atom* regs = frame.placeRegisters(nativeBlock, frameSize);
#endif
    // The stack's base and the counts are made again from the signature
    // where a handler or a self call needs them, not kept: each value the
    // loop keeps is one more store on every entry.
    const int32_t localCount = s->localCount();
    const int32_t maxScope = s->maxScopeDepth();
    Atom* scopes = regs + localCount;
    Atom* const stackBase = scopes + maxScope;

    // 3. Arguments: the receiver and the declared ones given, defaults for
    // missing optional ones; extra arguments are not copied.
    const int32_t params = s->paramCount();
    const uint32_t methodFlags = method->flags();
    if (argc >= params) [[likely]] {
        for (int32_t i = 0; i <= params; ++i)
            regs[i] = argv[i];
    } else {
        fillMissingArguments(s, methodFlags, argc, argv, regs);
    }
    for (int32_t i = params + 1; i < localCount; ++i)
        regs[i] = kUndefinedAtom;
    if (methodFlags & (MethodInfo::kNeedRest | MethodInfo::kNeedArguments)) [[unlikely]] {
        ScriptObject* made = (methodFlags & MethodInfo::kNeedRest) ? env->createRest(argv, argc)
                                                                   : env->createArguments(argv, argc);
        regs[params + 1] = made ? pointerToAtom(made, kObjectKind) : kNullObjectAtom;
    }
    for (int32_t i = 0; i < maxScope; ++i)
        scopes[i] = kNullObjectAtom;

    // 4. Interpreter state.
    const uint8_t* const codeStart = s->codeStart();
#if defined(__x86_64__) && !defined(__clang__)
    register const uint8_t* pc asm("rbx") = codeStart;
#else
    const uint8_t* pc = codeStart;
#endif
    // The instruction being run (its offset is the handler search's key),
    // set by each dispatch before anything reads it.
    const uint8_t* insn;
#if defined(__x86_64__) && !defined(__clang__)
    register Atom* sp asm("r13") = stackBase - 1;
#else
    Atom* sp = stackBase - 1;
#endif
    int32_t scopeDepth = 0;
    int32_t withBase = -1;
    // The global scope is made where an instruction reads it, not kept in
    // step with the scope stack (reading the outer chain at every entry
    // cost more than all its readers): the outer chain's first value; for
    // a chain without one, the bottom of the scope stack, or null when it
    // is empty. A chain whose first value is still null (not filled yet)
    // answers it until the frame pushes a scope onto an empty stack, and
    // from then on that first scope, even once popped (pushedGlobal, zero
    // until then; a scope is never zero, which is null).
    Atom pushedGlobal = 0;
    const auto globalScope = [&env, &scopes, &scopeDepth, &pushedGlobal] {
        const ScopeChain* const outer = env->scope();
        if (outer && outer->getSize() > 0) {
            const Atom first = outer->getScope(0);
            return atomIsNull(first) && pushedGlobal ? pushedGlobal : first;
        }
        return scopeDepth > 0 ? scopes[0] : kNullObjectAtom;
    };
    // Entries poll interrupts as backward branches do, once the frame is
    // whole: recursion that catches its own stack overflows runs no loop,
    // yet must still time out.
    // Read only once an interrupt is pending, so not kept either.
    const auto interruptible = [method] { return !method->hasFlag(MethodInfo::kBuiltin); };
    if (core->interruptReason() != kNoInterrupt && interruptible()) [[unlikely]]
        serveInterrupt(core, env);
    Atom result = kUndefinedAtom;
    InlineCaches* const caches = s->inlineCaches();
    CallContext ctx { env, frame.methodFrame.frame(), method->pool(),
        caches ? caches : inlineCachesOf(const_cast<ResolvedSignature*>(s)), env->poolEnv() };
    // The method frame and the pool are the context's own fields, which
    // the operations read: copies of them would be stored again on every
    // entry.
    MethodFrame*& mf = ctx.frame;
    PoolObject* const& pool = ctx.pool;
    // The running instruction's offset: its inline cache's site.
    const auto site = [&insn, codeStart] { return uint32_t(insn - codeStart); };

    // 5. The call-stack entry (the debugger's method entry), then the catch
    // point.
    if (core->keepsCallStack()) {
        insn = codeStart; // the entry reads it from here on
        env->debugEnter(*frame.makeCallStackEntry(), regs, nullptr, &insn);
    }
    // The handler table is read again where a handler needs it (it is the
    // method's from verification on): kept, it is a store on every entry.
    if (method->handlerTable())
        frame.armExceptionFrame(core);

    // Calls of this method by itself entered inside this loop (InLoopFrame):
    // the innermost, null while this call's own frame runs, and the block on
    // the native stack they take, made at the first.
    InLoopFrame* inLoop = nullptr;
    char* inLoopLow = nullptr;

    // The loop's one function holds more values than there are registers,
    // and the allocator kept spilling the instruction pointer or the stack
    // pointer to the frame (a store and a load every instruction) while it
    // held the table's address, a constant, in a register or a stack slot.
    // So each dispatch makes the table's address afresh (one instruction
    // where the host has it) and wants the two pointers in registers. The
    // opcode is read before pc steps past it: read after, through a copy
    // of the old pc, the copy was one more instruction every dispatch.
#if defined(__x86_64__)
#define TVM_DISPATCH_TABLE(table) asm volatile("lea %1, %0" : "=r"(dispatch) : "m"(table))
#else
#define TVM_DISPATCH_TABLE(table) dispatch = (table).handlers
#endif
// A u30 operand at pointer, stepped over (pc lives in a register, which
// has no address to pass).
#define TVM_U30(pointer)                                                                                     \
    ({                                                                                                       \
        const uint8_t* cursor = (pointer);                                                                   \
        const uint32_t value = readU30(cursor);                                                              \
        (pointer) = cursor;                                                                                  \
        value;                                                                                               \
    })
// The running instruction's offset at its handler's entry, before pc
// steps over any operand: the dispatch stepped pc past the opcode only, so
// this needs no load of insn.
#define TVM_SITE_AT_ENTRY() uint32_t(pc - 1 - codeStart)
#define TVM_NEXT()                                                                                           \
    do {                                                                                                     \
        void* const* dispatch;                                                                               \
        if constexpr (tracing)                                                                               \
            TVM_DISPATCH_TABLE(kDispatch.trace);                                                             \
        else                                                                                                 \
            TVM_DISPATCH_TABLE(kDispatch.plain);                                                             \
        asm("" : "+r"(pc), "+r"(sp));                                                                        \
        const uint8_t opcode = *pc;                                                                          \
        insn = pc;                                                                                           \
        ++pc;                                                                                                \
        goto* dispatch[opcode];                                                                              \
    } while (0)
#define TVM_BACKWARD_BRANCH()                                                                                \
    do {                                                                                                     \
        if (core->interruptReason() != kNoInterrupt && interruptible()) [[unlikely]]                         \
            serveInterrupt(core, env);                                                                       \
        core->sampleCheck();                                                                                 \
    } while (0)
// A backward branch lands on the loop's label (the verifier asks for
// one there); the plain copy steps over it rather than dispatching a
// no-op on every turn, the traced copy runs it so the trace shows it.
// The step over the label is a branch, not arithmetic on the byte read:
// so the next instruction pointer does not wait on that read.
#define TVM_BRANCH_IF(condition)                                                                             \
    do {                                                                                                     \
        const int32_t offset = readBranchOffset(pc - 1);                                                     \
        pc += 3;                                                                                             \
        if (condition) {                                                                                     \
            pc += offset;                                                                                    \
            if (offset < 0) {                                                                                \
                TVM_BACKWARD_BRANCH();                                                                       \
                if constexpr (!kTracing) {                                                                   \
                    if (*pc == OP_label) {                                                                   \
                        asm("" : "+r"(pc));                                                                  \
                        ++pc;                                                                                \
                    }                                                                                        \
                }                                                                                            \
            }                                                                                                \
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
        const bool ints = bothInt(sp[0], sp[-1]);                                                            \
        const int32_t b = ints ? lowInt32(sp[0]) : toInt32(core, sp[0]);                                     \
        const int32_t a = ints ? lowInt32(sp[-1]) : toInt32(core, sp[-1]);                                   \
        --sp;                                                                                                \
        sp[0] = intToAtom(expression);                                                                       \
    } while (0)
#define TVM_LOAD(width, expression)                                                                          \
    do {                                                                                                     \
        const uint8_t* p = domainMemoryAt(env, uint32_t(toInt32(core, sp[0])), width);                       \
        sp[0] = (expression);                                                                                \
    } while (0)

// A fused read's int sum, pc at its add: stored into one of the first four
// registers when a store to one follows, else pushed; then the next step.
#define TVM_FUSED_SUM_RESULT(sumValue)                                                                       \
    do {                                                                                                     \
        const int32_t fusedSum = (sumValue);                                                                 \
        if (pc[1] >= OP_setlocal0 && pc[1] <= OP_setlocal3) {                                                \
            regs[pc[1] - OP_setlocal0] = intToAtom(fusedSum);                                                \
            pc += 2;                                                                                         \
            TVM_NEXT();                                                                                      \
        }                                                                                                    \
        sp[1] = intToAtom(fusedSum);                                                                         \
        ++sp;                                                                                                \
        ++pc;                                                                                                \
        TVM_NEXT();                                                                                          \
    } while (0)

// The second operand into second, p past it (at the third instruction).
#define TVM_FUSED_SECOND()                                                                                   \
    const uint8_t* p = pc;                                                                                   \
    Atom second;                                                                                             \
    if (*p == OP_getlocal) {                                                                                 \
        ++p;                                                                                                 \
        second = regs[readU30(p)];                                                                           \
    } else if (*p == OP_pushbyte) {                                                                          \
        second = intToAtom(int8_t(p[1]));                                                                    \
        p += 2;                                                                                              \
    } else {                                                                                                 \
        second = regs[*p++ - OP_getlocal0];                                                                  \
    }

// A call of target (signature callee) with argc arguments at argv: when
// it is this method calling itself plainly, its frame pushed here and its
// code run by this loop (InLoopFrame); else nothing happens and the
// handler goes on to its C++ call. keeps: the result replaces the receiver.
#define TVM_ENTER_IN_LOOP(target, callee, argc, argv, keeps)                                                 \
    do {                                                                                                     \
        if ((target) != env || (callee) != s || !s->takesArgumentsPlainly(int32_t(argc))                     \
            || !entersStandardInterpreter(method->atomEntry()) || core->keepsCallStack()                     \
            || core->isVerbose(kVerboseInterp, method))                                                      \
            break;                                                                                           \
        const size_t bytes = (kInLoopCallBytes + size_t(s->frameSize()) * sizeof(Atom) + 15) & ~size_t(15);  \
        if (!inLoopLow) [[unlikely]] {                                                                       \
            /* The block, at the first call, for a method whose frame is */                                  \
            /* plain, where the stack has room for it and no call-stack */                                   \
            /* entry watches this call's instruction. */                                                     \
            if (frame.hasExceptionFrame() || (method->flags() & kInLoopExcludedFlags)                        \
                || frame.callStackEntry()                                                                    \
                || currentStackPosition() < core->stackLimit() + kInLoopBlockBytes + 64)                     \
                break;                                                                                       \
            inLoopLow = static_cast<char*>(__builtin_alloca(kInLoopBlockBytes));                             \
        }                                                                                                    \
        char* const inLoopTop = inLoop ? reinterpret_cast<char*>(inLoop) : inLoopLow + kInLoopBlockBytes;    \
        if (size_t(inLoopTop - inLoopLow) < bytes)                                                           \
            break;                                                                                           \
        /* The arguments' tests come first: a failure is the call's own. */                                  \
        checkAndCoerceArguments(env, core, int32_t(argc), argv, s);                                          \
        char* const low = inLoopTop - bytes;                                                                 \
        auto* const entered = reinterpret_cast<InLoopFrame*>(low);                                           \
        entered->caller = inLoop;                                                                            \
        entered->regs = regs;                                                                                \
        entered->pc = pc;                                                                                    \
        entered->argv = argv;                                                                                \
        entered->pushedGlobal = pushedGlobal;                                                                \
        entered->scopeDepth = scopeDepth;                                                                    \
        entered->withBase = withBase;                                                                        \
        entered->keepsResult = (keeps);                                                                      \
        entered->methodFrame.previous = mf;                                                                  \
        entered->methodFrame.envWord = reinterpret_cast<uintptr_t>(env);                                     \
        entered->methodFrame.dxnsWord = nullptr;                                                             \
        mf = &entered->methodFrame;                                                                          \
        core->setCurrentMethodFrame(mf);                                                                     \
        inLoop = entered;                                                                                    \
        regs = reinterpret_cast<Atom*>(entered + 1);                                                         \
        scopes = regs + (callee)->localCount();                                                              \
        for (int32_t i = 0; i <= int32_t(argc); ++i)                                                         \
            regs[i] = (argv)[i];                                                                             \
        for (int32_t i = int32_t(argc) + 1; i < (callee)->localCount(); ++i)                                 \
            regs[i] = kUndefinedAtom;                                                                        \
        for (int32_t i = 0; i < (callee)->maxScopeDepth(); ++i)                                              \
            scopes[i] = kNullObjectAtom;                                                                     \
        pc = codeStart;                                                                                      \
        sp = scopes + (callee)->maxScopeDepth() - 1;                                                         \
        scopeDepth = 0;                                                                                      \
        withBase = -1;                                                                                       \
        pushedGlobal = 0;                                                                                    \
        /* Polled as the C++ entry polls, once the frame is whole. */                                        \
        if (core->interruptReason() != kNoInterrupt && interruptible()) [[unlikely]]                         \
            serveInterrupt(core, env);                                                                       \
        TVM_NEXT();                                                                                          \
    } while (0)

    // The first local of a fused step, read by its form's entry.
    Atom fusedFirst;

    for (;;) {
        try {
            for (;;) {
                // Threaded dispatch: the table sends the opcode to its
                // handler's label inside the switch below, which gives the
                // handlers their scope; each handler ends by dispatching the
                // next instruction itself. The switch's own test never runs.
                TVM_NEXT();
                switch (*insn) {
                // --- Control and no-ops ---------------------------------------------------
                handler_bkpt:
                case OP_bkpt:
                handler_nop:
                case OP_nop:
                handler_label:
                case OP_label:
                handler_coerce_a:
                case OP_coerce_a:
                handler_timestamp:
                case OP_timestamp:
                    TVM_NEXT();
                handler_debug:
                case OP_debug:
                    ++pc; // kind
                    TVM_U30(pc);
                    ++pc; // register
                    TVM_U30(pc);
                    TVM_NEXT();
                handler_bkptline:
                case OP_bkptline:
                    TVM_U30(pc);
                    TVM_NEXT();
                handler_debugline:
                case OP_debugline: {
                    const uint32_t line = TVM_U30(pc);
                    if (Debugger* debugger = core->debugger())
                        debugger->debugLine(int32_t(line));
                    TVM_NEXT();
                }
                handler_debugfile:
                case OP_debugfile: {
                    const uint32_t index = TVM_U30(pc);
                    if (Debugger* debugger = core->debugger())
                        debugger->setFile(pool->getString(index));
                    TVM_NEXT();
                }
                handler_throw:
                case OP_throw:
                    core->throwAtom(sp[0]);
                handler_returnvoid:
                case OP_returnvoid:
                    result = kUndefinedAtom;
                    if (inLoop)
                        goto return_in_loop;
                    goto exit;
                handler_returnvalue:
                case OP_returnvalue:
                    result = sp[0];
                    // Coerced here, so that the method's handlers see a
                    // failure as an error of this instruction; a value
                    // the signature's word alone shows to be of the type
                    // passes without a look at the type.
                    if (!s->returnsPlainly(result))
                        result = coerceArgument(core, result, s->returnTraits());
                    if (inLoop)
                        goto return_in_loop;
                    goto exit;
                return_in_loop:
                    // The return of a call this loop entered: its caller
                    // goes on after the call.
                    mf = inLoop->methodFrame.previous;
                    core->setCurrentMethodFrame(mf);
                    regs = inLoop->regs;
                    scopes = regs + s->localCount();
                    pc = inLoop->pc;
                    pushedGlobal = inLoop->pushedGlobal;
                    scopeDepth = inLoop->scopeDepth;
                    withBase = inLoop->withBase;
                    sp = inLoop->argv;
                    if (inLoop->keepsResult)
                        *sp = result;
                    else
                        --sp;
                    inLoop = inLoop->caller;
                    TVM_NEXT();

                // --- Branches ---------------------------------------------------------------
                handler_jump:
                case OP_jump:
                    TVM_BRANCH_IF(true);
                    TVM_NEXT();
                handler_iftrue:
                case OP_iftrue: {
                    const Atom a = *sp--;
                    TVM_BRANCH_IF(toBoolean(core, a));
                    TVM_NEXT();
                }
                handler_iffalse:
                case OP_iffalse: {
                    const Atom a = *sp--;
                    TVM_BRANCH_IF(!toBoolean(core, a));
                    TVM_NEXT();
                }
                handler_ifnlt:
                case OP_ifnlt:
                    TVM_COMPARE_BRANCH(!compare<Relation::Less>(core, a, b));
                    TVM_NEXT();
                handler_ifnle:
                case OP_ifnle:
                    TVM_COMPARE_BRANCH(!compare<Relation::LessEqual>(core, a, b));
                    TVM_NEXT();
                handler_ifngt:
                case OP_ifngt:
                    TVM_COMPARE_BRANCH(!compare<Relation::Greater>(core, a, b));
                    TVM_NEXT();
                handler_ifnge:
                case OP_ifnge:
                    TVM_COMPARE_BRANCH(!compare<Relation::GreaterEqual>(core, a, b));
                    TVM_NEXT();
                handler_iflt:
                case OP_iflt:
                    TVM_COMPARE_BRANCH(compare<Relation::Less>(core, a, b));
                    TVM_NEXT();
                handler_ifle:
                case OP_ifle:
                    TVM_COMPARE_BRANCH(compare<Relation::LessEqual>(core, a, b));
                    TVM_NEXT();
                handler_ifgt:
                case OP_ifgt:
                    TVM_COMPARE_BRANCH(compare<Relation::Greater>(core, a, b));
                    TVM_NEXT();
                handler_ifge:
                case OP_ifge:
                    TVM_COMPARE_BRANCH(compare<Relation::GreaterEqual>(core, a, b));
                    TVM_NEXT();
                handler_ifeq:
                case OP_ifeq:
                    TVM_COMPARE_BRANCH(equals(core, a, b));
                    TVM_NEXT();
                handler_ifne:
                case OP_ifne:
                    TVM_COMPARE_BRANCH(!equals(core, a, b));
                    TVM_NEXT();
                handler_ifstricteq:
                case OP_ifstricteq:
                    TVM_COMPARE_BRANCH(strictEquals(core, a, b));
                    TVM_NEXT();
                handler_ifstrictne:
                case OP_ifstrictne:
                    TVM_COMPARE_BRANCH(!strictEquals(core, a, b));
                    TVM_NEXT();
                handler_lookupswitch:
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
                    TVM_NEXT();
                }

                // --- Constants and the stack ------------------------------------------------
                handler_pushnull:
                case OP_pushnull:
                    *++sp = kNullObjectAtom;
                    TVM_NEXT();
                handler_pushundefined:
                case OP_pushundefined:
                    *++sp = kUndefinedAtom;
                    TVM_NEXT();
                handler_pushtrue:
                case OP_pushtrue:
                    *++sp = kTrueAtom;
                    TVM_NEXT();
                handler_pushfalse:
                case OP_pushfalse:
                    *++sp = kFalseAtom;
                    TVM_NEXT();
                handler_pushnan:
                case OP_pushnan:
                    *++sp = core->nanAtom();
                    TVM_NEXT();
                handler_pushbyte:
                case OP_pushbyte:
                    *++sp = intToAtom(int8_t(*pc++));
                    TVM_NEXT();
                handler_pushshort:
                case OP_pushshort:
                    *++sp = intToAtom(int16_t(uint16_t(TVM_U30(pc))));
                    TVM_NEXT();
                handler_pushstring:
                case OP_pushstring:
                    *++sp = pool->getString(TVM_U30(pc))->toAtom();
                    TVM_NEXT();
                handler_pushint:
                case OP_pushint:
                    *++sp = intToAtom(pool->intAt(TVM_U30(pc)));
                    TVM_NEXT();
                handler_pushuint:
                case OP_pushuint:
                    *++sp = uintToAtom(pool->uintAt(TVM_U30(pc)));
                    TVM_NEXT();
                handler_pushdouble:
                case OP_pushdouble:
                    *++sp = pool->doubleAt(TVM_U30(pc));
                    TVM_NEXT();
                handler_pushnamespace:
                case OP_pushnamespace:
                    *++sp = pool->getNamespace(TVM_U30(pc))->toAtom();
                    TVM_NEXT();
                handler_pop:
                case OP_pop:
                    --sp;
                    TVM_NEXT();
                handler_dup:
                case OP_dup:
                    sp[1] = sp[0];
                    ++sp;
                    TVM_NEXT();
                handler_swap:
                case OP_swap: {
                    const Atom top = sp[0];
                    sp[0] = sp[-1];
                    sp[-1] = top;
                    TVM_NEXT();
                }

                // --- Registers ----------------------------------------------------------------
                handler_getlocal:
                case OP_getlocal:
                    *++sp = regs[TVM_U30(pc)];
                    TVM_NEXT();
                handler_setlocal:
                case OP_setlocal:
                    regs[TVM_U30(pc)] = *sp--;
                    TVM_NEXT();
                // The register of the short forms is a constant of each
                // handler, not read back from the instruction.
                handler_getlocal0:
                case OP_getlocal0:
                    *++sp = regs[0];
                    TVM_NEXT();
                handler_getlocal1:
                case OP_getlocal1:
                    *++sp = regs[1];
                    TVM_NEXT();
                handler_getlocal2:
                case OP_getlocal2:
                    *++sp = regs[2];
                    TVM_NEXT();
                handler_getlocal3:
                case OP_getlocal3:
                    *++sp = regs[3];
                    TVM_NEXT();
                handler_setlocal0:
                case OP_setlocal0:
                    regs[0] = *sp--;
                    TVM_NEXT();
                handler_setlocal1:
                case OP_setlocal1:
                    regs[1] = *sp--;
                    TVM_NEXT();
                handler_setlocal2:
                case OP_setlocal2:
                    regs[2] = *sp--;
                    TVM_NEXT();
                handler_setlocal3:
                case OP_setlocal3:
                    regs[3] = *sp--;
                    TVM_NEXT();
                handler_kill:
                case OP_kill:
                    regs[TVM_U30(pc)] = kUndefinedAtom;
                    TVM_NEXT();
                handler_inclocal:
                case OP_inclocal:
                handler_declocal:
                case OP_declocal: {
                    Atom& r = regs[TVM_U30(pc)];
                    r = addDelta(core, r, *insn == OP_inclocal ? 1 : -1);
                    TVM_NEXT();
                }
                handler_inclocal_i:
                case OP_inclocal_i: {
                    Atom& r = regs[TVM_U30(pc)];
                    r = intToAtom(int32Add(toInt32(core, r), 1));
                    TVM_NEXT();
                }
                handler_declocal_i:
                case OP_declocal_i: {
                    Atom& r = regs[TVM_U30(pc)];
                    r = intToAtom(int32Add(toInt32(core, r), -1));
                    TVM_NEXT();
                }

                // --- Scopes ----------------------------------------------------------------------
                handler_pushscope:
                case OP_pushscope:
                handler_pushwith:
                case OP_pushwith: {
                    const Atom a = *sp--;
                    if (atomIsNullOrUndefined(a))
                        env->throwNullOrUndefined(a);
                    if (scopeDepth == 0 && !pushedGlobal)
                        pushedGlobal = a;
                    if (*insn == OP_pushwith && withBase < 0)
                        withBase = scopeDepth;
                    scopes[scopeDepth++] = a;
                    TVM_NEXT();
                }
                handler_popscope:
                case OP_popscope:
                    scopes[--scopeDepth] = kNullObjectAtom;
                    if (withBase >= scopeDepth)
                        withBase = -1;
                    TVM_NEXT();
                handler_getglobalscope:
                case OP_getglobalscope:
                    *++sp = globalScope();
                    TVM_NEXT();
                handler_getscopeobject:
                case OP_getscopeobject: {
                    // The verifier checked the operand's first byte as the
                    // index and stepped over the whole u30; so does this.
                    const uint8_t index = *pc;
                    TVM_U30(pc);
                    *++sp = scopes[index];
                    TVM_NEXT();
                }
                handler_getouterscope:
                case OP_getouterscope:
                    *++sp = env->scope()->getScope(TVM_U30(pc));
                    TVM_NEXT();
                handler_dxns:
                case OP_dxns:
                    core->setDxns(frame.methodFrame.frame(), pool->getString(TVM_U30(pc)));
                    TVM_NEXT();
                handler_dxnslate:
                case OP_dxnslate:
                    core->setDxns(frame.methodFrame.frame(), *sp--);
                    TVM_NEXT();

                // --- Numbers ----------------------------------------------------------------------
                handler_add:
                case OP_add:
                    TVM_BINARY(add(core, a, b));
                    TVM_NEXT();
                handler_subtract:
                case OP_subtract:
                    TVM_BINARY(subtract(core, a, b));
                    TVM_NEXT();
                handler_multiply:
                case OP_multiply:
                    TVM_BINARY(atomIsDouble(a) && atomIsDouble(b)
                            ? core->doubleToAtom(atomDoubleValue(a) * atomDoubleValue(b))
                            : numberOpSlow(core, NumberOp::Multiply, a, b));
                    TVM_NEXT();
                handler_divide:
                case OP_divide:
                    TVM_BINARY(atomIsDouble(a) && atomIsDouble(b)
                            ? core->doubleToAtom(atomDoubleValue(a) / atomDoubleValue(b))
                            : numberOpSlow(core, NumberOp::Divide, a, b));
                    TVM_NEXT();
                handler_modulo:
                case OP_modulo:
                    TVM_BINARY(modulo(core, a, b));
                    TVM_NEXT();
                handler_negate:
                case OP_negate:
                    sp[0] = negate(core, sp[0]);
                    TVM_NEXT();
                handler_increment:
                case OP_increment:
                    sp[0] = addDelta(core, sp[0], 1);
                    TVM_NEXT();
                handler_decrement:
                case OP_decrement:
                    sp[0] = addDelta(core, sp[0], -1);
                    TVM_NEXT();

                // --- 32-bit integers and bits ---------------------------------------------------
                handler_increment_i:
                case OP_increment_i:
                    sp[0] = intToAtom(int32Add(toInt32(core, sp[0]), 1));
                    TVM_NEXT();
                handler_decrement_i:
                case OP_decrement_i:
                    sp[0] = intToAtom(int32Subtract(toInt32(core, sp[0]), 1));
                    TVM_NEXT();
                handler_negate_i:
                case OP_negate_i:
                    sp[0] = intToAtom(int32Negate(toInt32(core, sp[0])));
                    TVM_NEXT();
                handler_bitnot:
                case OP_bitnot:
                    sp[0] = intToAtom(~toInt32(core, sp[0]));
                    TVM_NEXT();
                handler_add_i:
                case OP_add_i:
                    TVM_INT_BINARY(int32Add(a, b));
                    TVM_NEXT();
                handler_subtract_i:
                case OP_subtract_i:
                    TVM_INT_BINARY(int32Subtract(a, b));
                    TVM_NEXT();
                handler_multiply_i:
                case OP_multiply_i:
                    TVM_INT_BINARY(int32Multiply(a, b));
                    TVM_NEXT();
                handler_lshift:
                case OP_lshift:
                    TVM_INT_BINARY(int32ShiftLeft(a, b));
                    TVM_NEXT();
                handler_rshift:
                case OP_rshift:
                    TVM_INT_BINARY(int32ShiftRight(a, b));
                    TVM_NEXT();
                handler_bitand:
                case OP_bitand:
                    TVM_INT_BINARY(a & b);
                    TVM_NEXT();
                handler_bitor:
                case OP_bitor:
                    TVM_INT_BINARY(a | b);
                    TVM_NEXT();
                handler_bitxor:
                case OP_bitxor:
                    TVM_INT_BINARY(a ^ b);
                    TVM_NEXT();
                handler_urshift:
                case OP_urshift: {
                    const int32_t b = toInt32(core, sp[0]);
                    const int32_t a = toInt32(core, sp[-1]);
                    *--sp = uintToAtom(uint32ShiftRight(a, b));
                    TVM_NEXT();
                }

                // --- Comparisons and logic ----------------------------------------------------------
                handler_equals:
                case OP_equals:
                    TVM_BINARY(booleanToAtom(equals(core, a, b)));
                    TVM_NEXT();
                handler_strictequals:
                case OP_strictequals:
                    TVM_BINARY(booleanToAtom(strictEquals(core, a, b)));
                    TVM_NEXT();
                handler_lessthan:
                case OP_lessthan:
                    TVM_BINARY(booleanToAtom(compare<Relation::Less>(core, a, b)));
                    TVM_NEXT();
                handler_lessequals:
                case OP_lessequals:
                    TVM_BINARY(booleanToAtom(compare<Relation::LessEqual>(core, a, b)));
                    TVM_NEXT();
                handler_greaterthan:
                case OP_greaterthan:
                    TVM_BINARY(booleanToAtom(compare<Relation::Greater>(core, a, b)));
                    TVM_NEXT();
                handler_greaterequals:
                case OP_greaterequals:
                    TVM_BINARY(booleanToAtom(compare<Relation::GreaterEqual>(core, a, b)));
                    TVM_NEXT();
                handler_not:
                case OP_not:
                    sp[0] = booleanToAtom(!toBoolean(core, sp[0]));
                    TVM_NEXT();

                // --- Conversions
                // ------------------------------------------------------------------------
                handler_convert_s:
                case OP_convert_s:
                    sp[0] = convertString(core, sp[0]);
                    TVM_NEXT();
                handler_coerce_s:
                case OP_coerce_s:
                    sp[0] = coerceString(core, sp[0]);
                    TVM_NEXT();
                handler_convert_i:
                case OP_convert_i:
                handler_coerce_i:
                case OP_coerce_i:
                    sp[0] = convertInt(core, sp[0]);
                    TVM_NEXT();
                handler_convert_u:
                case OP_convert_u:
                handler_coerce_u:
                case OP_coerce_u:
                    sp[0] = convertUint(core, sp[0]);
                    TVM_NEXT();
                handler_convert_d:
                case OP_convert_d:
                handler_coerce_d:
                case OP_coerce_d:
                    sp[0] = convertNumber(core, sp[0]);
                    TVM_NEXT();
                handler_convert_b:
                case OP_convert_b:
                handler_coerce_b:
                case OP_coerce_b:
                    sp[0] = convertBoolean(core, sp[0]);
                    TVM_NEXT();
                handler_convert_o:
                case OP_convert_o:
                    if (atomIsNullOrUndefined(sp[0]))
                        env->throwNullOrUndefined(sp[0]);
                    TVM_NEXT();
                handler_coerce_o:
                case OP_coerce_o:
                    if (sp[0] == kUndefinedAtom)
                        sp[0] = kNullObjectAtom;
                    TVM_NEXT();

                // --- Domain memory
                // -------------------------------------------------------------------------
                handler_li8:
                case OP_li8:
                    TVM_LOAD(1, intToAtom(int32_t(domainLoadU8(p))));
                    TVM_NEXT();
                handler_li16:
                case OP_li16:
                    TVM_LOAD(2, intToAtom(int32_t(domainLoadU16(p))));
                    TVM_NEXT();
                handler_li32:
                case OP_li32:
                    TVM_LOAD(4, intToAtom(domainLoadI32(p)));
                    TVM_NEXT();
                handler_lf32:
                case OP_lf32:
                    TVM_LOAD(4, core->doubleToAtom(domainLoadF32(p)));
                    TVM_NEXT();
                handler_lf64:
                case OP_lf64:
                    TVM_LOAD(8, core->doubleToAtom(domainLoadF64(p)));
                    TVM_NEXT();
                handler_si8:
                case OP_si8:
                handler_si16:
                case OP_si16:
                handler_si32:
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
                    TVM_NEXT();
                }
                handler_sf32:
                case OP_sf32:
                handler_sf64:
                case OP_sf64: {
                    const uint32_t address = uint32_t(toInt32(core, sp[0]));
                    const double value = toNumber(core, sp[-1]);
                    sp -= 2;
                    if (*insn == OP_sf32)
                        domainStoreF32(domainMemoryAt(env, address, 4), value);
                    else
                        domainStoreF64(domainMemoryAt(env, address, 8), value);
                    TVM_NEXT();
                }
                handler_sxi1:
                case OP_sxi1:
                    sp[0] = intToAtom((toInt32(core, sp[0]) & 1) ? -1 : 0);
                    TVM_NEXT();
                handler_sxi8:
                case OP_sxi8:
                    sp[0] = intToAtom(int8_t(uint8_t(uint32_t(toInt32(core, sp[0])))));
                    TVM_NEXT();
                handler_sxi16:
                case OP_sxi16:
                    sp[0] = intToAtom(int16_t(uint16_t(uint32_t(toInt32(core, sp[0])))));
                    TVM_NEXT();

                // --- Names, properties and slots (InterpreterOperations.h) -----------------
                handler_getproperty:
                case OP_getproperty: {
                    const uint32_t at = TVM_SITE_AT_ENTRY();
                    const uint32_t index = TVM_U30(pc);
                    if (!readCachedSlot(ctx, at, sp[0]))
                        sp = getProperty(ctx, at, index, sp);
                    TVM_NEXT();
                }
                handler_setproperty:
                case OP_setproperty: {
                    // A run-time name's site never fills the entry, so a hit
                    // means sp[-1] is the receiver.
                    const uint32_t at = TVM_SITE_AT_ENTRY();
                    const uint32_t index = TVM_U30(pc);
                    if (storeCachedSlot(ctx, at, sp[-1], sp[0]))
                        sp -= 2;
                    else
                        sp = setProperty(ctx, at, index, sp);
                    TVM_NEXT();
                }
                    // Two local reads and this access as one fused step (FusedInstructions.h).
                    // Neither read can raise, call out or be a place the sampler or the debugger
                    // stops at, so only the access is seen, as the running instruction and with
                    // the stack as it finds it: both values are pushed before the look-up (a slot
                    // read or a store's conversion may collect or call out), and the cached path
                    // takes them from registers rather than back from the stack. A miss runs the
                    // access's own full look-up, which fills the cache, calls a getter or setter
                    // and raises its errors.
                    // A declared int variable of a receiver whose VTable the site remembers is
                    // read at its offset, and neither the read nor the add and the store after
                    // it can raise or call out: the values go on the stack only where they stay.
                fused_getproperty : {
                    TVM_FUSED_SECOND();
                    pc = p + 1;
                    const uint32_t at = uint32_t(p - codeStart);
                    const uint32_t index = TVM_U30(pc);
                    if (const int32_t* slot = cachedIntSlot(ctx, at, second)) {
                        const int32_t x = *slot;
                        if (*pc == OP_add_i && atomIsInt(fusedFirst))
                            TVM_FUSED_SUM_RESULT(int32Add(lowInt32(fusedFirst), x));
                        sp[1] = fusedFirst;
                        sp[2] = intToAtom(x);
                        sp += 2;
                        TVM_NEXT();
                    }
                    sp[1] = fusedFirst;
                    sp[2] = second;
                    insn = p;
                    Atom top = second;
                    if (readCachedSlot(ctx, at, top)) {
                        // An int add of the value below, then a store to one
                        // of the first four registers, run here too, as after
                        // a fused int step.
                        if (*pc == OP_add_i && bothInt(fusedFirst, top))
                            TVM_FUSED_SUM_RESULT(int32Add(lowInt32(fusedFirst), lowInt32(top)));
                        sp[2] = top;
                        sp += 2;
                    } else {
                        sp = getProperty(ctx, at, index, sp + 2);
                    }
                    TVM_NEXT();
                }
                    // An int into a declared int variable at its offset: its low 32 bits, as
                    // the slot's conversion keeps them.
                fused_setproperty : {
                    TVM_FUSED_SECOND();
                    pc = p + 1;
                    const uint32_t at = uint32_t(p - codeStart);
                    const uint32_t index = TVM_U30(pc);
                    if (atomIsInt(second)) {
                        if (int32_t* slot = cachedIntSlot(ctx, at, fusedFirst)) {
                            *slot = lowInt32(second);
                            TVM_NEXT();
                        }
                    }
                    sp[1] = fusedFirst;
                    sp[2] = second;
                    insn = p;
                    if (!storeCachedSlot(ctx, at, fusedFirst, second))
                        sp = setProperty(ctx, at, index, sp + 2);
                    TVM_NEXT();
                }
                    // A property's read, an add and its write back as one step
                    // (FusedInstructions.h). The read runs as in the fused read
                    // above, the receiver pushed twice; the add and the write run
                    // here only where neither can raise, call out or allocate
                    // (two ints whose sum is an int, a store the write's entry
                    // shares with the read's), else the step goes on at the
                    // first instruction it did not run, with the stack as that
                    // instruction finds it.
                fused_read_modify_write_1:
                    TVM_U30(pc); // the first read's register: the second reads the same
                fused_read_modify_write_0 : {
                    Atom receiver;
                    if (*pc == OP_getlocal) {
                        ++pc;
                        receiver = regs[TVM_U30(pc)];
                    } else {
                        receiver = regs[*pc++ - OP_getlocal0];
                    }
                    sp[1] = receiver;
                    sp[2] = receiver;
                    insn = pc;
                    const uint32_t at = uint32_t(pc - codeStart);
                    ++pc;
                    const uint32_t index = TVM_U30(pc);
                    Atom value = receiver;
                    const SiteCacheEntry* read = nullptr;
                    if (!readCachedSlot(ctx, at, value, &read)) {
                        sp = getProperty(ctx, at, index, sp + 2);
                        TVM_NEXT();
                    }
                    const uint8_t* p = pc;
                    Atom added;
                    if (*p == OP_pushbyte) {
                        added = intToAtom(int8_t(p[1]));
                        p += 2;
                    } else if (*p == OP_getlocal) {
                        ++p;
                        added = regs[readU30(p)];
                    } else {
                        added = regs[*p++ - OP_getlocal0];
                    }
                    Atom sum;
                    if (!bothInt(value, added) || !tryIntAtomAddAtoms(value, added, sum)) [[unlikely]] {
                        sp[2] = value;
                        sp += 2;
                        TVM_NEXT();
                    }
                    const uint8_t* const write = p + 1; // past the add
                    if (storeCachedAsRead(ctx, uint32_t(write - codeStart), *read,
                            atomPointer<ScriptObject>(receiver), sum)) {
                        pc = write + 1;
                        TVM_U30(pc);
                        TVM_NEXT();
                    }
                    sp[2] = sum;
                    sp += 2;
                    pc = write;
                    TVM_NEXT();
                }
                handler_initproperty:
                case OP_initproperty:
                    sp = initProperty(ctx, site(), TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_deleteproperty:
                case OP_deleteproperty:
                    sp = deleteProperty(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_getsuper:
                case OP_getsuper:
                    sp = getSuper(ctx, site(), TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_setsuper:
                case OP_setsuper:
                    sp = setSuper(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_getdescendants:
                case OP_getdescendants:
                    sp = getDescendants(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_findpropstrict:
                case OP_findpropstrict:
                handler_findproperty:
                case OP_findproperty: {
                    // The site's remembered answer first: only a name known
                    // from the bytecode fills it, so a hit has no name parts
                    // on the stack.
                    const uint32_t at = TVM_SITE_AT_ENTRY();
                    const uint8_t* const operand = pc;
                    pc = pastU30(pc);
                    // The scope stack goes through memory only to the search.
                    if (const Atom cached
                        = cachedScopeAnswer(ctx, at, ScopeStack { scopes, scopeDepth, withBase })) {
                        *++sp = cached;
                    } else {
                        const ScopeStack stack { scopes, scopeDepth, withBase };
                        const uint8_t* cursor = operand;
                        sp = findProperty(ctx, at, readU30(cursor), sp, stack, *insn == OP_findpropstrict);
                    }
                    TVM_NEXT();
                }
                handler_getlex:
                case OP_getlex:
                    sp = getLex(ctx, site(), TVM_U30(pc), sp, ScopeStack { scopes, scopeDepth, withBase });
                    TVM_NEXT();
                handler_finddef:
                case OP_finddef:
                    sp = findDefinition(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_getslot:
                case OP_getslot:
                    sp[0] = getSlot(ctx, sp[0], TVM_U30(pc));
                    TVM_NEXT();
                handler_setslot:
                case OP_setslot: {
                    const uint32_t slot = TVM_U30(pc);
                    setSlot(ctx, sp[-1], slot, sp[0]);
                    sp -= 2;
                    TVM_NEXT();
                }
                handler_getglobalslot:
                case OP_getglobalslot:
                    *++sp = getSlot(ctx, globalScope(), TVM_U30(pc));
                    TVM_NEXT();
                handler_setglobalslot:
                case OP_setglobalslot:
                    setSlot(ctx, globalScope(), TVM_U30(pc), *sp--);
                    TVM_NEXT();
                handler_in:
                case OP_in:
                    TVM_BINARY(booleanToAtom(aotInOperator(mf, a, b) != 0));
                    TVM_NEXT();

                // --- Calls and construction --------------------------------------------------
                handler_callproperty:
                case OP_callproperty:
                handler_callpropvoid:
                case OP_callpropvoid: {
                    const uint32_t at = TVM_SITE_AT_ENTRY();
                    const uint8_t* const operand = pc;
                    pc = pastU30(pc);
                    const uint32_t argc = TVM_U30(pc);
                    Atom* const argv = sp - argc;
                    const ResolvedSignature* callee;
                    bool plain;
                    if (MethodEnv* target = cachedMethodCallee(ctx, at, argv[0], callee, plain)) {
                        if constexpr (!tracing) {
                            if (plain)
                                TVM_ENTER_IN_LOOP(target, callee, argc, argv, *insn == OP_callproperty);
                        }
                        const Atom out = plain ? callPlain(target, core, int32_t(argc), argv, callee)
                                               : callAtomsWithSignature(target, int32_t(argc), argv, callee);
                        if (*insn == OP_callproperty) {
                            argv[0] = out;
                            sp = argv;
                        } else {
                            sp = argv - 1;
                        }
                    } else {
                        const uint8_t* cursor = operand;
                        sp = callByName(ctx, at, *insn, readU30(cursor), argc, sp);
                    }
                    TVM_NEXT();
                }
                handler_callproplex:
                case OP_callproplex:
                handler_callsuper:
                case OP_callsuper:
                handler_callsupervoid:
                case OP_callsupervoid:
                handler_constructprop:
                case OP_constructprop: {
                    const uint32_t index = TVM_U30(pc);
                    sp = callByName(ctx, site(), *insn, index, TVM_U30(pc), sp);
                    TVM_NEXT();
                }
                handler_call:
                case OP_call:
                    sp = callValue(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_construct:
                case OP_construct:
                    sp = construct(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_callmethod:
                case OP_callmethod: {
                    const uint32_t slot = TVM_U30(pc);
                    sp = callMethod(ctx, slot, TVM_U30(pc), sp);
                    TVM_NEXT();
                }
                handler_callstatic:
                case OP_callstatic: {
                    const uint32_t at = TVM_SITE_AT_ENTRY();
                    const uint32_t index = TVM_U30(pc);
                    const uint32_t argc = TVM_U30(pc);
                    Atom* const argv = sp - argc;
                    const ResolvedSignature* callee;
                    if (MethodEnv* target = plainStaticCallee(ctx, at, index, argv[0], callee)) {
                        // An interpreted callee's run is called from here,
                        // as callStatic's path would end.
                        argv[0] = coerceArgument(core, argv[0], callee->paramTraits(0));
                        if constexpr (!tracing)
                            TVM_ENTER_IN_LOOP(target, callee, argc, argv, true);
                        argv[0] = callPlain(target, core, int32_t(argc), argv, callee);
                        sp = argv;
                    } else {
                        sp = callStatic(ctx, at, index, argc, sp);
                    }
                    TVM_NEXT();
                }
                handler_constructsuper:
                case OP_constructsuper:
                    sp = constructSuper(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();
                handler_applytype:
                case OP_applytype:
                    sp = applyType(ctx, TVM_U30(pc), sp);
                    TVM_NEXT();

                // --- Object creation ------------------------------------------------------------
                handler_newobject:
                case OP_newobject: {
                    const uint32_t pairs = TVM_U30(pc);
                    Atom* first = sp - 2 * int64_t(pairs) + 1;
                    const Atom made = aotNewObject(mf, int32_t(2 * pairs), first);
                    *first = made;
                    sp = first;
                    TVM_NEXT();
                }
                handler_newarray:
                case OP_newarray: {
                    const uint32_t count = TVM_U30(pc);
                    Atom* first = sp - int64_t(count) + 1;
                    const Atom made = aotNewArray(mf, int32_t(count), first);
                    *first = made;
                    sp = first;
                    TVM_NEXT();
                }
                handler_newactivation:
                case OP_newactivation:
                    *++sp = objectAtom(env->newActivationAndInit());
                    TVM_NEXT();
                handler_newfunction:
                case OP_newfunction:
                    *++sp = objectAtom(env->newfunction(pool->getMethodInfo(TVM_U30(pc)), scopes));
                    TVM_NEXT();
                handler_newclass:
                case OP_newclass: {
                    Traits* ct = pool->getClassTraits(TVM_U30(pc));
                    const Atom base = sp[0];
                    sp[0] = objectAtom(
                        env->newclass(ct, atomIsObject(base) ? atomPointer<ScriptObject>(base) : nullptr,
                            env->scope(), scopes));
                    TVM_NEXT();
                }

                handler_newcatch:
                case OP_newcatch:
                    *++sp = objectAtom(
                        newCatchScope(env, method->handlerTable()->handler(TVM_U30(pc)).scopeType));
                    TVM_NEXT();

                // --- Enumeration ----------------------------------------------------------------
                handler_hasnext2:
                case OP_hasnext2: {
                    const uint32_t objectRegister = TVM_U30(pc);
                    const uint32_t indexRegister = TVM_U30(pc);
                    int32_t index = toInt32(core, regs[indexRegister]);
                    const int32_t more = aotHasNext2(env, &regs[objectRegister], &index);
                    regs[indexRegister] = intToAtom(index);
                    *++sp = booleanToAtom(more != 0);
                    TVM_NEXT();
                }
                handler_hasnext:
                case OP_hasnext: {
                    const int32_t index = toInt32(core, sp[0]);
                    const Atom object = sp[-1];
                    --sp;
                    ScriptObject* source = atomIsNullOrUndefined(object) || index < 0
                        ? nullptr
                        : enumerationSource(ctx.toplevel(), object);
                    sp[0] = intToAtom(source ? source->nextNameIndex(index) : 0);
                    TVM_NEXT();
                }
                handler_nextname:
                case OP_nextname:
                    TVM_BINARY(aotNextName(mf, a, toInt32(core, b)));
                    TVM_NEXT();
                handler_nextvalue:
                case OP_nextvalue:
                    TVM_BINARY(aotNextValue(mf, a, toInt32(core, b)));
                    TVM_NEXT();

                // --- Type tests -------------------------------------------------------------------
                handler_coerce:
                case OP_coerce:
                    sp[0] = coerceArgument(core, sp[0], pool->resolveTypeName(TVM_U30(pc), ctx.toplevel()));
                    TVM_NEXT();
                handler_astype:
                case OP_astype:
                handler_istype:
                case OP_istype: {
                    Traits* type = pool->resolveTypeName(TVM_U30(pc), ctx.toplevel());
                    const bool is = !type || core->atomIsType(sp[0], type);
                    sp[0] = *insn == OP_istype ? booleanToAtom(is) : is ? sp[0] : kNullObjectAtom;
                    TVM_NEXT();
                }
                handler_astypelate:
                case OP_astypelate:
                handler_istypelate:
                case OP_istypelate: {
                    const bool is = core->atomIsType(sp[-1], ctx.toplevel()->classTraitsOfAtom(sp[0]));
                    --sp;
                    sp[0] = *insn == OP_istypelate ? booleanToAtom(is) : is ? sp[0] : kNullObjectAtom;
                    TVM_NEXT();
                }
                handler_instanceof:
                case OP_instanceof:
                    TVM_BINARY(ctx.toplevel()->instanceOf(a, b));
                    TVM_NEXT();
                handler_typeof:
                case OP_typeof:
                    sp[0] = aotTypeof(mf, sp[0])->toAtom();
                    TVM_NEXT();
                handler_checkfilter:
                case OP_checkfilter:
                    checkFilter(env, sp[0]);
                    TVM_NEXT();
                handler_esc_xelem:
                case OP_esc_xelem:
                    sp[0] = aotEscapeXml(mf, sp[0])->toAtom();
                    TVM_NEXT();
                handler_esc_xattr:
                case OP_esc_xattr:
                    sp[0] = core->escapeAttributeValue(sp[0])->toAtom();
                    TVM_NEXT();

                    // --- Fused steps (FusedInstructions.h) -----------------------------------------
                    // Each form's entry reads the first local and goes to its
                    // kind's step, which reads the second operand; with both
                    // ints an int step runs the three instructions, else only
                    // the first, and the second runs next on its own. The
                    // property steps are beside the accesses' handlers.
#define TVM_FUSED_ENTRIES(kind)                                                                              \
    fused_##kind##_0 : fusedFirst = regs[0];                                                                 \
    goto fused_##kind;                                                                                       \
    fused_##kind##_1 : fusedFirst = regs[1];                                                                 \
    goto fused_##kind;                                                                                       \
    fused_##kind##_2 : fusedFirst = regs[2];                                                                 \
    goto fused_##kind;                                                                                       \
    fused_##kind##_3 : fusedFirst = regs[3];                                                                 \
    goto fused_##kind;                                                                                       \
    fused_##kind##_4 : fusedFirst = regs[TVM_U30(pc)];                                                       \
    goto fused_##kind;
                    TVM_FUSED_KINDS(TVM_FUSED_ENTRIES)
// The second operand as above; without two ints the first instruction's
// push alone.
#define TVM_FUSED_OPERANDS()                                                                                 \
    TVM_FUSED_SECOND();                                                                                      \
    if (!bothInt(fusedFirst, second)) [[unlikely]] {                                                         \
        *++sp = fusedFirst;                                                                                  \
        TVM_NEXT();                                                                                          \
    }
// The branch is the running instruction when it polls at a backward jump.
#define TVM_FUSED_BRANCH(kind, condition)                                                                    \
    fused_##kind:                                                                                            \
    {                                                                                                        \
        TVM_FUSED_OPERANDS();                                                                                \
        const Atom a = fusedFirst;                                                                           \
        const Atom b = second;                                                                               \
        insn = p;                                                                                            \
        pc = p + 1;                                                                                          \
        TVM_BRANCH_IF(condition);                                                                            \
        TVM_NEXT();                                                                                          \
    }
// The value is pushed unless what follows takes it at once: an int add or
// subtraction with an int below it on the stack, then a store to one of the
// first four registers, run here too (neither can raise, call out or be a
// place the sampler or the debugger stops at).
#define TVM_FUSED_INT(kind, expression)                                                                      \
    fused_##kind:                                                                                            \
    {                                                                                                        \
        TVM_FUSED_OPERANDS();                                                                                \
        const int32_t a = lowInt32(fusedFirst);                                                              \
        const int32_t b = lowInt32(second);                                                                  \
        int32_t value = (expression);                                                                        \
        pc = p + 1;                                                                                          \
        if ((*pc == OP_add_i || *pc == OP_subtract_i) && atomIsInt(sp[0])) {                                 \
            const int32_t below = lowInt32(sp[0]);                                                           \
            value = *pc == OP_add_i ? int32Add(below, value) : int32Subtract(below, value);                  \
            --sp;                                                                                            \
            ++pc;                                                                                            \
        }                                                                                                    \
        if (*pc >= OP_setlocal0 && *pc <= OP_setlocal3) {                                                    \
            regs[*pc - OP_setlocal0] = intToAtom(value);                                                     \
            ++pc;                                                                                            \
            TVM_NEXT();                                                                                      \
        }                                                                                                    \
        *++sp = intToAtom(value);                                                                            \
        TVM_NEXT();                                                                                          \
    }
                    TVM_FUSED_BRANCH(iflt, compare<Relation::Less>(core, a, b))
                    TVM_FUSED_BRANCH(ifnlt, !compare<Relation::Less>(core, a, b))
                    TVM_FUSED_BRANCH(ifle, compare<Relation::LessEqual>(core, a, b))
                    TVM_FUSED_BRANCH(ifnle, !compare<Relation::LessEqual>(core, a, b))
                    TVM_FUSED_BRANCH(ifgt, compare<Relation::Greater>(core, a, b))
                    TVM_FUSED_BRANCH(ifngt, !compare<Relation::Greater>(core, a, b))
                    TVM_FUSED_BRANCH(ifge, compare<Relation::GreaterEqual>(core, a, b))
                    TVM_FUSED_BRANCH(ifnge, !compare<Relation::GreaterEqual>(core, a, b))
                    TVM_FUSED_INT(add_i, int32Add(a, b))
                    TVM_FUSED_INT(subtract_i, int32Subtract(a, b))
                    TVM_FUSED_INT(bitand, a & b)
                    TVM_FUSED_INT(bitor, a | b)
                    TVM_FUSED_INT(bitxor, a ^ b)
                    // A local read, the int sequence after it and the add or
                    // subtraction of the two (FusedInstructions.h): the read's
                    // entry takes the local into fusedFirst, the step decodes
                    // the sequence from the block's own bytes. Without three
                    // ints only the read runs, and the sequence after it one
                    // instruction at a time. None of the five can raise, call
                    // out or be a place the sampler or the debugger stops at.
                    TVM_FUSED_ENTRIES(below)
#undef TVM_FUSED_ENTRIES
                fused_below : {
                    const uint8_t* const sequence = pc;
                    Atom left;
                    if (*pc == OP_getlocal) {
                        ++pc;
                        left = regs[TVM_U30(pc)];
                    } else {
                        left = regs[*pc++ - OP_getlocal0];
                    }
                    TVM_FUSED_SECOND();
                    if (!atomIsInt(fusedFirst) || !bothInt(left, second)) [[unlikely]] {
                        pc = sequence;
                        *++sp = fusedFirst;
                        TVM_NEXT();
                    }
                    const int32_t a = lowInt32(left);
                    const int32_t b = lowInt32(second);
                    int32_t value;
                    switch (*p) {
                    case OP_add_i:
                        value = int32Add(a, b);
                        break;
                    case OP_subtract_i:
                        value = int32Subtract(a, b);
                        break;
                    case OP_bitand:
                        value = a & b;
                        break;
                    case OP_bitor:
                        value = a | b;
                        break;
                    default: // bitxor
                        value = a ^ b;
                        break;
                    }
                    const int32_t below = lowInt32(fusedFirst);
                    value = p[1] == OP_add_i ? int32Add(below, value) : int32Subtract(below, value);
                    pc = p + 2;
                    if (*pc >= OP_setlocal0 && *pc <= OP_setlocal3) {
                        regs[*pc - OP_setlocal0] = intToAtom(value);
                        ++pc;
                        TVM_NEXT();
                    }
                    *++sp = intToAtom(value);
                    TVM_NEXT();
                }
#undef TVM_FUSED_OPERANDS
#undef TVM_FUSED_BRANCH
#undef TVM_FUSED_INT

// A loop's step and test (FusedInstructions.h): the incremented value is
// the test's first operand as it stands, read by a short getlocal (form 0)
// or a getlocal (form 1) that the step steps over. Without an int in the
// register inclocal_i's own handler runs (a conversion that may call out or
// raise, as that instruction); without an int second operand the test runs
// as its own step. The branch is the running instruction when it polls.
#define TVM_INCREMENT_THEN_LESS(form)                                                                        \
    fused_increment_then_less_##form:                                                                        \
    {                                                                                                        \
        const uint8_t* const operand = pc;                                                                   \
        Atom* const r = &regs[TVM_U30(pc)];                                                                  \
        if (!atomIsInt(*r)) [[unlikely]] {                                                                   \
            pc = operand;                                                                                    \
            goto handler_inclocal_i;                                                                         \
        }                                                                                                    \
        const Atom a = intToAtom(int32Add(lowInt32(*r), 1));                                                 \
        *r = a;                                                                                              \
        const uint8_t* const test = pc;                                                                      \
        ++pc;                                                                                                \
        if constexpr (form == 1)                                                                             \
            TVM_U30(pc);                                                                                     \
        TVM_FUSED_SECOND();                                                                                  \
        if (!atomIsInt(second)) [[unlikely]] {                                                               \
            pc = test;                                                                                       \
            TVM_NEXT();                                                                                      \
        }                                                                                                    \
        const Atom b = second;                                                                               \
        insn = p;                                                                                            \
        pc = p + 1;                                                                                          \
        TVM_BRANCH_IF(compare<Relation::Less>(core, a, b));                                                  \
        TVM_NEXT();                                                                                          \
    }
                    TVM_INCREMENT_THEN_LESS(0)
                    TVM_INCREMENT_THEN_LESS(1)
#undef TVM_INCREMENT_THEN_LESS
#undef TVM_FUSED_SECOND
#undef TVM_FUSED_SUM_RESULT
                handler_trace : {
                    // The trace shows and runs the block's instructions one
                    // by one: a fused opcode of the run copy as its first.
                    const uint8_t* const blockCode = s->blockCodeStart();
                    const uint8_t* const shown = blockCode + (insn - codeStart);
                    showInterpreterState(
                        method, blockCode, shown, regs, sp, scopeDepth, scopes, s->maxScopeDepth());
                    goto* kDispatch.plain.handlers[*shown];
                }
                default:
                handler_invalid:
                    // The verifier refuses every invalid opcode before a
                    // method first runs: reaching one breaks that invariant.
                    __builtin_trap();
                }
            }
        } catch (const ScriptException&) {
            // Only a method without handlers enters calls of itself in this
            // loop, so an exception leaves those calls and this one alike:
            // the frame record's guard relinks the core's method frame.
            const HandlerTable* const handlers = method->handlerTable();
            if (!handlers)
                throw;
            Atom caught = kUndefinedAtom;
            const int32_t chosen = aotFindBytecodeHandler(
                env, &frame.exceptionFrame(), int32_t(insn - codeStart), handlers, &caught);
            // The debugger's entry is the core's top again (restored by the
            // search, as at arming); scopes and stack start afresh.
            for (int32_t i = 0; i < s->maxScopeDepth(); ++i)
                scopes[i] = kNullObjectAtom;
            scopeDepth = 0;
            withBase = -1;
            pushedGlobal = 0;
            sp = scopes + s->maxScopeDepth();
            *sp = caught;
            pc = codeStart + handlers->handler(uint32_t(chosen)).target;
        }
    }

#undef TVM_NEXT
#undef TVM_SITE_AT_ENTRY
#undef TVM_U30
#undef TVM_DISPATCH_TABLE
#undef TVM_BACKWARD_BRANCH
#undef TVM_BRANCH_IF
#undef TVM_COMPARE_BRANCH
#undef TVM_BINARY
#undef TVM_INT_BINARY
#undef TVM_LOAD
#undef TVM_ENTER_IN_LOOP

exit:
    // A call-stack entry and an armed catch point are both things the
    // frame made: a call that made neither tests one byte.
    if (frame.madeAny()) [[unlikely]] {
        if (CallStackEntry* entry = frame.callStackEntry())
            env->debugExit(*entry);
        if constexpr (tracing)
            traceInterpreterMethod(core, "exit ", method);
        if (frame.hasExceptionFrame())
            frame.exceptionFrame().endTry();
    } else if constexpr (tracing) {
        traceInterpreterMethod(core, "exit ", method);
    }
    return result;
}

[[maybe_unused]] const bool gDispatchTablesMade = (runCall<false>(nullptr, 0, nullptr, nullptr, nullptr),
    runCall<true>(nullptr, 0, nullptr, nullptr, nullptr), true);

} // namespace

Atom Interpreter::run(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* const s)
{
    return runCall<false>(env, argc, argv, s, env->method()->pool()->core());
}

Atom Interpreter::run(
    MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* const s, TvmCore* const core)
{
    return runCall<false>(env, argc, argv, s, core);
}

} // namespace tvmplus
